/* Helper of the password-based encryption tests: an OpenSSL-built
 * AlgorithmIdentifier as DER bytes (the ALGOR is freed). Header only. */
#ifndef TESTS_COMMON_CRYPTO_PBE_SUPPORT_H
#define TESTS_COMMON_CRYPTO_PBE_SUPPORT_H

#include <openssl/crypto.h>
#include <openssl/x509.h>

#include <cstdint>
#include <vector>

namespace pbetest {

inline std::vector<uint8_t> EncodeAlgorithm(X509_ALGOR* alg)
{
    uint8_t* p = nullptr;
    int n = i2d_X509_ALGOR(alg, &p);
    std::vector<uint8_t> b(p, p + (n > 0 ? n : 0));
    OPENSSL_free(p);
    X509_ALGOR_free(alg);
    return b;
}

}  // namespace pbetest

#endif
