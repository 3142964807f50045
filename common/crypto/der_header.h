/* Reading one DER header, shared by both builds: the tag, then the length
 * field by the build's own rule (der_tlv.h of each build says which forms
 * it takes), then the content within the buffer. DerReadHeader and
 * DerGetTlvSize (der_tlv.h) are this module's. */
#ifndef COMMON_CRYPTO_DER_HEADER_H
#define COMMON_CRYPTO_DER_HEADER_H

#include <stdint.h>

/* The build's rule for a length field: field points at its first byte,
 * with available bytes (at least one) from there on; mode is
 * DER_READ_STRICT or DER_READ_LENIENT. Answers the field's size in bytes
 * with its value in *length, or 0 (length untouched) when the field is not
 * in a form the mode takes or runs past available. Each build defines it in
 * its der_tlv.cpp. */
uint32_t DerReadLengthField(const uint8_t* field, uint32_t available, int mode, uint32_t* length);

#endif
