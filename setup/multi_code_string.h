// The engine's string: the text once as UTF-16 (the master) and two narrow
// copies kept ready beside it, one in the system's ANSI code page (for ANSI
// Windows and C run-time calls) and one in a chosen code page (by default
// UTF-8, for the script's encoding and the XML interface). Every change
// rebuilds both copies, so callers read the fields directly.
//
// Either all three pointers are null (the empty string, code page 65001) or
// all three hold the same text. A change whose copies cannot be built leaves
// the string empty; a text that cannot be converted at all changes nothing.
// No operation reports an error. A string belongs to one thread at a time.
#ifndef SETUP_MULTI_CODE_STRING_H
#define SETUP_MULTI_CODE_STRING_H

#include <stdint.h>

#include <string>

#define MCS_DEFAULT_CODE_PAGE 65001

class MultiCodeString {
public:
    MultiCodeString();
    // The text read in sourceCodePage; copies for CP_ACP and targetCodePage.
    MultiCodeString(const char* text, int32_t sourceCodePage, int32_t targetCodePage);
    MultiCodeString(const wchar_t* text, int32_t targetCodePage = MCS_DEFAULT_CODE_PAGE);
    // The decimal text ("%d"), target 65001.
    explicit MultiCodeString(int32_t value);
    // The other's text with the other's code page.
    MultiCodeString(const MultiCodeString& other);
    ~MultiCodeString();
    // Copies go through the copy constructor and Assign only.
    MultiCodeString& operator=(const MultiCodeString&) = delete;

    // Replace the content (target 65001); a null or empty text empties it.
    MultiCodeString& AssignAnsi(const char* text);
    MultiCodeString& AssignWide(const wchar_t* text);
    // The other's text and code page (65001 when the other is empty).
    MultiCodeString& Assign(const MultiCodeString& other);

    // Append (target 65001); a null or empty text changes nothing.
    MultiCodeString& AppendAnsi(const char* text);
    MultiCodeString& AppendWide(const wchar_t* text);
    // Appends the other's text with the other's code page as target.
    MultiCodeString& Append(const MultiCodeString& other);

    // Rebuilds m_coded in codePage. 1 when done or already in it; 0 for an
    // empty string or a failed conversion (then copy and code page stay).
    int SetCodePage(int32_t codePage);
    // Empty with code page 65001; the copies are freed first when
    // freeCopies is set (else the caller has taken them over).
    void Reset(int freeCopies = 1);

    // Replaces every occurrence of what by by in the master and rebuilds the
    // copies in the same code page. Nothing happens for a null or empty what
    // or an empty string; a null by is an empty text. An empty result
    // leaves the string empty (code page 65001).
    MultiCodeString& ReplaceAll(const wchar_t* what, const wchar_t* by);
    // The same with ANSI texts; nothing happens when either cannot be
    // converted, an empty by included.
    MultiCodeString& ReplaceAll(const char* what, const char* by);
    // The same with the two strings' masters (empty strings as empty texts).
    MultiCodeString& ReplaceAll(const MultiCodeString& what, const MultiCodeString& by);

    // The master, or an empty text.
    const wchar_t* GetWide() const;

    // The two steps every constructor, assign and append goes through.
    MultiCodeString& AppendBytes(const char* text, int32_t sourceCodePage, int32_t targetCodePage);
    MultiCodeString& AppendUtf16(const wchar_t* text, int32_t targetCodePage);
    MultiCodeString& AppendCopy(const MultiCodeString& other);

    char* m_ansi;       // in CP_ACP; null when empty
    wchar_t* m_wide;    // the UTF-16 master; null when empty
    char* m_coded;      // in m_codePage; null when empty
    int32_t m_codePage; // of m_coded
};

// UTF-16 text in a new zero-filled char array of (converted length + 1)
// bytes, released with delete[]. 1 with the array in *out; 0 with *out null
// for a null or empty text or a failed conversion; 0 for a null out.
int WideToMultiByteAlloc(const wchar_t* text, int32_t codePage, char** out);
// A NUL-terminated narrow text in a new zero-filled wchar_t array of
// (converted length with terminator + 1) characters; rules as above.
int MultiByteToWideAlloc(const char* text, int32_t codePage, wchar_t** out);

// Replaces every what in text by by, searching on behind each inserted by
// (so a by that contains what neither loops nor is replaced again). An
// empty what changes nothing.
void WStringReplaceAll(std::wstring& text, const std::wstring& what, const std::wstring& by);

#endif
