/*
 * Lets callers holding ANSI text use the UTF-16 file helpers. Each forwarding call builds a
 * WideTexts on its stack, checks Ok() and only then passes the converted pointers on; the
 * destructor frees them after the helper has returned. IsDirectoryPathA goes straight to the ANSI
 * system call, so it needs no conversion.
 */
#include "setup/osutil/file_twins.h"

#include <windows.h>

#include "common/base/error_codes.h"
#include "common/base/memory.h"
#include "setup/osutil/ansi_text.h"
#include "setup/osutil/dir_tree.h"
#include "setup/osutil/file_copy.h"

namespace {
/* The UTF-16 copies of up to two texts, freed at the end of the call. */
class WideTexts {
public:
    WideTexts(const char* a, const char* b = nullptr)
        : m_a(AnsiToWideNew(a)), m_b(b ? AnsiToWideNew(b) : nullptr), m_two(b != nullptr)
    {
    }
    ~WideTexts()
    {
        MemFree(&m_a);
        MemFree(&m_b);
    }
    // A null m_b is a failure only when a second text was given, which m_two records.
    bool Ok() const { return m_a && (m_b || !m_two); }
    const wchar_t* A() const { return m_a; }
    const wchar_t* B() const { return m_b; }

private:
    wchar_t* m_a;
    wchar_t* m_b;
    bool m_two;
    WideTexts(const WideTexts&);
    WideTexts& operator=(const WideTexts&);
};
}

uint32_t CreateDirTreeA(const char* path)
{
    WideTexts w(path);
    return w.Ok() ? CreateDirTree(w.A()) : CL_ERR_NO_MEMORY;
}

uint32_t DeleteFileOrDeferA(const char* path, int* deferred)
{
    // Cleared before the conversion, because a failed one returns without the helper that would
    // otherwise set it.
    if (deferred)
        *deferred = 0;
    WideTexts w(path);
    return w.Ok() ? DeleteFileOrDefer(w.A(), deferred) : CL_ERR_NO_MEMORY;
}

uint32_t DeleteDirTreeA(const char* path, int* deferred)
{
    if (deferred)
        *deferred = 0;
    WideTexts w(path);
    return w.Ok() ? DeleteDirTree(w.A(), deferred) : CL_ERR_NO_MEMORY;
}

uint32_t CopyFileReplacingA(const char* source, const char* destination, int compare, int* deferred)
{
    if (deferred)
        *deferred = 0;
    // A null second argument means "one text" to WideTexts, and Ok() would pass with B() null. The
    // substitute keeps the destination a required text.
    WideTexts w(source, destination ? destination : "");
    return w.Ok() ? CopyFileReplacing(w.A(), w.B(), compare, deferred) : CL_ERR_NO_MEMORY;
}

uint32_t CopyDirTreeA(const char* source, const char* destination)
{
    WideTexts w(source, destination ? destination : "");
    return w.Ok() ? CopyDirTree(w.A(), w.B()) : CL_ERR_NO_MEMORY;
}

int IsDirectoryPathA(const char* path)
{
    if (!path)
        return 0;
    DWORD attr = GetFileAttributesA(path);
    return attr != INVALID_FILE_ATTRIBUTES && (attr & FILE_ATTRIBUTE_DIRECTORY) ? 1 : 0;
}
