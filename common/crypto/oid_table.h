/* The table of OID names (RSA, PKCS#n, OIW, INFOSEC, NIST, ECC, SM2/SM3 and
 * others) and its dump as text. Nothing else in the library reads the table:
 * the algorithm maps have their own. */
#ifndef COMMON_CRYPTO_OID_TABLE_H
#define COMMON_CRYPTO_OID_TABLE_H

#include <stdint.h>
#include <stdio.h>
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
 * gaps filled with spaces. The file's open error is returned as it comes
 * (the earlier library answers -1 when the file cannot be opened);
 * an OID that cannot be encoded stops the dump with its error;
 * CL_ERR_WRITE_FAILED when the file cannot be written. */
ClErrorCode OidDumpTable(const char* path);

/* One line of the dump (CR LF included) into line, which holds
 * OID_DUMP_LINE_MAX bytes; *length receives its length. An OID that cannot
 * be encoded: its error. */
#define OID_DUMP_LINE_MAX 704u
ClErrorCode OidDumpLine(const OidNameRow* row, char* line, uint32_t* length);
/* Writes the dump's lines to an open file and closes it. Errors as
 * OidDumpTable's after the file is open. */
ClErrorCode OidDumpToFile(FILE* f);

#endif
