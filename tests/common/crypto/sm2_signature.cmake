# Signatures made by the host openssl tool for the signature tests:
# build/tests/data/eccsig/ (T:\tests\data\eccsig\ at run time).
set(ECCSIG_FIXTURE_DIR ${CMAKE_BINARY_DIR}/tests/data/eccsig)
set(ECCSIG_FIXTURE_SCRIPT ${CMAKE_CURRENT_LIST_DIR}/data/make_sm2_signature_fixtures.sh)
add_custom_command(OUTPUT ${ECCSIG_FIXTURE_DIR}/stamp
  COMMAND sh ${ECCSIG_FIXTURE_SCRIPT} ${ECCSIG_FIXTURE_DIR}
  COMMAND ${CMAKE_COMMAND} -E touch ${ECCSIG_FIXTURE_DIR}/stamp
  DEPENDS ${ECCSIG_FIXTURE_SCRIPT}
  VERBATIM)
add_custom_target(eccsig_fixtures DEPENDS ${ECCSIG_FIXTURE_DIR}/stamp)
