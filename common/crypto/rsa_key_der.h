/* An RSA key record's DER forms as both builds write them: the
 * RSAPublicKey as a tree and the RSAPrivateKey's bytes. Each build's record
 * sets KEY_BLOB_RSA_MAX, and so the largest key these take. */
#ifndef COMMON_CRYPTO_RSA_KEY_DER_H
#define COMMON_CRYPTO_RSA_KEY_DER_H

#include <stdint.h>

#include "common/base/error_codes.h"
#include "common/crypto/der_node.h"
#include "common/crypto/key_blob.h"

/* SEQUENCE { INTEGER n, INTEGER e } of kb (not null; its type is not
 * read). A key or exponent length of 0 or over KEY_BLOB_RSA_MAX:
 * CL_ERR_INVALID_PARAM; else the node builders' errors, with nothing left
 * allocated. */
ClErrorCode DerNewRsaPublicKey(const KeyBlob* kb, DerNode** out);

/* RSAPrivateKey version 0 (n, e, d, p, q, dP, dQ, qInv; d at keyLength
 * bytes, the rest at half of it) of kb (not null; its type is not read)
 * under the size-query rule. A key length below 2 or over KEY_BLOB_RSA_MAX,
 * an exponent length of 0 or over KEY_BLOB_RSA_MAX: CL_ERR_INVALID_PARAM;
 * CL_ERR_BAD_DATA when a part cannot be written. Work areas are wiped. */
ClErrorCode RsaKeyToPrivateDer(const KeyBlob* kb, uint8_t* out, uint32_t* outLength);

#endif
