# The exit-code test's installers, made by cl_add_installer (as `make
# installer` makes them) from small packages: "ok" (a gate program that
# holds the run until the test lets it go, then a file copied), "filefail"
# (a File action whose source is missing), "unknown" (an element no action
# knows; packed unchecked), "refused" (ok with its payload damaged after
# the link), "noadmin" (ok, with the administrator check answering no) and
# "register" (COM servers registered by File in both views, unregistered by
# DelFile in the uninstall set).
set(_ex ${CMAKE_BINARY_DIR}/tests/app/exit)
set(_gate "    <StartProcess Src=\"$(srcroot)\\PackageFiles\\ui_gate.exe\" CmdLine=\"C:\\qv_exit\\started.txt C:\\qv_exit\\gate.txt C:\\qv_exit\\done.txt\" Wait=\"true\"/>")
set(_copy "    <File Src=\"$(srcroot)\\PackageFiles\\data.txt\" Dest=\"C:\\qv_exit\\out\\data.txt\"/>")
set(EX_ok_ACTIONS "${_gate}\n${_copy}")
set(EX_ok_PRODUCT "{0C7E3A51-9D2B-4B8F-A1E6-5F4D3C2B1A09}")
set(EX_filefail_ACTIONS "    <File Src=\"$(srcroot)\\PackageFiles\\missing.txt\" Dest=\"C:\\qv_exit\\out\\missing.txt\"/>")
set(EX_filefail_PRODUCT "{1D8F4B62-AE3C-4C90-B2F7-604E5D3C2B1A}")
set(EX_unknown_ACTIONS "    <NoSuchAction Src=\"x\"/>")
set(EX_unknown_PRODUCT "{2E905C73-BF4D-4DA1-83A8-715F6E4D3C2B}")
set(_reg32 "C:\\qv_exit\\reg\\qvexitreg32.dll")
set(_reg64 "$(sys64)\\qvexitreg64.dll")
set(EX_register_ACTIONS "    <File Src=\"$(srcroot)\\PackageFiles\\qvexitreg32.dll\" Dest=\"${_reg32}\" Register=\"true\"/>
    <File Src=\"$(srcroot)\\PackageFiles\\qvexitreg64.dll\" Dest=\"${_reg64}\" Register=\"true\" os=\"os64\"/>")
set(EX_register_UNINSTALL "    <DelFile Src=\"${_reg32}\" Unregister=\"true\"/>
    <DelFile Src=\"${_reg64}\" Unregister=\"true\" os=\"os64\"/>")
set(EX_register_PRODUCT "{3FA16D84-C05E-4EB2-94B9-826A7F5E4D3C}")
foreach(variant ok filefail unknown register)
  set(tree ${_ex}/${variant})
  set(UNINSTALL "${EX_${variant}_UNINSTALL}")
  set(WHAT ${variant})
  set(PRODUCT ${EX_${variant}_PRODUCT})
  set(ACTIONS "${EX_${variant}_ACTIONS}")
  configure_file(${CMAKE_CURRENT_LIST_DIR}/exit_packages/SetupScript.xml.in ${_ex}/${variant}.xml @ONLY)
  set(stamp ${_ex}/${variant}.stamp)
  add_custom_command(OUTPUT ${stamp}
    COMMAND ${CMAKE_COMMAND} -E rm -rf ${tree}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${tree}/PackageFiles
    COMMAND ${CMAKE_COMMAND} -E copy ${_ex}/${variant}.xml ${tree}/PackageFiles/SetupScript.xml
    COMMAND ${CMAKE_COMMAND} -E copy $<TARGET_FILE:ui_gate> ${tree}/PackageFiles/ui_gate.exe
    COMMAND ${CMAKE_COMMAND} -E copy ${_ex}/${variant}.xml ${tree}/PackageFiles/data.txt
    COMMAND ${CMAKE_COMMAND} -E copy $<TARGET_FILE:fixture_com_server> ${tree}/PackageFiles/qvexitreg32.dll
    COMMAND ${CMAKE_COMMAND} -E copy ${CMAKE_BINARY_DIR}/tests/fixtures/fixture_com_server64.dll ${tree}/PackageFiles/qvexitreg64.dll
    COMMAND ${CMAKE_COMMAND} -E touch ${stamp}
    DEPENDS ui_gate fixture_com_server fixture_com_server64 ${_ex}/${variant}.xml
    VERBATIM)
  add_custom_target(exit_package_${variant} DEPENDS ${stamp})
endforeach()
foreach(variant ok filefail unknown refused noadmin register)
  set(pkg ${variant})
  if(variant STREQUAL refused OR variant STREQUAL noadmin)
    set(pkg ok)
  endif()
  set(flags)
  if(variant STREQUAL unknown)
    set(flags UNCHECKED)
  endif()
  cl_add_installer(QvExit_${variant} ${_ex}/${pkg} ${flags} DEPENDS ${_ex}/${pkg}.stamp exit_package_${pkg})
  set_target_properties(QvExit_${variant} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${_ex})
endforeach()
target_sources(QvExit_noadmin PRIVATE ${CMAKE_CURRENT_LIST_DIR}/exit_packages/no_admin.cpp)
add_custom_command(TARGET QvExit_refused POST_BUILD
  COMMAND python3 ${CMAKE_CURRENT_LIST_DIR}/exit_packages/damage_payload.py $<TARGET_FILE:QvExit_refused>
  VERBATIM)
