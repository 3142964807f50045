# DER, OID, name and public-key fixtures made by the host openssl tool:
# build/tests/data/der/ (T:\tests\data\der\ at run time).
set(DER_FIXTURE_DIR ${CMAKE_BINARY_DIR}/tests/data/der)
set(DER_FIXTURE_SRC ${CMAKE_CURRENT_LIST_DIR}/data)
add_custom_command(OUTPUT ${DER_FIXTURE_DIR}/stamp
  COMMAND sh ${DER_FIXTURE_SRC}/make_der_fixtures.sh ${DER_FIXTURE_SRC} ${DER_FIXTURE_DIR}
  COMMAND ${CMAKE_COMMAND} -E touch ${DER_FIXTURE_DIR}/stamp
  DEPENDS ${DER_FIXTURE_SRC}/make_der_fixtures.sh ${DER_FIXTURE_SRC}/der_cert.cnf
          ${DER_FIXTURE_SRC}/der_names.cnf ${DER_FIXTURE_SRC}/der_tag2.cnf
  VERBATIM)
add_custom_target(der_fixtures DEPENDS ${DER_FIXTURE_DIR}/stamp)
