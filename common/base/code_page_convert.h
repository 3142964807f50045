/* Text from one supported code page to another (see code_page.h). */
#ifndef COMMON_BASE_CODE_PAGE_CONVERT_H
#define COMMON_BASE_CODE_PAGE_CONVERT_H

#include <stdint.h>

#include "common/base/error_codes.h"

/* The text from one code page to another, with its NUL, under the
 * size-query rule (*length in bytes). The same code page on both sides
 * copies the bytes unchanged. CL_ERR_NO_MEMORY when the UTF-16 step cannot
 * be allocated; otherwise the codes of the two functions above. */
ClErrorCode CodePageConvert(const char* text, uint32_t fromCodePage, uint32_t toCodePage,
                            char* out, uint32_t* length);

#endif
