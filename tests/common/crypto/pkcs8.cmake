# PKCS#8 keys, plain and encrypted under PBES2, PKCS#12 and PKCS#5 v1.5
# schemes, made by the host openssl tool: build/tests/data/pkcs8/
# (T:\tests\data\pkcs8\ at run time).
set(PKCS8_FIXTURE_DIR ${CMAKE_BINARY_DIR}/tests/data/pkcs8)
set(PKCS8_FIXTURE_SCRIPT ${CMAKE_CURRENT_LIST_DIR}/data/make_pkcs8_fixtures.sh)
add_custom_command(OUTPUT ${PKCS8_FIXTURE_DIR}/stamp
  COMMAND sh ${PKCS8_FIXTURE_SCRIPT} ${PKCS8_FIXTURE_DIR}
  COMMAND ${CMAKE_COMMAND} -E touch ${PKCS8_FIXTURE_DIR}/stamp
  DEPENDS ${PKCS8_FIXTURE_SCRIPT}
  VERBATIM)
add_custom_target(pkcs8_fixtures DEPENDS ${PKCS8_FIXTURE_DIR}/stamp)
