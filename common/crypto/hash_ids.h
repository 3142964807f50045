/* The digest ids both libraries know (hash.h of each), and the largest
 * digest of either. The newer hash.h adds RIPEMD-160, SHA-3 and Keccak. */
#ifndef COMMON_CRYPTO_HASH_IDS_H
#define COMMON_CRYPTO_HASH_IDS_H

#include <stdint.h>

typedef uint32_t HashId;

#define HASH_ALG_NONE       0x00000000u
#define HASH_ALG_MD5        0x80000001u
#define HASH_ALG_SHA1       0x80000002u
#define HASH_ALG_SHA256     0x80000003u
#define HASH_ALG_SHA384     0x80000004u
#define HASH_ALG_SHA512     0x80000005u
#define HASH_ALG_SM3        0x80000006u
#define HASH_ALG_MD5_SHA1   0x80000007u
#define HASH_ALG_RAW        0x800000FFu

#define HASH_MAX_DIGEST_SIZE 64

#endif
