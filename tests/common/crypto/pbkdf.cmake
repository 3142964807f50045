# PKCS#12 key derivations by the host openssl tool's kdf command:
# build/tests/data/pbkdf/pkcs12kdf.txt (T:\tests\data\pbkdf\ at run time).
set(PBKDF_FIXTURE_DIR ${CMAKE_BINARY_DIR}/tests/data/pbkdf)
set(PBKDF_FIXTURE_SCRIPT ${CMAKE_CURRENT_LIST_DIR}/data/make_pkcs12kdf_vectors.sh)
add_custom_command(OUTPUT ${PBKDF_FIXTURE_DIR}/pkcs12kdf.txt
  COMMAND sh ${PBKDF_FIXTURE_SCRIPT} ${PBKDF_FIXTURE_DIR}
  DEPENDS ${PBKDF_FIXTURE_SCRIPT}
  VERBATIM)
add_custom_target(pkcs12kdf_vectors DEPENDS ${PBKDF_FIXTURE_DIR}/pkcs12kdf.txt)
