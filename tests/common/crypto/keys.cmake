# Private-key fixtures made by the host openssl tool:
# build/tests/data/keys/ (T:\tests\data\keys\ at run time).
set(KEY_FIXTURE_DIR ${CMAKE_BINARY_DIR}/tests/data/keys)
set(KEY_FIXTURE_SCRIPT ${CMAKE_CURRENT_LIST_DIR}/data/make_key_fixtures.sh)
add_custom_command(OUTPUT ${KEY_FIXTURE_DIR}/stamp
  COMMAND sh ${KEY_FIXTURE_SCRIPT} ${KEY_FIXTURE_DIR}
  COMMAND ${CMAKE_COMMAND} -E touch ${KEY_FIXTURE_DIR}/stamp
  DEPENDS ${KEY_FIXTURE_SCRIPT}
  VERBATIM)
add_custom_target(key_fixtures DEPENDS ${KEY_FIXTURE_DIR}/stamp)
