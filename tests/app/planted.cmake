# The planted-DLL test: a fake msimg32.dll (it leaves a marker when loaded) and two installers of a package whose File action
# compares versions: QvPlanted as shipped, QvPlantedOrdinary with system
# DLLs loaded through the ordinary search (the test's seam).
set(_pl ${CMAKE_BINARY_DIR}/tests/app/planted)
foreach(fake msimg32)
  add_library(planted_${fake} SHARED ${CMAKE_CURRENT_LIST_DIR}/planted/planted_dll.c)
  set_target_properties(planted_${fake} PROPERTIES PREFIX "" OUTPUT_NAME ${fake}
    RUNTIME_OUTPUT_DIRECTORY ${_pl} LIBRARY_OUTPUT_DIRECTORY ${_pl})
endforeach()
set(tree ${_pl}/package)
set(res "${tree}/PackageFiles/ProgramFiles(x86)/KRVATools/Quorvane/Res")
set(stamp ${_pl}/package.stamp)
add_custom_command(OUTPUT ${stamp}
  COMMAND ${CMAKE_COMMAND} -E rm -rf ${tree}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${res}
  COMMAND ${CMAKE_COMMAND} -E copy ${CMAKE_CURRENT_LIST_DIR}/planted/SetupScript.xml ${tree}/PackageFiles/SetupScript.xml
  COMMAND ${CMAKE_COMMAND} -E copy $<TARGET_FILE:ver_table> ${tree}/PackageFiles/older.dll
  COMMAND ${IMAGEMAGICK_CONVERT} -size 100x40 "xc:#ff0000" -type TrueColor BMP3:${res}/Logo_Long.bmp
  COMMAND ${CMAKE_COMMAND} -E touch ${stamp}
  DEPENDS ver_table ${CMAKE_CURRENT_LIST_DIR}/planted/SetupScript.xml
  VERBATIM)
add_custom_target(planted_package DEPENDS ${stamp})
foreach(variant QvPlanted QvPlantedOrdinary)
  cl_add_installer(${variant} ${tree} DEPENDS ${stamp} planted_package)
  set_target_properties(${variant} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${_pl})
endforeach()
target_sources(QvPlantedOrdinary PRIVATE ${CMAKE_CURRENT_LIST_DIR}/planted/ordinary_search.cpp)
