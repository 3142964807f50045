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
# PFX files of RSA, P-256 and SM2 keys in the forms the host openssl tool
# writes, and a leaf with its CA: build/tests/data/pfx/ (T:\tests\data\pfx\).
set(PFX_FIXTURE_DIR ${CMAKE_BINARY_DIR}/tests/data/pfx)
set(PFX_FIXTURE_SCRIPT ${CMAKE_CURRENT_LIST_DIR}/data/make_pfx_fixtures.sh)
add_custom_command(OUTPUT ${PFX_FIXTURE_DIR}/stamp
  COMMAND sh ${PFX_FIXTURE_SCRIPT} ${PFX_FIXTURE_DIR}
  COMMAND ${CMAKE_COMMAND} -E touch ${PFX_FIXTURE_DIR}/stamp
  DEPENDS ${PFX_FIXTURE_SCRIPT}
  VERBATIM)
add_custom_target(pfx_fixtures DEPENDS ${PFX_FIXTURE_DIR}/stamp)
