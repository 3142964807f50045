# newer_crypto_oracle.exe: the newer library's hashes, HMAC, ciphers and MAC
# answering a request file, for the earlier library's agreement test (which
# starts it as a child: no program links both libraries).
add_executable(newer_crypto_oracle ${CMAKE_CURRENT_LIST_DIR}/newer_crypto_oracle.cpp)
target_link_libraries(newer_crypto_oracle PRIVATE common)
set_target_properties(newer_crypto_oracle PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests/fixtures)
