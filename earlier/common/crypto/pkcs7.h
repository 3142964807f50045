/* PKCS#7 (RFC 2315) structures of the earlier library, built and read with
 * its DER tree: ContentInfo of type data, SignedData with one signer and
 * one certificate (SM2 with SM3 under the Chinese PKCS#7 OIDs), and two
 * key-transport records of the library's own: a wrapped private key and an
 * SM2 key envelope. A SignedData's signature is computed by the caller;
 * these functions only place it and read it back.
 *
 * Buffers handed out in *out-style pointers are MemAlloc blocks the caller
 * releases with MemFree; every block a failed call allocated is released
 * (key material wiped first). Structure errors mostly give
 * CL_ERR_INVALID_PARAM, OID errors of the earlier algorithm map
 * CL_ERR_BAD_DATA; errors of the DER layer, the certificate parser, the key
 * records and the ciphers pass through unchanged. */
#ifndef COMMON_CRYPTO_PKCS7_H
#define COMMON_CRYPTO_PKCS7_H

#include <stdint.h>

#include "common/base/error_codes.h"
#include "common/crypto/cipher.h"
#include "common/crypto/der_node.h"
#include "common/crypto/hash.h"
#include "common/crypto/key_blob.h"

typedef uint32_t Pkcs7ContentType;
#define PKCS7_DATA                  1u /* 1.2.840.113549.1.7.1 */
#define PKCS7_SIGNED_DATA           2u /* .7.2 */
#define PKCS7_ENVELOPED_DATA        3u /* .7.3 */
#define PKCS7_SIGNED_ENVELOPED_DATA 4u /* .7.4 */
#define PKCS7_DIGESTED_DATA         5u /* .7.5 */
#define PKCS7_ENCRYPTED_DATA        6u /* .7.6 */

/* Room Pkcs7WrapCipherOid writes into. */
#define PKCS7_CIPHER_OID_SIZE 32u
/* What Pkcs7ParseSignedData takes: all certificates together, and one
 * encryptedDigest (RSA as stored; SM2 decoded to 64 bytes). */
#define PKCS7_CERTS_MAX     20480u
#define PKCS7_SIGNATURE_MAX 512u
/* Largest C2 an SM2 envelope holds (its 512-byte record less x, y, C3). */
#define PKCS7_SM2_ENVELOPE_SIZE  512u
#define PKCS7_SM2_ENVELOPE_C2MAX 416u

/* The content type of an OID node, by its content bytes against those of
 * the six type OIDs (the node is not changed): content other than 9 bytes,
 * or none of the six: CL_ERR_BAD_DATA; a null node or type:
 * CL_ERR_INVALID_PARAM. */
ClErrorCode Pkcs7ContentTypeFromOid(const DerNode* oidNode, Pkcs7ContentType* type);

/* SEQUENCE { OID data, [0] { OCTET STRING data } } in a new block. Any null
 * argument or size 0: CL_ERR_INVALID_PARAM. */
ClErrorCode Pkcs7BuildData(const uint8_t* data, uint32_t dataSize, uint8_t** out, uint32_t* outSize);

/* The OCTET STRING of a data ContentInfo in a new block (*out is not
 * cleared first): not a SEQUENCE { OID, [0] { OCTET STRING } }:
 * CL_ERR_INVALID_PARAM; a type OID whose content is not 9 bytes:
 * CL_ERR_BAD_DATA; a known type other than data: CL_ERR_FAILED. Null
 * arguments or size 0: CL_ERR_INVALID_PARAM. */
ClErrorCode Pkcs7ParseData(const uint8_t* der, uint32_t derSize, uint8_t** out, uint32_t* outSize);

/* A SignedData in a new block: version 1, the digest algorithm (none
 * without a signature), the content (type data; its [0] only with data),
 * the certificate (certSize bytes, read with CertParse: its errors
 * returned) under [0], and one SignerInfo (issuer and serial from the
 * certificate, the digest's OID, rsaEncryption or 1.2.156.10197.1.301, the
 * signature) or none without a signature. With HASH_ALG_SM3 the content and
 * signed-data OIDs are 1.2.156.10197.6.1.4.2.1 and .2. RSA signatures are
 * stored as given; SM2 ones are given as 64-byte r || s (another length:
 * CL_ERR_BAD_DATA) and stored as SEQUENCE { r, s }. Every
 * AlgorithmIdentifier carries a NULL parameter.
 * Data may be absent (null or 0: detached content), as may the signature
 * (null or 0). A null certDer, certSize 0, a certificate not starting with
 * 0x30, a null out or outSize: CL_ERR_INVALID_PARAM. With a signature: a
 * key type neither RSA nor SM2: CL_ERR_NOT_FOUND; a hash without a digest
 * OID: CL_ERR_NOT_FOUND. */
ClErrorCode Pkcs7BuildSignedData(KeyType keyType, HashId hashId, const uint8_t* data, uint32_t dataSize,
                                 const uint8_t* certDer, uint32_t certSize, const uint8_t* signature,
                                 uint32_t signatureSize, uint8_t** out, uint32_t* outSize);

/* Reads a SignedData (type 1.2.840.113549.1.7.2 or 1.2.156.10197.6.1.4.2.2;
 * content type data or 1.2.156.10197.6.1.4.2.1; digestAlgorithms with at
 * least one entry; the certificates [0] required, the signerInfos SET right
 * after it, so a CRL [1] is refused):
 *   content: the embedded content (detached: size 0);
 *   certs: all certificates' DER, concatenated (at most PKCS7_CERTS_MAX
 *     bytes, else CL_ERR_BAD_DATA); *certCount their number;
 *   *sigKeyType, *sigHashId, signature: the signer (none: 0, 0, size 0);
 *     the key type is that of the digestEncryptionAlgorithm; RSA
 *     signatures come as stored (at most PKCS7_SIGNATURE_MAX bytes, else
 *     CL_ERR_BAD_DATA), SM2 ones as 64-byte r || s.
 * Every pointer must be given (CL_ERR_INVALID_PARAM). The three sizes are
 * the capacities of their buffers: when one is short, every size receives
 * its needed value, nothing is copied and the answer is
 * CL_ERR_BUFFER_TOO_SMALL. On any other failure the sizes, the count and
 * the two ids are 0. signerInfos may be empty only when the content is
 * detached. Any other shape: CL_ERR_INVALID_PARAM; OID errors pass
 * through. */
ClErrorCode Pkcs7ParseSignedData(const uint8_t* der, uint32_t derSize, uint8_t* content, uint32_t* contentSize,
                                 uint8_t* certs, uint32_t* certsSize, uint32_t* certCount, KeyType* sigKeyType,
                                 HashId* sigHashId, uint8_t* signature, uint32_t* signatureSize);

/* "1.3.6.1.4.1.4929.1.7" into text (PKCS7_CIPHER_OID_SIZE bytes) for
 * CIPHER_3DES_3KEY; text is left unchanged for every other id. Answers 1
 * when it wrote the OID, 0 otherwise. */
int Pkcs7WrapCipherOid(CipherId cipherId, char* text);

/* keyToWrap wrapped for the holder of wrapKey, in a new block (*out cleared
 * first):
 *   RSA wrapKey: SEQUENCE { 1, rsaEncryption, cipher OID, OCTET STRING
 *     session key under wrapKey (PKCS#1 type 2, raw public operation),
 *     OCTET STRING private-key DER (KeyBlobToPrivateDer, so keyToWrap must
 *     be RSA) with PKCS#5 padding to 8, ECB under the session key }; the
 *     session key is random of the cipher's key length;
 *   SM2 wrapKey (any type but RSA): OCTET STRING { SM2 encryption of
 *     X || Y || d of keyToWrap, 32 bytes each } (keyToWrap must not be
 *     RSA); cipherId is not read.
 * Null arguments, an SM2 wrapping of an RSA key: CL_ERR_INVALID_PARAM; an
 * RSA wrapping with a cipher without OID: CL_ERR_BAD_DATA; key, padding,
 * random and cipher codes otherwise. The session key, the key DER and every
 * plaintext work area are wiped. */
ClErrorCode Pkcs7WrapKey(const KeyBlob* wrapKey, CipherId cipherId, const KeyBlob* keyToWrap, uint8_t** out,
                         uint32_t* outSize);

/* A wrapped key's parts in new blocks. A constructed root: the second child
 * (OidToAlgorithm) gives *keyType, the third *cipherId, the fourth and
 * fifth must be OCTET STRINGs: the encrypted session and private keys; a
 * missing child or another tag: CL_ERR_INVALID_PARAM. A primitive root: its
 * content is the encrypted private key, *keyType KEY_TYPE_SM2, *cipherId 0,
 * no session key (null, 0). Every argument must be non-null
 * (CL_ERR_INVALID_PARAM). */
ClErrorCode Pkcs7ParseWrappedKey(const uint8_t* der, uint32_t derSize, KeyType* keyType, CipherId* cipherId,
                                 uint8_t** encSessionKey, uint32_t* encSessionKeySize, uint8_t** encPrivKey,
                                 uint32_t* encPrivKeySize);

/* An SM2 key envelope: seven TLVs one after the other (no enclosing
 * SEQUENCE): an OID (OidToAlgorithm: *keyType); C1's x and y and the C3
 * hash, 32 content bytes each or 33 with a leading byte that is skipped;
 * the C2 cipher text (an odd length drops its first byte; at most
 * PKCS7_SM2_ENVELOPE_C2MAX bytes); a BIT STRING public key (66 content
 * bytes: unused-bits byte, 04, X, Y); a final value of 32 bytes (or 33 with
 * a leading byte).
 * Out: *envelope a PKCS7_SM2_ENVELOPE_SIZE-byte block (zero past its data)
 * holding x || y || C2 || C3, *envelopeSize 96 + the C2 length;
 * *publicKey X || Y, *publicKeySize 64; *value the 32 bytes, *valueSize
 * 32 (a final value of another length gives a null *value and success).
 * A TLV that is cut or not DER, x, y or C3 of another length, a longer C2,
 * a public key of another length: CL_ERR_BAD_DATA; null arguments or size
 * 0: CL_ERR_INVALID_PARAM. */
ClErrorCode Pkcs7ParseSm2Envelope(const uint8_t* der, uint32_t derSize, KeyType* keyType, uint8_t** envelope,
                                  uint32_t* envelopeSize, uint8_t** publicKey, uint32_t* publicKeySize,
                                  uint8_t** value, uint32_t* valueSize);

#endif
