/* Reader of OpenSSL's own evp test files, the stanza files of its
 * 30-test_evp_data recipes. scripts/deps.sh keeps them in OpenSSL's cache
 * entry and the build copies them to build/testdata/openssl/evp/, which a
 * test reaches as T:\testdata\openssl\evp\ (QV_BUILD_DIR). The same folder
 * holds ecdsatest.h and sm2_internal_test.c one level up; ecdsatest.h is
 * also on the tests' include path (#include "ecdsatest.h"). Header only.
 *
 * The format, as OpenSSL's test driver reads it:
 *   - lines starting with '#' are comments; a blank line ends a stanza;
 *   - every other line is "Key = value" (blanks around '=' optional), kept
 *     in order; keys may repeat (Input, Ctrl);
 *   - the first key names the test kind and its value the algorithm
 *     ("Digest = SHA256", "Cipher = AES-128-CBC", "MAC = HMAC", ...), after
 *     the conditions "Availablein = default" and "FIPSversion = ..." that
 *     may stand before it (Kind() and Algorithm() pass over them);
 *   - a "Title = ..." line is a heading wherever it stands, not a pair:
 *     the reader keeps it as the title of the stanza it is in and of those
 *     after it, and a stanza of nothing else is not handed out;
 *   - a "PrivateKey = NAME" (PublicKey, ParamKey) line is followed by a PEM
 *     block up to its "-----END" line, kept in that pair's pem;
 *   - a value is hex ("a9993e36", ':' between bytes allowed), a quoted
 *     string ("abc", where \n is a line break), NULL, or empty: Bytes()
 *     tells these apart.
 *
 * Use:
 *   evp::StanzaReader r;
 *   ASSERT_TRUE(r.Open("evpmd_sha.txt")) << r.Error();
 *   evp::Stanza s;
 *   while (r.Next(&s)) {
 *       if (s.Kind() != "Digest" || !Served(s.Algorithm())) {
 *           r.Skip(s);               // counted per algorithm for Summary()
 *           continue;
 *       }
 *       std::vector<uint8_t> in, md;
 *       ASSERT_TRUE(s.Bytes("Input", &in) && s.Bytes("Output", &md)) << s.Where();
 *       EXPECT_EQ(Digest(in), md) << s.Where();
 *       r.Ran();
 *   }
 *   ASSERT_TRUE(r.Error().empty()) << r.Error();   // a malformed line stops Next()
 *   EXPECT_EQ(r.RanCount(), 57) << r.Summary();    // pins the number run
 *
 * Pin the number of stanzas run, so that a reader or filter fault that runs
 * nothing cannot pass. */
#ifndef TESTS_COMMON_CRYPTO_EVP_STANZA_H
#define TESTS_COMMON_CRYPTO_EVP_STANZA_H

#include <windows.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "tests/file_bytes.h"

namespace evp {

/* Full path of a file under the build tree's copy of OpenSSL's test data:
 * DataPath("evp/evpmd_sha.txt") is "T:\testdata\openssl\evp\evpmd_sha.txt". */
inline std::string DataPath(const std::string& relative)
{
    std::string p = test_files::BuildRoot() + "testdata\\openssl\\";
    for (char c : relative)
        p += (c == '/') ? '\\' : c;
    return p;
}

/* The names of the evp stanza files ("evpmd_sha.txt", ...), sorted. */
inline std::vector<std::string> DataFiles()
{
    std::vector<std::string> names;
    WIN32_FIND_DATAA fd;
    HANDLE h = FindFirstFileA(DataPath("evp/*.txt").c_str(), &fd);
    if (h == INVALID_HANDLE_VALUE)
        return names;
    do {
        if (!(fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
            names.push_back(fd.cFileName);
    } while (FindNextFileA(h, &fd));
    FindClose(h);
    std::sort(names.begin(), names.end());
    return names;
}

/* The whole of a data file ("sm2_internal_test.c"), empty when missing. */
inline std::string ReadDataFile(const std::string& relative)
{
    std::ifstream f(DataPath(relative), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
}

enum class ValueType { Hex, String, Null, Empty };

/* Decodes one value as OpenSSL's driver does. False for bad hex (odd count,
 * a non-hex character), an unterminated quote or an escape other than \n. */
inline bool ParseBytes(const std::string& v, std::vector<uint8_t>* out, ValueType* type = nullptr)
{
    out->clear();
    ValueType t;
    if (v == "NULL") {
        t = ValueType::Null;
    } else if (v.empty()) {
        t = ValueType::Empty;
    } else if (v[0] == '"') {
        t = ValueType::String;
        if (v.size() < 2 || v.back() != '"')
            return false;
        for (size_t i = 1; i + 1 < v.size(); i++) {
            if (v[i] != '\\') {
                out->push_back(static_cast<uint8_t>(v[i]));
                continue;
            }
            if (i + 2 >= v.size() || v[i + 1] != 'n')
                return false;
            out->push_back('\n');
            i++;
        }
    } else {
        t = ValueType::Hex;
        int high = -1;
        for (char c : v) {
            int d;
            if (c >= '0' && c <= '9')
                d = c - '0';
            else if (c >= 'a' && c <= 'f')
                d = c - 'a' + 10;
            else if (c >= 'A' && c <= 'F')
                d = c - 'A' + 10;
            else if (c == ':' && high < 0)
                continue;
            else
                return false;
            if (high < 0) {
                high = d;
            } else {
                out->push_back(static_cast<uint8_t>(high << 4 | d));
                high = -1;
            }
        }
        if (high >= 0)
            return false;
    }
    if (type)
        *type = t;
    return true;
}

struct Pair {
    std::string key;
    std::string value;
    std::string pem;  // the PEM block after a PrivateKey/PublicKey/ParamKey line
    int line = 0;
};

struct Stanza {
    std::string file;
    std::string title;  // the latest "Title = ..." above it
    int line = 0;       // of its first pair
    std::vector<Pair> pairs;

    /* The test keyword and its value: the first pair after the conditions
     * that OpenSSL's driver reads before it (Availablein, FIPSversion). */
    const Pair& KindPair() const
    {
        for (const Pair& p : pairs)
            if (p.key != "Availablein" && p.key != "FIPSversion")
                return p;
        return pairs.front();
    }
    const std::string& Kind() const { return KindPair().key; }
    const std::string& Algorithm() const { return KindPair().value; }

    const Pair* Find(const std::string& key) const
    {
        for (const Pair& p : pairs)
            if (p.key == key)
                return &p;
        return nullptr;
    }
    bool Has(const std::string& key) const { return Find(key) != nullptr; }
    /* The first value of key, or fallback when the stanza has none. */
    std::string Get(const std::string& key, const std::string& fallback = "") const
    {
        const Pair* p = Find(key);
        return p ? p->value : fallback;
    }
    /* Every value of a repeated key, in order. */
    std::vector<std::string> All(const std::string& key) const
    {
        std::vector<std::string> v;
        for (const Pair& p : pairs)
            if (p.key == key)
                v.push_back(p.value);
        return v;
    }
    /* The first value of key decoded; false when missing or malformed. */
    bool Bytes(const std::string& key, std::vector<uint8_t>* out, ValueType* type = nullptr) const
    {
        const Pair* p = Find(key);
        return p && ParseBytes(p->value, out, type);
    }
    /* The first value of key as a decimal number; false when missing or not one. */
    bool Number(const std::string& key, long long* out) const
    {
        const Pair* p = Find(key);
        if (!p || p->value.empty())
            return false;
        char* end = nullptr;
        *out = strtoll(p->value.c_str(), &end, 10);
        return *end == 0;
    }
    /* "evpmd_sha.txt:17 (SHA1)", for failure messages. */
    std::string Where() const
    {
        return file + ":" + std::to_string(line) + " (" + (pairs.empty() ? "" : Algorithm()) + ")";
    }
};

class StanzaReader {
public:
    /* Opens a stanza file by name: a bare name is looked for under evp/,
     * anything with a folder relative to testdata/openssl/. */
    bool Open(const std::string& name)
    {
        name_ = name;
        std::string rel = (name.find('/') == std::string::npos && name.find('\\') == std::string::npos)
                              ? "evp/" + name
                              : name;
        in_.open(DataPath(rel), std::ios::binary);
        if (!in_) {
            error_ = "cannot open " + DataPath(rel);
            return false;
        }
        return true;
    }

    /* The next test stanza; false at the end of the file or at a malformed
     * line (then Error() says where). */
    bool Next(Stanza* s)
    {
        s->file = name_;
        s->line = 0;
        s->pairs.clear();
        std::string line;
        while (ReadLine(&line)) {
            if (line.empty()) {
                if (!s->pairs.empty())
                    break;
                continue;
            }
            if (line[0] == '#')
                continue;
            if (line.compare(0, 10, "-----BEGIN") == 0) {
                if (s->pairs.empty() || !ReadPem(line, &s->pairs.back().pem))
                    return Fail("PEM block without its key line or its END line");
                continue;
            }
            size_t eq = line.find('=');
            if (eq == std::string::npos)
                return Fail("missing '='");
            Pair p;
            p.key = Trim(line.substr(0, eq));
            p.value = Trim(line.substr(eq + 1));
            p.line = lineNo_;
            if (p.key.empty())
                return Fail("empty key");
            if (p.key == "Title") {
                title_ = p.value;
                continue;
            }
            if (s->pairs.empty())
                s->line = lineNo_;
            s->pairs.push_back(p);
        }
        s->title = title_;
        if (s->pairs.empty())
            return false;
        seen_++;
        return true;
    }

    void Ran() { ran_++; }
    void Skip(const Stanza& s) { skipped_[s.Kind() + " = " + s.Algorithm()]++; }

    int RanCount() const { return ran_; }
    int SeenCount() const { return seen_; }
    int SkipCount() const
    {
        int n = 0;
        for (const auto& k : skipped_)
            n += k.second;
        return n;
    }
    const std::string& Error() const { return error_; }
    /* "evpmd_sha.txt: 57 run of 60; skipped: Digest = SHA512-224 x3". */
    std::string Summary() const
    {
        std::string t = name_ + ": " + std::to_string(ran_) + " run of " + std::to_string(seen_);
        if (!skipped_.empty()) {
            t += "; skipped:";
            for (const auto& k : skipped_)
                t += " [" + k.first + " x" + std::to_string(k.second) + "]";
        }
        return t;
    }

private:
    static std::string Trim(const std::string& t)
    {
        size_t a = t.find_first_not_of(" \t");
        if (a == std::string::npos)
            return "";
        size_t b = t.find_last_not_of(" \t");
        return t.substr(a, b - a + 1);
    }
    bool ReadLine(std::string* line)
    {
        if (!std::getline(in_, *line))
            return false;
        lineNo_++;
        if (!line->empty() && line->back() == '\r')
            line->pop_back();
        *line = Trim(*line);
        return true;
    }
    bool ReadPem(const std::string& first, std::string* pem)
    {
        *pem = first + "\n";
        std::string line;
        while (ReadLine(&line)) {
            *pem += line + "\n";
            if (line.compare(0, 8, "-----END") == 0)
                return true;
        }
        return false;
    }
    bool Fail(const std::string& why)
    {
        error_ = name_ + ":" + std::to_string(lineNo_) + ": " + why;
        return false;
    }

    std::ifstream in_;
    std::string name_;
    std::string title_;
    std::string error_;
    int lineNo_ = 0;
    int seen_ = 0;
    int ran_ = 0;
    std::map<std::string, int> skipped_;
};

}  // namespace evp

#endif
