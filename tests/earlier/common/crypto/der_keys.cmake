# DER, Base64 and key fixtures of the earlier library made by the host
# openssl tool: build/tests/earlier/common/crypto/der_keys/
# (T:\tests\earlier\common\crypto\der_keys\ under Wine).
set(EARLIER_DER_KEY_DIR ${CMAKE_BINARY_DIR}/tests/earlier/common/crypto/der_keys)
add_custom_command(OUTPUT ${EARLIER_DER_KEY_DIR}/stamp
  COMMAND sh ${CMAKE_CURRENT_LIST_DIR}/make_der_key_fixtures.sh ${EARLIER_DER_KEY_DIR}
  COMMAND ${CMAKE_COMMAND} -E touch ${EARLIER_DER_KEY_DIR}/stamp
  DEPENDS ${CMAKE_CURRENT_LIST_DIR}/make_der_key_fixtures.sh
  VERBATIM)
add_custom_target(earlier_der_key_fixtures DEPENDS ${EARLIER_DER_KEY_DIR}/stamp)
