# Random inputs with the host openssl tool's digests, HMACs, enc -nopad
# ciphertexts and retail MACs, made at configure time for the earlier
# library's agreement test: build/tests/earlier/common/crypto/openssl_vectors.txt
# (T:\tests\earlier\common\crypto\ under Wine).
find_program(HOST_OPENSSL openssl REQUIRED)
set(_ev ${CMAKE_BINARY_DIR}/tests/earlier/common/crypto)
file(MAKE_DIRECTORY ${_ev})
if(NOT EXISTS ${_ev}/openssl_vectors.txt)
  execute_process(COMMAND sh ${CMAKE_CURRENT_LIST_DIR}/make_openssl_vectors.sh ${_ev}/openssl_vectors.txt
                  RESULT_VARIABLE _ev_rc)
  if(NOT _ev_rc EQUAL 0)
    message(FATAL_ERROR "make_openssl_vectors.sh failed")
  endif()
endif()
