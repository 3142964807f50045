/* Elliptic-curve keys: the key object, explicit curve parameters, key
 * generation, the public point of a private value, point checks,
 * multiplication and addition.
 *
 * Lengths: a key's "key bytes" is the byte length of its group order, the
 * length of a private value d, of each coordinate of a point and of each
 * half of a signature. Points cross this interface as X || Y (two
 * big-endian coordinates of key-bytes length each, left-padded with zeros,
 * no 04 prefix); private values are big-endian of key-bytes length. Where a
 * curve's field is shorter than its order (secp224k1: 28-byte field,
 * 29-byte order) the extra leading byte of each coordinate is zero, and a
 * point whose extra bytes are not zero is refused.
 *
 * An EccKey is used by one thread at a time. Keys need the curve table
 * (LibInit). Private values passed in are not kept outside the EC_KEY;
 * the EC_KEY clears its copy when freed. */
#ifndef COMMON_CRYPTO_ECC_KEY_H
#define COMMON_CRYPTO_ECC_KEY_H

#include <stdint.h>
#include <openssl/bn.h>
#include <openssl/ec.h>

#include "common/base/error_codes.h"
#include "common/crypto/ecc_curve_table.h"

#define ECC_FIELD_PRIME  1u
#define ECC_FIELD_BINARY 2u
#define ECC_CURVE_TEXT_SIZE 65u
#define ECC_PARAM_TEXT_SIZE 257u
#define ECC_ORDER_TEXT_SIZE 513u
#define ECC_MAX_KEY_BYTES 256u

typedef struct EccKey {
    uint32_t curveId;      /* EccCurveId */
    uint16_t fieldType;    /* ECC_FIELD_PRIME for every key made here */
    uint16_t keyBytes;     /* (keyBits + 7) / 8 */
    uint16_t keyBits;      /* bit length of the group order */
    BN_CTX* ctx;           /* owned; work space of every operation */
    EC_KEY* key;           /* owned; group, then private value and point */
    const EC_GROUP* group; /* the EC_KEY's group */
    char curveText[ECC_CURVE_TEXT_SIZE];
} EccKey;

/* A curve described by its parameters. Hex texts are read in either case
 * and at any length, each within its field (a field without a NUL is
 * refused), and written upper case, exactly 2 * bytes digits. */
typedef struct EccCurveParams {
    uint32_t reserved;     /* 0 */
    uint16_t bits;         /* bit length of the group order */
    uint16_t bytes;        /* (bits + 7) / 8, 1 to 256 */
    uint16_t fieldType;    /* ECC_FIELD_PRIME; ECC_FIELD_BINARY builds no key */
    char p[ECC_PARAM_TEXT_SIZE];
    char a[ECC_PARAM_TEXT_SIZE];
    char b[ECC_PARAM_TEXT_SIZE];
    char gx[ECC_PARAM_TEXT_SIZE];
    char gy[ECC_PARAM_TEXT_SIZE];
    char n[ECC_ORDER_TEXT_SIZE];
    uint8_t cofactor;
    char curveName[ECC_CURVE_TEXT_SIZE];
} EccCurveParams;

/* --- key objects ---------------------------------------------------------- */

/* A key on a built-in curve; null for an unknown id (0x1FF included) or a
 * failed allocation. Free with EccKeyFree. */
EccKey* EccNewKey(EccCurveId id);
/* A key on the described prime curve; null when bytes is not
 * (bits + 7) / 8 or not 1..256, the field type is not prime, a text is not
 * held in its field or is not a hex number, the curve cannot be built from
 * p, a and b, (Gx, Gy) is not a point of it (or a coordinate is not below
 * p), the generator, order and cofactor cannot be set, or n*G is not the
 * point at infinity. A curve equal to
 * one of the nine (p, a, b, generator, order, cofactor) gives that curve's
 * id, group and text; any other id 0x1FF and the record's curve name. Key
 * bits and bytes come from the built group's order. */
EccKey* EccNewKeyFromParams(const EccCurveParams* params);
/* Writes the key's curve: reserved 0, bits, bytes, field type, p, a, b,
 * Gx, Gy and n as 2 * bytes upper-case digits, the cofactor's low 8 bits and
 * the curve text; *id = the key's curve id. CL_ERR_INVALID_PARAM for null
 * arguments; CL_ERR_NO_MEMORY without work space; CL_ERR_BAD_DATA when the
 * curve, order, cofactor or generator cannot be had; CL_ERR_BAD_LENGTH when
 * a value does not fit its field in 2 * bytes digits (nothing is cut or
 * written past a field; the record is then partly written). */
ClErrorCode EccExportParams(const EccKey* key, EccCurveId* id, EccCurveParams* params);
uint32_t EccKeyGetBytes(const EccKey* key); /* 0 for null */
uint32_t EccKeyGetBits(const EccKey* key);  /* 0 for null */
/* Frees *pp's context and EC_KEY, zeroes and frees the object, clears *pp.
 * Null pp or *pp allowed. */
void EccKeyFree(EccKey** pp);

/* --- keys and points (d, X || Y of the key's lengths) ----------------------- */

/* A new key pair into the key; d and X || Y out. CL_ERR_INVALID_PARAM for
 * nulls, CL_ERR_BAD_DATA when a step fails (d out is then zero). */
ClErrorCode EccKeyPairGen(EccKey* key, uint8_t* d, uint8_t* xy);
/* Loads d. With computePublic, also sets d*G as the public point
 * (CL_ERR_BAD_DATA when that fails); without, the key keeps no public point
 * (one left from an earlier value is dropped). CL_ERR_INVALID_PARAM for
 * nulls or a refused d. */
ClErrorCode EccSetPrivate(EccKey* key, const uint8_t* d, int computePublic);
/* d*G as X || Y. CL_ERR_INVALID_PARAM for nulls; CL_ERR_BAD_DATA when the
 * product cannot be made or is the point at infinity. */
ClErrorCode EccPublicFromPrivate(EccKey* key, const uint8_t* d, uint8_t* xy);
/* 0 when X || Y is a point of the curve: length 2 * key bytes, coordinates
 * below p, on the curve, n*P at infinity. CL_ERR_BAD_DATA for any failed
 * test, CL_ERR_NO_MEMORY without work objects, CL_ERR_INVALID_PARAM for a
 * null key or point. */
ClErrorCode EccCheckPoint(EccKey* key, const uint8_t* xy, uint32_t length);
/* k*P and P + Q into X || Y. CL_ERR_INVALID_PARAM for nulls; CL_ERR_BAD_DATA
 * for an input point off the curve, a failed operation or a result at
 * infinity; CL_ERR_NO_MEMORY for a failed allocation. */
ClErrorCode EccPointMul(EccKey* key, const uint8_t* k, const uint8_t* p, uint8_t* out);
ClErrorCode EccPointAdd(EccKey* key, const uint8_t* p, const uint8_t* q, uint8_t* out);

/* --- steps shared with the signature and encryption modules ----------------- */

/* A new point of X || Y (length 2 * key bytes), or null when the length is
 * wrong, a cut-off leading byte is not zero, or OpenSSL refuses the point
 * (off the curve, a coordinate not below p). Free with EC_POINT_free. */
EC_POINT* EccPointFromXY(const EccKey* key, const uint8_t* xy, uint32_t length);
/* The same on a group, for coordinates of coordLen bytes each (cut to or
 * padded from the field's length). ctx may be null. */
EC_POINT* EccPointFromCoords(const EC_GROUP* group, const uint8_t* xy, uint32_t coordLen,
                             BN_CTX* ctx);
/* The point as X || Y (2 * key bytes, cleared first). 0, CL_ERR_BAD_DATA at
 * infinity or when a coordinate does not fit key bytes, CL_ERR_NO_MEMORY. */
ClErrorCode EccPointToXY(const EccKey* key, const EC_POINT* point, uint8_t* xy);
/* A new point d*G; null on failure. ctx may be null (one is made). */
EC_POINT* EccMulGenerator(const EC_GROUP* group, const BIGNUM* d, BN_CTX* ctx);
/* Copies between X || Y and separate X and Y of coordLen bytes each. */
void EccSplitXY(const uint8_t* xy, uint32_t coordLen, uint8_t* x, uint8_t* y);
void EccJoinXY(const uint8_t* x, const uint8_t* y, uint32_t coordLen, uint8_t* xy);
/* 2 * the order's byte length: the length of a raw r || s signature with
 * the key; 0 for a null key or one without group. */
uint32_t EccSignatureSize(const EC_KEY* key);
/* Byte length of the group's field, (degree + 7) / 8; 0 for null. */
uint32_t EccFieldBytes(const EC_GROUP* group);

/* --- entry points: pointers checked (CL_ERR_INVALID_PARAM), then the
 * operation's result ------------------------------------------------------- */

/* EccNewKey; CL_ERR_INVALID_PARAM when it gives null. */
ClErrorCode EccKeyCreate(EccCurveId id, EccKey** out);
/* Checks bytes = (bits + 7) / 8, bytes <= 256 and reserved 0, then
 * EccNewKeyFromParams; CL_ERR_INVALID_PARAM when a check fails or no key is
 * built. */
ClErrorCode EccKeyCreateFromParams(const EccCurveParams* params, EccKey** out);
/* EccExportParams into a cleared record, then copies what was asked for
 * (id and params both optional). */
ClErrorCode EccGetParams(const EccKey* key, EccCurveId* id, EccCurveParams* params);
/* EccKeyFree; always 0. */
ClErrorCode EccDestroyKey(EccKey** pp);
ClErrorCode EccValidatePoint(EccKey* key, const uint8_t* xy, uint32_t length);
ClErrorCode EccMultiplyPoint(EccKey* key, const uint8_t* k, const uint8_t* p, uint8_t* out);
ClErrorCode EccAddPoints(EccKey* key, const uint8_t* p, const uint8_t* q, uint8_t* out);
ClErrorCode EccComputePublic(EccKey* key, const uint8_t* d, uint8_t* xy);
ClErrorCode EccGenerate(EccKey* key, uint8_t* d, uint8_t* xy);

#endif
