// Deterministic mutations of valid inputs for the robustness runner: a small
// generator of its own (so a seed means the same mutants everywhere), and the
// families: truncation at every offset, DER header damage at every header
// found (lengths inflated, indefinite, non-minimal; the constructed bit
// flipped), deep nesting, and random flips, insertions and deletions.
#ifndef TESTS_ROBUSTNESS_MUTATIONS_H
#define TESTS_ROBUSTNESS_MUTATIONS_H

#include <stddef.h>
#include <stdint.h>

#include <functional>
#include <string>
#include <vector>

namespace robust {

typedef std::vector<uint8_t> Bytes;
// Called with a family name and a mutant; the runner counts and checks.
typedef std::function<void(const char* family, const uint8_t* data, size_t size)> Visit;

inline void VisitBytes(const Visit& visit, const char* family, const Bytes& m)
{
    visit(family, m.data(), m.size());
}

// splitmix64: tiny, fast and the same on every platform.
class Rng {
public:
    explicit Rng(uint64_t seed) : m_state(seed) {}
    uint64_t Next()
    {
        uint64_t z = (m_state += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    // 0 .. bound-1 (bound > 0).
    size_t Below(size_t bound) { return static_cast<size_t>(Next() % bound); }

private:
    uint64_t m_state;
};

// Every prefix of the input, shorter than the whole (no copies: a parser
// must read no further than the size it is given).
inline void Truncations(const Bytes& in, const Visit& visit)
{
    for (size_t n = 0; n < in.size(); ++n)
        visit("truncated", in.data(), n);
}

// One DER header found in the input: where its tag and its length octets are.
struct DerHeader {
    size_t tag;       // offset of the (first) tag octet
    size_t length;    // offset of the first length octet
    size_t lengthOctets;
    size_t contentLength;
};

// Every header a tolerant walk finds, descending into constructed values
// (and into BIT STRINGs and OCTET STRINGs that hold DER themselves).
inline void FindHeaders(const Bytes& in, size_t begin, size_t end, int depth, std::vector<DerHeader>& out)
{
    size_t p = begin;
    while (p + 2 <= end && depth < 64 && out.size() < 4096) {
        DerHeader h;
        h.tag = p;
        size_t q = p + 1;
        if ((in[p] & 0x1F) == 0x1F) {
            while (q < end && (in[q] & 0x80))
                ++q;
            ++q;
        }
        if (q >= end)
            return;
        h.length = q;
        size_t len = in[q];
        h.lengthOctets = 1;
        if (len & 0x80) {
            size_t k = len & 0x7F;
            if (k == 0 || k > 4 || q + 1 + k > end)
                return;
            len = 0;
            for (size_t i = 0; i < k; ++i)
                len = (len << 8) | in[q + 1 + i];
            h.lengthOctets = 1 + k;
        }
        size_t content = q + h.lengthOctets;
        if (len > end - content)
            return;
        h.contentLength = len;
        out.push_back(h);
        if (in[p] & 0x20)
            FindHeaders(in, content, content + len, depth + 1, out);
        else if ((in[p] == 0x03 && len > 1 && in[content + 1] == 0x30) || (in[p] == 0x04 && len > 0 && in[content] == 0x30))
            FindHeaders(in, content + (in[p] == 0x03 ? 1 : 0), content + len, depth + 1, out);
        p = content + len;
    }
}

inline Bytes Splice(const Bytes& in, size_t at, size_t drop, const Bytes& insert)
{
    Bytes out(in.begin(), in.begin() + at);
    out.insert(out.end(), insert.begin(), insert.end());
    out.insert(out.end(), in.begin() + at + drop, in.end());
    return out;
}

inline Bytes MinimalLength(size_t len)
{
    if (len < 0x80)
        return Bytes{static_cast<uint8_t>(len)};
    Bytes digits;
    for (size_t v = len; v; v >>= 8)
        digits.insert(digits.begin(), static_cast<uint8_t>(v));
    digits.insert(digits.begin(), static_cast<uint8_t>(0x80 | digits.size()));
    return digits;
}

// Header damage at every header of a DER input.
inline void DerHeaderDamage(const Bytes& in, const Visit& visit)
{
    std::vector<DerHeader> headers;
    FindHeaders(in, 0, in.size(), 0, headers);
    for (const DerHeader& h : headers) {
        size_t len = h.contentLength;
        VisitBytes(visit, "length 81 FF", Splice(in, h.length, h.lengthOctets, Bytes{0x81, 0xFF}));
        VisitBytes(visit, "length 84 FFFFFFFF", Splice(in, h.length, h.lengthOctets, Bytes{0x84, 0xFF, 0xFF, 0xFF, 0xFF}));
        VisitBytes(visit, "length +1", Splice(in, h.length, h.lengthOctets, MinimalLength(len + 1)));
        if (len)
            VisitBytes(visit, "length -1", Splice(in, h.length, h.lengthOctets, MinimalLength(len - 1)));
        VisitBytes(visit, "length 80", Splice(in, h.length, h.lengthOctets, Bytes{0x80}));
        if (len < 0x80)
            VisitBytes(visit, "length 81 short", Splice(in, h.length, h.lengthOctets, Bytes{0x81, static_cast<uint8_t>(len)}));
        if (len < 0x10000)
            VisitBytes(visit, "length 82 non-minimal",
                  Splice(in, h.length, h.lengthOctets,
                         Bytes{0x82, static_cast<uint8_t>(len >> 8), static_cast<uint8_t>(len)}));
        Bytes flipped = in;
        flipped[h.tag] ^= 0x20;
        VisitBytes(visit, "constructed flipped", flipped);
    }
}

// SEQUENCEs nested depth deep around an empty innermost one, lengths right.
inline Bytes NestedSequences(size_t depth)
{
    Bytes out{0x30, 0x00};
    for (size_t i = 1; i < depth; ++i) {
        Bytes header{0x30};
        Bytes len = MinimalLength(out.size());
        header.insert(header.end(), len.begin(), len.end());
        out.insert(out.begin(), header.begin(), header.end());
    }
    return out;
}

// count random mutants, each one to eight flips, insertions or deletions.
inline void RandomEdits(const Bytes& in, Rng& rng, size_t count, const Visit& visit)
{
    for (size_t i = 0; i < count; ++i) {
        Bytes m = in;
        size_t edits = 1 + rng.Below(8);
        for (size_t e = 0; e < edits; ++e) {
            size_t kind = rng.Below(4);
            if (m.empty())
                kind = 2;
            size_t at = m.empty() ? 0 : rng.Below(m.size());
            if (kind == 0) {
                m[at] ^= static_cast<uint8_t>(1u << rng.Below(8));
            } else if (kind == 1) {
                m[at] = static_cast<uint8_t>(rng.Next());
            } else if (kind == 2) {
                m.insert(m.begin() + (m.empty() ? 0 : at), static_cast<uint8_t>(rng.Next()));
            } else {
                m.erase(m.begin() + at);
            }
        }
        VisitBytes(visit, "random", m);
    }
}

}  // namespace robust

#endif
