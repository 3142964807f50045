// The big-number and curve layer of the earlier library, checked against
// OpenSSL's BN and EC in the same process and against published values.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <openssl/bn.h>
#include <openssl/ec.h>
#include <openssl/obj_mac.h>
#include <openssl/rand.h>

#include "compat/miracl/miracl.h"

namespace {

// Runs the big-number and curve routines beside OpenSSL on the same inputs and compares the
// results as hex text. The fixture starts one instance for each test, and its helpers carry
// numbers between the two libraries and remember those they create. Sm2Curve adds a current curve
// and its generator on top. Errors are kept in the instance until cleared, so many tests end by
// asking for CL_OK, and tests that provoke a failure clear it before going on. Teardown gives back
// points, then numbers, then the instance.
struct Instance : ::testing::Test {
    void SetUp() override
    {
        // 512 digits in base 256 give a capacity of 4096 bits.
        ASSERT_NE(mirsys(512, 256), nullptr);
        ctx = BN_CTX_new();
    }
    void TearDown() override
    {
        for (big b : owned)
            mirkill(b);
        BN_CTX_free(ctx);
        // Both seams are reset, so that a fixed random source or a pending allocation failure from
        // one test does not reach the next.
        mr_set_random_source(nullptr);
        mr_fail_allocation_after(-1);
        mirexit();
    }
    // Every number made here is recorded in owned and released at teardown, so tests can pass
    // temporaries without freeing them.
    big Var(int v = 0)
    {
        big b = mirvar(v);
        owned.push_back(b);
        return b;
    }
    big FromBn(const BIGNUM* bn)
    {
        // The extra byte keeps the buffer from being empty for 0, whose byte count is 0.
        std::vector<unsigned char> bytes(BN_num_bytes(bn) + 1);
        int n = BN_bn2bin(bn, bytes.data());
        big b = Var();
        bytes_to_big(n, reinterpret_cast<const char*>(bytes.data()), b);
        // BN_bn2bin writes the magnitude only, so the sign is carried over separately.
        if (BN_is_negative(bn))
            negify(b, b);
        return b;
    }
    big FromHex(const char* hex)
    {
        BIGNUM* bn = nullptr;
        BN_hex2bn(&bn, hex);
        big b = FromBn(bn);
        BN_free(bn);
        return b;
    }
    // The layer's number as OpenSSL's (freed by the caller).
    BIGNUM* ToBn(big b)
    {
        // Larger than the 512 bytes a number of this instance can fill.
        std::vector<char> bytes(600);
        int n = big_to_bytes(0, b, bytes.data(), 0);
        BIGNUM* bn = BN_bin2bn(reinterpret_cast<unsigned char*>(bytes.data()), n, nullptr);
        BN_set_negative(bn, exsign(b) < 0);
        return bn;
    }
    std::string Hex(big b)
    {
        BIGNUM* bn = ToBn(b);
        char* h = BN_bn2hex(bn);
        // Copied because the text belongs to OpenSSL and is freed next. BN_bn2hex writes capitals,
        // whole bytes and a minus sign, so equal strings mean equal value and sign.
        std::string s = h;
        OPENSSL_free(h);
        BN_free(bn);
        return s;
    }
    static std::string Hex(const BIGNUM* bn)
    {
        char* h = BN_bn2hex(bn);
        std::string s = h;
        OPENSSL_free(h);
        return s;
    }
    BN_CTX* ctx = nullptr;
    std::vector<big> owned;
};

BIGNUM* RandomSigned(int bits, bool allowNegative)
{
    BIGNUM* bn = BN_new();
    // The top bits are left to chance, so bits is an upper limit and the result can be shorter or
    // even 0; callers that divide must allow for that.
    BN_rand(bn, bits, BN_RAND_TOP_ANY, BN_RAND_BOTTOM_ANY);
    unsigned char sign = 0;
    RAND_bytes(&sign, 1);
    if (allowNegative && (sign & 1))
        BN_set_negative(bn, 1);
    return bn;
}

// Runs without the fixture, so no instance exists. Calls return null or 0, and the error can still
// be read.
TEST(MiraclNoInstance, CallsAreRefusedAndNothingBreaks)
{
    ASSERT_EQ(get_mip(), nullptr);
    EXPECT_EQ(mirvar(5), nullptr);
    EXPECT_EQ(mr_error(), CL_ERR_NOT_INITIALIZED);
    EXPECT_EQ(epoint_init(), nullptr);
    EXPECT_EQ(mr_alloc(4, 4), nullptr);
    multiply(nullptr, nullptr, nullptr);
    EXPECT_EQ(brand(), 0);
    EXPECT_EQ(mr_error(), CL_ERR_NOT_INITIALIZED);
}

TEST_F(Instance, SecondStartKeepsTheInstanceAndExitEndsIt)
{
    miracl* mip = get_mip();
    // The second start returns the running instance and ignores its own arguments: digits stays at
    // 512, not 100.
    EXPECT_EQ(mirsys(100, 16), mip);
    EXPECT_EQ(mip->digits, 512);
    mirexit();
    // One mirexit is enough after two starts, so starts are not counted.
    EXPECT_EQ(get_mip(), nullptr);
    EXPECT_NE(mirsys(512, 256), nullptr);
    EXPECT_EQ(mirsys(0, 256), get_mip());   // the running one, whatever the arguments
}

// Random signed numbers of many sizes: every operation equals OpenSSL's.
TEST_F(Instance, ArithmeticAgreesWithOpenSsl)
{
    const int sizes[] = {1, 7, 31, 32, 33, 64, 100, 256, 511, 1024, 2048};
    for (int round = 0; round < 150; ++round) {
        // 7 and 11 have no common factor, so each size of x meets a different size of y: round 0
        // pairs 1 bit with 32. The pairs repeat every 11 rounds with new random values. The sizes
        // 31, 32 and 33 lie around a word boundary.
        const int xb = sizes[round % 11], yb = sizes[(round * 7 + 3) % 11];
        BIGNUM* x = RandomSigned(xb, true);
        BIGNUM* y = RandomSigned(yb, true);
        if (BN_is_zero(y))
            BN_one(y);
        big a = FromBn(x), b = FromBn(y), r = Var(), q = Var();
        BIGNUM* e = BN_new();
        BIGNUM* e2 = BN_new();
        // The operands are random, so a failure has to print them to be repeatable.
        SCOPED_TRACE(Hex(x) + " , " + Hex(y));

        add(a, b, r);
        BN_add(e, x, y);
        EXPECT_EQ(Hex(r), Hex(e));
        subtract(a, b, r);
        BN_sub(e, x, y);
        EXPECT_EQ(Hex(r), Hex(e));
        multiply(a, b, r);
        BN_mul(e, x, y, ctx);
        EXPECT_EQ(Hex(r), Hex(e));
        EXPECT_EQ(mr_compare(a, b), BN_cmp(x, y) < 0 ? -1 : (BN_cmp(x, y) > 0 ? 1 : 0));
        EXPECT_EQ(logb2(a), BN_num_bits(x));

        // divide leaves the remainder in its first argument, so it works on a copy and a stays
        // intact for the later checks.
        copy(a, r);
        divide(r, b, q);
        BN_div(e, e2, x, y, ctx);
        EXPECT_EQ(Hex(q), Hex(e));
        EXPECT_EQ(Hex(r), Hex(e2));

        // (x * y + x) / |y|, and the remainder.
        big w = FromBn(y);
        if (exsign(w) < 0)
            negify(w, w);
        // The quotient goes to q and the remainder to r. With a negative product the remainder is
        // negative too, as with BN_div.
        mad(a, b, a, w, q, r);
        BIGNUM* absY = BN_dup(y);
        BN_set_negative(absY, 0);
        BN_mul(e, x, y, ctx);
        BN_add(e, e, x);
        BN_div(e, e2, e, absY, ctx);
        EXPECT_EQ(Hex(q), Hex(e));
        EXPECT_EQ(Hex(r), Hex(e2));

        // x^|y| mod m for an odd and an even modulus.
        for (int odd = 0; odd < 2; ++odd) {
            BIGNUM* m = RandomSigned(xb < 3 ? 3 : xb, false);
            // Setting a high bit fixes the size of the modulus. For the smallest x it is at least
            // 4, so clearing the low bit can never leave 0.
            BN_set_bit(m, xb < 3 ? 2 : xb - 1);
            if (odd)
                BN_set_bit(m, 0);
            else
                BN_clear_bit(m, 0);
            big mm = FromBn(m);
            powmod(a, w, mm, r);
            BIGNUM* xr = BN_new();
            // The base may be negative, so OpenSSL's side first brings it into 0..m-1, the range
            // in which the layer's result is expected.
            BN_nnmod(xr, x, m, ctx);
            BN_mod_exp(e, xr, absY, m, ctx);
            EXPECT_EQ(Hex(r), Hex(e)) << "odd modulus " << odd;
            BN_free(xr);
            BN_free(m);
        }

        // The inverse from xgcd, when there is one.
        BIGNUM* g = BN_new();
        BIGNUM* xm = BN_new();
        BN_nnmod(xm, x, absY, ctx);
        BN_gcd(g, xm, absY, ctx);
        big gz = Var(), xd = Var(), yd = Var();
        // Finds xd and yd with a * xd + w * yd = gz. When the gcd is 1, xd must be the inverse in
        // the same non-negative form that OpenSSL returns.
        xgcd(a, w, xd, yd, gz);
        EXPECT_EQ(Hex(gz), Hex(g));
        // A modulus of 1 is left out, because everything is 0 modulo 1 and there is no inverse
        // worth comparing.
        if (BN_is_one(g) && !BN_is_one(absY)) {
            BN_mod_inverse(e, xm, absY, ctx);
            EXPECT_EQ(Hex(xd), Hex(e));
            // x * xd + y * yd = 1
            big t = Var(), u = Var();
            multiply(a, xd, t);
            multiply(w, yd, u);
            add(t, u, t);
            EXPECT_EQ(size(t), 1);
        }
        BN_free(g);
        BN_free(xm);

        // Starts at 1 and never reaches 0, so it is a valid divisor that fits an int: round 1
        // gives 978, and round 103 wraps to 632.
        const int n = 1 + (round * 977) % 100000;
        BN_ULONG rem = BN_mod_word(x, n);
        // BN_mod_word works on the magnitude, so the sign of x is put back by hand: the remainder
        // follows the dividend.
        EXPECT_EQ(remain(a, n), BN_is_negative(x) ? -static_cast<int>(rem) : static_cast<int>(rem));
        incr(a, n, r);
        BIGNUM* nn = BN_new();
        BN_set_word(nn, n);
        BN_add(e, x, nn);
        BN_free(nn);
        EXPECT_EQ(Hex(r), Hex(e));
        // Reads and writes the same number, and must lead back to x.
        decr(r, n, r);
        EXPECT_EQ(Hex(r), Hex(x));

        // Errors stay recorded, so one check at the end covers every call of the round.
        EXPECT_EQ(mr_error(), CL_OK);
        BN_free(absY);
        BN_free(e);
        BN_free(e2);
        BN_free(x);
        BN_free(y);
    }
}

TEST_F(Instance, DivisionTruncatesTowardsZero)
{
    struct Case { int x, y, q, r; } cases[] = {
        {7, 2, 3, 1}, {-7, 2, -3, -1}, {7, -2, -3, 1}, {-7, -2, 3, -1}, {6, 3, 2, 0}, {1, 5, 0, 1},
    };
    for (const Case& c : cases) {
        big x = Var(c.x), y = Var(c.y), z = Var();
        // The quotient goes to z and the remainder replaces x: -7 / 2 gives -3 and leaves -1,
        // since -3 * 2 - 1 = -7.
        divide(x, y, z);
        EXPECT_EQ(size(z), c.q) << c.x << "/" << c.y;
        EXPECT_EQ(size(x), c.r) << c.x << "%" << c.y;
        big same = Var(c.x);
        divide(same, y, same);   // quotient only
        EXPECT_EQ(size(same), c.q);
        EXPECT_EQ(remain(Var(c.x), c.y), c.r);
    }
}

TEST_F(Instance, BytesRoundTripAndJustify)
{
    const char data[] = "\x00\x00\x01\x02\x03";
    big x = Var();
    bytes_to_big(5, data, x);
    // The two leading zero bytes carry no value, so five bytes in become three bytes out.
    EXPECT_EQ(size(x), 0x010203);
    char out[8] = {};
    EXPECT_EQ(big_to_bytes(0, x, out, 0), 3);
    EXPECT_EQ(std::string(out, 3), std::string("\x01\x02\x03", 3));
    // With justify set, the number is moved to the right end of the 6 bytes and zeros are written
    // in front.
    EXPECT_EQ(big_to_bytes(6, x, out, 1), 6);
    EXPECT_EQ(std::string(out, 6), std::string("\x00\x00\x00\x01\x02\x03", 6));
    EXPECT_EQ(mr_error(), CL_OK);
    EXPECT_EQ(big_to_bytes(2, x, out, 1), 0);   // does not fit
    EXPECT_EQ(mr_error(), CL_ERR_FAILED);
    // Without this the recorded failure would hide any later one.
    mr_clear_error();
    big zeroValue = Var();
    // Zero still fills the full width and reports 4 bytes, not 0.
    EXPECT_EQ(big_to_bytes(4, zeroValue, out, 1), 4);
    EXPECT_EQ(std::string(out, 4), std::string(4, '\0'));
}

// Failures are recorded, the first kept, and the program goes on.
TEST_F(Instance, FailuresAreRecordedNotFatal)
{
    struct Case {
        const char* what;
        // A plain function pointer: the lambdas capture nothing and reach the fixture through
        // their argument.
        void (*step)(Instance*);
        ClErrorCode code;
    } cases[] = {
        {"division by zero", [](Instance* t) { divide(t->Var(5), t->Var(0), t->Var()); }, CL_ERR_FAILED},
        {"modulus 0", [](Instance* t) { powmod(t->Var(2), t->Var(3), t->Var(0), t->Var()); }, CL_ERR_FAILED},
        {"null number", [](Instance* t) { add(t->Var(1), nullptr, t->Var()); }, CL_ERR_FAILED},
        {"over capacity", [](Instance* t) {
             big x = t->Var();
             bigdig(3000, 2, x);
             multiply(x, x, x);   // 6000 bits > 4096
         }, CL_ERR_FAILED},
        {"no memory", [](Instance* t) {
             mr_fail_allocation_after(0);
             EXPECT_EQ(mirvar(1), nullptr);
             EXPECT_NE(t->Var(2), nullptr);   // only the one allocation failed
         }, CL_ERR_NO_MEMORY},
        {"no memory for a point", [](Instance* t) {
             // The curve and its numbers are made before the failure is armed, because their
             // allocations would otherwise use up the count. With 1, the next allocation succeeds
             // and the one after it fails.
             ecurve_init(t->Var(1), t->Var(1), t->Var(23), MR_PROJECTIVE);
             mr_fail_allocation_after(1);
             epoint* ok = epoint_init();
             EXPECT_NE(ok, nullptr);
             EXPECT_EQ(epoint_init(), nullptr);
             epoint_free(ok);
         }, CL_ERR_NO_MEMORY},
        {"no memory for a block", [](Instance*) {
             mr_fail_allocation_after(0);
             EXPECT_EQ(mr_alloc(16, 4), nullptr);
         }, CL_ERR_NO_MEMORY},
        {"random source fails", [](Instance* t) {
             mr_set_random_source([](void*, uint32_t) -> ClErrorCode { return CL_ERR_RANDOM_FAILED; });
             bigrand(t->Var(1000), t->Var());
         }, CL_ERR_RANDOM_FAILED},
    };
    for (const Case& c : cases) {
        // The first error is kept, so each row has to start from a cleared state.
        mr_clear_error();
        c.step(this);
        EXPECT_EQ(mr_error(), c.code) << c.what;
        // A second failure does not replace the first.
        divide(Var(1), Var(0), Var());
        // The second failure is CL_ERR_FAILED, so the rows with CL_ERR_NO_MEMORY and
        // CL_ERR_RANDOM_FAILED are the ones that can show it being overwritten.
        EXPECT_EQ(mr_error(), c.code) << c.what;
        // Rows may install a failing source, and the next row must not inherit it.
        mr_set_random_source(nullptr);
    }
    mr_clear_error();
    big x = Var(6);
    multiply(x, x, x);
    EXPECT_EQ(size(x), 36);
    EXPECT_EQ(mr_error(), CL_OK);
    // A count of 0 still gives a block, so null keeps its one meaning of failure.
    void* block = mr_alloc(0, 8);
    EXPECT_NE(block, nullptr);
    mr_free(block);
}

TEST_F(Instance, NextPrimes)
{
    struct Case { const char* w; const char* prime; } cases[] = {
        {"0", "2"}, {"1", "2"}, {"2", "3"}, {"7", "B"}, {"3B9ACA00", "3B9ACA07"},    // 10^9 -> 10^9 + 7
        {"10000000000000000", "1000000000000000D"},                                // 2^64 -> 2^64 + 13
        {"7FFFFFFFFFFFFFFFFFFFFFFFFFFFFFFE", "7FFFFFFFFFFFFFFFFFFFFFFFFFFFFFFF"},  // 2^127 - 1
        {"100000000000000000000000000000000", "100000000000000000000000000000033"}, // 2^128 + 51
    };
    for (const Case& c : cases) {
        big w = FromHex(c.w), x = Var();
        // The answer is strictly above the start: 2 gives 3 and 7 gives 11, although both are
        // prime themselves.
        EXPECT_EQ(nxprime(w, x), 1);
        // The expected text goes through the same conversion because Hex writes whole bytes: 2
        // comes out as 02.
        EXPECT_EQ(Hex(x), Hex(FromHex(c.prime))) << c.w;
    }
    // A random 512-bit start: the answer is prime and above it.
    big w = Var(), x = Var();
    bigdig(512, 2, w);
    ASSERT_EQ(nxprime(w, x), 1);
    BIGNUM* p = ToBn(x);
    EXPECT_EQ(BN_check_prime(p, ctx, nullptr), 1);
    EXPECT_EQ(mr_compare(x, w), 1);
    BN_free(p);
}

TEST_F(Instance, DrawsComeFromTheGeneratorNotTheSeed)
{
    big x = Var(), y = Var(), w = Var();
    // Draws a number of exactly 512 binary digits, so the top one is set.
    bigdig(512, 2, x);
    EXPECT_EQ(logb2(x), 512);
    bigdig(64, 256, x);
    // 64 digits in base 256 have a top byte of 1 to 255, which gives 505 to 512 bits.
    EXPECT_EQ(logb2(x) > 504 && logb2(x) <= 512, true);
    bigdig(10, 10, x);
    EXPECT_GE(mr_compare(x, Var(1000000000)), 0);
    convert(1000, w);
    for (int i = 0; i < 200; ++i) {
        bigrand(w, x);
        // The bound itself is excluded: draws below 1000 lie in 0..999.
        EXPECT_EQ(mr_compare(x, w), -1);
        EXPECT_GE(exsign(x), 0);
    }
    // The same seed before two draws gives two different numbers.
    bigdig(256, 2, w);
    irand(12345);
    bigrand(w, x);
    irand(12345);
    bigrand(w, y);
    // With a 256-bit bound, two independent draws are equal only with negligible chance.
    EXPECT_NE(mr_compare(x, y), 0);
    // The source seam fixes them.
    mr_set_random_source([](void* b, uint32_t n) -> ClErrorCode {
        memset(b, 0x11, n);
        return CL_OK;
    });
    bigrand(w, x);
    bigrand(w, y);
    EXPECT_EQ(mr_compare(x, y), 0);
    // All four bytes are alike, so the expected value does not depend on byte order.
    EXPECT_EQ(brand(), 0x11111111);
    EXPECT_EQ(mr_error(), CL_OK);
}

// The recommended SM2 curve.
const char* kP = "FFFFFFFEFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFF00000000FFFFFFFFFFFFFFFF";
// a equals p - 3: the two constants differ only in the last digit, C against F.
const char* kA = "FFFFFFFEFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFF00000000FFFFFFFFFFFFFFFC";
const char* kB = "28E9FA9E9D9F5E344D5A9E4BCF6509A7F39789F515AB8F92DDBCBD414D940E93";
const char* kGx = "32C4AE2C1F1981195F9904466A39C9948FE30BBFF2660BE1715A4589334C74C7";
const char* kGy = "BC3736A2F4F6779C59BDCEE36B692153D0A9877CC62A474002DF32E52139F0A0";
// The order of the generator, so kN times G is the point at infinity.
const char* kN = "FFFFFFFEFFFFFFFFFFFFFFFFFFFFFFFF7203DF6B21C6052B53BBF40939D54123";

struct Sm2Curve : Instance {
    void SetUp() override
    {
        // The instance has to exist before any number, curve or point can be made.
        Instance::SetUp();
        ASSERT_EQ(ecurve_init(FromHex(kA), FromHex(kB), FromHex(kP), MR_PROJECTIVE), 1);
        g = epoint_init();
        ASSERT_EQ(epoint_set(FromHex(kGx), FromHex(kGy), 0, g), 1);
    }
    void TearDown() override
    {
        // Points go first, because the base teardown ends the instance they were made in.
        epoint_free(g);
        for (epoint* p : points)
            epoint_free(p);
        Instance::TearDown();
    }
    epoint* Point()
    {
        points.push_back(epoint_init());
        return points.back();
    }
    // Reads the affine x and y, so two points compare equal by value however they were calculated.
    std::string Coords(epoint* p)
    {
        big x = Var(), y = Var();
        epoint_get(p, x, y);
        return Hex(x) + "," + Hex(y);
    }
    epoint* g = nullptr;
    std::vector<epoint*> points;
};

TEST_F(Sm2Curve, OrderTimesGeneratorIsInfinity)
{
    epoint* r = Point();
    ecurve_mult(FromHex(kN), g, r);
    EXPECT_EQ(point_at_infinity(r), 1);
    big n1 = Var();
    decr(FromHex(kN), 1, n1);
    ecurve_mult(n1, g, r);   // (n - 1) G = -G
    big minusY = Var(), gy = Var();
    epoint_get(g, nullptr, gy);
    // The negative of a point has the same x and p - y in place of y.
    subtract(FromHex(kP), gy, minusY);
    EXPECT_EQ(Coords(r), std::string(kGx) + "," + Hex(minusY));
    EXPECT_EQ(mr_error(), CL_OK);
}

TEST_F(Sm2Curve, PublishedExamplePoints)
{
    epoint* r = Point();
    // The example key pair of the SM2 standard.
    ecurve_mult(FromHex("3945208F7B2144B13F36E38AC6D39F95889393692860B51A42FB81EF4DF7C5B8"), g, r);
    EXPECT_EQ(Coords(r), "09F9DF311E5421A150DD7D161E4BC5C672179FAD1833FC076BB08FF356F35020,"
                         "CCEA490CE26775A52DC6EA718CC1AA600AED05FBF35E084A6632F6072DA9AD13");
    // C1 = k G of its encryption example.
    ecurve_mult(FromHex("59276E27D506861A16680F3AD9C02DCCEF3CC1FA3CDBE4CE6D54B80DEAC1BC21"), g, r);
    EXPECT_EQ(Coords(r), "04EBFC718E8D1798620432268E77FEB6415E2EDE0E073C0F4F640ECD2E149A73,"
                         "E858F9D81E5430A57B36DAAB8F950A3C64E6EE6A63094D99283AFF767E124DF0");
    EXPECT_EQ(mr_error(), CL_OK);
}

// Random scalars on the SM2 curve and on a curve OpenSSL does not know by
// name: the layer's points equal OpenSSL's own.
TEST_F(Sm2Curve, ScalarsAndSumsAgreeWithOpenSsl)
{
    struct Curve { const char *p, *a, *b, *gx, *gy; } curves[] = {
        {kP, kA, kB, kGx, kGy},
        {"8542D69E4C044F18E8B92435BF6FF7DE457283915C45517D722EDB8B08F1DFC3",
         "787968B4FA32C3FD2417842E73BBFEFF2F3C848B6831D7E0EC65228B3937E498",
         "63E4C6D3B23B0C849CF84241484BFE48F61D59A5B16BA06E6E12D1DA27C5249A",
         "421DEBD61B62EAB6746434EBC3CC315E32220B3BADD50BDC4C4E6C147FEDD43D",
         "0680512BCBB42C07D47349D2153B70C4E5D7FDFCBFA36EA1A85841B9E46E09A2"},
    };
    for (const Curve& c : curves) {
        SCOPED_TRACE(c.p);
        // Replaces the current curve, so each pass makes its own base point; the fixture's g
        // belongs to the curve set before.
        ASSERT_EQ(ecurve_init(FromHex(c.a), FromHex(c.b), FromHex(c.p), MR_PROJECTIVE), 1);
        epoint* base = Point();
        ASSERT_EQ(epoint_set(FromHex(c.gx), FromHex(c.gy), 0, base), 1);
        BIGNUM *p = nullptr, *a = nullptr, *b = nullptr, *gx = nullptr, *gy = nullptr;
        BN_hex2bn(&p, c.p);
        BN_hex2bn(&a, c.a);
        BN_hex2bn(&b, c.b);
        BN_hex2bn(&gx, c.gx);
        BN_hex2bn(&gy, c.gy);
        EC_GROUP* grp = EC_GROUP_new_curve_GFp(p, a, b, ctx);
        EC_POINT* G = EC_POINT_new(grp);
        EC_POINT_set_affine_coordinates(grp, G, gx, gy, ctx);
        EC_POINT* R = EC_POINT_new(grp);
        BIGNUM* rx = BN_new();
        BIGNUM* ry = BN_new();
        for (int i = 0; i < 20; ++i) {
            // The first scalar has one bit and is 0 or 1; the rest have up to 250 to 256 bits.
            BIGNUM* k = RandomSigned(i == 0 ? 1 : 250 + i % 7, false);
            epoint* r = Point();
            ecurve_mult(FromBn(k), base, r);
            // The group was built from bare parameters and has no generator set, so G is passed as
            // an ordinary point and the generator's scalar is null.
            EC_POINT_mul(grp, R, nullptr, G, k, ctx);
            EC_POINT_get_affine_coordinates(grp, R, rx, ry, ctx);
            EXPECT_EQ(Coords(r), Hex(rx) + "," + Hex(ry));
            // r + G, then back: r + G - G = r.
            epoint* s = Point();
            ecurve_mult(FromBn(k), base, s);
            // The sum replaces the second argument: s becomes s + base, and ecurve_sub below takes
            // base off again.
            ecurve_add(base, s);
            EC_POINT_add(grp, R, R, G, ctx);
            EC_POINT_get_affine_coordinates(grp, R, rx, ry, ctx);
            EXPECT_EQ(Coords(s), Hex(rx) + "," + Hex(ry));
            ecurve_sub(base, s);
            EXPECT_EQ(Coords(s), Coords(r));
            // A negative scalar gives the opposite point; the same point may be the output.
            ecurve_mult(Var(-1), s, s);
            ecurve_add(r, s);
            // s was turned into -r, so adding r must cancel it exactly.
            EXPECT_EQ(point_at_infinity(s), 1);
            BN_free(k);
        }
        EXPECT_EQ(mr_error(), CL_OK);
        BN_free(rx);
        BN_free(ry);
        EC_POINT_free(R);
        EC_POINT_free(G);
        EC_GROUP_free(grp);
        BN_free(p);
        BN_free(a);
        BN_free(b);
        BN_free(gx);
        BN_free(gy);
    }
}

TEST_F(Sm2Curve, PointChecks)
{
    epoint* p = Point();
    big x = FromHex(kGx), y = FromHex(kGy);
    EXPECT_EQ(epoint_x(x), 1);
    big y1 = Var();
    incr(y, 1, y1);
    EXPECT_EQ(epoint_set(x, y1, 0, p), 0);              // off the curve
    // A refused set does not keep an old value: the point is left at infinity.
    EXPECT_EQ(point_at_infinity(p), 1);
    // x must be below p; p itself is refused although it equals 0 modulo p.
    EXPECT_EQ(epoint_set(FromHex(kP), y, 0, p), 0);     // not a field element
    const int lsb = epoint_get(g, nullptr, nullptr);
    // Each x on the curve has the two roots y and p - y, of which one is odd and one even since p
    // is odd, so the low bit of y picks the right one.
    EXPECT_EQ(epoint_set(x, nullptr, lsb, p), 1);        // from x and the bit of y
    EXPECT_EQ(Coords(p), Coords(g));
    // Null for both coordinates sets the point at infinity.
    EXPECT_EQ(epoint_set(nullptr, nullptr, 0, p), 1);
    EXPECT_EQ(point_at_infinity(p), 1);
    big zx = Var(), zy = Var();
    EXPECT_EQ(epoint_get(p, zx, zy), 0);
    EXPECT_EQ(size(zx), 0);
    // Gx + 1 is not an abscissa of this curve (found by trying).
    big nx = Var();
    int misses = 0;
    for (int i = 1; i < 20; ++i) {
        incr(x, i, nx);
        // About half of all x values have no point, so among the 19 tried some must miss. The
        // values are fixed, so the outcome is the same on every run.
        misses += epoint_x(nx) == 0;
    }
    EXPECT_GT(misses, 0);
    EXPECT_EQ(mr_error(), CL_OK);
    // A point of an earlier curve is refused once the curve changed.
    ASSERT_EQ(ecurve_init(Var(1), Var(1), Var(23), MR_PROJECTIVE), 1);
    // g was made on the SM2 curve, and the current curve is now the small one over 23. The add
    // returns nothing, so the refusal shows only in the recorded error.
    ecurve_add(g, p);
    EXPECT_EQ(mr_error(), CL_ERR_FAILED);
    mr_clear_error();
    EXPECT_EQ(ecurve_init(Var(1), Var(1), Var(24), MR_PROJECTIVE), 0);  // not a prime field
    EXPECT_EQ(mr_error(), CL_ERR_FAILED);
}

} // namespace
