# Certificates and SignedData made by the host openssl tool for the earlier
# library's certificate tests (build/tests/data/earlier_cert/, T:\tests\data\
# earlier_cert\ at run time), made once per build tree. The Wine test writes
# what the library issued and built to its out\ folder; a host test then
# checks those files with the openssl tool.
set(EARLIER_CERT_DIR ${CMAKE_BINARY_DIR}/tests/data/earlier_cert)
set(EARLIER_CERT_SCRIPT ${CMAKE_CURRENT_LIST_DIR}/data/make_cert_fixtures.sh)
add_custom_command(OUTPUT ${EARLIER_CERT_DIR}/stamp
  COMMAND sh ${EARLIER_CERT_SCRIPT} ${EARLIER_CERT_DIR}
  COMMAND ${CMAKE_COMMAND} -E touch ${EARLIER_CERT_DIR}/stamp
  DEPENDS ${EARLIER_CERT_SCRIPT}
  VERBATIM)
add_custom_target(earlier_cert_fixtures DEPENDS ${EARLIER_CERT_DIR}/stamp)

set(_writer earlier.common.crypto.cert_test.win64)
if(TEST ${_writer})
  add_test(NAME earlier.common.crypto.cert_openssl_check
           COMMAND sh ${CMAKE_CURRENT_LIST_DIR}/data/check_issued.sh ${EARLIER_CERT_DIR})
  set_tests_properties(${_writer} PROPERTIES FIXTURES_SETUP earlier_cert_out)
  set_tests_properties(earlier.common.crypto.cert_openssl_check PROPERTIES FIXTURES_REQUIRED earlier_cert_out)
endif()
