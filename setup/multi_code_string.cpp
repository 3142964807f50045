// STUB, to be replaced by the owner of this module (see the header).
#include "setup/multi_code_string.h"

#include <string.h>
#include <wchar.h>

BOOL WideToMultiByteAlloc(const wchar_t* text, UINT codePage, char** out)
{
    if (!out)
        return FALSE;
    *out = NULL;
    if (!text || !*text)
        return FALSE;
    int n = WideCharToMultiByte(codePage, 0, text, -1, NULL, 0, NULL, NULL);
    if (n <= 0)
        return FALSE;
    char* buf = new char[n + 1]();
    if (WideCharToMultiByte(codePage, 0, text, -1, buf, n, NULL, NULL) <= 0) {
        delete[] buf;
        return FALSE;
    }
    *out = buf;
    return TRUE;
}

BOOL MultiByteToWideAlloc(const char* text, UINT codePage, wchar_t** out)
{
    if (!out)
        return FALSE;
    *out = NULL;
    if (!text || !*text)
        return FALSE;
    int n = MultiByteToWideChar(codePage, 0, text, -1, NULL, 0);
    if (n <= 0)
        return FALSE;
    wchar_t* buf = new wchar_t[n + 1]();
    if (MultiByteToWideChar(codePage, 0, text, -1, buf, n) <= 0) {
        delete[] buf;
        return FALSE;
    }
    *out = buf;
    return TRUE;
}

MultiCodeString::MultiCodeString() : m_ansi(NULL), m_wide(NULL), m_coded(NULL), m_codePage(CP_UTF8) {}

MultiCodeString::MultiCodeString(const char* text, UINT sourceCodePage, UINT targetCodePage)
    : m_ansi(NULL), m_wide(NULL), m_coded(NULL), m_codePage(CP_UTF8)
{
    AppendBytes(text, sourceCodePage, targetCodePage);
}

MultiCodeString::MultiCodeString(const wchar_t* text, UINT targetCodePage)
    : m_ansi(NULL), m_wide(NULL), m_coded(NULL), m_codePage(CP_UTF8)
{
    AppendUtf16(text, targetCodePage);
}

MultiCodeString::MultiCodeString(const MultiCodeString& other)
    : m_ansi(NULL), m_wide(NULL), m_coded(NULL), m_codePage(CP_UTF8)
{
    AppendUtf16(other.m_wide, other.m_codePage);
}

MultiCodeString::~MultiCodeString()
{
    Reset(TRUE);
}

void MultiCodeString::Reset(BOOL freeCopies)
{
    if (freeCopies) {
        delete[] m_ansi;
        delete[] m_wide;
        delete[] m_coded;
    }
    m_ansi = NULL;
    m_wide = NULL;
    m_coded = NULL;
    m_codePage = CP_UTF8;
}

void MultiCodeString::AppendBytes(const char* text, UINT sourceCodePage, UINT targetCodePage)
{
    wchar_t* wide;
    if (!text || !*text || !MultiByteToWideAlloc(text, sourceCodePage, &wide))
        return;
    AppendUtf16(wide, targetCodePage);
    delete[] wide;
}

void MultiCodeString::AppendUtf16(const wchar_t* text, UINT targetCodePage)
{
    if (!text || !*text)
        return;
    size_t oldLength = m_wide ? wcslen(m_wide) : 0;
    size_t length = wcslen(text);
    wchar_t* master = new wchar_t[oldLength + length + 1]();
    if (m_wide)
        memcpy(master, m_wide, oldLength * sizeof(wchar_t));
    memcpy(master + oldLength, text, length * sizeof(wchar_t));
    Reset(TRUE);
    m_wide = master;
    if (WideToMultiByteAlloc(m_wide, CP_ACP, &m_ansi) && WideToMultiByteAlloc(m_wide, targetCodePage, &m_coded))
        m_codePage = (int)targetCodePage;
    else
        Reset(TRUE);
}

MultiCodeString& MultiCodeString::AssignAnsi(const char* text)
{
    Reset(TRUE);
    AppendBytes(text, CP_ACP, CP_UTF8);
    return *this;
}

MultiCodeString& MultiCodeString::AssignWide(const wchar_t* text)
{
    Reset(TRUE);
    AppendUtf16(text, CP_UTF8);
    return *this;
}

MultiCodeString& MultiCodeString::Assign(const MultiCodeString& other)
{
    if (&other == this)
        return *this;
    Reset(TRUE);
    AppendUtf16(other.m_wide, other.m_wide ? other.m_codePage : CP_UTF8);
    return *this;
}

MultiCodeString& MultiCodeString::AppendWide(const wchar_t* text)
{
    AppendUtf16(text, CP_UTF8);
    return *this;
}

BOOL MultiCodeString::SetCodePage(int codePage)
{
    if (!m_wide)
        return FALSE;
    if (codePage == m_codePage)
        return TRUE;
    char* coded;
    if (!WideToMultiByteAlloc(m_wide, (UINT)codePage, &coded))
        return FALSE;
    delete[] m_coded;
    m_coded = coded;
    m_codePage = codePage;
    return TRUE;
}

const wchar_t* MultiCodeString::GetWide() const
{
    return m_wide ? m_wide : L"";
}
