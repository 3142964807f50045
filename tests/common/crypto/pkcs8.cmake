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
# writes, a leaf with its CA (also with the CA's bag first), and the kept
# robustness input of that order with its key and certificate:
# build/tests/data/pfx/ (T:\tests\data\pfx\).
set(PFX_FIXTURE_DIR ${CMAKE_BINARY_DIR}/tests/data/pfx)
set(PFX_FIXTURE_SCRIPT ${CMAKE_CURRENT_LIST_DIR}/data/make_pfx_fixtures.sh)
set(PFX_KEPT_CA_FIRST ${CMAKE_SOURCE_DIR}/tests/robustness/kept/pfx-import/ca-certificate-first.bin)
add_custom_command(OUTPUT ${PFX_FIXTURE_DIR}/stamp
  COMMAND sh ${PFX_FIXTURE_SCRIPT} ${PFX_FIXTURE_DIR} ${PFX_KEPT_CA_FIRST}
  COMMAND ${CMAKE_COMMAND} -E touch ${PFX_FIXTURE_DIR}/stamp
  DEPENDS ${PFX_FIXTURE_SCRIPT} ${CMAKE_CURRENT_LIST_DIR}/data/pfx_ca_first.sh
          ${CMAKE_CURRENT_LIST_DIR}/data/rsa_key_parts.sh ${PFX_KEPT_CA_FIRST}
  VERBATIM)
add_custom_target(pfx_fixtures DEPENDS ${PFX_FIXTURE_DIR}/stamp)
# The PFX import tests (both libraries) list the system's key containers
# before and after the system's import: their runs take turns.
set_tests_properties(common.crypto.pfx_import_test.win64 common.crypto.pfx_import_test.win64.zh_CN
  earlier.common.crypto.pfx_import_test.win64 PROPERTIES RESOURCE_LOCK system_key_containers)
