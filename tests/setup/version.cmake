# Small libraries with and without version resources for the file-version
# test: ver_table.dll (translation table), ver_notable.dll (no table),
# ver_badtext.dll (a FileVersion that is no version), ver_none.dll (no
# version resource). They go to build/tests/setup/version/.
set(VER_FIXTURE_SRC ${CMAKE_CURRENT_LIST_DIR}/version_fixtures)
foreach(v table notable badtext none)
  if(v STREQUAL "none")
    add_library(ver_${v} SHARED ${VER_FIXTURE_SRC}/version_dll.c)
  else()
    add_library(ver_${v} SHARED ${VER_FIXTURE_SRC}/version_dll.c ${VER_FIXTURE_SRC}/ver_${v}.rc)
  endif()
  set_target_properties(ver_${v} PROPERTIES PREFIX ""
    RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests/setup/version
    LIBRARY_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests/setup/version)
endforeach()
