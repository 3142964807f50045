# Signers, certificates and messages made by the host openssl tool for the
# PKCS#7 tests (build/tests/data/pkcs7/, T:\tests\data\pkcs7\ at run time).
set(PKCS7_FIXTURE_DIR ${CMAKE_BINARY_DIR}/tests/data/pkcs7)
set(PKCS7_FIXTURE_SCRIPT ${CMAKE_CURRENT_LIST_DIR}/data/make_pkcs7_fixtures.sh)
add_custom_command(OUTPUT ${PKCS7_FIXTURE_DIR}/stamp
  COMMAND sh ${PKCS7_FIXTURE_SCRIPT} ${PKCS7_FIXTURE_DIR}
  COMMAND ${CMAKE_COMMAND} -E touch ${PKCS7_FIXTURE_DIR}/stamp
  DEPENDS ${PKCS7_FIXTURE_SCRIPT}
  VERBATIM)
add_custom_target(pkcs7_fixtures DEPENDS ${PKCS7_FIXTURE_DIR}/stamp)
