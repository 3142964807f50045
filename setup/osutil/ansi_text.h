/* ANSI text of the helper module's narrow twins: new copies in UTF-16 and
 * back, released with MemFree. */
#ifndef SETUP_OSUTIL_ANSI_TEXT_H
#define SETUP_OSUTIL_ANSI_TEXT_H

/* A new UTF-16 copy of ANSI text; null for a null or empty text or when it
 * cannot be converted or allocated. */
wchar_t* AnsiToWideNew(const char* text);

/* A new ANSI copy of UTF-16 text; null as above. */
char* WideToAnsiNew(const wchar_t* text);

#endif
