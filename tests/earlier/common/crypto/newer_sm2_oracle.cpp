/* Answers a request file with the newer library's SM2, one line a request
 * (values hex, "-" for none):
 *   S d x y message                 -> r || s over SM3(Z || M), default id
 *   V x y message sig               -> OK when the signature verifies
 *   E x y message                   -> C1 || C3 || C2
 *   D d ciphertext                  -> plaintext (either layout)
 *   R pid pX pY pRX pRY oX oY od   -> "RX RY key": the responder's step
 *                                      (peer id, own id the default)
 *   A oX oY od                      -> "RX RY record": the initiator's start
 *   F record pX pY pRX pRY          -> key: the initiator's finish
 * ids are hex too ("-": the default); keys 32 bytes. A failure answers
 * "ERR code". Usage: newer_sm2_oracle request answer */
#include <stdio.h>
#include <string.h>

#include <sstream>
#include <string>
#include <vector>

#include "common/base/lifecycle.h"
#include "common/crypto/key_blob.h"
#include "common/crypto/sm2_key_exchange.h"
#include "common/crypto/sm2_raw.h"
#include "common/crypto/sm2_signature.h"
#include "tests/earlier/common/crypto/earlier_crypto_support.h"
#include "tests/earlier/common/crypto/oracle_loop.h"

using namespace earlier_test;

namespace {

KeyBlob Key(const std::string& x, const std::string& y, const std::string& d)
{
    KeyBlob k;
    memset(&k, 0, sizeof k);
    k.keyType = KEY_TYPE_SM2;
    k.keyLength = 32;
    Bytes bx = Hex(x), by = Hex(y), bd = Hex(d);
    memcpy(k.sm2.x, bx.data(), bx.size() < 32 ? bx.size() : 32);
    memcpy(k.sm2.y, by.data(), by.size() < 32 ? by.size() : 32);
    if (bd.size() == 32)
        memcpy(k.sm2.d, bd.data(), 32);
    return k;
}

std::string Id(const std::string& hex)
{
    Bytes b = Hex(hex);
    return std::string(b.begin(), b.end());
}

std::string Answer(const std::vector<std::string>& w)
{
    static const uint8_t kNothing = 0;
    ClErrorCode rc = 0;
    if (w[0] == "S" && w.size() == 5) {
        Bytes d = Hex(w[1]), m = Hex(w[4]);
        uint8_t sig[64];
        uint32_t n = sizeof sig;
        rc = Sm2SignMessage(d.data(), m.empty() ? &kNothing : m.data(), (uint32_t)m.size(), sig, &n);
        return rc ? OracleError(rc) : ToHex(sig, n);
    }
    if (w[0] == "V" && w.size() == 5) {
        Bytes xy = Hex(w[1] + w[2]), m = Hex(w[3]), sig = Hex(w[4]);
        uint8_t e[32];
        if (sig.size() != 64)
            return OracleError(CL_ERR_INVALID_PARAM);
        rc = Sm2HashForSign(xy.data(), 1, m.empty() ? &kNothing : m.data(), (uint32_t)m.size(), e);
        if (rc == 0)
            rc = Sm2VerifyDigest(xy.data(), xy.data() + 32, e, sig.data(), sig.data() + 32);
        return rc ? OracleError(rc) : "OK";
    }
    if (w[0] == "E" && w.size() == 4) {
        Bytes x = Hex(w[1]), y = Hex(w[2]), m = Hex(w[3]), c(m.size() + 96);
        uint32_t n = (uint32_t)c.size();
        rc = Sm2PublicEncrypt(x.data(), y.data(), m.data(), (uint32_t)m.size(), c.data(), &n);
        return rc ? OracleError(rc) : ToHex(c.data(), n);
    }
    if (w[0] == "D" && w.size() == 3) {
        Bytes d = Hex(w[1]), c = Hex(w[2]), p(c.size());
        uint32_t n = (uint32_t)p.size();
        rc = Sm2PrivateDecrypt(d.data(), c.data(), (uint32_t)c.size(), p.data(), &n);
        return rc ? OracleError(rc) : ToHex(p.data(), n);
    }
    if (w[0] == "R" && w.size() == 9) {
        std::string pid = Id(w[1]);
        KeyBlob peer = Key(w[2], w[3], ""), peerR = Key(w[4], w[5], ""), own = Key(w[6], w[7], w[8]);
        KeyBlob ownR;
        memset(&ownR, 0, sizeof ownR);
        uint8_t key[32];
        rc = Sm2KeyExchangeRespond(w[1].empty() ? nullptr : pid.c_str(), &peer, &peerR, nullptr, &own,
                                   32, &ownR, key);
        return rc ? OracleError(rc) : ToHex(ownR.sm2.x, 32) + " " + ToHex(ownR.sm2.y, 32) + " " + ToHex(key, 32);
    }
    if (w[0] == "A" && w.size() == 4) {
        KeyBlob own = Key(w[1], w[2], w[3]), ownR;
        memset(&ownR, 0, sizeof ownR);
        Sm2ExchangeRecord* rec = nullptr;
        rc = Sm2KeyExchangeStart(nullptr, &own, &ownR, &rec);
        std::string out = rc ? OracleError(rc)
                             : ToHex(ownR.sm2.x, 32) + " " + ToHex(ownR.sm2.y, 32) + " " +
                                   ToHex((const uint8_t*)rec, sizeof *rec);
        Sm2KeyExchangeFree(&rec);
        return out;
    }
    if (w[0] == "F" && w.size() == 6) {
        Bytes r = Hex(w[1]);
        Sm2ExchangeRecord rec;
        if (r.size() != sizeof rec)
            return OracleError(CL_ERR_INVALID_PARAM);
        memcpy(&rec, r.data(), sizeof rec);
        KeyBlob peer = Key(w[2], w[3], ""), peerR = Key(w[4], w[5], "");
        uint8_t key[32];
        rc = Sm2KeyExchangeFinish(&rec, nullptr, &peer, &peerR, 32, key);
        return rc ? OracleError(rc) : ToHex(key, 32);
    }
    return "ERR request";
}

}  // namespace

int main(int argc, char** argv)
{
    LibInit();
    const int rc = OracleMain(argc, argv, Answer);
    LibCleanup();
    return rc;
}
