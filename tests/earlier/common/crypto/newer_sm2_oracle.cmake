# newer_sm2_oracle.exe: the newer library's SM2 signatures, encryption and
# key-exchange steps answering a request file, for the earlier library's SM2
# agreement test (a child process: no program links both libraries).
add_executable(newer_sm2_oracle ${CMAKE_CURRENT_LIST_DIR}/newer_sm2_oracle.cpp)
target_link_libraries(newer_sm2_oracle PRIVATE common)
set_target_properties(newer_sm2_oracle PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests/fixtures)
