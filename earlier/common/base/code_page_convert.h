/* The earlier library has no conversion between two code pages (only the
 * code-page functions of code_page.h). */
#ifndef COMMON_BASE_CODE_PAGE_CONVERT_H
#define COMMON_BASE_CODE_PAGE_CONVERT_H
#endif
