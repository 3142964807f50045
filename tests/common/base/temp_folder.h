/* A fresh folder under the temporary folder for one test, removed with all
 * it holds at the end; and small Win32 helpers to look at files without the
 * code under test. */
#ifndef TESTS_COMMON_BASE_TEMP_FOLDER_H
#define TESTS_COMMON_BASE_TEMP_FOLDER_H

#include <windows.h>

#include <string>
#include <vector>

// Empties the folder depth first, because RemoveDirectoryW removes only an empty one. A path that
// does not exist gives no find handle, and the final call then fails without effect.
inline void RemoveTree(const std::wstring& dir)
{
    WIN32_FIND_DATAW fd;
    HANDLE h = FindFirstFileW((dir + L"\\*").c_str(), &fd);
    if (h != INVALID_HANDLE_VALUE) {
        do {
            std::wstring name = fd.cFileName;
            if (name == L"." || name == L"..")
                continue;
            std::wstring p = dir + L"\\" + name;
            if (fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
                RemoveTree(p);
            else {
                // DeleteFileW refuses a read-only file, so its attributes are reset first.
                SetFileAttributesW(p.c_str(), FILE_ATTRIBUTE_NORMAL);
                DeleteFileW(p.c_str());
            }
        } while (FindNextFileW(h, &fd));
        // The search must be closed before the folder is removed, as an open search handle keeps
        // it in use.
        FindClose(h);
    }
    RemoveDirectoryW(dir.c_str());
}

class TempFolder {
public:
    explicit TempFolder(const wchar_t* tag)
    {
        // Process id and counter give each folder of a run its own name: tag "x" in process 1234
        // gives qv_x_1234_1, then qv_x_1234_2.
        static int counter;
        wchar_t temp[MAX_PATH];
        GetTempPathW(MAX_PATH, temp);
        path_ = std::wstring(temp) + L"qv_" + tag + L"_" + std::to_wstring(GetCurrentProcessId()) + L"_" +
                std::to_wstring(++counter);
        // Process ids are reused, so leftovers of an earlier run may lie under this name.
        RemoveTree(path_);
        CreateDirectoryW(path_.c_str(), nullptr);
    }
    ~TempFolder() { RemoveTree(path_); }
    const std::wstring& path() const { return path_; }
    std::wstring operator/(const std::wstring& name) const { return path_ + L"\\" + name; }
    std::string A(const std::wstring& name = L"") const
    {
        std::wstring w = name.empty() ? path_ : *this / name;
        return std::string(w.begin(), w.end());   // temp paths here are ASCII
    }

private:
    std::wstring path_;
};

// A file that cannot be opened gives an empty vector, just as an empty file does.
inline std::vector<uint8_t> Slurp(const std::wstring& path)
{
    std::vector<uint8_t> out;
    HANDLE h = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                           OPEN_EXISTING, 0, nullptr);
    if (h == INVALID_HANDLE_VALUE)
        return out;
    uint8_t buf[4096];
    DWORD n;
    while (ReadFile(h, buf, sizeof(buf), &n, nullptr) && n)
        out.insert(out.end(), buf, buf + n);
    CloseHandle(h);
    return out;
}

inline bool Spill(const std::wstring& path, const std::vector<uint8_t>& data)
{
    HANDLE h = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    if (h == INVALID_HANDLE_VALUE)
        return false;
    DWORD n = 0;
    // Empty data skips the write; n stays 0 and equals the size, so creating an empty file counts
    // as success.
    BOOL ok = data.empty() || WriteFile(h, data.data(), static_cast<DWORD>(data.size()), &n, nullptr);
    CloseHandle(h);
    return ok && n == data.size();
}

#endif
