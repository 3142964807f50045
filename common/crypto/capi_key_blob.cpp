/*
 * Turns CryptoAPI RSA key blobs into KeyBlob records. KeyBlobFromCapiBlob checks the version and
 * type bytes, then hands the blob to KeyBlobFromCapiKey, which a caller that already knows the
 * type can use directly. The parser checks the header and the total size before it writes key
 * data, so a bad blob leaves the record zeroed. CapiNameEqual stands apart and only compares
 * bytes.
 */
#include "common/crypto/capi_key_blob.h"

#include <string.h>
#include <windows.h>
#include <wincrypt.h>

#include "common/base/bytes.h"

#define CAPI_HEADER_SIZE 8u   /* BLOBHEADER */
#define CAPI_RSAPUBKEY_SIZE 12u

static uint32_t ReadU32(const uint8_t* p)
{
    return (uint32_t)p[0] | (uint32_t)p[1] << 8 | (uint32_t)p[2] << 16 | (uint32_t)p[3] << 24;
}

/* Little-endian number of n bytes at *pos into a big-endian field. */
static void TakeReversed(const uint8_t** pos, uint32_t n, uint8_t* field)
{
    MemReverseCopy(*pos, field, n);
    *pos += n;
}

ClErrorCode KeyBlobFromCapiKey(const uint8_t* blob, uint32_t blobSize, int isPrivate, KeyBlob* keyBlob)
{
    if (!blob || !keyBlob)
        return CL_ERR_INVALID_PARAM;
    memset(keyBlob, 0, sizeof *keyBlob);
    if (blobSize < CAPI_HEADER_SIZE + CAPI_RSAPUBKEY_SIZE)
        return (ClErrorCode)NTE_BAD_DATA;
    uint32_t alg = ReadU32(blob + 4);
    if (alg != CALG_RSA_SIGN && alg != CALG_RSA_KEYX)
        return (ClErrorCode)NTE_BAD_ALGID;
    uint16_t reserved = (uint16_t)(blob[2] | blob[3] << 8);
    const uint8_t* rsa = blob + CAPI_HEADER_SIZE;
    uint32_t magic = ReadU32(rsa);
    uint32_t bits = ReadU32(rsa + 4);
    uint32_t e = ReadU32(rsa + 8);
    uint32_t want = isPrivate ? 0x32415352u /* "RSA2" */ : 0x31415352u /* "RSA1" */;
    // The upper limit keeps the numbers inside the record's fields and the size sum below from
    // overflowing; a multiple of 16 makes bits / 8 and bits / 16 exact.
    if ((isPrivate && reserved != 0) || magic != want || bits < 16 || bits > CAPI_RSA_MAX_BITS || bits % 16 ||
        e == 0)
        return (ClErrorCode)NTE_BAD_DATA;
    uint32_t n = bits / 8, half = bits / 16;
    // For 2048 bits n is 256 and half is 128: a public blob needs 20 + 256 = 276 bytes, a private
    // one 276 + 640 + 256 = 1172.
    uint32_t need = CAPI_HEADER_SIZE + CAPI_RSAPUBKEY_SIZE + n + (isPrivate ? 5 * half + n : 0);
    if (blobSize < need)
        return (ClErrorCode)NTE_BAD_DATA;

    KeyBlobRsa* k = &keyBlob->rsa;
    keyBlob->keyType = KEY_TYPE_RSA;
    keyBlob->keyLength = n;
    uint8_t be[4] = { (uint8_t)(e >> 24), (uint8_t)(e >> 16), (uint8_t)(e >> 8), (uint8_t)e };
    uint32_t skip = 0;
    // Stops within the four bytes because e is not 0. For 65537 they are 00 01 00 01, so skip is 1
    // and three bytes are kept.
    while (be[skip] == 0)
        ++skip;
    k->exponentLength = 4 - skip;
    memcpy(k->e, be + skip, 4 - skip);
    const uint8_t* pos = rsa + CAPI_RSAPUBKEY_SIZE;
    TakeReversed(&pos, n, k->n);
    if (isPrivate) {
        // Each call moves pos on, so these must stay in the blob's order.
        TakeReversed(&pos, half, k->p);
        TakeReversed(&pos, half, k->q);
        TakeReversed(&pos, half, k->dP);
        TakeReversed(&pos, half, k->dQ);
        TakeReversed(&pos, half, k->qInv);
        TakeReversed(&pos, n, k->d);
    }
    return CL_OK;
}

ClErrorCode KeyBlobFromCapiBlob(const uint8_t* blob, uint32_t blobSize, KeyBlob* keyBlob)
{
    if (!blob || !keyBlob)
        return CL_ERR_INVALID_PARAM;
    memset(keyBlob, 0, sizeof *keyBlob);
    if (blobSize < CAPI_HEADER_SIZE)
        return (ClErrorCode)NTE_BAD_DATA;
    if (blob[1] != 2)
        return (ClErrorCode)NTE_BAD_VER;
    if (blob[0] != PUBLICKEYBLOB && blob[0] != PRIVATEKEYBLOB)
        return (ClErrorCode)NTE_BAD_TYPE;
    return KeyBlobFromCapiKey(blob, blobSize, blob[0] == PRIVATEKEYBLOB, keyBlob);
}

int CapiNameEqual(uint32_t size1, const uint8_t* bytes1, uint32_t size2, const uint8_t* bytes2)
{
    if (size1 != size2)
        return -1;
    // Two empty names are equal even when the pointers are null.
    if (size1 == 0)
        return 0;
    if (!bytes1 || !bytes2)
        return -1;
    return memcmp(bytes1, bytes2, size1) == 0 ? 0 : -1;
}
