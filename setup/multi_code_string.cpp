/*
 * Keeps one text in UTF-16 together with two narrow copies derived from it. Narrow input is first
 * widened, and all added text then passes through AppendUtf16, which builds a new master, drops
 * the old buffers and derives both copies again. Assigning and replacing are a reset followed by
 * such an append, so they must save whatever they still need before the reset. Pointers read from
 * the fields are valid only until the next change.
 */
#include "setup/multi_code_string.h"

#include <windows.h>

#include "common/base/bounded_strings.h"

int WideToMultiByteAlloc(const wchar_t* text, int32_t codePage, char** out)
{
    if (!out)
        return 0;
    *out = nullptr;
    if (!text || !text[0])
        return 0;
    UINT cp = static_cast<UINT>(codePage);
    // The length -1 makes the count include the terminator: for "ab" n is 3 and the array gets 4
    // bytes. With flags 0 a character the code page lacks is normally replaced by a default one,
    // so a narrow copy can hold less than the master.
    int n = WideCharToMultiByte(cp, 0, text, -1, nullptr, 0, nullptr, nullptr);
    if (n <= 0)
        return 0;
    char* buf = new char[static_cast<size_t>(n) + 1]();
    if (WideCharToMultiByte(cp, 0, text, -1, buf, n, nullptr, nullptr) != n) {
        delete[] buf;
        return 0;
    }
    *out = buf;
    return 1;
}

int MultiByteToWideAlloc(const char* text, int32_t codePage, wchar_t** out)
{
    if (!out)
        return 0;
    *out = nullptr;
    if (!text || !text[0])
        return 0;
    UINT cp = static_cast<UINT>(codePage);
    int n = MultiByteToWideChar(cp, 0, text, -1, nullptr, 0);
    if (n <= 0)
        return 0;
    wchar_t* buf = new wchar_t[static_cast<size_t>(n) + 1]();
    if (MultiByteToWideChar(cp, 0, text, -1, buf, n) != n) {
        delete[] buf;
        return 0;
    }
    *out = buf;
    return 1;
}

void WStringReplaceAll(std::wstring& text, const std::wstring& what, const std::wstring& by)
{
    // An empty what would be found at every position, for ever.
    if (what.empty())
        return;
    // The search resumes behind the inserted text. With "/" replaced by "//" in "a/b/c", the first
    // hit is at 1, the search goes on from 3, finds 4 and ends with "a//b//c".
    for (size_t pos = text.find(what); pos != std::wstring::npos; pos = text.find(what, pos + by.size()))
        text.replace(pos, what.size(), by);
}

// The other constructors delegate here because the append they then call reads m_wide and frees
// all three pointers, which must be null by that time.
MultiCodeString::MultiCodeString()
    : m_ansi(nullptr), m_wide(nullptr), m_coded(nullptr), m_codePage(MCS_DEFAULT_CODE_PAGE)
{
}

MultiCodeString::MultiCodeString(const char* text, int32_t sourceCodePage, int32_t targetCodePage)
    : MultiCodeString()
{
    AppendBytes(text, sourceCodePage, targetCodePage);
}

MultiCodeString::MultiCodeString(const wchar_t* text, int32_t targetCodePage) : MultiCodeString()
{
    AppendUtf16(text, targetCodePage);
}

MultiCodeString::MultiCodeString(int32_t value) : MultiCodeString()
{
    // The longest value, -2147483648, takes 11 characters and a terminator, so 16 bytes are
    // enough.
    char digits[16];
    StrPrintfA(digits, sizeof digits, "%d", value);
    AppendBytes(digits, CP_ACP, MCS_DEFAULT_CODE_PAGE);
}

MultiCodeString::MultiCodeString(const MultiCodeString& other) : MultiCodeString()
{
    AppendCopy(other);
}

MultiCodeString::~MultiCodeString()
{
    Reset(1);
}

void MultiCodeString::Reset(int freeCopies)
{
    if (freeCopies) {
        delete[] m_ansi;
        delete[] m_wide;
        delete[] m_coded;
    }
    m_ansi = nullptr;
    m_wide = nullptr;
    m_coded = nullptr;
    m_codePage = MCS_DEFAULT_CODE_PAGE;
}

MultiCodeString& MultiCodeString::AppendBytes(const char* text, int32_t sourceCodePage,
                                              int32_t targetCodePage)
{
    wchar_t* wide = nullptr;
    // A null, empty or unconvertible text ends here with the string untouched. The text may be one
    // of this string's own narrow copies, since it is widened before anything is freed.
    if (!MultiByteToWideAlloc(text, sourceCodePage, &wide))
        return *this;
    AppendUtf16(wide, targetCodePage);
    delete[] wide;
    return *this;
}

MultiCodeString& MultiCodeString::AppendUtf16(const wchar_t* text, int32_t targetCodePage)
{
    if (!text || !text[0])
        return *this;
    size_t oldLength = m_wide ? wcslen(m_wide) : 0;
    // Old length, new length and terminator: "ab" with "cd" appended needs 2 + 2 + 1 = 5
    // characters.
    size_t size = oldLength + wcslen(text) + 1;
    wchar_t* master = new wchar_t[size]();
    // Both copies are made before the old master goes: text may point into it.
    StrCopyW(master, static_cast<uint32_t>(size), GetWide());
    StrAppendW(master, static_cast<uint32_t>(size), text);
    Reset(1);
    m_wide = master;
    // If either copy fails, the reset below frees the master and any copy already made, so the
    // text held before the append is lost too.
    if (WideToMultiByteAlloc(m_wide, CP_ACP, &m_ansi) &&
        WideToMultiByteAlloc(m_wide, targetCodePage, &m_coded)) {
        // The target applies to the whole string, not just the added part. After
        // SetCodePage(1252), an AppendWide of some text puts m_coded back to 65001.
        m_codePage = targetCodePage;
        return *this;
    }
    Reset(1);
    return *this;
}

MultiCodeString& MultiCodeString::AppendCopy(const MultiCodeString& other)
{
    // An empty other leaves this string's code page as it was, because AppendUtf16 returns before
    // using the target.
    return AppendUtf16(other.GetWide(), other.m_codePage);
}

// The assigned text may be one of this string's own copies: it is copied
// before the reset frees them.
MultiCodeString& MultiCodeString::AssignAnsi(const char* text)
{
    std::string keep(text ? text : "");
    Reset(1);
    return AppendBytes(keep.c_str(), CP_ACP, MCS_DEFAULT_CODE_PAGE);
}

MultiCodeString& MultiCodeString::AssignWide(const wchar_t* text)
{
    std::wstring keep(text ? text : L"");
    Reset(1);
    return AppendUtf16(keep.c_str(), MCS_DEFAULT_CODE_PAGE);
}

MultiCodeString& MultiCodeString::Assign(const MultiCodeString& other)
{
    // Without this test the reset would empty the source before it is copied.
    if (&other == this)
        return *this;
    Reset(1);
    return AppendCopy(other);
}

MultiCodeString& MultiCodeString::AppendAnsi(const char* text)
{
    return AppendBytes(text, CP_ACP, MCS_DEFAULT_CODE_PAGE);
}

MultiCodeString& MultiCodeString::AppendWide(const wchar_t* text)
{
    return AppendUtf16(text, MCS_DEFAULT_CODE_PAGE);
}

MultiCodeString& MultiCodeString::Append(const MultiCodeString& other)
{
    return AppendCopy(other);
}

int MultiCodeString::SetCodePage(int32_t codePage)
{
    if (m_wide && codePage == m_codePage)
        return 1;
    // The new copy is built before the old one is freed, so a failed conversion leaves m_coded and
    // m_codePage matching each other.
    char* coded = nullptr;
    if (!m_wide || !WideToMultiByteAlloc(m_wide, codePage, &coded))
        return 0;
    delete[] m_coded;
    m_coded = coded;
    m_codePage = codePage;
    return 1;
}

MultiCodeString& MultiCodeString::ReplaceAll(const wchar_t* what, const wchar_t* by)
{
    if (!what || !what[0] || !m_wide)
        return *this;
    std::wstring text(m_wide);
    WStringReplaceAll(text, what, by ? by : L"");
    // Reset puts the code page back to 65001, so it is saved first. The replacement is already
    // done by then, which lets what and by point into this string's own master.
    int32_t codePage = m_codePage;
    Reset(1);
    return AppendUtf16(text.c_str(), codePage);
}

MultiCodeString& MultiCodeString::ReplaceAll(const char* what, const char* by)
{
    wchar_t* wideWhat = nullptr;
    wchar_t* wideBy = nullptr;
    if (MultiByteToWideAlloc(what, CP_ACP, &wideWhat) && MultiByteToWideAlloc(by, CP_ACP, &wideBy))
        ReplaceAll(wideWhat, wideBy);
    delete[] wideWhat;
    delete[] wideBy;
    return *this;
}

MultiCodeString& MultiCodeString::ReplaceAll(const MultiCodeString& what, const MultiCodeString& by)
{
    // Copied first: either may be this string.
    std::wstring w(what.GetWide()), b(by.GetWide());
    // An empty by arrives here as an empty text and deletes each match, whereas the ANSI overload
    // does nothing for it.
    return ReplaceAll(w.c_str(), b.c_str());
}

const wchar_t* MultiCodeString::GetWide() const
{
    // The fallback is a literal the string does not own, so the result must not be freed. The
    // public fields have no such fallback and are null when empty.
    return m_wide ? m_wide : L"";
}
