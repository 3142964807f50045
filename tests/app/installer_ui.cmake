# The installer UI test drives real installers built from the app sources
# with small packages of its own: "full" (every text) and "nofinish" (no
# Finish text). Each package holds the gate program and a logo taller than
# the picture area once grown to its width.
add_executable(ui_gate ${CMAKE_SOURCE_DIR}/tests/app/ui_gate.cpp)
target_link_options(ui_gate PRIVATE -municode)
set_target_properties(ui_gate PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests/app)

set(_ui ${CMAKE_BINARY_DIR}/tests/app/ui_packages)
foreach(variant full nofinish)
  set(tree ${_ui}/${variant})
  set(res "${tree}/PackageFiles/ProgramFiles(x86)/KRVATools/Quorvane/Res")
  set(stamp ${_ui}/${variant}.stamp)
  add_custom_command(OUTPUT ${stamp}
    COMMAND ${CMAKE_COMMAND} -E rm -rf ${tree}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${res}
    COMMAND ${CMAKE_COMMAND} -E copy ${CMAKE_SOURCE_DIR}/tests/app/ui_package/${variant}.xml
            ${tree}/PackageFiles/SetupScript.xml
    COMMAND ${CMAKE_COMMAND} -E copy $<TARGET_FILE:ui_gate> ${tree}/PackageFiles/ui_gate.exe
    COMMAND ${IMAGEMAGICK_CONVERT} -size 100x40 "xc:#ff0000" -type TrueColor BMP3:${res}/Logo_Long.bmp
    COMMAND ${CMAKE_COMMAND} -E touch ${stamp}
    DEPENDS ui_gate ${CMAKE_SOURCE_DIR}/tests/app/ui_package/${variant}.xml
    VERBATIM)
  add_custom_target(ui_package_${variant} DEPENDS ${stamp})
  cl_add_installer(QvUiTest_${variant} ${tree} DEPENDS ${stamp} ui_package_${variant})
  set_target_properties(QvUiTest_${variant} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests/app)
endforeach()

# The worker and dialog modules are tested in a program of their own.
target_sources(app.setup_worker_test PRIVATE
  ${CMAKE_SOURCE_DIR}/app/setup_worker.cpp ${CMAKE_SOURCE_DIR}/app/setup_dlg.cpp ${CMAKE_SOURCE_DIR}/app/dialog_steps.cpp
  ${CMAKE_SOURCE_DIR}/app/user_settings.cpp
  ${CMAKE_SOURCE_DIR}/app/picture_painter.cpp ${CMAKE_SOURCE_DIR}/app/dialog.rc)
