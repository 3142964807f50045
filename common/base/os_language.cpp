/*
 * Splits a Windows language identifier into its two parts and maps them to a text index; only
 * Chinese also depends on the sublanguage.
 */
#include "common/base/os_language.h"

#include <windows.h>

LanguageIndex OsLanguageIndexFromLangId(uint16_t langId)
{
    const uint32_t primary = langId & 0x3FFu;
    // 0x0804 splits into primary 0x04 and sub 2, giving LANG_INDEX_ZH_CN; 0x0404 has sub 1 and
    // gives LANG_INDEX_ZH_OTHER.
    const uint32_t sub = langId >> 10;
    switch (primary) {
    case 0x04:
        if (sub == 2)
            return LANG_INDEX_ZH_CN;
        // A neutral 0 or an unlisted sublanguage falls to the default.
        return (sub >= 1 && sub <= 5) ? LANG_INDEX_ZH_OTHER : LANG_INDEX_DEFAULT;
    case 0x0C: return LANG_INDEX_FRENCH;
    case 0x19: return LANG_INDEX_RUSSIAN;
    case 0x11: return LANG_INDEX_JAPANESE;
    case 0x21: return LANG_INDEX_INDONESIAN;
    case 0x07: return LANG_INDEX_GERMAN;
    case 0x01: return LANG_INDEX_ARABIC;
    case 0x12: return LANG_INDEX_KOREAN;
    case 0x3F: return LANG_INDEX_KAZAKH;
    default: return LANG_INDEX_DEFAULT;
    }
}

ClErrorCode OsGetLanguageIndex(LanguageIndex* out)
{
    if (!out)
        return CL_ERR_INVALID_PARAM;
    *out = OsLanguageIndexFromLangId(GetSystemDefaultLangID());
    return CL_OK;
}
