// Stands in for the installer in the benchmark until the installer program
// is built: the same unpacking of the package resource into a new temporary
// folder, a copy of PackageFiles\payload to the destination, and the
// clean-up of the unpacked folder, without a script or a dialog.
//   standin_installer /S DESTINATION
#include <windows.h>
#include <stdio.h>

#include <string>

#include "bench/tree_copy.h"
#include "common/base/lifecycle.h"
#include "setup/osutil/dir_tree.h"
#include "setup/osutil/temp_folder.h"
#include "setup/package_reader.h"

static uint32_t Unpack(const std::wstring& folder)
{
    const uint8_t* payload = nullptr;
    uint32_t size = 0;
    if (!FindPackageResource(PACKAGE_RESOURCE_ID, &payload, &size))
        return ERROR_RESOURCE_DATA_NOT_FOUND;
    CPackageReader reader;
    PackageEntryArray entries;
    reader.SetData(payload, size);
    BOOL ok = reader.ParseFileList(entries) && reader.ExtractFiles(entries, std::wstring(), folder);
    return ok ? 0 : ERROR_INVALID_DATA;
}

int wmain(int argc, wchar_t** argv)
{
    if (argc != 3 || wcscmp(argv[1], L"/S") != 0) {
        fwprintf(stderr, L"usage: standin_installer /S DESTINATION\n");
        return ERROR_BAD_ARGUMENTS;
    }
    LibInit();
    uint32_t result = 0;
    std::wstring temp = FindTempFolder();
    std::wstring folder = temp.empty() ? temp : CreateUniqueFolder(temp, L"QvBench_%08X", &result);
    if (folder.empty()) {
        result = result ? result : ERROR_PATH_NOT_FOUND;
    } else {
        result = Unpack(folder);
        if (result == 0)
            result = CopyTree((folder + L"PackageFiles\\payload").c_str(), argv[2]);
        DeleteDirTree(folder.c_str(), nullptr);
    }
    if (result != 0)
        fwprintf(stderr, L"standin_installer: failed with error %u\n", result);
    LibCleanup();
    return (int)result;
}
