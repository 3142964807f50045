// test-prefixes: win64 win32
// test-depends: robustness_corpus
// Robustness of the engine's parsers of outside bytes: the package payload's
// file list (read from its end) and the setup script with its variables.
#include "tests/robustness/runner.h"

#include <string.h>

#include "setup/package_reader.h"
#include "setup/setup_script.h"

namespace {

using robust::Bytes;

std::wstring Corpus(const wchar_t* name)
{
    return robust::BuildDir() + L"tests\\robustness\\corpus\\" + name;
}

// The list lives at the payload's end: edits there, and 32-bit fields
// overwritten with sizes and offsets past the end.
void PayloadTailEdits(const Bytes& valid, robust::Rng& rng, const robust::Visit& visit)
{
    size_t tail = valid.size() < 2048 ? valid.size() : 2048;
    size_t start = valid.size() - tail;
    const uint32_t values[] = {0xFFFFFFFFu, 0x80000000u, static_cast<uint32_t>(valid.size()),
                               static_cast<uint32_t>(valid.size() + 1), 0};
    for (size_t i = 0; i + 4 <= tail; ++i) {
        Bytes m = valid;
        uint32_t v = values[rng.Below(sizeof values / sizeof values[0])];
        memcpy(&m[start + i], &v, 4);
        robust::VisitBytes(visit, "field past the end", m);
    }
    Bytes tailOnly(valid.begin() + start, valid.end());
    robust::RandomEdits(tailOnly, rng, 400, [&](const char*, const uint8_t* d, size_t n) {
        Bytes m(valid.begin(), valid.begin() + start);
        m.insert(m.end(), d, d + n);
        robust::VisitBytes(visit, "tail edit", m);
    });
}

TEST(Robustness, PackagePayload)
{
    robust::Runner runner("payload", [](const uint8_t* data, size_t size) {
        CPackageReader reader;
        reader.SetData(size ? data : reinterpret_cast<const uint8_t*>(""), static_cast<uint32_t>(size));
        PackageEntryArray entries;
        return reader.ParseFileList(entries) ? 1 : 0;
    });
    robust::TargetOptions options;
    options.extra = PayloadTailEdits;
    runner.Run({robust::ReadFile(Corpus(L"payload_small.bin")), robust::ReadFile(Corpus(L"payload_tree.bin")),
                robust::ReadFile(Corpus(L"payload_sample.bin"))},
               options);
}

std::string Repeat(const std::string& s, size_t n)
{
    std::string out;
    for (size_t i = 0; i < n; ++i)
        out += s;
    return out;
}

// Scripts that are well-formed XML but hostile: deep nesting, a huge
// attribute, variables that name themselves or each other, a reference that
// doubles the text on every pass.
void ScriptShapes(const Bytes&, robust::Rng&, const robust::Visit& visit)
{
    const std::string head = "<?xml version=\"1.0\" encoding=\"utf-8\"?><Config><SetupInfo><ProductCode>x</ProductCode>"
                             "<Version>1</Version></SetupInfo><CustomInfo>";
    const std::string tail = "</CustomInfo></Config>";
    const std::string shapes[] = {
        head + "<A>$(A)</A>" + tail,
        head + "<A>$(B)</A><B>$(A)</B>" + tail,
        head + "<A>$(B)$(B)</A><B>$(C)$(C)</B><C>$(D)$(D)</D><D>" + std::string(1000, 'x') + "</D>" + tail,
        head + "<A>$(" + std::string(200, 'n') + ")</A>" + tail,
        head + "<A>$(A" + tail,
        head + Repeat("<N>", 10000) + Repeat("</N>", 10000) + tail,
        head + "<A v=\"" + std::string(1 << 20, 'v') + "\"/>" + tail,
    };
    for (const std::string& s : shapes)
        visit("script shape", reinterpret_cast<const uint8_t*>(s.data()), s.size());
}

TEST(Robustness, SetupScript)
{
    robust::Runner runner("script", [](const uint8_t* data, size_t size) {
        CSetupScript script;
        if (script.LoadBuffer(reinterpret_cast<const char*>(data), static_cast<uint32_t>(size)))
            return 0;
        if (!script.SetupVariables(L"T:\\tests\\robustness\\corpus"))
            return 0;
        return script.ExpandVariables() == 0 ? 1 : 0;
    });
    robust::TargetOptions options;
    options.extra = ScriptShapes;
    runner.Run({robust::ReadFile(Corpus(L"SetupScript.xml"))}, options);
}

}  // namespace
