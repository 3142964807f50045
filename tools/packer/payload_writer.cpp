/*
 * Packs a folder tree depth first into one byte buffer. WriteChildren appends the contents of a
 * folder's children and returns their entries, which its caller then stores as that folder's list,
 * so offsets and sizes are known before they are written. Writer does the appending and checks the
 * size limit before each growth. Failures leave as exceptions, with out possibly half filled.
 */
#include "packer/payload_writer.h"

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "packer/name_rules.h"

namespace fs = std::filesystem;

namespace {
const char kTrailer[] = "This is a file list .";
const uint64_t kLimit = 0xFFFFFFFFull;  // the format counts in u32

struct Entry {
    std::string name;
    // Start of the entry's bytes in the payload. A folder's range covers its children and ends
    // with its own list: a folder holding just a 5-byte file "a" takes 5 + 14 + 8 = 27 bytes.
    uint32_t offset;
    uint32_t size;
    // 0x80 marks a folder, 0 a file.
    uint8_t flags;
};

class Writer {
public:
    explicit Writer(std::vector<uint8_t>& out) : m_out(out) {}

    void U32(uint64_t v)
    {
        Check(4);
        for (int i = 0; i < 4; ++i)
            m_out.push_back(static_cast<uint8_t>(v >> (8 * i)));
    }
    void Bytes(const void* p, size_t n)
    {
        Check(n);
        const uint8_t* b = static_cast<const uint8_t*>(p);
        m_out.insert(m_out.end(), b, b + n);
    }
    // The length follows the text because the reader works backwards and must know it first.
    void String(const std::string& s)
    {
        Bytes(s.data(), s.size());
        U32(s.size());
    }
    uint64_t Pos() const { return m_out.size(); }

    // Lists are read backwards, last stored entry first: store them in
    // reverse so the reader meets them in name order.
    void List(const std::vector<Entry>& entries)
    {
        for (auto it = entries.rbegin(); it != entries.rend(); ++it) {
            U32(it->offset);
            U32(it->size);
            Bytes(&it->flags, 1);
            String(it->name);
        }
        U32(0);  // base
        U32(entries.size());
    }

    void File(const fs::path& p)
    {
        std::ifstream in(p, std::ios::binary);
        if (!in)
            throw PackError{"cannot read " + p.string()};
        char buf[1 << 16];
        // The last read usually comes up short and sets both eof and fail, yet gcount still counts
        // its bytes: 70000 bytes arrive as 65536 and then 4464.
        while (in) {
            in.read(buf, sizeof buf);
            if (in.gcount() > 0)
                Bytes(buf, static_cast<size_t>(in.gcount()));
        }
        if (!in.eof())
            throw PackError{"cannot read " + p.string()};
    }

private:
    void Check(uint64_t more)
    {
        // Tested before growing, so no position passes 0xFFFFFFFF and the casts to uint32_t in
        // WriteChildren lose nothing.
        if (m_out.size() + more > kLimit)
            throw PackError{"the payload would reach 4 GiB; the format cannot hold it"};
    }
    std::vector<uint8_t>& m_out;
};

std::vector<fs::directory_entry> SortedChildren(const fs::path& dir)
{
    std::vector<fs::directory_entry> v;
    for (const auto& e : fs::directory_iterator(dir))
        v.push_back(e);
    // directory_iterator gives no fixed order. This one is by byte value, so "B" comes before "a".
    std::sort(v.begin(), v.end(), [](const auto& a, const auto& b) {
        return a.path().filename().string() < b.path().filename().string();
    });
    return v;
}

// Writes the children of dir, then dir's list; answers the entries.
std::vector<Entry> WriteChildren(Writer& w, const fs::path& dir, const std::string& shown)
{
    std::vector<Entry> entries;
    for (const auto& e : SortedChildren(dir)) {
        std::string name = e.path().filename().string();
        std::string where = shown + "/" + name;
        std::string why = CheckEntryName(name);
        if (!why.empty())
            throw PackError{where + ": " + why};
        // Must come before the type tests, since is_directory and is_regular_file follow links.
        if (e.is_symlink())
            throw PackError{where + ": a symbolic link (pack real files only)"};
        uint64_t start = w.Pos();
        if (e.is_directory()) {
            std::vector<Entry> sub = WriteChildren(w, e.path(), where);
            w.List(sub);
            entries.push_back({name, static_cast<uint32_t>(start), static_cast<uint32_t>(w.Pos() - start), 0x80});
        } else if (e.is_regular_file()) {
            w.File(e.path());
            entries.push_back({name, static_cast<uint32_t>(start), static_cast<uint32_t>(w.Pos() - start), 0});
        } else {
            throw PackError{where + ": neither a file nor a folder"};
        }
    }
    return entries;
}
}

void WritePayload(const std::string& root, std::vector<uint8_t>& out)
{
    // Offsets count from the start of out, so it has to be empty.
    out.clear();
    Writer w(out);
    std::vector<Entry> top = WriteChildren(w, fs::path(root), fs::path(root).filename().string());
    w.List(top);
    // Stored as a string, so the payload's last four bytes are the trailer's length, 21.
    w.String(kTrailer);
}
