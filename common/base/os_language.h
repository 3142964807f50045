/* The system's default language as a small index that selects texts. */
#ifndef COMMON_BASE_OS_LANGUAGE_H
#define COMMON_BASE_OS_LANGUAGE_H

#include <stdint.h>

#include "common/base/error_codes.h"

typedef uint32_t LanguageIndex;
#define LANG_INDEX_ZH_CN      0u  /* Chinese, People's Republic */
#define LANG_INDEX_DEFAULT    1u  /* every language without an index of its own */
#define LANG_INDEX_ZH_OTHER   2u  /* Chinese of Taiwan, Hong Kong, Singapore, Macao */
#define LANG_INDEX_FRENCH     3u
#define LANG_INDEX_RUSSIAN    4u
#define LANG_INDEX_JAPANESE   5u
#define LANG_INDEX_INDONESIAN 6u
#define LANG_INDEX_GERMAN     7u
#define LANG_INDEX_ARABIC     8u
#define LANG_INDEX_KOREAN     9u
#define LANG_INDEX_KAZAKH     10u

/* The index of a language identifier (primary language in the low 10 bits,
 * sublanguage above them). */
LanguageIndex OsLanguageIndexFromLangId(uint16_t langId);

/* The index of the system default language (GetSystemDefaultLangID).
 * 0, or CL_ERR_INVALID_PARAM for a null output. */
ClErrorCode OsGetLanguageIndex(LanguageIndex* out);

#endif
