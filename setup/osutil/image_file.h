/* Reading bytes of a loaded program image from its file on disk instead of
 * through the image's pages. Reading a large resource through the image
 * makes every page of it resident in the process; reading it from the file
 * with positioned reads leaves it in the system's file cache only, so the
 * process's memory stays the same whatever the size of the resource. */
#ifndef SETUP_OSUTIL_IMAGE_FILE_H
#define SETUP_OSUTIL_IMAGE_FILE_H

#include <windows.h>
#include <stdint.h>

#include <mutex>

class CImageFileRange {
public:
    CImageFileRange();
    ~CImageFileRange();
    CImageFileRange(const CImageFileRange&) = delete;
    CImageFileRange& operator=(const CImageFileRange&) = delete;

    /* Finds where the bytes [data, data + size) of a loaded module's image
     * lie in the module's file and opens the file for reading. FALSE (and
     * nothing open) when the bytes are not inside one module's image, do
     * not come from the file as they are (a section's uninitialised tail),
     * or when the file cannot be opened or no longer holds the same headers
     * and the same last bytes of the range as the image (a file replaced
     * since the start). */
    BOOL Open(const uint8_t* data, uint32_t size);

    /* Reads size bytes at offset (from the start of the range) into buffer.
     * FALSE when nothing is open, the bytes lie outside the range, or the
     * read fails or is short; the caller then reads the image. Safe to call
     * from several threads at once. */
    BOOL Read(uint32_t offset, void* buffer, uint32_t size) const;

    BOOL IsOpen() const { return m_file != INVALID_HANDLE_VALUE; }
    void Close();

private:
    HANDLE m_file;
    uint64_t m_fileOffset;  /* where the range starts in the file */
    uint32_t m_size;
    mutable std::mutex m_lock;  /* the reads share the file position */
};

#endif
