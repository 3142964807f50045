# RSA keys as CryptoAPI blobs, openssl's signatures, unpadded results and
# PFX files for the earlier library's key tests, made by the host openssl
# tool: build/tests/data/earlier_rsa/ (T:\tests\data\earlier_rsa\).
set(EARLIER_RSA_FIXTURE_DIR ${CMAKE_BINARY_DIR}/tests/data/earlier_rsa)
set(EARLIER_RSA_FIXTURE_SCRIPT ${CMAKE_CURRENT_LIST_DIR}/data/make_rsa_blob_fixtures.sh)
add_custom_command(OUTPUT ${EARLIER_RSA_FIXTURE_DIR}/stamp
  COMMAND sh ${EARLIER_RSA_FIXTURE_SCRIPT} ${EARLIER_RSA_FIXTURE_DIR}
  COMMAND ${CMAKE_COMMAND} -E touch ${EARLIER_RSA_FIXTURE_DIR}/stamp
  DEPENDS ${EARLIER_RSA_FIXTURE_SCRIPT} ${CMAKE_SOURCE_DIR}/tests/common/crypto/data/rsa_key_parts.sh
  VERBATIM)
add_custom_target(earlier_rsa_fixtures DEPENDS ${EARLIER_RSA_FIXTURE_DIR}/stamp)

# The key test writes its signatures and generated keys to out/; the host
# tool then checks them.
foreach(p win64)
  if(TEST earlier.common.crypto.key_blob_test.${p})
    set_property(TEST earlier.common.crypto.key_blob_test.${p} APPEND PROPERTY FIXTURES_SETUP earlier_rsa_out)
  endif()
endforeach()
add_test(NAME earlier.common.crypto.key_blob_openssl_check
         COMMAND sh ${CMAKE_CURRENT_LIST_DIR}/data/verify_library_signatures.sh ${EARLIER_RSA_FIXTURE_DIR})
set_tests_properties(earlier.common.crypto.key_blob_openssl_check PROPERTIES FIXTURES_REQUIRED earlier_rsa_out)
