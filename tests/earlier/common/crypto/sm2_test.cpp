// SM2 of the earlier library: the standard's signature and encryption
// examples on the recommended curve (k fixed through the nonce seam), the
// ciphertext layouts, decryption modes and streamed parts, the key
// exchange, the refusals, OpenSSL's SM2 in the same process both ways, and
// threads working at once.
#include <gtest/gtest.h>

#include <windows.h>

#include <string.h>

#include <thread>
#include <vector>

#include <openssl/ec.h>
#include <openssl/evp.h>

#include "common/base/lifecycle.h"
#include "common/crypto/key_blob.h"
#include "common/crypto/sm2_encryption.h"
#include "common/crypto/sm2_key_exchange.h"
#include "common/crypto/sm2_raw.h"
#include "earlier_crypto_support.h"
#include "sm2_support.h"

using namespace earlier_test;

namespace {

// Checks the SM2 routines against known answers, against OpenSSL and against themselves. The
// fixture starts the library, lets OpenSSL derive the public point of the private scalar kD, and
// packs both into a KeyBlob that the tests share. Known-answer tests load kK into g_nonce and
// install FixedNonce, which makes signing and encryption repeatable; the others leave the library
// to draw its own k. Teardown takes the nonce source out before the library is shut down, so a
// fixed k cannot reach the next test. One last test uses no fixture, because it needs a library
// that has not been started.
const char kD[] = "3945208F7B2144B13F36E38AC6D39F95889393692860B51A42FB81EF4DF7C5B8";
const char kK[] = "59276E27D506861A16680F3AD9C02DCCEF3CC1FA3CDBE4CE6D54B80DEAC1BC21";

// ORs every byte into one accumulator, so a single set bit anywhere makes the result false. A
// length of 0 gives true.
bool Sm2AllZeroForTest(const uint8_t* p, size_t n)
{
    uint8_t acc = 0;
    for (size_t i = 0; i < n; ++i)
        acc |= p[i];
    return acc == 0;
}

// Must hold at least 32 bytes before FixedNonce is installed, since the copy there does not look
// at the length.
Bytes g_nonce;
// Hands out the same k on every call, so two encryptions made while it is installed share C1 and
// can be compared byte for byte. Returning 0 reports a successful draw.
ClErrorCode FixedNonce(uint8_t* k)
{
    memcpy(k, g_nonce.data(), 32);
    return 0;
}

/* The public point of d, from OpenSSL. */
void PublicOf(const Bytes& d, Bytes* x, Bytes* y)
{
    EC_GROUP* g = EC_GROUP_new_by_curve_name(NID_sm2);
    EC_POINT* p = EC_POINT_new(g);
    BIGNUM* bd = BN_bin2bn(d.data(), 32, nullptr);
    BIGNUM *bx = BN_new(), *by = BN_new();
    // With the last point and scalar null, this computes bd times the group's own generator. The
    // asserts are possible here because the function returns void and gives its results through
    // pointers.
    ASSERT_EQ(EC_POINT_mul(g, p, bd, nullptr, nullptr, nullptr), 1);
    ASSERT_EQ(EC_POINT_get_affine_coordinates(g, p, bx, by, nullptr), 1);
    x->resize(32);
    y->resize(32);
    // The padded form keeps the width at 32 bytes when a coordinate has leading zero bytes; a
    // plain conversion would write fewer bytes and shift the value.
    BN_bn2binpad(bx, x->data(), 32);
    BN_bn2binpad(by, y->data(), 32);
    BN_free(bx);
    BN_free(by);
    BN_free(bd);
    EC_POINT_free(p);
    EC_GROUP_free(g);
}

// Builds the record from zeroed memory, so fields not set here are 0. An empty d leaves the
// private part zero and gives a public-only record.
KeyBlob Record(const Bytes& d, const Bytes& x, const Bytes& y)
{
    KeyBlob k;
    memset(&k, 0, sizeof k);
    k.keyType = KEY_TYPE_SM2;
    k.keyLength = 32;
    memcpy(k.sm2.x, x.data(), 32);
    memcpy(k.sm2.y, y.data(), 32);
    if (!d.empty())
        memcpy(k.sm2.d, d.data(), 32);
    return k;
}

class EarlierSm2 : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_EQ(LibInit(), 0u);
        d_ = Hex(kD);
        PublicOf(d_, &x_, &y_);
        key_ = Record(d_, x_, y_);
    }
    void TearDown() override
    {
        // The nonce source is global to the process, so it is reset here even for tests that never
        // set one.
        Sm2SetNonceSource(nullptr);
        LibCleanup();
    }
    // A ciphertext is 96 bytes longer than its message: 64 for C1 (x and y) and 32 for the hash
    // C3. Failures are recorded with EXPECT because ASSERT cannot be used in a function that
    // returns a value.
    Bytes Encrypt(const Bytes& m, uint32_t layout)
    {
        Bytes c(m.size() + 96);
        uint32_t n = (uint32_t)c.size();
        EXPECT_EQ(Sm2EncryptEx(x_.data(), y_.data(), m.data(), (uint32_t)m.size(), c.data(), &n, layout), 0u);
        EXPECT_EQ(n, m.size() + 96);
        return c;
    }
    Bytes d_, x_, y_;
    KeyBlob key_;
};

TEST_F(EarlierSm2, StandardSignatureExample)
{
    EXPECT_EQ(ToHex(x_), "09f9df311e5421a150dd7d161e4bc5c672179fad1833fc076bb08ff356f35020");
    const Bytes m = Text("message digest");
    uint8_t e[32];
    // Success is the digest length, 32, and not 0 as in the sign and verify calls. The first
    // argument 1 brings the key's Z value into the digest, which is why the record is passed.
    ASSERT_EQ(Sm2DigestForKey(1, &key_, m.data(), (uint32_t)m.size(), e), 32u);
    g_nonce = Hex(kK);
    Sm2SetNonceSource(FixedNonce);
    uint8_t sig[64];
    ASSERT_EQ(Sm2SignDigest(d_.data(), e, sig, sig + 32), 0u);
    EXPECT_EQ(ToHex(sig, 32), "f5a03b0648d2c4630eeac513e1bb81a15944da3827d5b74143ac7eaceee720b3");
    EXPECT_EQ(ToHex(sig + 32, 32), "b1b6aa29df212fd8763182bc0d421ca1bb9038fd1f7f42d4840b69c485bbc1aa");
    EXPECT_EQ(Sm2VerifyDigest(x_.data(), y_.data(), e, sig, sig + 32), 0u);
    // The record-level call takes r and s as one 64-byte string, so the signature is laid out as r
    // then s from the start.
    EXPECT_EQ(Sm2VerifyRecordDigest(&key_, HASH_ALG_SM3, e, sig, 64), 0u);
}

TEST_F(EarlierSm2, StandardEncryptionExample)
{
    g_nonce = Hex(kK);
    Sm2SetNonceSource(FixedNonce);
    const Bytes m = Text("encryption standard");
    // The leading 04 is the first byte of the x coordinate, not the marker of an uncompressed
    // point; C1 is the bare 64 bytes of x and y.
    const std::string c1 = "04ebfc718e8d1798620432268e77feb6415e2ede0e073c0f4f640ecd2e149a73"
                           "e858f9d81e5430a57b36daab8f950a3c64e6ee6a63094d99283aff767e124df0";
    const std::string c3 = "59983c18f809e262923c53aec295d30383b54e39d609d160afcb1908d0bd8766";
    const std::string c2 = "21886ca989ca9c7d58087307ca93092d651efa";
    EXPECT_EQ(ToHex(Encrypt(m, SM2_LAYOUT_C1C3C2)), c1 + c3 + c2);
    EXPECT_EQ(ToHex(Encrypt(m, SM2_LAYOUT_C1C2C3)), c1 + c2 + c3);
    Bytes c(m.size() + 96);
    uint32_t n = (uint32_t)c.size();
    ASSERT_EQ(Sm2PublicEncrypt(x_.data(), y_.data(), m.data(), (uint32_t)m.size(), c.data(), &n), 0u);
    // The plain call must give the C1, C3, C2 order, the same bytes as the explicit layout above.
    EXPECT_EQ(ToHex(c), c1 + c3 + c2);

    // The same message in streamed parts: C1 || C2 || C3.
    Sm2StreamState st;
    // A stream begins from a zeroed state; the started field is what later calls go by, and it is
    // 0 again once the message is finished.
    memset(&st, 0, sizeof st);
    const Bytes longer = Text(std::string(128, 'a') + "encryption standard");
    Bytes out;
    for (size_t at = 0; at < longer.size();) {
        // The 147 bytes go in as 64, 64 and 19. Parts before the last must be whole 64-byte
        // blocks, and the comparison is <= so that a length that is a multiple of 64 would still
        // end with a final part.
        const bool last = longer.size() - at <= 64;
        const uint32_t part = last ? (uint32_t)(longer.size() - at) : 64;
        uint8_t buf[256];
        // Room on the way in, bytes written on the way out, so it is set again for each part. The
        // three calls write 128 (C1 and 64), 64 and 51 (19 and C3), together 243.
        uint32_t w = sizeof buf;
        ASSERT_EQ(Sm2StreamEncryptCall(x_.data(), y_.data(), last, &st, longer.data() + at, part, buf, &w), 0u);
        out.insert(out.end(), buf, buf + w);
        at += part;
    }
    EXPECT_EQ(ToHex(out.data(), 64), c1);
    ASSERT_EQ(out.size(), longer.size() + 96);
    // FixedNonce is still installed, so the one-call encryption uses the same k and the two
    // results can be equal.
    EXPECT_EQ(ToHex(out), ToHex(Encrypt(longer, SM2_LAYOUT_C1C2C3)));
    // The state holds nothing after the final part.
    const Sm2StreamState zero = {};
    EXPECT_EQ(memcmp(&st, &zero, sizeof st), 0);
}

TEST_F(EarlierSm2, LayoutsAndModes)
{
    const Bytes m = Text("0123456789");
    const Bytes a = Encrypt(m, SM2_LAYOUT_C1C2C3), b = Encrypt(m, SM2_LAYOUT_C1C3C2);
    EXPECT_EQ(a.size(), 106u);
    EXPECT_NE(ToHex(a.data(), 64), ToHex(b.data(), 64));   // another k each time
    // Mode 1 reads C1 C2 C3, mode 2 reads C1 C3 C2, and 3 accepts either. The wrong order fails
    // because the hash is then taken from the wrong bytes. Mode 0 admits neither layout and ends
    // as a failed decryption, while 4 is refused as a parameter.
    struct Case {
        const Bytes* c;
        uint32_t mode;
        ClErrorCode rc;
    } cases[] = {
        {&a, 3, 0}, {&b, 3, 0}, {&a, 1, 0}, {&b, 2, 0},
        {&a, 2, SM2_RC_FAILED}, {&b, 1, SM2_RC_FAILED}, {&a, 0, SM2_RC_FAILED},
        {&a, 4, CL_ERR_INVALID_PARAM},
    };
    for (const Case& t : cases) {
        uint8_t out[10];
        // The fill makes clearing visible: a buffer the call never touched would show AA and not
        // zeros.
        memset(out, 0xAA, sizeof out);
        uint32_t n = sizeof out;
        EXPECT_EQ(Sm2DecryptEx(d_.data(), t.c->data(), 106, out, &n, t.mode), t.rc) << t.mode;
        if (t.rc == 0) {
            EXPECT_EQ(Bytes(out, out + 10), m);
        } else if (t.rc == SM2_RC_FAILED) {
            EXPECT_EQ(ToHex(out, 10), std::string(20, '0'));  // no C2 XOR t left behind
        }
    }
    uint8_t out[10];
    uint32_t n = sizeof out;
    // This call takes no mode and accepts both orders: here C1 C2 C3, and below and in the thread
    // test C1 C3 C2.
    EXPECT_EQ(Sm2PrivateDecrypt(d_.data(), a.data(), 106, out, &n), 0u);
    EXPECT_EQ(n, 10u);

    // Changed bytes anywhere fail with the output cleared; a changed C1
    // fails the point check.
    for (size_t at : {100u, 70u, 5u}) {
        Bytes bad = b;
        // In b the bytes 0 to 63 are C1, 64 to 95 are C3 and 96 to 105 are C2, so the three
        // positions hit C2, C3 and the x coordinate in turn.
        bad[at] ^= 1;
        memset(out, 0xAA, sizeof out);
        n = sizeof out;
        const ClErrorCode rc = Sm2PrivateDecrypt(d_.data(), bad.data(), 106, out, &n);
        EXPECT_EQ(rc, at < 64 ? SM2_RC_NOT_POINT : SM2_RC_FAILED) << at;
        EXPECT_EQ(ToHex(out, 10), std::string(20, '0'));
    }

    // Size queries and short buffers.
    n = 0;
    // A null output asks for the size only: the call succeeds though n is 0, and n becomes 10 + 96
    // = 106.
    EXPECT_EQ(Sm2EncryptEx(x_.data(), y_.data(), m.data(), 10, nullptr, &n, 1), 0u);
    EXPECT_EQ(n, 106u);
    // One byte less than needed. The refusal still reports the full size in n, so a caller can
    // allocate and try again.
    uint8_t small[105];
    n = sizeof small;
    EXPECT_EQ(Sm2EncryptEx(x_.data(), y_.data(), m.data(), 10, small, &n, 1), CL_ERR_BUFFER_TOO_SMALL);
    EXPECT_EQ(n, 106u);
    n = 9;
    EXPECT_EQ(Sm2PrivateDecrypt(d_.data(), a.data(), 106, out, &n), CL_ERR_BUFFER_TOO_SMALL);
    EXPECT_EQ(n, 10u);
    n = sizeof small;
    // The buffer is also too short here, so this result shows that the layout is checked before
    // the room.
    EXPECT_EQ(Sm2EncryptEx(x_.data(), y_.data(), m.data(), 10, small, &n, 3), CL_ERR_INVALID_PARAM);
    EXPECT_EQ(Sm2EncryptEx(x_.data(), y_.data(), m.data(), 0, small, &n, 1), CL_ERR_INVALID_PARAM);
    // C1 and C3 alone take 96 bytes, so 95 cannot be a ciphertext.
    EXPECT_EQ(Sm2PrivateDecrypt(d_.data(), a.data(), 95, out, &n), CL_ERR_INVALID_PARAM);
    // A public key off the curve.
    Bytes y2 = y_;
    // For one x only y and p - y lie on the curve, so changing one bit of y is enough to leave it.
    y2[31] ^= 1;
    uint8_t room[106];
    n = sizeof room;
    EXPECT_EQ(Sm2PublicEncrypt(x_.data(), y2.data(), m.data(), 10, room, &n), SM2_RC_NOT_POINT);
}

TEST_F(EarlierSm2, StreamParts)
{
    Sm2StreamState st;
    memset(&st, 0, sizeof st);
    uint8_t in[200] = {1, 2, 3}, out[300];
    uint32_t n = sizeof out;
    // 65 is not a multiple of 64, so a part that is not the last is refused, and the state stays
    // unstarted.
    EXPECT_EQ(Sm2StreamEncryptCall(x_.data(), y_.data(), 0, &st, in, 65, out, &n), SM2_RC_CHECK);
    EXPECT_EQ(st.started, 0u);
    n = 10;
    EXPECT_EQ(Sm2StreamEncryptCall(x_.data(), y_.data(), 0, &st, in, 64, out, &n), CL_ERR_BUFFER_TOO_SMALL);
    // The first part needs 64 bytes for C1 and 64 for the data. The refusal does not use up the
    // start: the retry below still writes C1.
    EXPECT_EQ(n, 128u);
    Bytes all;
    // Each part is read from the start of the input. The outputs are 128, 0 and 128 bytes, which
    // is the 64 + 192 checked below; an empty part in the middle is allowed and writes nothing.
    for (uint32_t part : {64u, 0u, 128u}) {
        n = sizeof out;
        ASSERT_EQ(Sm2StreamEncryptCall(x_.data(), y_.data(), 0, &st, in, part, out, &n), 0u);
        all.insert(all.end(), out, out + n);
    }
    EXPECT_EQ(all.size(), 64u + 192u);
    n = sizeof out;
    // The public key may be null once the stream has started, since later parts work from the
    // state. The last part may have any length up to its room, here 7 bytes plus the 32 of C3.
    ASSERT_EQ(Sm2StreamEncryptCall(nullptr, nullptr, 1, &st, in, 7, out, &n), 0u);
    EXPECT_EQ(n, 39u);
    all.insert(all.end(), out, out + n);
    Bytes msg;
    // Repeats the parts as they were fed, 64, 128 and 7 bytes, each from the start of the input:
    // 199 bytes in all.
    msg.insert(msg.end(), in, in + 64);
    msg.insert(msg.end(), in, in + 128);
    msg.insert(msg.end(), in, in + 7);
    Bytes plain(msg.size());
    n = (uint32_t)plain.size();
    ASSERT_EQ(Sm2DecryptEx(d_.data(), all.data(), (uint32_t)all.size(), plain.data(), &n, 1), 0u);
    EXPECT_EQ(plain, msg);
    EXPECT_EQ(st.started, 0u);
    EXPECT_TRUE(Sm2AllZeroForTest(st.x2, 64));
}

TEST_F(EarlierSm2, SignatureRefusals)
{
    const Bytes m = Text("abc");
    uint8_t e[32], sig[64];
    ASSERT_EQ(Sm2DigestForKey(1, &key_, m.data(), 3, e), 32u);
    ASSERT_EQ(Sm2SignDigest(d_.data(), e, sig, sig + 32), 0u);
    EXPECT_EQ(Sm2VerifyDigest(x_.data(), y_.data(), e, sig, sig + 32), 0u);
    uint8_t zero[32] = {};
    // r must lie in 1..n-1, so an r of 0 is refused whatever s is.
    EXPECT_EQ(Sm2VerifyDigest(x_.data(), y_.data(), e, zero, sig + 32), SM2_RC_FAILED);
    Bytes y2 = y_;
    y2[5] ^= 0x40;
    EXPECT_EQ(Sm2VerifyDigest(x_.data(), y2.data(), e, sig, sig + 32), SM2_RC_NOT_POINT);
    uint8_t e2[32];
    memcpy(e2, e, 32);
    e2[0] ^= 1;
    EXPECT_EQ(Sm2VerifyDigest(x_.data(), y_.data(), e2, sig, sig + 32), SM2_RC_FAILED);
    // The record-level check: 64-byte signatures over 32-byte digests only.
    EXPECT_EQ(Sm2VerifyRecordDigest(&key_, HASH_ALG_SM3, e, sig, 64), 0u);
    // Accepted with the SHA-256 label because both digests have 32 bytes: the label is judged by
    // its digest length. SHA-1 with 20 and SHA-512 with 64 are refused below.
    EXPECT_EQ(Sm2VerifyRecordDigest(&key_, HASH_ALG_SHA256, e, sig, 64), 0u);
    EXPECT_EQ(Sm2VerifyRecordDigest(&key_, HASH_ALG_SM3, e, sig, 63), SM2_RC_FAILED);
    EXPECT_EQ(Sm2VerifyRecordDigest(&key_, HASH_ALG_SM3, e, sig, 65), SM2_RC_FAILED);
    EXPECT_EQ(Sm2VerifyRecordDigest(&key_, HASH_ALG_SHA1, e, sig, 64), SM2_RC_FAILED);
    EXPECT_EQ(Sm2VerifyRecordDigest(&key_, HASH_ALG_SHA512, e, sig, 64), SM2_RC_FAILED);
    // A record off the curve gives no digest.
    KeyBlob off = key_;
    off.sm2.y[3] ^= 1;
    // A fill that shows the output is left as it was when the digest is refused.
    memset(e2, 0x55, 32);
    EXPECT_EQ(Sm2DigestForKey(1, &off, m.data(), 3, e2), SM2_RC_NOT_POINT);
    EXPECT_EQ(e2[0], 0x55);
    // With 0 the key takes no part in the digest, so the same off-curve record does no harm.
    EXPECT_EQ(Sm2DigestForKey(0, &off, m.data(), 3, e2), 32u);
    // d of 0 or n - 1 cannot sign.
    Bytes nm1 = Hex("FFFFFFFEFFFFFFFFFFFFFFFFFFFFFFFF7203DF6B21C6052B53BBF40939D54122");
    EXPECT_EQ(Sm2SignDigest(zero, e, sig, sig + 32), CL_ERR_BAD_DATA);
    // Signing needs the inverse of 1 + d modulo n. For d = n - 1 that sum is 0 modulo n and has no
    // inverse.
    EXPECT_EQ(Sm2SignDigest(nm1.data(), e, sig, sig + 32), CL_ERR_BAD_DATA);
    // A nonce source outside 1..n-1.
    g_nonce.assign(32, 0);
    Sm2SetNonceSource(FixedNonce);
    // The source gives 0 every time, so the call has to give up with an error and not keep
    // drawing.
    EXPECT_EQ(Sm2SignDigest(d_.data(), e, sig, sig + 32), SM2_RC_FAILED);
}

TEST_F(EarlierSm2, KeysAndZ)
{
    KeyBlob k;
    memset(&k, 0, sizeof k);
    ASSERT_EQ(Sm2NewKeyPair(k.sm2.d, k.sm2.x, k.sm2.y), 0u);
    Bytes x, y;
    // OpenSSL multiplies the new d out again, which proves that the two halves of the pair belong
    // together.
    PublicOf(Bytes(k.sm2.d, k.sm2.d + 32), &x, &y);
    EXPECT_EQ(ToHex(k.sm2.x, 32), ToHex(x));
    EXPECT_EQ(ToHex(k.sm2.y, 32), ToHex(y));
    uint8_t z1[32], z2[32], z3[32];
    // A null id stands for the default id, so z1 must equal z2.
    ASSERT_EQ(Sm2GetZ(nullptr, x_.data(), y_.data(), z1), 0u);
    ASSERT_EQ(Sm2GetZ("1234567812345678", x_.data(), y_.data(), z2), 0u);
    ASSERT_EQ(Sm2GetZ("", x_.data(), y_.data(), z3), 0u);
    EXPECT_EQ(ToHex(z1, 32), ToHex(z2, 32));
    EXPECT_NE(ToHex(z1, 32), ToHex(z3, 32));
    // The standard's Z for this key and the default id.
    EXPECT_EQ(ToHex(z1, 32), "b2e14c5c79c6df5b85f4fe7ed8db7a262b9da7e07ccb0ea9f4747b8ccda8a4f3");
    Bytes bad = y_;
    bad[0] ^= 1;
    EXPECT_EQ(Sm2GetZ(nullptr, x_.data(), bad.data(), z1), SM2_RC_NOT_POINT);
    // Z carries the id length in bits in a 16-bit field. 8192 bytes are 65536 bits, one more than
    // the field can hold.
    std::string longId(8192, 'i');
    EXPECT_EQ(Sm2GetZ(longId.c_str(), x_.data(), y_.data(), z1), CL_ERR_INVALID_PARAM);
}

TEST_F(EarlierSm2, KeyExchange)
{
    KeyBlob a, b, ra, rb;
    memset(&a, 0, sizeof a);
    memset(&b, 0, sizeof b);
    for (KeyBlob* k : {&a, &b}) {
        k->keyType = KEY_TYPE_SM2;
        k->keyLength = 32;
        ASSERT_EQ(Sm2NewKeyPair(k->sm2.d, k->sm2.x, k->sm2.y), 0u);
    }
    // A caller-filled ephemeral record is replaced by a new pair.
    ra = a;
    Sm2ExchangeRecord* rec = nullptr;
    // The initiator's private ephemeral scalar is not returned in ra: its d comes back zero, so ra
    // can go to the peer while rec carries what the finishing step needs.
    ASSERT_EQ(Sm2KeyExchangeStart("alice@example", &a, &ra, &rec), 0u);
    EXPECT_NE(ToHex(ra.sm2.x, 32), ToHex(a.sm2.x, 32));
    EXPECT_EQ(ra.keyType, KEY_TYPE_SM2);
    EXPECT_EQ(ra.keyLength, 32u);
    ASSERT_NE(rec, nullptr);
    EXPECT_TRUE(Sm2AllZeroForTest(ra.sm2.d, 32));
    uint8_t kb[32], ka[32];
    // The responder names the peer's id first and its own second. Both ids enter the derived key,
    // so the finishing call must pass the same null id for b to reach the same key.
    ASSERT_EQ(Sm2KeyExchangeRespond("alice@example", &a, &ra, nullptr, &b, &rb, kb), 0u);
    ASSERT_EQ(Sm2KeyExchangeFinish(rec, nullptr, &b, &rb, ka), 0u);
    EXPECT_EQ(ToHex(ka, 32), ToHex(kb, 32));
    // Another id on one side gives another key.
    ASSERT_EQ(Sm2KeyExchangeFinish(rec, "bob", &b, &rb, ka), 0u);
    EXPECT_NE(ToHex(ka, 32), ToHex(kb, 32));
    // A peer ephemeral point off the curve, a record with a changed tag.
    KeyBlob badR = rb;
    badR.sm2.y[0] ^= 1;
    EXPECT_EQ(Sm2KeyExchangeFinish(rec, nullptr, &b, &badR, ka), SM2_RC_NOT_POINT);
    // ka still held the key of the call before, so zeros here show that a failed step clears the
    // output.
    EXPECT_EQ(ToHex(ka, 32), std::string(64, '0'));
    // The responder refuses a bad peer point and keeps nothing of the step.
    KeyBlob badA = ra, rb2;
    badA.sm2.x[4] ^= 1;
    memset(kb, 0x77, sizeof kb);
    EXPECT_EQ(Sm2KeyExchangeRespond(nullptr, &a, &badA, nullptr, &b, &rb2, kb), SM2_RC_NOT_POINT);
    EXPECT_EQ(ToHex(kb, 32), std::string(64, '0'));
    // rb2 is never set by the test, so the zeros over the whole record must come from the refused
    // call.
    EXPECT_TRUE(Sm2AllZeroForTest((const uint8_t*)&rb2, sizeof rb2));
    // A changed tag makes the record unacceptable, and the call reports a bad parameter although
    // all its other arguments are good.
    rec->tagFirst ^= 1;
    EXPECT_EQ(Sm2KeyExchangeFinish(rec, nullptr, &b, &rb, ka), CL_ERR_INVALID_PARAM);
    // Takes the address of the pointer so that it can be set to null; freeing again through the
    // null pointer is then a plain success.
    Sm2KeyExchangeFree(&rec);
    EXPECT_EQ(rec, nullptr);
    EXPECT_EQ(Sm2KeyExchangeFree(&rec), 0u);
}

TEST_F(EarlierSm2, OpenSslInProcessBothWays)
{
    EVP_PKEY* pk = Sm2Pkey(d_, x_, y_);
    ASSERT_NE(pk, nullptr);
    const Bytes m = Text("a message for both libraries");
    const char* id = "1234567812345678";
    // Ours verified by OpenSSL.
    uint8_t e[32], sig[64];
    ASSERT_EQ(Sm2DigestForKey(1, &key_, m.data(), (uint32_t)m.size(), e), 32u);
    ASSERT_EQ(Sm2SignDigest(d_.data(), e, sig, sig + 32), 0u);
    // OpenSSL carries a signature as a DER sequence of two integers, while the library uses 64 raw
    // bytes.
    Bytes der = SigToDer(sig);
    {
        EVP_MD_CTX* mc = EVP_MD_CTX_new();
        EVP_PKEY_CTX* pc = EVP_PKEY_CTX_new(pk, nullptr);
        // The id has to be in place before the verify is initialised, because Z is hashed ahead of
        // the message. The length 16 leaves out the terminating zero.
        ASSERT_EQ(EVP_PKEY_CTX_set1_id(pc, id, 16), 1);
        EVP_MD_CTX_set_pkey_ctx(mc, pc);
        ASSERT_EQ(EVP_DigestVerifyInit(mc, nullptr, EVP_sm3(), nullptr, pk), 1);
        EXPECT_EQ(EVP_DigestVerify(mc, der.data(), der.size(), m.data(), m.size()), 1);
        // A key context attached by the caller stays the caller's, so both objects are freed.
        EVP_MD_CTX_free(mc);
        EVP_PKEY_CTX_free(pc);
    }
    // OpenSSL's verified here.
    {
        EVP_MD_CTX* mc = EVP_MD_CTX_new();
        EVP_PKEY_CTX* pc = EVP_PKEY_CTX_new(pk, nullptr);
        ASSERT_EQ(EVP_PKEY_CTX_set1_id(pc, id, 16), 1);
        EVP_MD_CTX_set_pkey_ctx(mc, pc);
        ASSERT_EQ(EVP_DigestSignInit(mc, nullptr, EVP_sm3(), nullptr, pk), 1);
        size_t n = 0;
        // The first call gives an upper bound. The real DER length varies with the leading bits of
        // r and s, so the buffer is cut to n after the second call.
        ASSERT_EQ(EVP_DigestSign(mc, nullptr, &n, m.data(), m.size()), 1);
        Bytes s(n);
        ASSERT_EQ(EVP_DigestSign(mc, s.data(), &n, m.data(), m.size()), 1);
        s.resize(n);
        Bytes rs = SigFromDer(s);
        ASSERT_EQ(rs.size(), 64u);
        // Uses the digest e computed by the library, so it passes only if both sides hash the same
        // Z and message.
        EXPECT_EQ(Sm2VerifyRecordDigest(&key_, HASH_ALG_SM3, e, rs.data(), 64), 0u);
        EVP_MD_CTX_free(mc);
        EVP_PKEY_CTX_free(pc);
    }
    // Ciphertexts both ways through the DER form.
    const Bytes c = Encrypt(m, SM2_LAYOUT_C1C3C2);
    // The DER form holds x, y, the hash and then the ciphertext, the same order as C1 C3 C2, so
    // that layout is the one to convert.
    const Bytes cder = CipherToDer(c);
    {
        EVP_PKEY_CTX* pc = EVP_PKEY_CTX_new(pk, nullptr);
        ASSERT_EQ(EVP_PKEY_decrypt_init(pc), 1);
        size_t n = 0;
        ASSERT_EQ(EVP_PKEY_decrypt(pc, nullptr, &n, cder.data(), cder.size()), 1);
        Bytes p(n);
        ASSERT_EQ(EVP_PKEY_decrypt(pc, p.data(), &n, cder.data(), cder.size()), 1);
        p.resize(n);
        EXPECT_EQ(p, m);
        EVP_PKEY_CTX_free(pc);
    }
    {
        EVP_PKEY_CTX* pc = EVP_PKEY_CTX_new(pk, nullptr);
        ASSERT_EQ(EVP_PKEY_encrypt_init(pc), 1);
        size_t n = 0;
        ASSERT_EQ(EVP_PKEY_encrypt(pc, nullptr, &n, m.data(), m.size()), 1);
        Bytes o(n);
        ASSERT_EQ(EVP_PKEY_encrypt(pc, o.data(), &n, m.data(), m.size()), 1);
        o.resize(n);
        Bytes raw = CipherFromDer(o);
        ASSERT_EQ(raw.size(), m.size() + 96);
        Bytes p(m.size());
        uint32_t pn = (uint32_t)p.size();
        // Mode 2, because the converted bytes are again in the order C1 C3 C2.
        ASSERT_EQ(Sm2DecryptEx(d_.data(), raw.data(), (uint32_t)raw.size(), p.data(), &pn, 2), 0u);
        EXPECT_EQ(p, m);
        EVP_PKEY_CTX_free(pc);
    }
    EVP_PKEY_free(pk);
}

TEST_F(EarlierSm2, ThreadsAtOnce)
{
    std::vector<std::thread> threads;
    // One slot for each thread, allocated before any starts, so the counts need no lock.
    std::vector<int> failures(6, 0);
    for (int t = 0; t < 6; ++t) {
        // t is captured by value; by reference, a thread could see the value of a later loop pass.
        threads.emplace_back([&, t] {
            for (int i = 0; i < 8; ++i) {
                uint8_t msg[40], e[32], sig[64], c[136], p[40];
                // i stays below 16, so no two messages are alike: thread 5 in round 7 fills with
                // 87.
                memset(msg, t * 16 + i, sizeof msg);
                if (Sm2DigestForKey(1, &key_, msg, sizeof msg, e) != 32 ||
                    Sm2SignDigest(d_.data(), e, sig, sig + 32) != 0 ||
                    Sm2VerifyDigest(x_.data(), y_.data(), e, sig, sig + 32) != 0)
                    ++failures[t];
                uint32_t n = sizeof c, pn = sizeof p;
                if (Sm2PublicEncrypt(x_.data(), y_.data(), msg, sizeof msg, c, &n) != 0 ||
                    Sm2PrivateDecrypt(d_.data(), c, n, p, &pn) != 0 || memcmp(p, msg, sizeof msg) != 0)
                    ++failures[t];
            }
        });
    }
    // The counts are read only after every thread has been joined.
    for (auto& th : threads)
        th.join();
    for (int t = 0; t < 6; ++t)
        EXPECT_EQ(failures[t], 0) << t;
}

// A plain TEST, so no fixture calls LibInit first.
TEST(EarlierSm2NotStarted, RefusedWithoutInit)
{
    uint8_t d[32], x[32], y[32];
    EXPECT_EQ(Sm2NewKeyPair(d, x, y), CL_ERR_NOT_INITIALIZED);
}

}  // namespace
