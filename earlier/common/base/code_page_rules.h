/* The earlier library passes the caller's count to the ANSI conversions
 * even for a size query: a null output needs a count of 0, else the
 * conversion fails with its Windows error (87). */
#ifndef COMMON_BASE_CODE_PAGE_RULES_H
#define COMMON_BASE_CODE_PAGE_RULES_H

namespace code_page_rules {
const bool kQueryPassesCount = true;
}

#endif
