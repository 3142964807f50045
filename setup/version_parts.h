// Four-part versions (major.minor.build.revision): parsing of version texts,
// packing into one unsigned 64-bit number and comparison.
#ifndef SETUP_VERSION_PARTS_H
#define SETUP_VERSION_PARTS_H

#include <stdint.h>

struct VersionParts {
    uint32_t major;
    uint32_t minor;
    uint32_t build;
    uint32_t revision;
};

// Blanks are removed and commas read as dots; then exactly four groups of
// decimal digits separated by single dots are accepted, each kept to its low
// 16 bits. 1 and out = {build << 16 | revision, major << 16 | minor} when
// the text is valid; 0 otherwise (out untouched), also for null arguments.
int ParseVersionText(const wchar_t* text, uint32_t out[2]);

// Splits a packed version (low word, high word); a null out is ignored.
void UnpackVersion(uint32_t low, uint32_t high, VersionParts* out);

// ((major * 65536 + minor) * 65536 + build) * 65536 + revision in 64 bits;
// parts above 65535 are not masked and spill into the next one.
uint64_t PackVersion(uint32_t major, uint32_t minor, uint32_t build, uint32_t revision);

// 1 when a is greater, -1 when smaller, 0 when equal (packed, unsigned).
int CompareVersion(VersionParts a, VersionParts b);

// 0 and the parts of a valid text; otherwise all parts 0 and -1.
int VersionTextToParts(const wchar_t* text, VersionParts* out);

#endif
