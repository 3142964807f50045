/*
 * Encrypts, decrypts and signs with RSA keys given as CryptoAPI blobs, answering 1 or 0. Each call
 * parses the blob into a local KeyBlob, settles the output size with the caller, does the work,
 * and wipes the key on the way out. Encryption builds its PKCS#1 type 2 padding here and
 * decryption takes it off again, so the two must agree on the layout.
 */
#include "common/crypto/rsa_blob.h"

#include <string.h>

#include "common/base/bytes.h"
#include "common/crypto/capi_key_blob.h"
#include "common/crypto/key_blob.h"
#include "common/crypto/rand_pool.h"
#include "common/crypto/rsa.h"

namespace {

const uint32_t kPkcs1Overhead = 11;  // 00, type, eight filler bytes at least, 00

/* The blob's key into *key; private ones only when wanted. */
bool ReadBlob(const uint8_t* blob, uint32_t blobSize, bool needPrivate, KeyBlob* key)
{
    // The type byte is read only after the parser has accepted the blob. Callers must not use *key
    // when this returns false.
    if (!blob || KeyBlobFromCapiBlob(blob, blobSize, key) != CL_OK)
        return false;
    return !needPrivate || blob[0] == 7;  // PRIVATEKEYBLOB
}

/* The size-query rule; true when the caller is answered. */
bool Answered(const uint8_t* output, uint32_t* outputLength, uint32_t size, int* answer)
{
    // A null output is a successful query; a short buffer is a failure that still reports the
    // size. When neither applies, *answer is left alone and the caller must set it.
    if (!output) {
        *outputLength = size;
        *answer = 1;
        return true;
    }
    if (*outputLength < size) {
        *outputLength = size;
        *answer = 0;
        return true;
    }
    return false;
}

}  // namespace

ClErrorCode RsaRandomNonZero(uint8_t* out, uint32_t length)
{
    if (!out || length == 0)
        return CL_ERR_INVALID_PARAM;
    uint8_t draw[64];
    uint32_t filled = 0;
    ClErrorCode rc = CL_OK;
    // Zero bytes are dropped, so more rounds may be needed than the length suggests. The cap stops
    // a source that yields only zeros; it also limits length to 1000 * 64 = 64000 bytes.
    for (int round = 0; filled < length && rc == CL_OK; round++) {
        rc = round < 1000 ? RandBytes(draw, sizeof draw) : CL_ERR_RANDOM_FAILED;
        for (uint32_t i = 0; rc == CL_OK && i < sizeof draw && filled < length; i++) {
            if (draw[i] != 0)
                out[filled++] = draw[i];
        }
    }
    if (rc != CL_OK)
        MemWipe(out, length);
    MemWipe(draw, sizeof draw);
    return rc;
}

int RsaBlobEncrypt(const uint8_t* blob, uint32_t blobSize, const uint8_t* input, uint32_t inputLength,
                   uint8_t* output, uint32_t* outputLength)
{
    if (!input || !outputLength)
        return 0;
    KeyBlob key;
    uint8_t block[KEY_BLOB_RSA_MAX];
    int answer = 0;
    // The order matters: the key must hold at least 11 bytes before 11 is subtracted, or the
    // unsigned result would wrap.
    if (ReadBlob(blob, blobSize, false, &key) && key.keyLength >= kPkcs1Overhead &&
        inputLength <= key.keyLength - kPkcs1Overhead &&
        !Answered(output, outputLength, key.keyLength, &answer)) {
        // For a 128-byte key and 20 input bytes, fill is 105: filler at block[2] to block[106],
        // the 00 at block[107], the message from block[108] to the end.
        const uint32_t k = key.keyLength, fill = k - inputLength - 3;
        block[0] = 0;
        block[1] = 2;
        block[2 + fill] = 0;
        memcpy(block + 3 + fill, input, inputLength);
        // The filler may hold no zero, because RsaBlobDecrypt takes the first zero as the end of
        // the padding.
        if (RsaRandomNonZero(block + 2, fill) == CL_OK &&
            RsaPublicRaw(k, key.rsa.n, key.rsa.e, key.rsa.exponentLength, block, output) == CL_OK) {
            *outputLength = k;
            answer = 1;
        }
    }
    MemWipe(block, sizeof block);
    MemWipe(&key, sizeof key);
    return answer;
}

int RsaBlobDecrypt(const uint8_t* blob, uint32_t blobSize, const uint8_t* input, uint32_t inputLength,
                   uint8_t* output, uint32_t* outputLength)
{
    if (!input || !outputLength)
        return 0;
    KeyBlob key;
    uint8_t block[KEY_BLOB_RSA_MAX];
    int answer = 0;
    uint32_t length = sizeof block;
    if (ReadBlob(blob, blobSize, true, &key) && key.keyLength >= kPkcs1Overhead && inputLength == key.keyLength &&
        AsymDecrypt(&key, input, inputLength, block, &length) == CL_OK) {
        // Every byte is looked at whatever the padding holds, so that the
        // time taken tells nothing of where a bad block went wrong.
        const uint32_t k = key.keyLength;
        uint32_t bad = (uint32_t)(block[0] | (block[1] ^ 2)), separator = 0;
        for (uint32_t i = 2; i < k; i++) {
            const uint32_t isZero = ((uint32_t)block[i] - 1) >> 31;  // 1 for a zero byte
            // Only the first zero counts: separator is still 0 then, and i starts at 2, so 0 can
            // safely mean that none was found.
            const uint32_t first = isZero & (separator == 0);
            separator |= first * i;
        }
        // A separator below 10 leaves fewer than eight filler bytes.
        bad |= (separator == 0) | (separator < 2 + 8);
        // The exact message length is known only now, so even a size query needs the full
        // decryption. A zero at block[107] of 128 gives 128 - 107 - 1 = 20 bytes.
        if (!bad && !Answered(output, outputLength, k - separator - 1, &answer)) {
            memcpy(output, block + separator + 1, k - separator - 1);
            *outputLength = k - separator - 1;
            answer = 1;
        }
    }
    MemWipe(block, sizeof block);
    MemWipe(&key, sizeof key);
    return answer;
}

int RsaBlobSign(const uint8_t* blob, uint32_t blobSize, uint32_t hashKind, const uint8_t* digest,
                uint8_t* output, uint32_t* outputLength)
{
    // hashKind is the index into this table, so the order of the entries is part of the interface.
    static const HashId kHashes[] = {HASH_ALG_MD5, HASH_ALG_SHA1, HASH_ALG_SHA256};
    if (!digest || !outputLength || hashKind >= sizeof kHashes / sizeof kHashes[0])
        return 0;
    KeyBlob key;
    int answer = 0;
    if (ReadBlob(blob, blobSize, true, &key) && !Answered(output, outputLength, key.keyLength, &answer)) {
        // A copy, so that a failed signature leaves the caller's length as it was.
        uint32_t length = *outputLength;
        answer = AsymSignDigest(&key, kHashes[hashKind], digest, output, &length) == CL_OK;
        if (answer)
            *outputLength = length;
    }
    MemWipe(&key, sizeof key);
    return answer;
}
