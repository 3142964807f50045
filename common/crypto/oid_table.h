/* The table of OID names (RSA, PKCS#n, OIW, INFOSEC, NIST, ECC, SM2/SM3 and
 * others) and its dump as text. Nothing else in the library reads the table:
 * the algorithm maps have their own. */
#ifndef COMMON_CRYPTO_OID_TABLE_H
#define COMMON_CRYPTO_OID_TABLE_H

#include <stdint.h>
#include "common/base/error_codes.h"

typedef struct OidNameRow {
    char name[32];
    char oid[64];
} OidNameRow;

#define OID_NAME_COUNT 150u
/* OID_NAME_COUNT rows, then one whose name is empty. */
extern const OidNameRow OidNameTable[OID_NAME_COUNT + 1];

/* Writes one line per row to the file at path (replaced), each ended by one
 * CR LF: {"NAME", from column 0, "OID", from column 48, and from column 96
 * the OID's whole TLV between double quotes as \xNN escapes, then }, - the
 * gaps filled with spaces. The file's open error is returned as it comes;
 * an OID that cannot be encoded stops the dump with its error;
 * CL_ERR_WRITE_FAILED when the file cannot be written. */
ClErrorCode OidDumpTable(const char* path);

#endif
