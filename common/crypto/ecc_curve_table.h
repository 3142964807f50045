/* The process-wide table of the nine built-in elliptic-curve groups and the
 * curve ids.
 *
 * Curve ids are the key-type values of elliptic-curve keys (key_blob.h):
 * SM2 2, the others with the 0x100 bit; 0x1FF (KEY_TYPE_ECC_EXPLICIT) is a
 * curve given by its parameters that matches none of the nine, and has no
 * group here. LibInit builds the table on the library's first start and
 * LibCleanup frees it at the last stop; in between it is only read, so any
 * thread may use it. */
#ifndef COMMON_CRYPTO_ECC_CURVE_TABLE_H
#define COMMON_CRYPTO_ECC_CURVE_TABLE_H

#include <stdint.h>
#include <openssl/ec.h>

#include "common/base/error_codes.h"
#include "common/crypto/key_blob.h"

typedef uint32_t EccCurveId;

#define ECC_CURVE_COUNT 9u

/* One built-in curve: its id, OpenSSL NID and the curve text its keys carry
 * (OpenSSL's own comment for the curve). */
typedef struct EccCurveInfo {
    EccCurveId id;
    int nid;
    const char* text;
} EccCurveInfo;

/* The curve at index 0..8 in the table's order (SM2, P-192, P-224, P-256,
 * P-384, P-521, secp192k1, secp224k1, secp256k1); null past the end. */
const EccCurveInfo* EccCurveAt(uint32_t index);
/* The curve of an id; null for any id but the nine. */
const EccCurveInfo* EccCurveById(EccCurveId id);
/* The id of a NID of the nine, else -1. */
int32_t EccCurveIdFromNid(int nid);

/* Builds the nine groups in the table's order. 0 when all exist;
 * CL_ERR_NO_MEMORY when one cannot be built, and then none is kept: the
 * groups built so far are freed and every slot is empty. */
ClErrorCode EccCurveTableInit(void);
/* Frees all groups and clears the slots. */
void EccCurveTableFree(void);

/* The table's group of one of the nine ids; null for any other id or when
 * the table is not built. Not to be freed. */
const EC_GROUP* EccGetGroup(EccCurveId id);
/* A new EC_KEY holding a copy of the id's group; null when the id has no
 * group. Freed with EC_KEY_free. */
EC_KEY* EccNewEcKey(EccCurveId id);
/* EccNewEcKey (KEY_TYPE_SM2). */
EC_KEY* EccNewSm2EcKey(void);

/* Test seam: the function that builds a group from a NID
 * (EC_GROUP_new_by_curve_name). Null restores it. */
typedef EC_GROUP* (*EccGroupMaker)(int nid);
void EccSetGroupMaker(EccGroupMaker maker);

#endif
