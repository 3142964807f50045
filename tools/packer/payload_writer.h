// Writes a folder tree as the installer's package payload: file contents,
// then nested entry lists (each after everything it refers to), the root
// list last, then the trailer "This is a file list .". All numbers are u32
// little-endian; every list has base 0, so entry offsets are absolute.
// Entries are sorted by name, so the same tree always gives the same bytes.
#ifndef TOOLS_PACKER_PAYLOAD_WRITER_H
#define TOOLS_PACKER_PAYLOAD_WRITER_H

#include <cstdint>
#include <string>
#include <vector>

struct PackError {
    std::string message;
};

// Packs the tree under root into out. Throws PackError with a message that
// names the offending path.
void WritePayload(const std::string& root, std::vector<uint8_t>& out);

#endif
