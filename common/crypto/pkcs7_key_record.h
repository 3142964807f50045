/* The RSA form of the wrapped private key that Pkcs7WrapKey (pkcs7.h) of
 * both builds makes: SEQUENCE { 1, rsaEncryption, cipher OID, OCTET
 * STRING session key under wrapKey (PKCS#1 type 2, raw public operation),
 * OCTET STRING private-key DER of keyToWrap with PKCS#5 padding to 8, ECB
 * under the session key }. The session key is random of the cipher's key
 * length. A cipher without OID: CL_ERR_BAD_DATA; a wrapKey of no modulus
 * length the record holds: CL_ERR_INVALID_PARAM; key, padding, random and
 * cipher codes otherwise. The session key, its padded block, the key DER
 * and its padded copy are wiped. */
#ifndef COMMON_CRYPTO_PKCS7_KEY_RECORD_H
#define COMMON_CRYPTO_PKCS7_KEY_RECORD_H

#include "common/base/error_codes.h"
#include "common/crypto/cipher.h"
#include "common/crypto/der_node.h"
#include "common/crypto/key_blob.h"

ClErrorCode Pkcs7WrapRsa(const KeyBlob* wrapKey, CipherId cipherId, const KeyBlob* keyToWrap, DerNode** out);

#endif
