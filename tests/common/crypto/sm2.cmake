# SM2 encryption fixtures made by the host openssl tool: a key pair and the
# ciphertexts of messages of several lengths under its public key,
# build/tests/data/sm2/ (T:\tests\data\sm2\ at run time).
set(SM2_FIXTURE_DIR ${CMAKE_BINARY_DIR}/tests/data/sm2)
set(SM2_FIXTURE_SRC ${CMAKE_CURRENT_LIST_DIR}/data)
add_custom_command(OUTPUT ${SM2_FIXTURE_DIR}/stamp
  COMMAND sh ${SM2_FIXTURE_SRC}/make_sm2_fixtures.sh ${SM2_FIXTURE_DIR}
  COMMAND ${CMAKE_COMMAND} -E touch ${SM2_FIXTURE_DIR}/stamp
  DEPENDS ${SM2_FIXTURE_SRC}/make_sm2_fixtures.sh
  VERBATIM)
add_custom_target(sm2_fixtures DEPENDS ${SM2_FIXTURE_DIR}/stamp)
