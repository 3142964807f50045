/*
 * Checks how Windows language IDs are turned into the program's language index. A fixed table
 * tests the mapping alone; the other tests call the function that asks the system, comparing its
 * answer with the language set in the environment.
 */
#include <gtest/gtest.h>

#include <windows.h>

#include <cstring>

#include "common/base/os_language.h"
#include <cstdlib>

TEST(OsLanguageIndexFromLangId, Table)
{
    // The low ten bits are the primary language and the rest the sublanguage, so 0x0407 and 0x0C07
    // are both German. Chinese also depends on the sublanguage: 0x0004 alone gives the default,
    // 0x0404 does not.
    const struct { uint16_t id; LanguageIndex index; } cases[] = {
        {0x0804, LANG_INDEX_ZH_CN},   {0x0404, LANG_INDEX_ZH_OTHER}, {0x0C04, LANG_INDEX_ZH_OTHER},
        {0x1004, LANG_INDEX_ZH_OTHER}, {0x1404, LANG_INDEX_ZH_OTHER}, {0x0004, LANG_INDEX_DEFAULT},
        {0x1804, LANG_INDEX_DEFAULT},  {0x7C04, LANG_INDEX_DEFAULT},  {0x040C, LANG_INDEX_FRENCH},
        {0x080C, LANG_INDEX_FRENCH},   {0x0419, LANG_INDEX_RUSSIAN},  {0x0411, LANG_INDEX_JAPANESE},
        {0x0421, LANG_INDEX_INDONESIAN}, {0x0407, LANG_INDEX_GERMAN}, {0x0C07, LANG_INDEX_GERMAN},
        {0x0401, LANG_INDEX_ARABIC},   {0x0412, LANG_INDEX_KOREAN},   {0x043F, LANG_INDEX_KAZAKH},
        {0x0409, LANG_INDEX_DEFAULT},  {0x0000, LANG_INDEX_DEFAULT},  {0xFFFF, LANG_INDEX_DEFAULT},
        /* bit 10 belongs to the sublanguage, not the primary language */
        {0x0407 | 0x0400, LANG_INDEX_GERMAN}, {0x0004 | 0x0400, LANG_INDEX_ZH_OTHER},
    };
    for (const auto& c : cases)
        EXPECT_EQ(OsLanguageIndexFromLangId(c.id), c.index) << std::hex << c.id;
}

TEST(OsGetLanguageIndex, NullOutputIsRejected)
{
    EXPECT_EQ(OsGetLanguageIndex(nullptr), CL_ERR_INVALID_PARAM);
}

// Wine takes the system language from LANG/LC_ALL of the program as it is
// started from the host (os_language.cmake runs this test under several).
TEST(OsGetLanguageIndex, FollowsTheHostLanguage)
{
    const struct { const char* lang; LanguageIndex index; } cases[] = {
        {"de_DE.UTF-8", LANG_INDEX_GERMAN}, {"zh_TW.UTF-8", LANG_INDEX_ZH_OTHER},
        {"zh_CN.UTF-8", LANG_INDEX_ZH_CN},  {"C.UTF-8", LANG_INDEX_DEFAULT},
        {"en_US.UTF-8", LANG_INDEX_DEFAULT},
    };
    // LC_ALL takes precedence over LANG, and an empty value counts as unset.
    const char* lang = getenv("LC_ALL");
    if (!lang || !*lang)
        lang = getenv("LANG");
    for (const auto& c : cases) {
        if (lang && strcmp(lang, c.lang) == 0) {
            LanguageIndex index = 99;
            ASSERT_EQ(OsGetLanguageIndex(&index), CL_OK);
            EXPECT_EQ(index, c.index) << lang;
            return;
        }
    }
    // Reached only when the language is unset or not in the table, since a match returns above.
    GTEST_SKIP() << "no expectation for language " << (lang ? lang : "(none)");
}

