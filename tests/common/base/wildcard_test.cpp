#include <gtest/gtest.h>

#include <string>

#include "common/base/wildcard.h"

TEST(WildcardMatch, Table)
{
    struct Case { const char* pattern; const char* text; int noCase; int match; };
    const Case cases[] = {
        {"a*", "a", 0, 1},
        {"*.txt", "README.TXT", 0, 0},
        {"*.txt", "README.TXT", 1, 1},
        {"[^a]", "", 0, 0},       // a set needs a character
        {"[a-c]", "b", 0, 1},
        {"[c-a]", "b", 0, 1},     // range in either order
        {"[a-c]", "d", 0, 0},
        {"[^a-c]", "d", 0, 1},
        {"[A-C]", "b", 1, 1},
        {"[A-C]", "b", 0, 0},
        {"[\\A]", "a", 1, 0},     // escaped member keeps its case
        {"[xyz", "y", 0, 1},      // open set closes at the end
        {"[a-]", "b", 0, 0},      // "a-]" is a range a..']', and the set stays open
        {"\\*", "*", 0, 1},
        {"\\*", "x", 0, 0},
        {"a\\", "a\\", 0, 1},     // a last backslash is itself
        {"?", "", 0, 0},
        {"??", "ab", 0, 1},
        {"a?c", "abc", 0, 1},
        {"", "", 0, 1},
        {"", "a", 0, 0},
        {"*", "", 0, 1},
        {"***", "anything", 0, 1},
        {"*a", "", 0, 0},
        {"a*b*c", "aXXbYYc", 0, 1},
        {"a*b*c", "aXXbYY", 0, 0},
        {"*ab", "aab", 0, 1},     // the star must give back what it took
        {"*?", "x", 0, 1},
        {"ab*", "a", 0, 0},
        {"\xC9*", "\xE9t\xE9", 1, 0}, // only A..Z fold
        {"*.dll", "C:\\Windows\\system32\\x.DLL", 1, 1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.match, WildcardMatch(c.pattern, c.text, c.noCase))
            << "'" << c.pattern << "' vs '" << c.text << "' noCase " << c.noCase;
    EXPECT_EQ(0, WildcardMatch(nullptr, "a", 0));
    EXPECT_EQ(0, WildcardMatch("a", nullptr, 0));
}

TEST(WildcardMatch, CountedTexts)
{
    EXPECT_EQ(1, WildcardMatchN("abXXX", 2, "abYYY", 2, 0));
    EXPECT_EQ(0, WildcardMatchN("a*", 2, "bcd", 3, 0));
    EXPECT_EQ(1, WildcardMatchN("a*", 1, "a", 1, 0)) << "the star lies beyond the pattern length";
}

TEST(WildcardMatch, ManyStarsStayQuick)
{
    // Exponential in the stars if every split were retried; must finish.
    std::string text(200, 'a');
    EXPECT_EQ(0, WildcardMatch("*a*a*a*a*a*a*a*a*a*a*a*a*b", text.c_str(), 0));
    EXPECT_EQ(1, WildcardMatch("*a*a*a*a*a*a*a*a*a*a*a*a*", text.c_str(), 0));
}
