// DER bytes for the earlier library's DER and key tests: a tree freed at
// scope end, TLVs built by hand, a tree's encoding. Header only (GoogleTest).
#ifndef TESTS_EARLIER_COMMON_CRYPTO_DER_BYTES_H
#define TESTS_EARLIER_COMMON_CRYPTO_DER_BYTES_H

#include <gtest/gtest.h>

#include <stdint.h>

#include "common/crypto/der_node.h"
#include "common/crypto/der_tlv.h"
#include "earlier_crypto_support.h"

namespace earlier_test {

struct Tree {
    DerNode* node = nullptr;
    ~Tree() { DerFree(&node); }
};

inline Bytes Cat(Bytes a, const Bytes& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// A TLV of a one-byte tag with the shortest length; the content as it is.
inline Bytes Tlv(uint8_t tag, const Bytes& content)
{
    uint8_t len[5];
    uint32_t n = DerEncodeLength((uint32_t)content.size(), len);
    Bytes out{ tag };
    out.insert(out.end(), len, len + n);
    return Cat(out, content);
}

// The tree's DER, its size asked first.
inline Bytes Encode(const DerNode* n)
{
    uint32_t size = 0;
    EXPECT_EQ(CL_OK, DerEncode(n, nullptr, &size));
    Bytes out(size);
    EXPECT_EQ(CL_OK, DerEncode(n, out.data(), &size));
    return out;
}

}  // namespace earlier_test

#endif
