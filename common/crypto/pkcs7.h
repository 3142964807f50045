/* PKCS#7 (RFC 2315) structures built and read with the library's DER tree:
 * ContentInfo of type data, SignedData with one signer and one certificate
 * (SM2 with SM3 under the Chinese PKCS#7 OIDs), and two key-transport
 * records of the library's own: a wrapped private key and an SM2 key
 * envelope. A SignedData's signature is computed by the caller; these
 * functions only place it and read it back.
 *
 * Buffers handed out in *out-style pointers are MemAlloc blocks the caller
 * releases with MemFree; outputs are set only on success, and every block a
 * failed call allocated is released (key material wiped first). Structure
 * errors mostly give CL_ERR_INVALID_PARAM, content-type mismatches
 * CL_ERR_BAD_DATA; errors of the DER layer, the OID maps, the certificate
 * parser, the key records and the ciphers pass through unchanged. */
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
/* Largest C2 an SM2 envelope holds (its 512-byte record less x, y, C3). */
#define PKCS7_SM2_ENVELOPE_SIZE  512u
#define PKCS7_SM2_ENVELOPE_C2MAX 416u

/* The type of a DER ContentInfo: a SEQUENCE whose first child is an OID and
 * whose second is [0] (else CL_ERR_INVALID_PARAM), typed by
 * Pkcs7ContentTypeFromOid. Null arguments or size 0: CL_ERR_INVALID_PARAM. */
ClErrorCode Pkcs7GetContentType(const uint8_t* der, uint32_t derSize, Pkcs7ContentType* type);

/* The content type of an OID node, compared as dotted text with the six
 * type OIDs: none matches: CL_ERR_BAD_DATA; a null node, a node without
 * content or a null type: CL_ERR_INVALID_PARAM. */
ClErrorCode Pkcs7ContentTypeFromOid(const DerNode* oidNode, Pkcs7ContentType* type);

/* SEQUENCE { OID data, [0] { OCTET STRING data } } in a new block. Any null
 * argument or size 0: CL_ERR_INVALID_PARAM. */
ClErrorCode Pkcs7BuildData(const uint8_t* data, uint32_t dataSize, uint8_t** out, uint32_t* outSize);

/* The OCTET STRING of a data ContentInfo node in a new block (an empty one
 * gives a valid block of size 0): not a SEQUENCE { OID, [0] }, or a [0]
 * without an OCTET STRING: CL_ERR_INVALID_PARAM; another content type:
 * CL_ERR_BAD_DATA. */
ClErrorCode Pkcs7ReadData(const DerNode* contentInfo, uint8_t** out, uint32_t* outSize);
/* The same from DER; *out is cleared first. Null arguments or size 0:
 * CL_ERR_INVALID_PARAM. Pkcs7GetData is the same function. */
ClErrorCode Pkcs7ParseData(const uint8_t* der, uint32_t derSize, uint8_t** out, uint32_t* outSize);
ClErrorCode Pkcs7GetData(const uint8_t* der, uint32_t derSize, uint8_t** out, uint32_t* outSize);

/* A SignedData in a new block: version 1, the digest algorithm (none
 * without a signature), the content (type data; its [0] only with data),
 * the certificate of certSize bytes byte for byte under [0], and one
 * SignerInfo (issuer and serial from the certificate, the digest OID,
 * rsaEncryption / SM2 / ecdsa-with-<hash>, the signature) or none without a
 * signature. With HASH_ALG_SM3 the content and signed-data OIDs are
 * 1.2.156.10197.6.1.4.2.1 and .2. The signature is given as the signer
 * makes it: RSA as is (stored unchanged), SM2 and other curves raw r || s
 * (stored as the DER SEQUENCE { r, s }). Every AlgorithmIdentifier carries
 * a NULL parameter.
 * Data may be absent (null or 0: detached content), as may the signature
 * (null or 0). A null certDer, certSize 0, a certificate not starting with
 * 0x30, a null out or outSize: CL_ERR_INVALID_PARAM; the certificate is
 * read with CertParse at the basic level (its errors returned). With a
 * signature: a key type neither RSA, SM2 nor another curve:
 * CL_ERR_INVALID_PARAM; SigAlgOid's and SigRawToDer's codes. */
ClErrorCode Pkcs7BuildSignedData(KeyType keyType, HashId hashId, const uint8_t* data, uint32_t dataSize,
                                 const uint8_t* certDer, uint32_t certSize, const uint8_t* signature,
                                 uint32_t signatureSize, uint8_t** out, uint32_t* outSize);

/* Reads a SignedData (type 1.2.840.113549.1.7.2 or 1.2.156.10197.6.1.4.2.2;
 * content type data or 1.2.156.10197.6.1.4.2.1):
 *   content, *contentSize: the embedded content (detached: size 0);
 *   certs, *certsSize: all certificates' DER, concatenated; *certCount
 *     their number;
 *   *sigKeyType, *sigHashId, signature, *signatureSize: the signer (none:
 *     0, 0, size 0). The key type is that of the digestEncryptionAlgorithm
 *     (RSA, SM2); an ECDSA signer gets the key type of the certificate
 *     whose issuer and serial it names (KEY_TYPE_ECC_ANY when none is
 *     there). RSA signatures come as stored, SM2 and ECDSA ones as raw
 *     r || s with halves of the key's length (SM2 32 bytes).
 * Every output may be null; a buffer needs its size pointer
 * (CL_ERR_INVALID_PARAM). The three buffers follow one size-query rule: a
 * null buffer with its size pointer gives the needed size; when a given
 * buffer is short, every size pointer given receives its needed size,
 * nothing is written and the answer is CL_ERR_BUFFER_TOO_SMALL.
 * digestAlgorithms may be empty only for a message without signers (a
 * certificates-only message); signerInfos may be empty only when the
 * content is detached. Any other shape: CL_ERR_INVALID_PARAM; null der or
 * size 0: CL_ERR_INVALID_PARAM; OID errors pass through. */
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
 *     OCTET STRING private-key DER (KeyBlobToPrivateDer) with PKCS#5
 *     padding to 8, ECB under the session key }; the session key is random
 *     of the cipher's key length;
 *   SM2 wrapKey: OCTET STRING { SM2 encryption of X || Y || d of
 *     keyToWrap, each its key length } (keyToWrap a curve key); cipherId
 *     is not read.
 * Null arguments, a wrapKey neither RSA nor SM2, an SM2 wrapping of a key
 * that is not a curve key: CL_ERR_INVALID_PARAM; an RSA wrapping with a
 * cipher without OID: CL_ERR_BAD_DATA; key, padding, random and cipher
 * codes otherwise. The session key and every plaintext work area are
 * wiped. */
ClErrorCode Pkcs7WrapKey(const KeyBlob* wrapKey, CipherId cipherId, const KeyBlob* keyToWrap, uint8_t** out,
                         uint32_t* outSize);

/* A wrapped key's parts in new blocks. A constructed root: the second child
 * (OidToAlgorithm) gives *keyType (KEY_TYPE_ECC_ANY read as KEY_TYPE_SM2),
 * the third *cipherId, the fourth and fifth must be OCTET STRINGs: the
 * encrypted session and private keys; a missing child or another tag:
 * CL_ERR_INVALID_PARAM. A primitive root: its content is the encrypted
 * private key, *keyType KEY_TYPE_SM2, *cipherId 0, no session key (null, 0).
 * Every argument must be non-null (CL_ERR_INVALID_PARAM). */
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

/* The plaintext of an EncryptedData ContentInfo given as DER, in a new
 * block (Pkcs7ReadEncryptedData, pkcs7_encrypted.h); *out is cleared first.
 * password is a non-empty NUL-terminated ANSI text. Null arguments, size 0
 * or an empty password: CL_ERR_INVALID_PARAM. */
ClErrorCode Pkcs7DecryptData(const uint8_t* der, uint32_t derSize, const char* password, uint8_t** out,
                             uint32_t* outSize);

#endif
