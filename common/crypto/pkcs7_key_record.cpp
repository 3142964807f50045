// The library's own key-transport records, made and read the same way by
// both builds: the RSA form of the wrapped private key, its reader, the SM2
// key envelope, and the OID of the cipher a wrapped key is encrypted with.
#include "common/crypto/pkcs7_key_record.h"

#include "common/crypto/pkcs7.h"

#include <string.h>

#include "common/base/bytes.h"
#include "common/base/memory.h"
#include "common/base/padding.h"
#include "common/crypto/algorithm_map.h"
#include "common/crypto/der_tlv.h"
#include "common/crypto/key_encoding.h"
#include "common/crypto/rand_pool.h"

namespace {

const char kOidWrapCipher[] = "1.3.6.1.4.1.4929.1.7";
const uint16_t kTagBitString = 0x03;
const uint16_t kTagOctetString = 0x04;

// Releases a block that held plaintext or key material. size must be the allocated size, not a
// length reported later. A null block skips the wipe, so cleanup code can call this for blocks
// that were not reached.
void WipeFree(uint8_t** block, uint32_t size)
{
    if (*block)
        MemWipe(*block, size);
    MemFree(block);
}

}  // namespace

int Pkcs7WrapCipherOid(CipherId cipherId, char* text)
{
    if (cipherId != CIPHER_3DES_3KEY || !text)
        return 0;
    // sizeof counts the terminating NUL: 20 characters and the NUL make 21 bytes, within
    // PKCS7_CIPHER_OID_SIZE.
    memcpy(text, kOidWrapCipher, sizeof(kOidWrapCipher));
    return 1;
}

// Builds the RSA record as a DER tree that the caller owns and releases with DerFree. Both keys
// must be non-null, as wrapKey is read without a check. The early returns come before anything is
// allocated; from then on each step runs only while r is 0, so all paths meet at one cleanup.
ClErrorCode Pkcs7WrapRsa(const KeyBlob* wrapKey, CipherId cipherId, const KeyBlob* keyToWrap, DerNode** out)
{
    char cipherOid[PKCS7_CIPHER_OID_SIZE];
    if (!Pkcs7WrapCipherOid(cipherId, cipherOid))
        return CL_ERR_BAD_DATA;
    uint32_t block = 0, keyLength = 0;
    ClErrorCode r = CipherGetSizes(cipherId, &block, &keyLength);
    if (r != 0)
        return r;
    const uint32_t modulus = wrapKey->keyLength;
    if (modulus == 0 || modulus > KEY_BLOB_RSA_MAX)
        return CL_ERR_INVALID_PARAM;
    uint8_t session[64];
    uint8_t* padded = nullptr;
    uint8_t* encSession = nullptr;
    uint8_t* priv = nullptr;
    uint8_t* privPadded = nullptr;
    uint8_t* encPriv = nullptr;
    uint32_t privSize = 0, privPaddedSize = 0, encSessionSize = modulus, encPrivSize = 0;
    DerNode* seq = nullptr;
    DerNode* node = nullptr;
    // Must come before RandBytes, which writes keyLength bytes into the fixed session array.
    if (keyLength > sizeof(session))
        r = CL_ERR_NOT_SUPPORTED;
    if (r == 0)
        r = RandBytes(session, keyLength);
    /* The session key in a PKCS#1 type 2 block under the raw public operation. */
    uint32_t paddedSize = modulus;
    if (r == 0)
        r = MemAlloc(&padded, nullptr, modulus);
    // The padding is made here because AsymEncrypt gets a block already as long as the modulus.
    // For a 24-byte key and a 128-byte modulus, type 2 adds 00 02, 101 random non-zero bytes and a
    // 00.
    if (r == 0)
        r = PadAdd(session, keyLength, PAD_PKCS1_TYPE2, modulus, padded, &paddedSize);
    if (r == 0)
        r = MemAlloc(&encSession, nullptr, modulus);
    if (r == 0)
        r = AsymEncrypt(wrapKey, padded, paddedSize, encSession, &encSessionSize);
    /* The private key's DER, PKCS#5 padded to 8, ECB under the session key. */
    if (r == 0)
        r = KeyBlobToPrivateDer(keyToWrap, nullptr, &privSize);
    if (r == 0)
        r = MemAlloc(&priv, nullptr, privSize);
    // The call with a null buffer only asked for the size; this one writes the DER into the block
    // allocated from it.
    if (r == 0)
        r = KeyBlobToPrivateDer(keyToWrap, priv, &privSize);
    // Leaves headroom so that adding the padding to privSize cannot wrap around.
    if (r == 0 && privSize > 0xFFFFFFFFu - 16)
        r = CL_ERR_BAD_LENGTH;
    // PKCS#5 adds 1 to 8 bytes, so this is the largest possible result. 120 bytes grow to 128 and
    // fill the room; 121 also grow to 128, one byte short of it.
    privPaddedSize = privSize + 8;
    if (r == 0)
        r = MemAlloc(&privPadded, nullptr, privPaddedSize);
    if (r == 0)
        r = PadAdd(priv, privSize, PAD_PKCS5, 8, privPadded, &privPaddedSize);
    // PadAdd has by now replaced the capacity with the true padded length, and ECB output is
    // exactly as long as its input.
    encPrivSize = privPaddedSize;
    if (r == 0)
        r = MemAlloc(&encPriv, nullptr, privPaddedSize);
    if (r == 0)
        r = CipherCrypt(cipherId, CIPHER_MODE_ECB, CIPHER_ENCRYPT, session, nullptr, privPadded, privPaddedSize,
                        encPriv, &encPrivSize);
    if (r == 0)
        r = DerNewSequence(&seq);
    // The children go in the order Pkcs7ParseWrappedKey reads them by index: version 0, algorithm
    // 1, cipher OID 2, session key 3, private key 4. Changing the order breaks that reader.
    if (r == 0)
        r = DerAppendMade(seq, DerNewIntegerU32(1, &node), &node);
    if (r == 0)
        r = DerAppendMade(seq, DerNewOid("1.2.840.113549.1.1.1", &node), &node);
    if (r == 0)
        r = DerAppendMade(seq, DerNewOid(cipherOid, &node), &node);
    if (r == 0)
        r = DerAppendMade(seq, DerNewOctetString(encSession, encSessionSize, &node), &node);
    if (r == 0)
        r = DerAppendMade(seq, DerNewOctetString(encPriv, encPrivSize, &node), &node);
    // Reached on success too. The blocks holding plaintext are wiped; the two holding ciphertext
    // are simply freed.
    MemWipe(session, sizeof(session));
    WipeFree(&padded, modulus);
    MemFree(&encSession);
    WipeFree(&priv, privSize);
    // The size is worked out again from privSize because privPaddedSize may now hold the shorter
    // padded length.
    WipeFree(&privPadded, privSize + 8);
    MemFree(&encPriv);
    if (r != 0) {
        DerFree(&seq);
        return r;
    }
    *out = seq;
    return 0;
}

// Splits a wrapped key into its parts without decrypting anything. Results gather in locals and
// reach the caller's pointers only after the last step, so a failed call leaves them untouched.
// The caller owns both blocks.
ClErrorCode Pkcs7ParseWrappedKey(const uint8_t* der, uint32_t derSize, KeyType* keyType, CipherId* cipherId,
                                 uint8_t** encSessionKey, uint32_t* encSessionKeySize, uint8_t** encPrivKey,
                                 uint32_t* encPrivKeySize)
{
    if (!der || !keyType || !cipherId || !encSessionKey || !encSessionKeySize || !encPrivKey ||
        !encPrivKeySize)
        return CL_ERR_INVALID_PARAM;
    if (derSize == 0)
        return CL_ERR_INVALID_PARAM;
    DerNode* root = nullptr;
    ClErrorCode r = DerParse(der, derSize, &root);
    if (r != 0)
        return r;
    uint8_t* session = nullptr;
    uint8_t* priv = nullptr;
    KeyType type = KEY_TYPE_SM2;
    CipherId cipher = 0;
    uint32_t sessionSize = 0, privSize = 0;
    // For a primitive root the initial values of type, cipher and session already are the answer,
    // so only the content is copied.
    if (!root->constructed) {
        privSize = root->length;
        r = MemAlloc(&priv, root->data, privSize);
    } else {
        const DerNode* alg = DerChildAt(root, 1);
        const DerNode* cipherOid = DerChildAt(root, 2);
        const DerNode* encSession = DerChildAt(root, 3);
        const DerNode* encPriv = DerChildAt(root, 4);
        if (!alg || !cipherOid || !encSession || encSession->tag != kTagOctetString || !encPriv ||
            encPriv->tag != kTagOctetString)
            r = CL_ERR_INVALID_PARAM;
        HashId hash = 0;
        KeyType cipherType = 0;
        if (r == 0)
            r = OidToAlgorithm(alg, &type, &hash);
#ifdef KEY_TYPE_ECC_ANY
        /* The newer map names an elliptic-curve key without its curve. */
        if (r == 0 && type == KEY_TYPE_ECC_ANY)
            type = KEY_TYPE_SM2;
#endif
        // OidToAlgorithm reports a cipher through its key-type output, hence the detour over
        // cipherType; the hash it gives is not used.
        if (r == 0)
            r = OidToAlgorithm(cipherOid, &cipherType, &hash);
        cipher = cipherType;
        if (r == 0) {
            sessionSize = encSession->length;
            r = MemAlloc(&session, encSession->data, sessionSize);
        }
        if (r == 0) {
            privSize = encPriv->length;
            r = MemAlloc(&priv, encPriv->data, privSize);
        }
    }
    DerFree(&root);
    if (r != 0) {
        MemFree(&session);
        MemFree(&priv);
        return r;
    }
    *keyType = type;
    *cipherId = cipher;
    *encSessionKey = session;
    *encSessionKeySize = sessionSize;
    *encPrivKey = priv;
    *encPrivKeySize = privSize;
    return 0;
}

/* --- SM2 envelope ------------------------------------------------------------- */

namespace {

/* The next TLV of the run (read strictly, within what remains). */
ClErrorCode NextTlv(const uint8_t** pos, uint32_t* remaining, DerHeader* h)
{
    ClErrorCode r = DerReadHeader(*pos, *remaining, h, DER_READ_STRICT);
    if (r != 0)
        return CL_ERR_BAD_DATA;
    // A value 02 20 with 32 content bytes has a 2-byte header, so the position moves on by 34.
    uint32_t total = h->headerSize + h->length;
    *pos += total;
    *remaining -= total;
    return 0;
}

/* A 32-byte value: 32 content bytes, or 33 with a leading byte to skip. */
const uint8_t* Value32(const DerHeader& h)
{
    if (h.length == 32)
        return h.data;
    // DER puts a 00 before an INTEGER whose top bit is set, so a 32-byte number starting with 9A
    // arrives as 33 bytes.
    if (h.length == 33)
        return h.data + 1;
    // Null means a wrong length, and the caller decides whether that is an error.
    return nullptr;
}

}  // namespace

ClErrorCode Pkcs7ParseSm2Envelope(const uint8_t* der, uint32_t derSize, KeyType* keyType, uint8_t** envelope,
                                  uint32_t* envelopeSize, uint8_t** publicKey, uint32_t* publicKeySize,
                                  uint8_t** value, uint32_t* valueSize)
{
    if (!der || derSize == 0 || !keyType || !envelope || !envelopeSize || !publicKey || !publicKeySize ||
        !value || !valueSize)
        return CL_ERR_INVALID_PARAM;
    const uint8_t* pos = der;
    uint32_t remaining = derSize;
    DerHeader oid, x, y, c3, c2, key, last;
    ClErrorCode r = NextTlv(&pos, &remaining, &oid);
    KeyType type = 0;
    if (r == 0) {
        DerNode* node = nullptr;
        // Steps back from the content to the tag, because OidToAlgorithm wants a tree node and the
        // whole TLV has to be parsed again for it.
        r = DerParse(oid.data - oid.headerSize, oid.headerSize + oid.length, &node);
        HashId hash = 0;
        if (r == 0)
            r = OidToAlgorithm(node, &type, &hash);
        DerFree(&node);
    }
    // The order here is the order of the encoding: C3 comes before C2, while the envelope built
    // below puts C2 first. After a failed read the later headers stay unset, so they may be used
    // only while r is 0.
    DerHeader* const rest[] = {&x, &y, &c3, &c2, &key, &last};
    for (DerHeader* h : rest)
        if (r == 0)
            r = NextTlv(&pos, &remaining, h);
    const uint8_t* xv = nullptr;
    const uint8_t* yv = nullptr;
    const uint8_t* c3v = nullptr;
    const uint8_t* c2v = nullptr;
    uint32_t c2Size = 0;
    if (r == 0) {
        xv = Value32(x), yv = Value32(y), c3v = Value32(c3);
        // The low bit of the length serves as the number of bytes to skip: 33 bytes lose the first
        // and leave 32, while 32 stay whole.
        c2v = c2.data + (c2.length & 1u);
        c2Size = c2.length - (c2.length & 1u);
        // The C2 limit keeps the copies below inside the block: 64 + 416 + 32 is exactly 512.
        if (!xv || !yv || !c3v || c2Size > PKCS7_SM2_ENVELOPE_C2MAX || key.tag != kTagBitString ||
            key.length != 66)
            r = CL_ERR_BAD_DATA;
    }
    uint8_t* env = nullptr;
    uint8_t* pub = nullptr;
    uint8_t* val = nullptr;
    // Unlike x, y and C3, a null result here does not fail the call.
    const uint8_t* lastValue = r == 0 ? Value32(last) : nullptr;
    if (r == 0)
        r = MemAlloc(&env, nullptr, PKCS7_SM2_ENVELOPE_SIZE);
    if (r == 0) {
        memcpy(env, xv, 32);
        memcpy(env + 32, yv, 32);
        if (c2Size)
            memcpy(env + 64, c2v, c2Size);
        // C3 follows C2 directly, so its offset varies: with 16 bytes of C2 it starts at 80 and
        // the envelope size is 112.
        memcpy(env + 64 + c2Size, c3v, 32);
        // Skips the unused-bits byte and the 04 point marker, leaving X || Y.
        r = MemAlloc(&pub, key.data + 2, 64);
    }
    if (r == 0 && lastValue)
        r = MemAlloc(&val, lastValue, 32);
    if (r != 0) {
        WipeFree(&env, PKCS7_SM2_ENVELOPE_SIZE);
        MemFree(&pub);
        WipeFree(&val, 32);
        return r;
    }
    *keyType = type;
    *envelope = env;
    *envelopeSize = 96 + c2Size;
    *publicKey = pub;
    *publicKeySize = 64;
    *value = val;
    *valueSize = 32;
    return 0;
}
