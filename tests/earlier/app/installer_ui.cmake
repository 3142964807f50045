# The earlier installer UI test drives an installer built from the earlier
# app sources with a small package of its own: the gate program of the
# newer UI test (tests/app/installer_ui.cmake) and a red logo at the path
# the earlier dialog paints, taller than the picture area once grown to its
# width.
set(_eui ${CMAKE_BINARY_DIR}/tests/earlier/app/ui_package)
set(_eui_res "${_eui}/PackageFiles/ProgramFiles(x86)/KRVATools/Larkfield/Res")
add_custom_command(OUTPUT ${_eui}.stamp
  COMMAND ${CMAKE_COMMAND} -E rm -rf ${_eui}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${_eui_res}
  COMMAND ${CMAKE_COMMAND} -E copy ${CMAKE_CURRENT_LIST_DIR}/ui_package/SetupScript.xml
          ${_eui}/PackageFiles/SetupScript.xml
  COMMAND ${CMAKE_COMMAND} -E copy $<TARGET_FILE:ui_gate> ${_eui}/PackageFiles/ui_gate.exe
  COMMAND ${IMAGEMAGICK_CONVERT} -size 100x40 "xc:#ff0000" -type TrueColor BMP3:${_eui_res}/Logo_Long.bmp
  COMMAND ${CMAKE_COMMAND} -E touch ${_eui}.stamp
  DEPENDS ui_gate ${CMAKE_CURRENT_LIST_DIR}/ui_package/SetupScript.xml
  VERBATIM)
add_custom_target(earlier_ui_package DEPENDS ${_eui}.stamp)
cl_add_earlier_installer(KrvaUiTest ${_eui} DEPENDS ${_eui}.stamp earlier_ui_package)
set_target_properties(KrvaUiTest PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests/earlier/app)
