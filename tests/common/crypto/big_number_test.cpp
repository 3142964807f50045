/*
 * Checks the wrappers around OpenSSL's BIGNUM on hand-worked values and, for the arithmetic,
 * against direct OpenSSL calls on random operands. Numbers live in Bn, which frees them, and are
 * compared as hex text so that a failure is readable. The arithmetic wrappers share one convention
 * that the tests lean on: with a null result argument they return a new number which the caller
 * owns, otherwise they return the very pointer they were given. Bad arguments show up as a null
 * result or as CL_ERR_INVALID_PARAM.
 */
#include <gtest/gtest.h>

#include <functional>
#include <random>
#include <string>
#include <vector>

#include <openssl/err.h>

#include "common/crypto/big_number.h"

namespace {
using Bytes = std::vector<uint8_t>;

/* Owns a number for the length of a test. */
struct Bn {
    BIGNUM* n;
    // Takes ownership of p, and with no argument makes a fresh zero. A number must have one owner,
    // so the tests compare the pointer when a wrapper returns a result they passed in; wrapping it
    // in a second Bn would free it twice. Null is allowed, because BN_free ignores it.
    explicit Bn(BIGNUM* p = BN_new()) : n(p) {}
    ~Bn() { BN_free(n); }
    Bn(const Bn&) = delete;
    Bn& operator=(const Bn&) = delete;
    operator BIGNUM*() const { return n; }
};

BIGNUM* FromHex(const char* hex)
{
    // This must start as null, since BN_hex2bn then allocates the number itself; otherwise it
    // would write into whatever n pointed at. A leading minus sign is accepted.
    BIGNUM* n = nullptr;
    BN_hex2bn(&n, hex);
    return n;
}

std::string ToHex(const BIGNUM* n)
{
    if (!n)
        return "(null)";
    // OpenSSL allocates this string, so it is copied and then released with OPENSSL_free.
    char* h = BN_bn2hex(n);
    std::string s(h);
    OPENSSL_free(h);
    /* Without the padding zero BN_bn2hex adds to odd digit counts. */
    size_t at = s[0] == '-' ? 1 : 0;
    // Turns "0102" into "102" and "-07" into "-7". The size test always keeps one digit, so zero
    // stays "0".
    while (s.size() > at + 1 && s[at] == '0')
        s.erase(at, 1);
    return s;
}

Bytes Hex(const std::string& s)
{
    Bytes b;
    // Takes two digits per byte, without separators; a single digit left at the end is dropped.
    for (size_t i = 0; i + 1 < s.size(); i += 2)
        b.push_back(static_cast<uint8_t>(std::stoul(s.substr(i, 2), nullptr, 16)));
    return b;
}

/* Random numbers of a chosen byte length from a fixed seed (printed on a
 * failure through the test's trace). */
struct Draw {
    std::mt19937 gen;
    explicit Draw(uint32_t seed) : gen(seed) {}
    // The length is an upper bound, since leading bytes may be drawn as zero. This method's name
    // hides the vector type inside the struct, hence the :: in its body. With odd unset, the
    // lowest bit is left to chance.
    BIGNUM* Bytes(size_t len, bool odd = false)
    {
        ::Bytes b(len);
        for (auto& c : b)
            c = static_cast<uint8_t>(gen());
        // BN_bin2bn reads big-endian, so the last byte holds the lowest bit.
        if (len && odd)
            b[len - 1] |= 1;
        return BN_bin2bn(b.data(), (int)b.size(), nullptr);
    }
};

TEST(BigNumber, ToBytesPadsOrKeepsTheLowBytes)
{
    Bn n(FromHex("0102"));
    // 0x0102 is padded on the left to 4 bytes, fits 2 exactly, and in 1 byte loses its high part
    // without an error.
    const struct { uint32_t len; const char* want; } cases[] = {
        {4, "00000102"}, {2, "0102"}, {1, "02"},
    };
    for (const auto& c : cases) {
        // The 0xCC fill makes a byte that was not written stand out, above all where zero padding
        // is expected.
        Bytes out(c.len, 0xCC);
        EXPECT_EQ(CL_OK, BnToBytes(n, out.data(), c.len)) << c.len;
        EXPECT_EQ(Hex(c.want), out) << c.len;
    }

    /* Zero fills the whole output with zeros. */
    Bn zero;
    Bytes out(3, 0xCC);
    EXPECT_EQ(CL_OK, BnToBytes(zero, out.data(), 3));
    EXPECT_EQ(Bytes(3, 0), out);

    /* A number longer than the stack work area goes through an allocation. */
    Draw draw(7);
    // The lengths sit just below, at and above 4096, with one far beyond it.
    for (size_t len : {4095u, 4096u, 4097u, 9000u}) {
        Bytes whole(len);
        Bn big(draw.Bytes(len));
        // Drawn leading zero bytes are not part of the number, so the reference shrinks to the
        // real size before its last 17 bytes are compared.
        whole.resize(BN_num_bytes(big));
        BN_bn2bin(big, whole.data());
        Bytes tail(17, 0xCC);
        EXPECT_EQ(CL_OK, BnToBytes(big, tail.data(), 17)) << len;
        EXPECT_EQ(Bytes(whole.end() - 17, whole.end()), tail) << len;
    }

    EXPECT_EQ(CL_ERR_INVALID_PARAM, BnToBytes(nullptr, out.data(), 3));
    EXPECT_EQ(CL_ERR_INVALID_PARAM, BnToBytes(n, nullptr, 3));
    EXPECT_EQ(CL_ERR_INVALID_PARAM, BnToBytes(n, out.data(), 0));
}

TEST(BigNumber, FromBytesAndSizes)
{
    // The two leading zeros do not count: the value is 0x8100, which has 16 bits and 2 bytes,
    // while the trailing zero byte is kept.
    const uint8_t b[] = {0x00, 0x00, 0x81, 0x00};
    Bn n(BnFromBytes(b, sizeof(b), nullptr));
    ASSERT_NE(nullptr, n.n);
    EXPECT_EQ("8100", ToHex(n));
    EXPECT_EQ(16u, BnNumBits(n));
    EXPECT_EQ(2u, BnNumBytes(n));

    /* Into an existing number. */
    Bn into;
    EXPECT_EQ(into.n, BnFromBytes(b + 2, 1, into));
    EXPECT_EQ("81", ToHex(into));

    EXPECT_EQ(nullptr, BnFromBytes(nullptr, 4, nullptr));
    EXPECT_EQ(nullptr, BnFromBytes(b, 0, nullptr));
    EXPECT_EQ(0u, BnNumBits(nullptr));
    EXPECT_EQ(0u, BnNumBytes(nullptr));

    Bn zero(BnNew());
    ASSERT_NE(nullptr, zero.n);
    EXPECT_EQ(1, BnIsZero(zero));
    EXPECT_EQ(0, BnIsZero(n));
    // Null is not zero: it answers 0, the same as a nonzero number, so this test cannot replace a
    // null check.
    EXPECT_EQ(0, BnIsZero(nullptr));
    BnFree(nullptr);
}

TEST(BigNumber, CompareWithNulls)
{
    Bn small(FromHex("5")), big(FromHex("123456789ABCDEF0123")), neg(FromHex("-7"));
    // Null sorts below any number, negative ones included, and equals another null.
    const struct { const BIGNUM* a; const BIGNUM* b; int want; } cases[] = {
        {nullptr, small, -1}, {small, nullptr, 1}, {nullptr, nullptr, 0},
        {nullptr, neg, -1},   {small, big, -1},    {big, small, 1},
        {big, big, 0},        {neg, small, -1},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.want, BnCompare(c.a, c.b)) << ToHex(c.a) << " vs " << ToHex(c.b);
}

TEST(BigNumber, SubWrapBorrowCases)
{
    Bn one(FromHex("01")), x(FromHex("0102"));
    // A negative difference wraps at 256 to the power of the larger length, after each length has
    // been raised to at least its operand's size. For 1 - 0x102 in 2 bytes that is 0x10001 - 0x102
    // = 0xFEFF with a borrow; with aLen 4 it is 0x100000001 - 0x102 = 0xFFFFFEFF.
    const struct {
        const BIGNUM* a; uint32_t aLen; const BIGNUM* b; uint32_t bLen;
        const char* want; uint8_t borrow;
    } cases[] = {
        {one, 1, x, 2, "FEFF", 1},       /* 10001 - 102 */
        {x, 2, one, 1, "101", 0},
        {one, 0, x, 0, "FEFF", 1},       /* lengths raised to the operands' */
        {one, 4, x, 1, "FFFFFEFF", 1},   /* the wider length sets the wrap */
        {x, 2, x, 2, "0", 0},
    };
    for (const auto& c : cases) {
        // Starts at a value that is neither 0 nor 1, so the flag has to be written in both cases.
        uint8_t borrow = 0xCC;
        Bn r(BnSubWrap(c.a, c.aLen, c.b, c.bLen, nullptr, &borrow));
        EXPECT_EQ(c.want, ToHex(r)) << ToHex(c.a) << " - " << ToHex(c.b);
        EXPECT_EQ(c.borrow, borrow);
    }

    /* Modular form: the wrapped difference, reduced. */
    Bn m(FromHex("1000"));
    // The wrapped difference is 0xFEFF, and reducing it by 0x1000 leaves 0xEFF.
    Bn r(BnModSubWrap(one, 1, x, 2, m, nullptr));
    EXPECT_EQ("EFF", ToHex(r));

    uint8_t borrow = 0;
    // The borrow output is required, unlike the result argument before it, which may be null.
    EXPECT_EQ(nullptr, BnSubWrap(one, 1, x, 2, nullptr, nullptr));
    EXPECT_EQ(nullptr, BnSubWrap(nullptr, 1, x, 2, nullptr, &borrow));
    EXPECT_EQ(nullptr, BnModSubWrap(one, 1, x, 2, nullptr, nullptr));
}

TEST(BigNumber, DivMod)
{
    // Division truncates toward zero, so the quotient and the remainder both carry the dividend's
    // minus sign. BnMod follows the same rule, and its callers must expect a negative remainder
    // for a negative input.
    Bn a(FromHex("-123456789ABCDEF")), d(FromHex("10000")), zero, q, r;
    EXPECT_EQ(CL_OK, BnDivMod(q, r, a, d));
    EXPECT_EQ("-123456789AB", ToHex(q));
    EXPECT_EQ("-CDEF", ToHex(r));
    Bn rem(BnMod(a, d, nullptr));
    EXPECT_EQ("-CDEF", ToHex(rem));

    EXPECT_EQ(CL_ERR_INVALID_PARAM, BnDivMod(q, r, a, zero));
    EXPECT_EQ(nullptr, BnMod(a, zero, nullptr));
    EXPECT_EQ(CL_ERR_INVALID_PARAM, BnDivMod(nullptr, r, a, d));
    EXPECT_EQ(CL_ERR_INVALID_PARAM, BnDivMod(q, nullptr, a, d));
    EXPECT_EQ(CL_ERR_INVALID_PARAM, BnDivMod(q, r, nullptr, d));
    EXPECT_EQ(CL_ERR_INVALID_PARAM, BnDivMod(q, r, a, nullptr));
    // The quotient and the remainder need separate numbers, as one would overwrite the other.
    EXPECT_EQ(CL_ERR_INVALID_PARAM, BnDivMod(q, q, a, d));

    /* The dividend may be one of the outputs. */
    Bn n(FromHex("64")), seven(FromHex("7")), rr;
    EXPECT_EQ(CL_OK, BnDivMod(n, rr, n, seven));
    EXPECT_EQ("E", ToHex(n));
    EXPECT_EQ("2", ToHex(rr));
}

/* Each wrapper against the same OpenSSL call, on random operands of lengths
 * around word boundaries, into a new number, an existing one, and the first
 * operand itself. */
TEST(BigNumber, OperationsAgreeWithOpenSsl)
{
    using Ref = std::function<int(BIGNUM*, const BIGNUM*, const BIGNUM*, const BIGNUM*, BN_CTX*)>;
    using Mine = std::function<BIGNUM*(const BIGNUM*, const BIGNUM*, const BIGNUM*, BIGNUM*)>;
    // The lambdas give the wrappers and the OpenSSL calls two uniform shapes, so one loop can
    // drive them; an operation ignores the operands it has no use for. The reference for mod is
    // BN_div, which matches the signed remainder, and BN_mod_inverse returns a pointer that is
    // turned into 1 or 0.
    const struct { const char* name; Mine mine; Ref ref; } ops[] = {
        {"add", [](auto a, auto b, auto, auto r) { return BnAdd(a, b, r); },
         [](auto r, auto a, auto b, auto, auto) { return BN_add(r, a, b); }},
        {"mul", [](auto a, auto b, auto, auto r) { return BnMul(a, b, r); },
         [](auto r, auto a, auto b, auto, auto c) { return BN_mul(r, a, b, c); }},
        {"mod", [](auto a, auto, auto m, auto r) { return BnMod(a, m, r); },
         [](auto r, auto a, auto, auto m, auto c) { return BN_div(nullptr, r, a, m, c); }},
        {"modadd", [](auto a, auto b, auto m, auto r) { return BnModAdd(a, b, m, r); },
         [](auto r, auto a, auto b, auto m, auto c) { return BN_mod_add(r, a, b, m, c); }},
        {"modmul", [](auto a, auto b, auto m, auto r) { return BnModMul(a, b, m, r); },
         [](auto r, auto a, auto b, auto m, auto c) { return BN_mod_mul(r, a, b, m, c); }},
        {"modexp", [](auto a, auto b, auto m, auto r) { return BnModExp(a, b, m, r); },
         [](auto r, auto a, auto b, auto m, auto c) { return BN_mod_exp(r, a, b, m, c); }},
        {"modinv", [](auto a, auto, auto m, auto r) { return BnModInverse(a, m, r); },
         [](auto r, auto a, auto, auto m, auto c) { return BN_mod_inverse(r, a, m, c) ? 1 : 0; }},
    };
    const uint32_t seed = 20261219;
    SCOPED_TRACE("seed " + std::to_string(seed));
    Draw draw(seed);
    BN_CTX* ctx = BN_CTX_new();
    const size_t lens[] = {1, 3, 4, 5, 31, 32, 33, 64, 65, 128};
    for (const auto& op : ops) {
        for (size_t la : lens) {
            for (size_t lm : {1u, 4u, 17u, 64u, 65u}) {
                /* Odd and even moduli reach both exponentiation paths. */
                for (bool odd : {true, false}) {
                    Bn a(draw.Bytes(la)), b(draw.Bytes(la + 1)), m(draw.Bytes(lm, odd));
                    // A short modulus can be drawn as zero, which would make the reduction a
                    // division by zero, so 3 takes its place.
                    if (BN_is_zero(m))
                        BN_set_word(m, 3);
                    Bn want;
                    int refOk = op.ref(want, a, b, m, ctx);
                    SCOPED_TRACE(std::string(op.name) + " a=" + ToHex(a) + " b=" + ToHex(b) +
                                 " m=" + ToHex(m));
                    Bn fresh(op.mine(a, b, m, nullptr));
                    // The reference can fail legitimately, as when a shares a factor with m and
                    // has no inverse. The wrapper must then return null too, and the error queue
                    // is emptied so that nothing carries over to the next case.
                    if (!refOk) {
                        EXPECT_EQ(nullptr, fresh.n);
                        ERR_clear_error();
                        continue;
                    }
                    EXPECT_EQ(ToHex(want), ToHex(fresh));
                    // Starts negative and nonzero, so a leftover sign or digit would show in the
                    // result.
                    Bn existing(FromHex("-DEADBEEF"));
                    EXPECT_EQ(existing.n, op.mine(a, b, m, existing));
                    EXPECT_EQ(ToHex(want), ToHex(existing));
                    // A duplicate is used because the call overwrites its first operand while a is
                    // still owned by this scope.
                    Bn self(BN_dup(a));
                    EXPECT_EQ(self.n, op.mine(self, b, m, self));
                    EXPECT_EQ(ToHex(want), ToHex(self));
                }
            }
        }
    }
    BN_CTX_free(ctx);

    Bn x(FromHex("5"));
    EXPECT_EQ(nullptr, BnAdd(x, nullptr, nullptr));
    EXPECT_EQ(nullptr, BnMul(nullptr, x, nullptr));
    EXPECT_EQ(nullptr, BnModExp(x, x, nullptr, nullptr));
    EXPECT_EQ(nullptr, BnModInverse(x, nullptr, nullptr));
    // Works in place and returns the same number: 5 + 0xFFFFFFFF = 0x100000004, so the carry has
    // to pass 32 bits.
    EXPECT_EQ(x.n, BnAddWord(x, 0xFFFFFFFFu));
    EXPECT_EQ("100000004", ToHex(x));
    EXPECT_EQ(nullptr, BnAddWord(nullptr, 1));
}

// Compares g with BN_gcd and then checks that a*s + b*t equals g. The coefficients are not
// compared with fixed values, because many pairs satisfy that equation.
void CheckExtGcd(const BIGNUM* a, const BIGNUM* b, BN_CTX* ctx)
{
    SCOPED_TRACE("a=" + ToHex(a) + " b=" + ToHex(b));
    // Nonzero starting values reveal a coefficient that the call left unset.
    Bn s(FromHex("77")), t(FromHex("-77"));
    Bn g(BnExtGcd(a, b, nullptr, s, t));
    ASSERT_NE(nullptr, g.n);
    Bn want, as, bt, sum;
    ASSERT_TRUE(BN_gcd(want, a, b, ctx));
    EXPECT_EQ(ToHex(want), ToHex(g));
    ASSERT_TRUE(BN_mul(as, a, s, ctx));
    ASSERT_TRUE(BN_mul(bt, b, t, ctx));
    ASSERT_TRUE(BN_add(sum, as, bt));
    EXPECT_EQ(ToHex(g), ToHex(sum)) << "s=" << ToHex(s) << " t=" << ToHex(t);
}

TEST(BigNumber, ExtendedGcd)
{
    BN_CTX* ctx = BN_CTX_new();
    // The rows cover divisibility both ways, equal operands, coprime ones and zeros; gcd(0, 9) is
    // 9 and gcd(0, 0) is 0.
    const struct { const char* a; const char* b; const char* g; } cases[] = {
        {"F0", "2E", "2"},   /* 240, 46 */
        {"C", "4", "4"},     /* b divides a */
        {"4", "C", "4"},
        {"7", "7", "7"},
        {"1", "1", "1"},
        {"0", "9", "9"},
        {"9", "0", "9"},
        {"0", "0", "0"},
        {"D", "8", "1"},
    };
    for (const auto& c : cases) {
        Bn a(FromHex(c.a)), b(FromHex(c.b));
        CheckExtGcd(a, b, ctx);
        Bn s, t, g;
        // CheckExtGcd had the function allocate g; this second run passes g in and expects that
        // same pointer back.
        EXPECT_EQ(g.n, BnExtGcd(a, b, g, s, t));
        EXPECT_EQ(c.g, ToHex(g));
    }

    const uint32_t seed = 512;
    SCOPED_TRACE("seed " + std::to_string(seed));
    Draw draw(seed);
    for (int i = 0; i < 24; ++i) {
        Bn a(draw.Bytes(64)), b(draw.Bytes(64));
        CheckExtGcd(a, b, ctx);
        /* A shared factor makes g larger than 1. */
        Bn f(draw.Bytes(8)), fa, fb;
        // Multiplying both operands by f puts f into their common divisor.
        BN_mul(fa, a, f, ctx);
        BN_mul(fb, b, f, ctx);
        CheckExtGcd(fa, fb, ctx);
    }
    BN_CTX_free(ctx);

    Bn a(FromHex("F0")), b(FromHex("2E")), s, t;
    // Both coefficients must be requested, and in two different numbers, since a shared one could
    // hold just one of them.
    EXPECT_EQ(nullptr, BnExtGcd(a, b, nullptr, nullptr, t));
    EXPECT_EQ(nullptr, BnExtGcd(a, b, nullptr, s, nullptr));
    EXPECT_EQ(nullptr, BnExtGcd(a, b, nullptr, s, s));
    EXPECT_EQ(nullptr, BnExtGcd(nullptr, b, nullptr, s, t));
}

} // namespace
