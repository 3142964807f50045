/*
 * Recovers the plaintext of a password-encrypted PKCS#7 message. Pkcs7ReadEncryptedData walks the
 * parsed tree, checks its shape and both content types, and passes the algorithm node to
 * Pkcs7DecryptContent, which finds the ciphertext as that node's next sibling. There the password
 * yields cipher, mode, key and IV, and the content is decrypted into a new block. One result code
 * runs through the steps, so success and failure share the wiping of key and IV.
 */
#include "common/crypto/pkcs7_encrypted.h"

#include <string.h>

#include "common/base/bytes.h"
#include "common/base/memory.h"
#include "common/base/padding.h"
#include "common/crypto/cipher.h"
#include "common/crypto/oid.h"
#include "common/crypto/pbe_keys.h"

#define PKCS7_DATA_OID      "1.2.840.113549.1.7.1"
#define PKCS7_ENCRYPTED_OID "1.2.840.113549.1.7.6"
#define PBE_MAX_PART        256u

static int IsOid(const DerNode* node, const char* text)
{
    char buf[OID_TEXT_SIZE];
    return node && node->tag == 0x06 && OidFromNode(node, buf, sizeof buf) == CL_OK && strcmp(buf, text) == 0;
}

ClErrorCode Pkcs7DecryptContent(const DerNode* encAlg, const char* password, uint8_t** out, uint32_t* outSize)
{
    if (!out || !outSize)
        return CL_ERR_INVALID_PARAM;
    uint8_t key[PBE_MAX_PART], iv[PBE_MAX_PART];
    uint32_t ks = sizeof key, is = sizeof iv, cbc = 0;
    CipherId cipher = 0;
    ClErrorCode rc = Pkcs12PbeToKey(encAlg, password, &cipher, &cbc, key, &ks, iv, &is);
    if (rc != CL_OK) {
        // Both sizes go in as buffer capacities and the refused attempt may have changed them, so
        // they are set again.
        ks = sizeof key;
        is = sizeof iv;
        rc = Pbes2ToKey(encAlg, password, &cipher, &cbc, key, &ks, iv, &is);
    }
    const DerNode* content = encAlg ? encAlg->next : nullptr;
    uint8_t* plain = nullptr;
    uint32_t block = 0, plainSize = 0;
    if (rc == CL_OK && (!content || content->tag != 0x80 || content->length == 0 || !content->data))
        rc = CL_ERR_BAD_DATA;
    // block is filled and known to be at least 2 before it divides. With 8-byte blocks, 20 bytes
    // of content leave 4 over and are refused.
    if (rc == CL_OK && (CipherGetSizes(cipher, &block, nullptr) != CL_OK || block < 2 || content->length % block))
        rc = CL_ERR_BAD_DATA;
    if (rc == CL_OK)
        rc = MemAlloc(&plain, nullptr, content->length);
    if (rc == CL_OK) {
        plainSize = content->length;
        rc = CipherCrypt(cipher, cbc ? CIPHER_MODE_CBC : CIPHER_MODE_ECB, CIPHER_DECRYPT, key, cbc ? iv : nullptr,
                         content->data, content->length, plain, &plainSize);
    }
    uint32_t length = plainSize;
    // Padding is removed in place: 16 decrypted bytes ending in 03 03 03 give length 13, in the
    // same block.
    if (rc == CL_OK)
        rc = PadRemove(plain, plainSize, PAD_PKCS5, block, plain, &length);
    MemWipe(key, sizeof key);
    MemWipe(iv, sizeof iv);
    if (rc != CL_OK) {
        if (plain)
            MemWipe(plain, content->length);
        MemFree(&plain);
        return rc;
    }
    *out = plain;
    *outSize = length;
    return CL_OK;
}

ClErrorCode Pkcs7ReadEncryptedData(const DerNode* contentInfo, const char* password, uint8_t** out,
                                   uint32_t* outSize)
{
    if (!out || !outSize || !contentInfo || contentInfo->tag != 0x30)
        return CL_ERR_INVALID_PARAM;
    const DerNode* type = contentInfo->firstChild;
    const DerNode* explicit0 = type ? type->next : nullptr;
    if (!type || type->tag != 0x06 || !explicit0 || explicit0->tag != 0xA0 || !explicit0->firstChild ||
        explicit0->firstChild->tag != 0x30)
        return CL_ERR_INVALID_PARAM;
    if (!IsOid(type, PKCS7_ENCRYPTED_OID))
        return CL_ERR_BAD_DATA;
    const DerNode* version = explicit0->firstChild->firstChild;
    const DerNode* eci = version ? version->next : nullptr;
    // An empty inner SEQUENCE has a null firstChild; IsOid answers 0 for it, so the test of its
    // next pointer is not reached.
    if (!version || version->tag != 0x02 || !eci || eci->tag != 0x30 || !IsOid(eci->firstChild, PKCS7_DATA_OID) ||
        !eci->firstChild->next)
        return CL_ERR_BAD_DATA;
    return Pkcs7DecryptContent(eci->firstChild->next, password, out, outSize);
}
