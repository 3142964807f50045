/*
 * Encrypts or decrypts one 16-byte block in place, in ECB or CBC mode, with OpenSSL's AES.
 * aes_init must succeed first; it expands both key schedules, so one context serves both
 * directions. In CBC mode each call leaves its ciphertext block in chain for the next one, so
 * blocks must come in order and a new message needs a fresh aes_init.
 */
#include <string.h>

#include <openssl/aes.h>
#include <openssl/crypto.h>

#include "compat/miracl/miracl.h"

int aes_init(aes* a, int mode, int nk, const char* key, const char* iv)
{
    if (!a)
        return 0;
    // Wiped before the checks, so a refused call leaves no old key behind, and a null iv means a
    // zero chain.
    OPENSSL_cleanse(a, sizeof *a);
    if (!key || (mode != MR_ECB && mode != MR_CBC) || (nk != 16 && nk != 24 && nk != 32))
        return 0;
    const unsigned char* k = (const unsigned char*)key;
    if (AES_set_encrypt_key(k, nk * 8, &a->encryptKey) != 0 || AES_set_decrypt_key(k, nk * 8, &a->decryptKey) != 0) {
        OPENSSL_cleanse(a, sizeof *a);
        return 0;
    }
    a->mode = mode;
    a->nk = nk;
    if (iv)
        memcpy(a->chain, iv, sizeof a->chain);
    return 1;
}

void aes_encrypt(aes* a, char* block)
{
    unsigned char* b = (unsigned char*)block;
    if (a->mode == MR_CBC)
        for (int i = 0; i < 16; i++)
            b[i] ^= a->chain[i];
    AES_encrypt(b, b, &a->encryptKey);
    if (a->mode == MR_CBC)
        memcpy(a->chain, b, sizeof a->chain);
}

void aes_decrypt(aes* a, char* block)
{
    unsigned char* b = (unsigned char*)block;
    unsigned char saved[16];
    // The ciphertext is overwritten in place, but the next block needs it as its chain value.
    memcpy(saved, b, sizeof saved);
    AES_decrypt(b, b, &a->decryptKey);
    if (a->mode == MR_CBC) {
        for (int i = 0; i < 16; i++)
            b[i] ^= a->chain[i];
        memcpy(a->chain, saved, sizeof a->chain);
    }
    OPENSSL_cleanse(saved, sizeof saved);
}

void aes_end(aes* a)
{
    if (a)
        OPENSSL_cleanse(a, sizeof *a);
}
