/* Answers a request file with the newer library, one line a request:
 *   D id message               -> digest
 *   H id key message           -> HMAC
 *   C id mode direction key iv in -> output
 *   M id key iv data           -> 4-byte MAC
 *   X id message               -> "state count" after the message
 *   I id state count rest      -> digest of the imported state fed rest
 *   S 0 der                    -> "keyType hash content certs count signature"
 *                                 of Pkcs7ParseSignedData (hash "sm3" for SM3)
 * ids and counts in hex, values hex ("-" for empty / no IV); a failure
 * answers "ERR code". Usage: newer_crypto_oracle request answer */
#include <stdio.h>
#include <stdlib.h>

#include <sstream>
#include <string>
#include <vector>

#include "common/crypto/cipher.h"
#include "common/crypto/cipher_mac.h"
#include "common/crypto/hash.h"
#include "common/crypto/hash_object.h"
#include "common/crypto/hmac.h"
#include "common/crypto/pkcs7.h"
#include "tests/earlier/common/crypto/earlier_crypto_support.h"
#include "tests/earlier/common/crypto/oracle_loop.h"

using namespace earlier_test;

namespace {

const uint8_t* Ptr(const Bytes& b)
{
    static const uint8_t kNothing = 0;
    return b.empty() ? &kNothing : b.data();
}

/* A SignedData as the newer library reads it. */
std::string SignedData(const Bytes& der)
{
    uint32_t contentSize = 0, certsSize = 0, count = 0, sigSize = 0;
    KeyType keyType = 0;
    HashId hash = 0;
    ClErrorCode rc = Pkcs7ParseSignedData(der.data(), (uint32_t)der.size(), nullptr, &contentSize, nullptr,
                                          &certsSize, nullptr, nullptr, nullptr, nullptr, &sigSize);
    Bytes content(contentSize + 1), certs(certsSize + 1), sig(sigSize + 1);
    if (rc == 0)
        rc = Pkcs7ParseSignedData(der.data(), (uint32_t)der.size(), content.data(), &contentSize, certs.data(),
                                  &certsSize, &count, &keyType, &hash, sig.data(), &sigSize);
    if (rc)
        return OracleError(rc);
    char head[64];
    snprintf(head, sizeof head, "%x %s ", (unsigned)keyType, hash == HASH_ALG_SM3 ? "sm3" : std::to_string(hash).c_str());
    char n[16];
    snprintf(n, sizeof n, " %x ", (unsigned)count);
    return head + ToHex(content.data(), contentSize) + " " + ToHex(certs.data(), certsSize) + n +
           ToHex(sig.data(), sigSize);
}

std::string Answer(const std::vector<std::string>& w)
{
    if (w[0] == "S" && w.size() == 3)
        return SignedData(Hex(w[2]));
    uint32_t id = (uint32_t)strtoul(w[1].c_str(), nullptr, 16);
    uint8_t out[512];
    uint32_t n = sizeof out;
    ClErrorCode rc = 0;
    if (w[0] == "D" || w[0] == "X" || w[0] == "I") {
        HashContext* h = nullptr;
        uint32_t size = 0, stateSize = 0;
        if ((rc = HashCreate(&h, nullptr, id)) != 0)
            return OracleError(rc);
        HashGetSizes(h, nullptr, &stateSize, &size);
        std::string result;
        if (w[0] == "I") {
            Bytes state = Hex(w[2]), rest = Hex(w[4]);
            rc = HashImportState(h, state.data(), (uint32_t)strtoul(w[3].c_str(), nullptr, 16));
            if (rc == 0)
                rc = HashUpdate(h, Ptr(rest), (uint32_t)rest.size());
        } else {
            Bytes m = Hex(w[2]);
            rc = HashUpdate(h, Ptr(m), (uint32_t)m.size());
        }
        if (rc == 0 && w[0] == "X") {
            uint32_t count = 0;
            rc = HashExportState(h, out, &count);
            char c[16];
            snprintf(c, sizeof c, " %x", (unsigned)count);
            result = ToHex(out, stateSize) + c;
        } else if (rc == 0) {
            rc = HashFinal(h, out);
            result = ToHex(out, size);
        }
        HashFree(h);
        return rc ? OracleError(rc) : result;
    }
    if (w[0] == "H") {
        Bytes k = Hex(w[2]), m = Hex(w[3]);
        rc = HmacCompute(id, k.data(), (uint32_t)k.size(), m.data(), (uint32_t)m.size(), out, &n);
    } else if (w[0] == "C") {
        Bytes k = Hex(w[4]), iv = Hex(w[5]), in = Hex(w[6]);
        rc = CipherCrypt(id, (uint32_t)strtoul(w[2].c_str(), nullptr, 16), (uint32_t)strtoul(w[3].c_str(), nullptr, 16),
                         k.data(), iv.empty() ? nullptr : iv.data(), in.data(), (uint32_t)in.size(), out, &n);
    } else if (w[0] == "M") {
        Bytes k = Hex(w[2]), iv = Hex(w[3]), d = Hex(w[4]);
        rc = CipherMac(id, k.data(), iv.data(), d.data(), (uint32_t)d.size(), out, &n);
    } else {
        return "ERR request";
    }
    return rc ? OracleError(rc) : ToHex(out, n);
}

}  // namespace

int main(int argc, char** argv)
{
    return OracleMain(argc, argv, Answer);
}
