# SM2 files of the host openssl tool for the earlier library's SM2 agreement
# test (build/tests/data/earlier_sm2/, T:\tests\data\earlier_sm2\ under
# Wine), and the host check of the signature and ciphertext that test writes
# back there: it runs after the Wine test.
set(EARLIER_SM2_DIR ${CMAKE_BINARY_DIR}/tests/data/earlier_sm2)
set(EARLIER_SM2_SCRIPT ${CMAKE_CURRENT_LIST_DIR}/make_sm2_openssl_fixtures.sh)
add_custom_command(OUTPUT ${EARLIER_SM2_DIR}/stamp
  COMMAND sh ${EARLIER_SM2_SCRIPT} make ${EARLIER_SM2_DIR}
  COMMAND ${CMAKE_COMMAND} -E touch ${EARLIER_SM2_DIR}/stamp
  DEPENDS ${EARLIER_SM2_SCRIPT}
  VERBATIM)
add_custom_target(earlier_sm2_fixtures DEPENDS ${EARLIER_SM2_DIR}/stamp)
add_test(NAME earlier.common.crypto.sm2_openssl_host
         COMMAND sh ${EARLIER_SM2_SCRIPT} check ${EARLIER_SM2_DIR})
set_tests_properties(earlier.common.crypto.sm2_openssl_host PROPERTIES FIXTURES_REQUIRED earlier_sm2_out)
foreach(t earlier.common.crypto.sm2_agreement_test.win64 earlier.common.crypto.sm2_agreement_test.win32)
  if(TEST ${t})
    set_property(TEST ${t} APPEND PROPERTY FIXTURES_SETUP earlier_sm2_out)
  endif()
endforeach()
