/* Files whose bytes this process wrote from a source it can read again: the
 * package's files, written from the payload in the program's file. A
 * folder copy of such a file writes the destination from that source, which
 * saves opening and reading the file; only while the file is unchanged
 * (the same size and last-write time as when it was written) and only
 * until anything else may have touched it: the file helpers forget a path
 * they write or delete, and the run forgets them all before every action
 * other than a file copy. Safe to call from several threads at once. */
#ifndef SETUP_OSUTIL_KNOWN_CONTENTS_H
#define SETUP_OSUTIL_KNOWN_CONTENTS_H

#include <windows.h>
#include <stdint.h>

#include <memory>

#include "setup/osutil/image_file.h"

struct KnownContents {
    std::shared_ptr<const CImageFileRange> source;
    uint32_t offset = 0;  /* of the file's first byte in the source */
};

/* Remembers that path holds size bytes of source at offset, written with
 * the given last-write time. */
void RememberFileContents(const wchar_t* path, uint32_t size, const FILETIME& lastWrite,
                          const std::shared_ptr<const CImageFileRange>& source, uint32_t offset);

/* true and *out filled when path was remembered with this size and
 * last-write time. */
bool FindFileContents(const wchar_t* path, uint64_t size, const FILETIME& lastWrite, KnownContents* out);

void ForgetFileContents(const wchar_t* path);
void ForgetAllFileContents();

#endif
