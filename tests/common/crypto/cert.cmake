# Certificates for the certificate parser's tests (build/tests/data/cert/,
# T:\tests\data\cert\ at run time), made once per build tree.
set(CERT_FIXTURE_DIR ${CMAKE_BINARY_DIR}/tests/data/cert)
add_custom_command(OUTPUT ${CERT_FIXTURE_DIR}/stamp
  COMMAND sh ${CMAKE_CURRENT_LIST_DIR}/data/make_cert_fixtures.sh ${CERT_FIXTURE_DIR}
  COMMAND ${CMAKE_COMMAND} -E touch ${CERT_FIXTURE_DIR}/stamp
  DEPENDS ${CMAKE_CURRENT_LIST_DIR}/data/make_cert_fixtures.sh
  VERBATIM)
add_custom_target(cert_fixtures DEPENDS ${CERT_FIXTURE_DIR}/stamp)
