# The shipped programs import only Windows' known DLLs (and comctl32 through
# the manifest) and start on Windows Vista: read from their import tables on
# the build machine. import_refused.exe is what the check must refuse.
find_library(ZLIB_IMPORT_LIB NAMES libz.dll.a REQUIRED)
add_executable(import_refused ${CMAKE_CURRENT_LIST_DIR}/import_refused.c)
target_compile_options(import_refused PRIVATE -UPSAPI_VERSION -DPSAPI_VERSION=2)
target_link_libraries(import_refused PRIVATE ${ZLIB_IMPORT_LIB} version comctl32)
set_target_properties(import_refused PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests/tools)
find_program(MINGW_OBJDUMP NAMES i686-w64-mingw32-objdump REQUIRED)
add_test(NAME tools.import_table
         COMMAND python3 ${CMAKE_CURRENT_LIST_DIR}/import_table_check.py ${MINGW_OBJDUMP}
                 ${CMAKE_BINARY_DIR}/shipped_programs.txt --refused $<TARGET_FILE:import_refused>)
