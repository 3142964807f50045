# Certificates for the store tests (build/tests/setup/certs/, T:\tests\setup\certs\
# under Wine) and cert_probe.exe, which tells from another process whether a
# store holds a certificate.
execute_process(COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/make_store_certs.sh ${CMAKE_BINARY_DIR}/tests/setup/certs
                RESULT_VARIABLE store_certs_rc)
if(NOT store_certs_rc EQUAL 0)
  message(FATAL_ERROR "the store test certificates could not be made (openssl)")
endif()
add_executable(cert_probe ${CMAKE_CURRENT_LIST_DIR}/cert_probe.c)
target_link_libraries(cert_probe PRIVATE crypt32)
target_link_options(cert_probe PRIVATE -municode)
set_target_properties(cert_probe PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests/fixtures)
