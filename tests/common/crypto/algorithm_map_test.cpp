// Algorithm OIDs both ways, and the dump of the OID name table.
#include <gtest/gtest.h>
#include <windows.h>
#include <stdio.h>
#include <string.h>
#include <string>
#include <vector>

#include "common/crypto/algorithm_map.h"
#include "common/crypto/der_node.h"
#include "common/crypto/oid.h"
#include "common/crypto/oid_table.h"
#include "tests/common/crypto/der_fixture.h"

typedef std::vector<uint8_t> Bytes;

// Builds an OID node that the caller must release with DerFree. The check is an EXPECT because
// gtest's ASSERT macros return without a value and cannot be used in a function that returns one.
static DerNode* Oid(const char* text)
{
    DerNode* n = NULL;
    EXPECT_EQ(CL_OK, DerNewOid(text, &n)) << text;
    return n;
}

TEST(SigAlgOid, Table)
{
    // With a key type and a hash the result is a signature OID, with a key type alone it is that
    // key's OID, and with KEY_TYPE_NONE it is the digest's own OID. A pair that has no signature
    // OID, such as SM2 with SHA-256, gives CL_ERR_INVALID_PARAM, while a bare digest that has no
    // entry gives CL_ERR_NOT_FOUND. The two codes must stay distinct.
    static const struct { KeyType key; HashId hash; ClErrorCode rc; const char* oid; } cases[] = {
        { KEY_TYPE_RSA, HASH_ALG_NONE, CL_OK, "1.2.840.113549.1.1.1" },
        { KEY_TYPE_RSA, HASH_ALG_SHA256, CL_OK, "1.2.840.113549.1.1.11" },
        { KEY_TYPE_RSA, HASH_ALG_SM3, CL_OK, "1.2.156.10197.1.504" },
        { KEY_TYPE_RSA, HASH_ALG_SHA3_256, CL_ERR_INVALID_PARAM, "" },
        { KEY_TYPE_SM2, HASH_ALG_NONE, CL_OK, "1.2.156.10197.1.301.1" },
        { KEY_TYPE_SM2, HASH_ALG_SM3, CL_OK, "1.2.156.10197.1.501" },
        { KEY_TYPE_SM2, HASH_ALG_SHA256, CL_ERR_INVALID_PARAM, "" },
        { KEY_TYPE_ECC_P256, HASH_ALG_NONE, CL_OK, "1.2.840.10045.4.3" },
        { KEY_TYPE_ECC_SECP224K1, HASH_ALG_SHA1, CL_OK, "1.2.840.10045.4.1" },
        { KEY_TYPE_ECC_P521, HASH_ALG_SHA512, CL_OK, "1.2.840.10045.4.3.4" },
        { KEY_TYPE_ECC_P384, HASH_ALG_MD5, CL_ERR_INVALID_PARAM, "" },
        { KEY_TYPE_NONE, HASH_ALG_MD5, CL_OK, "1.2.840.113549.2.5" },
        { KEY_TYPE_NONE, HASH_ALG_SHA1, CL_OK, "1.3.14.3.2.26" },
        { KEY_TYPE_NONE, HASH_ALG_SHA384, CL_OK, "2.16.840.1.101.3.4.2.2" },
        { KEY_TYPE_NONE, HASH_ALG_SM3, CL_OK, "1.2.156.10197.1.401" },
        { KEY_TYPE_NONE, HASH_ALG_SHA3_512, CL_OK, "2.16.840.1.101.3.4.2.10" },
        { KEY_TYPE_ECC_ANY, HASH_ALG_SHA3_224, CL_OK, "2.16.840.1.101.3.4.2.7" },
        { KEY_TYPE_NONE, HASH_ALG_MD5_SHA1, CL_ERR_NOT_FOUND, "" },
        { KEY_TYPE_NONE, HASH_ALG_RIPEMD160, CL_ERR_NOT_FOUND, "" },
        { KEY_TYPE_NONE, HASH_ALG_NONE, CL_ERR_NOT_FOUND, "" },
    };
    for (const auto& c : cases) {
        char text[OID_TEXT_SIZE] = "";
        EXPECT_EQ(c.rc, SigAlgOid(c.key, c.hash, text, sizeof text)) << c.key << " " << c.hash;
        // The text is compared on success alone; the empty strings in the failing rows are
        // placeholders.
        if (c.rc == CL_OK) {
            EXPECT_STREQ(c.oid, text);
        }
    }
    // The OID "1.2.840.113549.1.1.11" is 21 characters long, so 20 bytes are too few even without
    // the terminator.
    char small[20];
    EXPECT_EQ(CL_ERR_BUFFER_TOO_SMALL, SigAlgOid(KEY_TYPE_RSA, HASH_ALG_SHA256, small, sizeof small));
    char fit[22]; // the 21 characters and the NUL
    EXPECT_EQ(CL_OK, SigAlgOid(KEY_TYPE_RSA, HASH_ALG_SHA256, fit, sizeof fit));
}

TEST(OidToAlgorithm, Table)
{
    // The reverse mapping accepts more than SigAlgOid produces: 1.2.156.10197.1.301 and its child
    // .2 both mean SM2, though the forward direction answers with child .1. Signature OIDs fill
    // both outputs, and a bare key or digest OID sets the other output to its NONE value.
    static const struct { const char* oid; KeyType key; HashId hash; } cases[] = {
        { "1.2.840.113549.1.1.1", KEY_TYPE_RSA, HASH_ALG_NONE },
        { "1.3.14.3.2.26", KEY_TYPE_NONE, HASH_ALG_SHA1 },
        { "1.2.156.10197.1.301", KEY_TYPE_SM2, HASH_ALG_NONE },
        { "1.2.156.10197.1.301.2", KEY_TYPE_SM2, HASH_ALG_NONE },
        { "1.2.156.10197.1.401", KEY_TYPE_NONE, HASH_ALG_SM3 },
        { "1.3.14.3.2.29", KEY_TYPE_RSA, HASH_ALG_SHA1 },
        { "1.2.840.113549.1.1.13", KEY_TYPE_RSA, HASH_ALG_SHA512 },
        { "1.2.156.10197.1.501", KEY_TYPE_SM2, HASH_ALG_SM3 },
        { "1.2.156.10197.1.504", KEY_TYPE_RSA, HASH_ALG_SM3 },
        { "1.3.6.1.4.1.4929.1.7", KEY_TYPE_WRAPPED_KEY_CIPHER, HASH_ALG_NONE },
        { "2.16.840.1.101.3.4.2.3", KEY_TYPE_NONE, HASH_ALG_SHA512 },
        { "1.2.840.10045.2.1", KEY_TYPE_ECC_ANY, HASH_ALG_NONE },
        { "1.3.132.0.31", KEY_TYPE_ECC_SECP192K1, HASH_ALG_NONE },
        { "1.2.840.10045.3.1.1", KEY_TYPE_ECC_P192, HASH_ALG_NONE },
        { "1.3.132.0.32", KEY_TYPE_ECC_SECP224K1, HASH_ALG_NONE },
        { "1.3.132.0.33", KEY_TYPE_ECC_P224, HASH_ALG_NONE },
        { "1.3.132.0.10", KEY_TYPE_ECC_SECP256K1, HASH_ALG_NONE },
        { "1.2.840.10045.3.1.7", KEY_TYPE_ECC_P256, HASH_ALG_NONE },
        { "1.3.132.0.34", KEY_TYPE_ECC_P384, HASH_ALG_NONE },
        { "1.3.132.0.35", KEY_TYPE_ECC_P521, HASH_ALG_NONE },
        { "1.2.840.10045.4.1", KEY_TYPE_ECC_ANY, HASH_ALG_SHA1 },
        { "1.2.840.10045.4.3.3", KEY_TYPE_ECC_ANY, HASH_ALG_SHA384 },
    };
    for (const auto& c : cases) {
        DerNode* n = Oid(c.oid);
        // 99 is a marker that no row expects, so an output that was never written fails the
        // comparison.
        KeyType k = 99;
        HashId h = 99;
        EXPECT_EQ(CL_OK, OidToAlgorithm(n, &k, &h)) << c.oid;
        EXPECT_EQ(c.key, k) << c.oid;
        EXPECT_EQ(c.hash, h) << c.oid;
        DerFree(&n);
    }
    // The first and last of these are valid results of SigAlgOid, so the two directions are not
    // inverses. The middle two lie one digit beyond a known OID and one arc short of one, which
    // catches a comparison by prefix.
    static const char* const unknown[] = { "1.2.840.10045.4.3", "1.2.840.113549.1.1.111", "1.2.840.113549.1.1",
                                           "2.16.840.1.101.3.4.2.10" };
    for (const char* u : unknown) {
        DerNode* n = Oid(u);
        KeyType k = 99;
        HashId h = 99;
        EXPECT_EQ(CL_ERR_BAD_DATA, OidToAlgorithm(n, &k, &h)) << u;
        // An unknown OID must leave the key type as the caller set it.
        EXPECT_EQ(99u, k);
        DerFree(&n);
    }
    // A node that is not an OID, and one whose text would not fit a 64-byte buffer.
    DerNode* n = NULL;
    // The content byte 2A would be a valid OID body (1.2), so the refusal has to come from the
    // node's tag and not from its content.
    ASSERT_EQ(CL_OK, DerNewOctetString((const uint8_t*)"\x2A", 1, &n));
    KeyType k;
    HashId h;
    EXPECT_EQ(CL_ERR_BAD_DATA, OidToAlgorithm(n, &k, &h));
    DerFree(&n);
    // The text is 69 characters: 4 for "1.2.", 60 digits and 5 dots. Each arc is the largest
    // 32-bit value, so the arcs themselves still fit a uint32_t.
    n = Oid("1.2.4294967295.4294967295.4294967295.4294967295.4294967295.4294967295");
    EXPECT_EQ(CL_ERR_BAD_DATA, OidToAlgorithm(n, &k, &h));
    DerFree(&n);
}

// Parses the hex, reads the identifier and frees the tree before returning the reader's code. A
// parse failure counts as a test failure of its own, so even the rows that expect an error must be
// well-formed DER.
static ClErrorCode ReadAlg(const char* hex, KeyType* k, HashId* h)
{
    Bytes b = HexBytes(hex);
    DerNode* n = NULL;
    EXPECT_EQ(CL_OK, DerParse(b.data(), (uint32_t)b.size(), &n)) << hex;
    ClErrorCode rc = DerReadAlgorithmId(n, k, h);
    DerFree(&n);
    return rc;
}

TEST(DerReadAlgorithmId, Table)
{
    // When the parameter names a curve, the curve decides the key type. Without one, a generic EC
    // identifier is reported as KEY_TYPE_NONE, although OidToAlgorithm calls it KEY_TYPE_ECC_ANY.
    // The failing rows pin what is left behind: a bad parameter leaves KEY_TYPE_ECC_ANY with the
    // hash untouched at 99, and an empty sequence or a SET in place of the sequence leaves both
    // outputs untouched.
    static const struct { const char* hex; ClErrorCode rc; KeyType key; HashId hash; } cases[] = {
        { "300A 06082A8648CE3D040302", CL_OK, KEY_TYPE_NONE, HASH_ALG_SHA256 },
        { "3013 06072A8648CE3D0201 06082A811CCF5501822D", CL_OK, KEY_TYPE_SM2, HASH_ALG_NONE },
        { "3013 06072A8648CE3D0201 06082A8648CE3D030107", CL_OK, KEY_TYPE_ECC_P256, HASH_ALG_NONE },
        { "300B 06072A8648CE3D0201 0500", CL_OK, KEY_TYPE_NONE, HASH_ALG_NONE },
        { "300D 06092A864886F70D01010B 0500", CL_OK, KEY_TYPE_RSA, HASH_ALG_SHA256 },
        // ecPublicKey whose parameter names no curve.
        { "3012 06072A8648CE3D0201 0607 2A8648CE3D0299", CL_ERR_BAD_DATA, KEY_TYPE_ECC_ANY, 99 },
        // ecPublicKey whose parameter is rsaEncryption: not an RSA key.
        { "3014 06072A8648CE3D0201 06092A864886F70D010101", CL_ERR_BAD_DATA, KEY_TYPE_ECC_ANY, 99 },
        { "3000", CL_ERR_BAD_DATA, 99, 99 },
        { "3102 0500", CL_ERR_BAD_DATA, 99, 99 },
    };
    for (const auto& c : cases) {
        KeyType k = 99;
        HashId h = 99;
        EXPECT_EQ(c.rc, ReadAlg(c.hex, &k, &h)) << c.hex;
        EXPECT_EQ(c.key, k) << c.hex;
        EXPECT_EQ(c.hash, h) << c.hex;
    }
}

// The direct encoder must give the same bytes as building a node tree and encoding it, so the
// tree's output serves as the reference here.
TEST(DerEncodeAlgorithmId, MatchesTheTree)
{
    DerNode* tree = NULL;
    ASSERT_EQ(CL_OK, DerNewAlgorithmId("1.2.840.113549.1.1.11", NULL, &tree));
    uint8_t want[64];
    // The size goes in as the capacity of the buffer and comes back as the number of bytes
    // written.
    uint32_t wantSize = sizeof want;
    ASSERT_EQ(CL_OK, DerEncode(tree, want, &wantSize));
    DerFree(&tree);
    // A null output asks for the size, and this succeeds even though the capacity passed in is 0.
    uint32_t size = 0;
    ASSERT_EQ(CL_OK, DerEncodeAlgorithmId("1.2.840.113549.1.1.11", NULL, 0, NULL, &size));
    EXPECT_EQ(wantSize, size);
    uint8_t out[64];
    // One byte too few must fail and still report the full size. The next call relies on that: it
    // passes the reported size straight back as an exactly fitting capacity.
    size = wantSize - 1;
    EXPECT_EQ(CL_ERR_BUFFER_TOO_SMALL, DerEncodeAlgorithmId("1.2.840.113549.1.1.11", NULL, 0, out, &size));
    EXPECT_EQ(wantSize, size);
    ASSERT_EQ(CL_OK, DerEncodeAlgorithmId("1.2.840.113549.1.1.11", NULL, 0, out, &size));
    EXPECT_EQ(Bytes(want, want + wantSize), Bytes(out, out + size));
    // The parameter is a complete encoded element, tag and length included, and is copied behind
    // the OID as it stands. The two elements take 9 and 10 bytes, which gives the sequence length
    // 0x13 (19).
    Bytes curve = HexBytes("06082A811CCF5501822D");
    size = sizeof out;
    ASSERT_EQ(CL_OK, DerEncodeAlgorithmId("1.2.840.10045.2.1", curve.data(), (uint32_t)curve.size(), out, &size));
    EXPECT_EQ(HexBytes("3013 06072A8648CE3D0201 06082A811CCF5501822D"), Bytes(out, out + size));
}

TEST(OidToCipher, Table)
{
    // Password-based OIDs also name the hash used to derive the key, while plain cipher OIDs give
    // HASH_ALG_NONE. The last column is 0 for the ECB entries and 1 for the others, including the
    // RC4 stream cipher, so a 1 does not prove that the cipher works in blocks.
    static const struct { const char* oid; HashId hash; CipherId cipher; uint32_t cbc; } cases[] = {
        { "1.2.840.113549.1.12.1.1", HASH_ALG_SHA1, CIPHER_RC4, 1 },
        { "1.2.840.113549.1.12.1.2", HASH_ALG_SHA1, CIPHER_RC4_40, 1 },
        { "1.2.840.113549.1.12.1.3", HASH_ALG_SHA1, CIPHER_3DES_3KEY, 1 },
        { "1.2.840.113549.1.12.1.6", HASH_ALG_SHA1, CIPHER_RC2_40, 1 },
        { "1.2.840.113549.1.5.3", HASH_ALG_MD5, CIPHER_DES, 1 },
        { "1.2.840.113549.1.5.6", HASH_ALG_MD5, CIPHER_RC2_64, 1 },   // PKCS#5 v1.5: 64 effective bits
        { "1.2.840.113549.1.5.11", HASH_ALG_SHA1, CIPHER_RC2_64, 1 },
        { "1.2.840.113549.1.12.1.5", HASH_ALG_SHA1, CIPHER_RC2_128, 1 },
        { "2.16.840.1.101.3.4.1.41", HASH_ALG_NONE, CIPHER_AES_256, 0 },
        { "2.16.840.1.101.3.4.1.42", HASH_ALG_NONE, CIPHER_AES_256, 1 },
        { "1.3.14.3.2.6", HASH_ALG_NONE, CIPHER_DES, 0 },
        { "1.2.840.113549.3.7", HASH_ALG_NONE, CIPHER_3DES_3KEY, 1 },
    };
    for (const auto& c : cases) {
        DerNode* n = Oid(c.oid);
        HashId h = 99;
        CipherId ci = 99;
        uint32_t cbc = 99;
        EXPECT_EQ(CL_OK, OidToCipher(n, &h, &ci, &cbc)) << c.oid;
        EXPECT_EQ(c.hash, h) << c.oid;
        EXPECT_EQ(c.cipher, ci) << c.oid;
        EXPECT_EQ(c.cbc, cbc) << c.oid;
        DerFree(&n);
    }
    // On an unknown OID the cipher keeps its marker but the CBC flag is still written. It starts
    // at 0 here so that the 1 read afterwards can only have come from the call.
    DerNode* n = Oid("2.16.840.1.101.3.4.1.3");
    HashId h = 99;
    CipherId ci = 99;
    uint32_t cbc = 0;
    EXPECT_EQ(CL_ERR_BAD_DATA, OidToCipher(n, &h, &ci, &cbc));
    EXPECT_EQ(1u, cbc);
    EXPECT_EQ(99u, ci);
    DerFree(&n);
}

TEST(OidDumpTable, Lines)
{
    char dir[MAX_PATH], path[MAX_PATH];
    ASSERT_NE(0u, GetTempPathA(MAX_PATH, dir));
    // With 0 as the unique number Windows picks a name and creates the file, so the dump has to
    // write over a file that already exists.
    ASSERT_NE(0u, GetTempFileNameA(dir, "oid", 0, path));
    ASSERT_EQ(CL_OK, OidDumpTable(path));
    std::string all;
    // Binary mode keeps the C runtime from turning CR LF into LF, which would hide the line
    // endings under test.
    FILE* f = fopen(path, "rb");
    ASSERT_TRUE(f != NULL);
    char buf[4096];
    size_t got;
    while ((got = fread(buf, 1, sizeof buf, f)) > 0)
        all.append(buf, got);
    // The file is closed first because Windows will not delete it while this handle is open.
    fclose(f);
    DeleteFileA(path);

    std::vector<std::string> lines;
    size_t start = 0, pos;
    // Splits at CR LF and leaves start just behind the last one found, so any unterminated rest
    // makes start differ from the total size.
    while ((pos = all.find("\r\n", start)) != std::string::npos) {
        lines.push_back(all.substr(start, pos - start));
        start = pos + 2;
    }
    EXPECT_EQ(all.size(), start); // every line ends in CR LF, nothing after the last
    ASSERT_EQ(150u, lines.size());
    // The lines have fixed columns: the OID text opens at 48 and the encoded bytes at 96. Here
    // {"RSA", takes 7 characters and gets 41 spaces, and the OID part then ends at 65 and gets 31.
    std::string first = "{\"RSA\",";
    first += std::string(48 - first.size(), ' ') + "\"1.2.840.113549\",";
    // The doubled backslashes make the expected text hold a literal \x06 and so on, as the dump
    // writes C source and not raw bytes.
    first += std::string(96 - first.size(), ' ') + "\"\\x06\\x06\\x2A\\x86\\x48\\x86\\xF7\\x0D\"},";
    EXPECT_EQ(first, lines[0]);
    for (const std::string& l : lines) {
        EXPECT_EQ(std::string::npos, l.find('\r'));
        EXPECT_EQ(std::string::npos, l.find('\n'));
        // A NUL in a line would mean that a buffer's terminator had been written out with the
        // text.
        EXPECT_EQ(std::string::npos, l.find('\0'));
        EXPECT_EQ('"', l[48]) << l;
        EXPECT_EQ('"', l[96]) << l;
        EXPECT_EQ("\"},", l.substr(l.size() - 3));
    }
    EXPECT_EQ(0u, lines[149].find("{\"RSA_SM2\","));
    EXPECT_NE(std::string::npos, lines[149].find("\"1.2.156.10197.1.504\","));
    // Both content types 5 carry one OID.
    EXPECT_STREQ(OidNameTable[34].oid, OidNameTable[33].oid);
    // The entry with an empty name ends the table, so entries 0 to 149 make up the 150 lines.
    EXPECT_EQ(0, OidNameTable[150].name[0]);
    // A file that cannot be created must be reported as an error. This relies on the machine
    // having no such folder.
    EXPECT_NE(CL_OK, OidDumpTable("Q:\\no\\such\\folder\\oids.txt"));
}
