# A DLL with a known version resource (file version 1.65535.3.40000).
set(VERSION_FIXTURE_RES ${CMAKE_BINARY_DIR}/tests/data/version_fixture_res.o)
add_custom_command(OUTPUT ${VERSION_FIXTURE_RES}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/tests/data
  COMMAND ${CMAKE_RC_COMPILER} ${CMAKE_CURRENT_LIST_DIR}/data/version_fixture.rc -O coff -o ${VERSION_FIXTURE_RES}
  DEPENDS ${CMAKE_CURRENT_LIST_DIR}/data/version_fixture.rc)
add_library(version_fixture SHARED ${CMAKE_CURRENT_LIST_DIR}/data/version_fixture.c ${VERSION_FIXTURE_RES})
set_target_properties(version_fixture PROPERTIES PREFIX "" OUTPUT_NAME version_fixture
  RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests/data)
