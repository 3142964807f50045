// Escaping of values for insertion into XML text.
#include <gtest/gtest.h>

#include "common/base/memory.h"
#include "setup/xml_escape.h"

namespace {

TEST(XmlEscape, Table)
{
    // An ampersand is kept only where one of the five named entities follows complete with its
    // semicolon, so "&ampx" and "&#65;" are escaped. Bytes above 0x7F pass through unchanged.
    struct Case {
        const char* text;
        const char* escaped;
    } cases[] = {
        {"", ""},
        {"plain", "plain"},
        {"A & B", "A &amp; B"},
        {"<a href=\"x\">'y'</a>", "&lt;a href=&quot;x&quot;&gt;&apos;y&apos;&lt;/a&gt;"},
        {"&amp;&lt;&gt;&quot;&apos;", "&amp;&lt;&gt;&quot;&apos;"},  // entities are kept
        {"&ampx &#65; &", "&amp;ampx &amp;#65; &amp;"},
        {"\xE4\xB8\xAD&", "\xE4\xB8\xAD&amp;"},
    };
    for (const Case& c : cases) {
        // The caller owns the result, also for an empty text, and frees it with MemFree.
        char* out = XmlEscape(c.text);
        ASSERT_NE(out, nullptr) << c.text;
        EXPECT_STREQ(out, c.escaped);
        MemFree(&out);
    }
    EXPECT_EQ(XmlEscape(nullptr), nullptr);
}

}  // namespace
