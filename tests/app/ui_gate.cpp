// Stand-in for a long action of the UI test's package: writes its own path
// to the file named first, then waits (at most a minute) until the file
// named second exists, then writes a third file saying it got through.
#include <windows.h>

#include <stdio.h>

static void WriteText(const wchar_t* path, const wchar_t* text)
{
    FILE* f = _wfopen(path, L"w, ccs=UTF-8");
    if (f) {
        fputws(text, f);
        fclose(f);
    }
}

int wmain(int argc, wchar_t** argv)
{
    if (argc < 4)
        return 2;
    wchar_t self[MAX_PATH] = L"";
    GetModuleFileNameW(nullptr, self, MAX_PATH);
    WriteText(argv[1], self);
    for (int i = 0; i < 1200 && GetFileAttributesW(argv[2]) == INVALID_FILE_ATTRIBUTES; ++i)
        Sleep(50);
    WriteText(argv[3], L"done");
    return 0;
}
