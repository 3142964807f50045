// STUB, to be replaced by the owner of this module: the minimal engine
// string the engine objects need until the full module lands. Same names
// and fields as the full one; only the operations used so far.
//
// The engine's string: a UTF-16 master with two narrow copies, one in the
// ANSI code page and one in a chosen code page (65001 by default), rebuilt
// on every change. Empty means all three pointers null.
#ifndef SETUP_MULTI_CODE_STRING_H
#define SETUP_MULTI_CODE_STRING_H

#include <windows.h>

// New zero-filled arrays (release with delete[]); FALSE and *out null for a
// null or empty text, a failed conversion or a null out.
BOOL WideToMultiByteAlloc(const wchar_t* text, UINT codePage, char** out);
BOOL MultiByteToWideAlloc(const char* text, UINT codePage, wchar_t** out);

class MultiCodeString {
public:
    MultiCodeString();
    MultiCodeString(const char* text, UINT sourceCodePage, UINT targetCodePage);
    MultiCodeString(const wchar_t* text, UINT targetCodePage);
    MultiCodeString(const MultiCodeString& other);
    ~MultiCodeString();

    MultiCodeString& AssignAnsi(const char* text);
    MultiCodeString& AssignWide(const wchar_t* text);
    MultiCodeString& Assign(const MultiCodeString& other);
    MultiCodeString& AppendWide(const wchar_t* text);
    BOOL SetCodePage(int codePage);
    void Reset(BOOL freeCopies);
    const wchar_t* GetWide() const;

    char* m_ansi;
    wchar_t* m_wide;
    char* m_coded;
    int m_codePage;

private:
    void AppendBytes(const char* text, UINT sourceCodePage, UINT targetCodePage);
    void AppendUtf16(const wchar_t* text, UINT targetCodePage);
    MultiCodeString& operator=(const MultiCodeString&);
};

#endif
