/* The rules of block padding that the library's builds set differently
 * (the earlier build has its own copy of this file). */
#ifndef COMMON_BASE_PADDING_RULES_H
#define COMMON_BASE_PADDING_RULES_H

#include <stdint.h>

namespace pad_rules {
/* Types 1, 2 and 9: the smallest target, and whether empty data may be
 * padded. */
const uint32_t kBlockMinTarget = 4;
const bool kBlockEmptyData = false;
/* Type 5: removal compares every pad byte, not only the last. */
const bool kPkcs5CheckAllBytes = true;
}

#endif
