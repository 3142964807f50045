#include "setup/osutil/image_file.h"

#include <stddef.h>
#include <string.h>

#include <mutex>
#include <vector>

namespace {
/* The file must still be the program that was loaded, not one put in its
 * place since: its headers and the range's last bytes (a payload's lists)
 * are compared with the image. */
const uint32_t kCheckedTail = 64 * 1024;

/* The file position and a plain read rather than a read at an offset: the
 * latter posts a completion for every read, a round trip to the wineserver
 * under Wine. Callers share one position, so they take the lock. */
BOOL ReadAt(HANDLE file, uint64_t at, void* buffer, uint32_t size)
{
    LARGE_INTEGER to;
    to.QuadPart = static_cast<LONGLONG>(at);
    DWORD got = 0;
    return SetFilePointerEx(file, to, nullptr, FILE_BEGIN) && ReadFile(file, buffer, size, &got, nullptr) &&
                   got == size
               ? TRUE
               : FALSE;
}
}

CImageFileRange::CImageFileRange() : m_file(INVALID_HANDLE_VALUE), m_fileOffset(0), m_size(0) {}

CImageFileRange::~CImageFileRange() { Close(); }

void CImageFileRange::Close()
{
    if (m_file != INVALID_HANDLE_VALUE)
        CloseHandle(m_file);
    m_file = INVALID_HANDLE_VALUE;
    m_fileOffset = 0;
    m_size = 0;
}

BOOL CImageFileRange::Open(const uint8_t* data, uint32_t size)
{
    Close();
    HMODULE module = nullptr;
    if (!data || !size ||
        !GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                            reinterpret_cast<LPCWSTR>(data), &module) ||
        !module)
        return FALSE;
    const uint8_t* base = reinterpret_cast<const uint8_t*>(module);
    const IMAGE_DOS_HEADER* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(base);
    if (dos->e_magic != IMAGE_DOS_SIGNATURE || dos->e_lfanew <= 0)
        return FALSE;
    const IMAGE_NT_HEADERS* nt = reinterpret_cast<const IMAGE_NT_HEADERS*>(base + dos->e_lfanew);
    if (nt->Signature != IMAGE_NT_SIGNATURE)
        return FALSE;
    const uint32_t headers = nt->OptionalHeader.SizeOfHeaders;
    const uintptr_t rva = static_cast<uintptr_t>(data - base);
    const IMAGE_SECTION_HEADER* section = IMAGE_FIRST_SECTION(nt);
    uint64_t fileOffset = 0;
    bool found = false;
    for (WORD i = 0; i < nt->FileHeader.NumberOfSections && !found; ++i, ++section) {
        const uintptr_t start = section->VirtualAddress;
        const uintptr_t raw = section->SizeOfRawData;
        if (rva >= start && rva - start < raw && size <= raw - (rva - start)) {
            fileOffset = static_cast<uint64_t>(section->PointerToRawData) + (rva - start);
            found = true;
        }
    }
    if (!found || headers == 0 || headers > 64 * 1024)
        return FALSE;

    wchar_t path[MAX_PATH];
    DWORD n = GetModuleFileNameW(module, path, MAX_PATH);
    if (n == 0 || n >= MAX_PATH)
        return FALSE;
    HANDLE file = CreateFileW(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return FALSE;
    const uint32_t tail = size < kCheckedTail ? size : kCheckedTail;
    std::vector<uint8_t> check(headers > tail ? headers : tail);
    bool same = ReadAt(file, 0, check.data(), headers);
    if (same) {
        /* A relocated image's loader writes the base it was loaded at into
         * the loaded header: that one field may differ. */
        const size_t field = static_cast<size_t>(dos->e_lfanew) + offsetof(IMAGE_NT_HEADERS, OptionalHeader) +
                             offsetof(IMAGE_OPTIONAL_HEADER, ImageBase);
        if (field + sizeof(nt->OptionalHeader.ImageBase) <= headers)
            memcpy(check.data() + field, &nt->OptionalHeader.ImageBase, sizeof(nt->OptionalHeader.ImageBase));
        same = memcmp(check.data(), base, headers) == 0;
    }
    same = same && ReadAt(file, fileOffset + size - tail, check.data(), tail) &&
                memcmp(check.data(), data + size - tail, tail) == 0;
    if (!same) {
        CloseHandle(file);
        return FALSE;
    }
    m_file = file;
    m_fileOffset = fileOffset;
    m_size = size;
    return TRUE;
}

BOOL CImageFileRange::Read(uint32_t offset, void* buffer, uint32_t size) const
{
    if (m_file == INVALID_HANDLE_VALUE || !buffer || offset > m_size || size > m_size - offset)
        return FALSE;
    std::lock_guard<std::mutex> hold(m_lock);
    return ReadAt(m_file, m_fileOffset + offset, buffer, size);
}
