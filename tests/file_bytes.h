// Whole files into memory for tests, and the build tree the fixtures are
// made in (QV_BUILD_DIR when set, else drive T: under Wine).
#ifndef TESTS_FILE_BYTES_H
#define TESTS_FILE_BYTES_H

#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string>
#include <vector>

namespace test_files {

// The build tree's root, ending in a backslash.
inline std::string BuildRoot()
{
    const char* root = getenv("QV_BUILD_DIR");
    std::string path = root && *root ? root : "T:\\";
    if (path.back() != '\\')
        path += '\\';
    return path;
}

// The file's bytes; empty when it cannot be read.
inline std::vector<uint8_t> ReadBytes(const std::string& path)
{
    std::vector<uint8_t> b;
    FILE* f = fopen(path.c_str(), "rb");
    if (!f)
        return b;
    uint8_t buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, f)) > 0)
        b.insert(b.end(), buf, buf + n);
    fclose(f);
    return b;
}

}  // namespace test_files

#endif
