# DigestInfo records made by the host openssl tool for the prefix test:
# build/tests/common/crypto/digestinfo/<name>.der (T:\tests\common\crypto\
# digestinfo\ under Wine), each SEQUENCE { SEQUENCE { OID, NULL }, OCTET
# STRING } over a digest of A5 bytes of the algorithm's length.
find_program(HOST_OPENSSL openssl REQUIRED)
set(_di ${CMAKE_BINARY_DIR}/tests/common/crypto/digestinfo)
file(MAKE_DIRECTORY ${_di})
foreach(entry md5:1.2.840.113549.2.5:16 sha1:1.3.14.3.2.26:20
              sha256:2.16.840.1.101.3.4.2.1:32 sha384:2.16.840.1.101.3.4.2.2:48
              sha512:2.16.840.1.101.3.4.2.3:64 sm3:1.2.156.10197.1.401:32
              sha3_224:2.16.840.1.101.3.4.2.7:28 sha3_256:2.16.840.1.101.3.4.2.8:32
              sha3_384:2.16.840.1.101.3.4.2.9:48 sha3_512:2.16.840.1.101.3.4.2.10:64)
  string(REPLACE ":" ";" parts ${entry})
  list(GET parts 0 name)
  list(GET parts 1 oid)
  list(GET parts 2 len)
  string(REPEAT "A5" ${len} hex)
  file(WRITE ${_di}/${name}.cnf
    "asn1 = SEQUENCE:di\n[di]\nalg = SEQUENCE:alg\ndigest = FORMAT:HEX,OCTETSTRING:${hex}\n"
    "[alg]\noid = OID:${oid}\nparam = NULL\n")
  execute_process(COMMAND ${HOST_OPENSSL} asn1parse -genconf ${_di}/${name}.cnf -noout -out ${_di}/${name}.der
                  RESULT_VARIABLE _di_rc OUTPUT_QUIET)
  if(NOT _di_rc EQUAL 0)
    message(FATAL_ERROR "openssl asn1parse could not make ${_di}/${name}.der")
  endif()
endforeach()
