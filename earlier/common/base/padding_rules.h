/* The earlier build's rules of block padding: types 1, 2 and 9 pad empty
 * data into targets from 3 bytes (00, the type, the fill, 00), and type 5
 * removal reads only the last byte, trusting the cipher's integrity for
 * the rest. */
#ifndef COMMON_BASE_PADDING_RULES_H
#define COMMON_BASE_PADDING_RULES_H

#include <stdint.h>

namespace pad_rules {
const uint32_t kBlockMinTarget = 3;
const bool kBlockEmptyData = true;
const bool kPkcs5CheckAllBytes = false;
}

#endif
