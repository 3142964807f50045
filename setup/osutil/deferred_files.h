/* Package files that belong in the package folder but are not written there
 * yet: their bytes stay in the payload until something needs the file
 * itself. A folder copy writes such a file's destination straight from the
 * payload, so a package whose files are only copied is written once, not
 * unpacked, copied and deleted again. Every other reader gets the real file
 * first: WriteDeferredFile for one path, WriteAllDeferredFiles before
 * anything else may look into the folder. A path the file helpers write or
 * delete is no longer deferred. Safe to call from several threads at once.
 *
 * Paths are compared as full paths without regard to case. */
#ifndef SETUP_OSUTIL_DEFERRED_FILES_H
#define SETUP_OSUTIL_DEFERRED_FILES_H

#include <stdint.h>

#include <memory>
#include <string>
#include <vector>

/* Where a deferred file's bytes are. */
class CDeferredSource {
public:
    virtual ~CDeferredSource() {}
    /* Writes size bytes from offset of the source into target: a new file,
     * or with replace 1 an existing file replaced whole. 0, or a Windows
     * error with nothing left at target (ERROR_FILE_EXISTS: the name is
     * taken and replace is 0). Safe to call from several threads at once. */
    virtual uint32_t WriteTo(uint32_t offset, uint32_t size, const wchar_t* target, int replace) const = 0;
};

struct DeferredFile {
    std::wstring name;  /* the file's name, without its folder */
    uint32_t size = 0;
    uint32_t offset = 0;  /* of its first byte in the source */
    std::shared_ptr<const CDeferredSource> source;
};

/* Records that path is to hold size bytes of source at offset. */
void DeferFile(const wchar_t* path, uint32_t size, uint32_t offset, const std::shared_ptr<const CDeferredSource>& source);

/* The deferred files directly inside folder, in the order they were
 * deferred. A file that is being written meanwhile may also be listed by
 * the system already (not yet whole): a walk takes this list first and
 * prefers it over the system's entry of the same name. */
std::vector<DeferredFile> DeferredFilesIn(const wchar_t* folder);

/* 1 when path is deferred. */
int IsDeferredFile(const wchar_t* path);

/* Writes the file at path when it is deferred, replacing whatever is there;
 * 0 also when it is not deferred. On failure the file stays deferred and
 * nothing of it is left at path. */
uint32_t WriteDeferredFile(const wchar_t* path);

/* Writes every deferred file, by a few threads (RunParallelJobs): 0, or the
 * failure of the first file in the order they were deferred. What failed
 * or was not started stays deferred. */
uint32_t WriteAllDeferredFiles();

/* The path is written or deleted by someone else: no longer deferred. */
void DropDeferredFile(const wchar_t* path);
/* Every deferred file below folder. */
void DropDeferredFilesUnder(const wchar_t* folder);

/* How many files are deferred. */
size_t DeferredFileCount();

#endif
