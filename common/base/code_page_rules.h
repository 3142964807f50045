/* How the ANSI conversions measure, which the library's builds set
 * differently (the earlier build has its own copy of this file). */
#ifndef COMMON_BASE_CODE_PAGE_RULES_H
#define COMMON_BASE_CODE_PAGE_RULES_H

namespace code_page_rules {
/* A size query (null output) passes the caller's count to the system's
 * conversion, so only a count of 0 measures. */
const bool kQueryPassesCount = false;
}

#endif
