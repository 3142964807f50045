# RSA keys (1017 to 4096 bits; e = 65537, 3, 17) and PSS signatures made by
# the host openssl tool: build/tests/data/rsa/ (T:\tests\data\rsa\ at run
# time). Made once per build tree, again only when the script changes.
set(RSA_FIXTURE_DIR ${CMAKE_BINARY_DIR}/tests/data/rsa)
set(RSA_FIXTURE_SCRIPT ${CMAKE_CURRENT_LIST_DIR}/data/make_rsa_fixtures.sh)
add_custom_command(OUTPUT ${RSA_FIXTURE_DIR}/stamp
  COMMAND sh ${RSA_FIXTURE_SCRIPT} ${RSA_FIXTURE_DIR}
  COMMAND ${CMAKE_COMMAND} -E touch ${RSA_FIXTURE_DIR}/stamp
  DEPENDS ${RSA_FIXTURE_SCRIPT}
  VERBATIM)
add_custom_target(rsa_fixtures DEPENDS ${RSA_FIXTURE_DIR}/stamp)
