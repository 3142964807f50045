/*
 * Tests the XML interface built on TinyXML: parsing and what it refuses, encodings, printing,
 * walking, editing, files, argument checks and exhausted memory. Small helpers wrap the calls and
 * check their return codes, and many tests go from text to tree to text and back, comparing the
 * results. Nodes live in their document, so a document is freed only after the last look at its
 * nodes. The replaced operator new and delete serve the whole program and share two counters,
 * which the last test uses to make a chosen allocation fail and to look for leaks.
 */
#include <gtest/gtest.h>

#include <windows.h>

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <new>
#include <string>
#include <vector>

#include "common/base/xml_document.h"

// Allocation failures are injected through the program's own operator new,
// which TinyXML (linked statically) uses as well. g_failAt counts down the
// allocations to let through; g_live counts blocks not yet freed.
namespace {
// At -1 nothing fails. Once the countdown reaches 0 it stays there, so every later allocation
// fails too, until the value is set back: with 2, two blocks are handed out and the third request
// throws.
long g_failAt = -1;
// Compared before and after a call, not with 0, because other blocks of the program are alive at
// the same time.
long g_live = 0;
}
// The vectors of the tests come through here as well, so g_failAt may be set only around the call
// under test.
void* operator new(size_t n)
{
    if (g_failAt == 0)
        throw std::bad_alloc();
    if (g_failAt > 0)
        --g_failAt;
    // malloc(0) may return null, while operator new must return a real pointer even for size 0.
    // Asking for one byte leaves null with the single meaning of no memory.
    void* p = malloc(n ? n : 1);
    if (!p)
        throw std::bad_alloc();
    ++g_live;
    return p;
}
void* operator new(size_t n, const std::nothrow_t&) noexcept
{
    try {
        // Going through the throwing form keeps one countdown and one live count for both; the
        // exception must end here because this form is noexcept.
        return operator new(n);
    } catch (...) {
        return nullptr;
    }
}
// The pair is malloc/free underneath on purpose.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void operator delete(void* p) noexcept
{
    // Deleting null is legal and matches no allocation, so it must not lower g_live.
    if (p) {
        --g_live;
        free(p);
    }
}
// The other forms forward to the plain one, so that a block is counted off once whichever form the
// compiler picks.
void operator delete(void* p, size_t) noexcept { operator delete(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { operator delete(p); }

namespace {

// Size 0 makes the parser read up to the terminating NUL. The caller must free the document. A
// failed parse is recorded and null comes back, which is why several tests assert the result
// before they use it.
XmlDocument Parse(const std::string& text)
{
    XmlDocument doc = nullptr;
    EXPECT_EQ(CL_OK, XmlParseBuffer(text.c_str(), 0, &doc)) << text;
    return doc;
}

// The first call, without a buffer, asks for the size, which includes the NUL; the second fills
// the string. The NUL is then cut off: "<a>x</a>" prints with a line break as 9 characters, so n
// is 10 and the string keeps 9.
std::string Print(XmlDocument doc)
{
    uint32_t n = 0;
    if (XmlPrintToBuffer(doc, nullptr, &n) != CL_OK)
        return "(print failed)";
    std::string s(n, '#');
    EXPECT_EQ(CL_OK, XmlPrintToBuffer(doc, &s[0], &n));
    s.resize(n - 1);
    return s;
}

// An element that does not begin with text gives CL_OK and null, so a caller must test for null
// before making a string of the result.
const char* Text(XmlNode e)
{
    const char* t = nullptr;
    EXPECT_EQ(CL_OK, XmlGetText(e, &t));
    return t;
}

// No match is not an error: the call reports CL_OK and gives null. A chained Find on that null
// then fails its own check, since a null parent is refused.
XmlNode Find(XmlNode parent, const char* name)
{
    XmlNode n = nullptr;
    EXPECT_EQ(CL_OK, XmlFindChild(parent, name, &n));
    return n;
}

std::vector<XmlNode> Children(XmlNode node)
{
    uint32_t n = 0;
    EXPECT_EQ(CL_OK, XmlGetChildElements(node, nullptr, &n));
    std::vector<XmlNode> v(n);
    // An empty vector may have a null data pointer, which the interface would take for another
    // count query, so the second call is left out.
    if (n) {
        EXPECT_EQ(CL_OK, XmlGetChildElements(node, v.data(), &n));
    }
    return v;
}

// Name, attributes and text of every element, depth first: what a walk
// through the interface sees of a tree.
std::string Dump(XmlNode e)
{
    // For <a x="1">t<b/></a> the result is "(a x=1 't'(b))". Comments and the declaration leave no
    // trace, so two trees that differ only in those give the same string.
    const char* name = nullptr;
    EXPECT_EQ(CL_OK, XmlGetName(e, &name));
    std::string s = std::string("(") + name;
    uint32_t n = 0;
    EXPECT_EQ(CL_OK, XmlGetAttributes(e, nullptr, &n));
    std::vector<XmlAttributePair> attrs(n);
    if (n) {
        EXPECT_EQ(CL_OK, XmlGetAttributes(e, attrs.data(), &n));
    }
    for (const XmlAttributePair& a : attrs)
        s += std::string(" ") + a.name + "=" + a.value;
    // Without text no quotes are written.
    if (const char* t = Text(e))
        s += std::string(" '") + t + "'";
    for (XmlNode c : Children(e))
        s += Dump(c);
    return s + ")";
}

// A document shaped like a package's setup script.
const char kScript[] =
    "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
    "<Config>\n"
    "  <SetupInfo>\n"
    "    <ProductName>Key Tools</ProductName>\n"
    "    <Version>1.2.3</Version>\n"
    "  </SetupInfo>\n"
    "  <CustomString>\n"
    "    <Title><zh_cn>\xE5\xAE\x89\xE8\xA3\x85</zh_cn><en_us>Setup &amp; tools</en_us></Title>\n"
    "  </CustomString>\n"
    "  <Insall>\n"
    "    <CopyFile Src=\"csp.dll\" Dst=\"$(SysDir)\\csp.dll\" Register=\"true\"/>\n"
    "    <!-- registry -->\n"
    "    <SetRegister Key=\"HKLM\\Software\\Vendor\" Name=\"Path\" Value=\"a&lt;b\"/>\n"
    "  </Insall>\n"
    "</Config>\n";

// The process id keeps test runs at the same time apart. GetTempPathA ends its result with a
// backslash, so none is added here.
std::string TempPath(const char* tag)
{
    char dir[MAX_PATH];
    GetTempPathA(MAX_PATH, dir);
    return std::string(dir) + "xmltest_" + std::to_string(GetCurrentProcessId()) + "_" + tag;
}

// ASSERT_TRUE needs a void function and returns from this one alone, so after a failed open the
// calling test goes on. Binary mode puts the bytes on disk as given, including "\r\n" and a
// byte-order mark.
void WriteFile(const std::string& path, const std::string& bytes)
{
    FILE* f = fopen(path.c_str(), "wb");
    ASSERT_TRUE(f);
    fwrite(bytes.data(), 1, bytes.size(), f);
    fclose(f);
}

// Binary mode keeps the CR bytes, which the check of saved line breaks depends on. A file that
// cannot be opened reads as an empty string.
std::string ReadFile(const std::string& path)
{
    std::string s;
    FILE* f = fopen(path.c_str(), "rb");
    if (!f)
        return s;
    char buf[512];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, f)) > 0)
        s.append(buf, n);
    fclose(f);
    return s;
}

// A handle that is not null and is no document. Placed in an output before a call, it shows
// whether a failing call really wrote null. It must not be handed to the interface as a document
// or freed.
XmlDocument Sentinel() { return reinterpret_cast<XmlDocument>(&g_live); }

}

TEST(XmlParseBuffer, TerminatedInPlaceAndUnterminatedFromACopy)
{
    // The range ends at the end of a page with an inaccessible page behind
    // it: reading past the given size would fault.
    SYSTEM_INFO si;
    GetSystemInfo(&si);
    char* pages = static_cast<char*>(VirtualAlloc(nullptr, 2 * si.dwPageSize, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE));
    ASSERT_TRUE(pages);
    DWORD old;
    ASSERT_TRUE(VirtualProtect(pages + si.dwPageSize, si.dwPageSize, PAGE_NOACCESS, &old));
    const std::string text = "<a>x</a>";
    // The text's 8 bytes take the last 8 of the first page. Its final byte is '>' and not NUL, so
    // even a look for a terminator behind it would touch the blocked page.
    char* at = pages + si.dwPageSize - text.size();
    memcpy(at, text.data(), text.size());
    XmlDocument doc = nullptr;
    ASSERT_EQ(CL_OK, XmlParseBuffer(at, text.size(), &doc));
    EXPECT_STREQ("x", Text(Find(doc, "a")));
    XmlFreeDocument(doc);
    VirtualFree(pages, 0, MEM_RELEASE);

    // A string built with an explicit length keeps a NUL in its middle, where a plain literal
    // would end at it. In the last row the parser sees only "<a>x", an element without an end tag.
    struct Case { std::string bytes; uint32_t size; ClErrorCode rc; };
    const Case cases[] = {
        {std::string("<a>x</a>\0", 9), 9, CL_OK},         // last byte NUL: as it is
        {"<a>x</a><b", 8, CL_OK},                         // bytes past size are not read
        {std::string("<a>x</a>\0<b", 11), 11, CL_OK},     // copy; parse ends at the first NUL
        {"<a>x</a>", 0, CL_OK},                           // size 0: NUL-terminated
        {std::string("<a>x\0</a>", 9), 9, CL_ERR_XML_PARSE}, // cut by the NUL
    };
    for (const Case& c : cases) {
        doc = Sentinel();
        EXPECT_EQ(c.rc, XmlParseBuffer(c.bytes.data(), c.size, &doc)) << c.bytes;
        if (c.rc == CL_OK)
            XmlFreeDocument(doc);
        else
            EXPECT_EQ(nullptr, doc);
    }
}

TEST(XmlParseBuffer, RefusesTextThatIsNoSoundDocument)
{
    // Besides broken structure, the rows try faulty references: a bare ampersand, unknown names, a
    // missing semicolon, no digits, a capital X. Numbers must name a character, so 0, the
    // surrogate D800 and 110000, one past the last code point 10FFFF, are refused. The twenty
    // nines do not fit into 64 bits, so a value that wrapped round must not pass either.
    const char* bad[] = {
        "", "  \r\n\t ",                                      // empty
        "<?xml version=\"1.0\"?>", "<!-- only a comment -->", // no element
        "<?xml version=\"1.0\" enc",                          // cut inside the declaration
        "<a>", "<a><b></a>", "<a x='1' x='2'/>", "text only",
        "<a>&#xZZ;</a>", "<a>R&D</a>", "<a>&foo;</a>", "<a v='&bogus;'/>", "<a>&amp</a>",
        "<a>x &</a>", "<a>&#0;</a>", "<a>&#x110000;</a>", "<a>&#xD800;</a>",
        "<a>&#99999999999999999999;</a>", "<a>&#X41;</a>", "<a>&#;</a>",
        "<a v=\"x<!--y\" w='&bogus;'/>", // markup inside a value hides nothing
    };
    for (const char* text : bad) {
        XmlDocument doc = Sentinel();
        EXPECT_EQ(CL_ERR_XML_PARSE, XmlParseBuffer(text, 0, &doc)) << text;
        EXPECT_EQ(nullptr, doc) << text;
    }

    struct Good { const char* text; const char* value; };
    // An ampersand is free to stand alone in a CDATA section or a comment. Hex digits may mix
    // upper and lower case: &#x4e2D; becomes the UTF-8 bytes E4 B8 AD.
    const Good good[] = {
        {"<?xml version=\"1.0\" encoding=\"utf-8\"?><a>&amp;&lt;&gt;&quot;&apos;&#65;&#x42;&#x4e2D;</a>",
         "&<>\"'AB\xE4\xB8\xAD"},
        {"<a>&#x01;</a>", "\x01"}, // how the printer writes control characters
        {"<a><![CDATA[R&D]]></a>", "R&D"},
        {"<a v='>&amp;\"' w=\"'&lt;\">x</a>", "x"},
        {"<?xml version=\"1.0\"?><!DOCTYPE a><!-- R&D --><a>x</a>", "x"},
    };
    for (const Good& g : good) {
        XmlDocument doc = Parse(g.text);
        ASSERT_TRUE(doc);
        EXPECT_STREQ(g.value, Text(Find(doc, "a"))) << g.text;
        XmlFreeDocument(doc);
    }
}

TEST(XmlParseBuffer, CutOffScriptFailsAtEveryLength)
{
    const std::string text = kScript;
    // Behind the root's end tag only a line break follows, so from this length on the document is
    // complete and parses.
    const size_t rootEnd = text.find("</Config>") + strlen("</Config>");
    // Starts at 1 because size 0 means NUL-terminated text: the parser would read the whole script
    // and succeed.
    for (size_t n = 1; n < rootEnd; ++n) {
        XmlDocument doc = Sentinel();
        ASSERT_EQ(CL_ERR_XML_PARSE, XmlParseBuffer(text.data(), n, &doc)) << "cut at " << n << ": " << text.substr(0, n);
        ASSERT_EQ(nullptr, doc);
    }
    XmlDocument doc = nullptr;
    EXPECT_EQ(CL_OK, XmlParseBuffer(text.data(), rootEnd, &doc));
    XmlFreeDocument(doc);
}

TEST(XmlEncoding, DeclarationTexts)
{
    // The id is set to 99 before each call, so 99 in a row means that the failed call left it
    // alone. An encoding that is unknown, empty or absent is still CL_OK; the error is for a
    // document whose first node is not a declaration.
    struct Case { const char* text; ClErrorCode rc; XmlEncodingId id; };
    const Case cases[] = {
        {"<?xml version=\"1.0\" encoding=\"utf-8\"?><a/>", CL_OK, XML_ENC_UTF8},
        {"<?xml version=\"1.0\" encoding=\"UTF-8\"?><a/>", CL_OK, XML_ENC_UTF8},
        {"\xEF\xBB\xBF<?xml version=\"1.0\" encoding=\"utf-8\"?><a/>", CL_OK, XML_ENC_UTF8},
        {"<?xml version=\"1.0\" encoding=\"GBK\"?><a/>", CL_OK, XML_ENC_GBK},
        {"<?xml version=\"1.0\" encoding=\"Gb18030\"?><a/>", CL_OK, XML_ENC_GB18030},
        {"<?xml version=\"1.0\" encoding=\"gb2312\"?><a/>", CL_OK, XML_ENC_GB2312},
        {"<?xml version=\"1.0\" encoding=\"iso-8859-1\"?><a/>", CL_OK, XML_ENC_UNKNOWN},
        {"<?xml version=\"1.0\" encoding=\"\"?><a/>", CL_OK, XML_ENC_UNKNOWN},
        {"<?xml version=\"1.0\"?><a/>", CL_OK, XML_ENC_UNKNOWN},
        {"<!-- first --><?xml version=\"1.0\" encoding=\"utf-8\"?><a/>", CL_ERR_BAD_DATA, 99},
        {"<a/>", CL_ERR_BAD_DATA, 99},
    };
    for (const Case& c : cases) {
        XmlDocument doc = Parse(c.text);
        ASSERT_TRUE(doc);
        XmlEncodingId id = 99;
        // Asked through an element: the node's document answers.
        EXPECT_EQ(c.rc, XmlGetEncoding(Find(doc, "a"), &id)) << c.text;
        EXPECT_EQ(c.id, id) << c.text;
        XmlFreeDocument(doc);
    }

    // These are the spellings that XmlCreateDocument puts into a declaration, while reading one
    // ignores letter case.
    EXPECT_STREQ("utf-8", XmlEncodingName(XML_ENC_UTF8));
    EXPECT_STREQ("gbk", XmlEncodingName(XML_ENC_GBK));
    EXPECT_STREQ("GB18030", XmlEncodingName(XML_ENC_GB18030));
    EXPECT_STREQ("gb2312", XmlEncodingName(XML_ENC_GB2312));
    EXPECT_EQ(nullptr, XmlEncodingName(XML_ENC_UNKNOWN));
    EXPECT_EQ(nullptr, XmlEncodingName(4));
}

TEST(XmlCreateDocument, DeclarationPerEncodingReadsBack)
{
    // The printer puts a blank before the closing "?>", so the expected texts have it although the
    // parsed sources in other tests do not.
    struct Case { XmlEncodingId id; const char* decl; };
    const Case cases[] = {
        {XML_ENC_UTF8, "<?xml version=\"1.0\" encoding=\"utf-8\" ?>"},
        {XML_ENC_GBK, "<?xml version=\"1.0\" encoding=\"gbk\" ?>"},
        {XML_ENC_GB18030, "<?xml version=\"1.0\" encoding=\"GB18030\" ?>"},
        {XML_ENC_GB2312, "<?xml version=\"1.0\" encoding=\"gb2312\" ?>"},
        {XML_ENC_UNKNOWN, "<?xml version=\"1.0\" ?>"}, // no encoding written
    };
    for (const Case& c : cases) {
        XmlDocument doc = Sentinel();
        ASSERT_EQ(CL_OK, XmlCreateDocument(c.id, &doc));
        EXPECT_EQ(std::string(c.decl) + "\n", Print(doc));
        // A declaration without an element is refused by the parser, so the document needs one
        // before it can be read back.
        ASSERT_EQ(CL_OK, XmlAddElement(doc, "a", nullptr, nullptr));
        XmlDocument back = Parse(Print(doc));
        XmlEncodingId id = 99;
        EXPECT_EQ(CL_OK, XmlGetEncoding(back, &id));
        EXPECT_EQ(c.id, id);
        XmlFreeDocument(back);
        XmlFreeDocument(doc);
    }
    XmlDocument doc = Sentinel();
    // Ids outside the known set are refused, unlike XML_ENC_UNKNOWN, which is accepted and leaves
    // the encoding out.
    EXPECT_EQ(CL_ERR_INVALID_PARAM, XmlCreateDocument(4, &doc));
    EXPECT_EQ(CL_ERR_INVALID_PARAM, XmlCreateDocument(-2, &doc));
    EXPECT_EQ(CL_ERR_INVALID_PARAM, XmlCreateDocument(XML_ENC_UTF8, nullptr));
}

TEST(XmlCreateDocument, Gb18030BytesPassThroughUnchanged)
{
    // "\xD6\xD0\xCE\xC4" is two GBK characters, "\x81\x30\x89\x38" one
    // four-byte GB18030 character; the interface converts nothing.
    const char* text = "\xD6\xD0\xCE\xC4 \x81\x30\x89\x38";
    XmlDocument doc = nullptr;
    ASSERT_EQ(CL_OK, XmlCreateDocument(XML_ENC_GB18030, &doc));
    XmlNode config = nullptr, item = nullptr;
    ASSERT_EQ(CL_OK, XmlAddElement(doc, "Config", nullptr, &config));
    ASSERT_EQ(CL_OK, XmlAddElement(config, "Item", text, &item));
    ASSERT_EQ(CL_OK, XmlSetAttribute(item, "Name", text));
    // Nested elements are indented by four blanks, and an element that holds only text stays on
    // one line. The bytes must appear unescaped both in the attribute and in the text.
    EXPECT_EQ(std::string("<?xml version=\"1.0\" encoding=\"GB18030\" ?>\n<Config>\n    <Item Name=\"") + text +
                  "\">" + text + "</Item>\n</Config>\n",
              Print(doc));

    XmlDocument back = Parse(Print(doc));
    XmlEncodingId id = 99;
    EXPECT_EQ(CL_OK, XmlGetEncoding(back, &id));
    EXPECT_EQ(XML_ENC_GB18030, id);
    XmlNode backItem = Find(Find(back, "Config"), "Item");
    EXPECT_STREQ(text, Text(backItem));
    const char* name = nullptr;
    EXPECT_EQ(CL_OK, XmlGetAttribute(backItem, "Name", &name));
    EXPECT_STREQ(text, name);
    XmlFreeDocument(back);
    XmlFreeDocument(doc);
}

TEST(XmlPrintToBuffer, SizeBoundaries)
{
    XmlDocument doc = Parse("<a>x</a>");
    const std::string expect = "<a>x</a>\n";
    uint32_t n = 0;
    ASSERT_EQ(CL_OK, XmlPrintToBuffer(doc, nullptr, &n));
    ASSERT_EQ(expect.size() + 1, n);

    std::vector<char> buf(n + 4, '#');
    uint32_t len = n - 1; // the text's length: no room for the NUL
    EXPECT_EQ(CL_ERR_BUFFER_TOO_SMALL, XmlPrintToBuffer(doc, buf.data(), &len));
    EXPECT_EQ(n - 1, len);
    // A buffer that is too small stays untouched, without even a cut-off text. The length also
    // stays as passed and is not raised to the need, so a caller learns the need only from a call
    // with a null buffer.
    EXPECT_EQ(std::string(buf.size(), '#'), std::string(buf.begin(), buf.end()));

    for (uint32_t cap : {n, n + 4}) {
        // The length goes in as the capacity and comes out as the bytes used, NUL included: 14 in
        // the second round gives 10.
        len = cap;
        EXPECT_EQ(CL_OK, XmlPrintToBuffer(doc, buf.data(), &len));
        EXPECT_EQ(n, len);
        EXPECT_STREQ(expect.c_str(), buf.data());
    }
    XmlFreeDocument(doc);
}

TEST(XmlScript, WalkAndRebuild)
{
    XmlDocument doc = Parse(kScript);
    ASSERT_TRUE(doc);
    XmlEncodingId enc = 99;
    ASSERT_EQ(CL_OK, XmlGetEncoding(doc, &enc));
    XmlNode config = Find(doc, "Config");
    ASSERT_TRUE(config);

    // Child elements: the count query, an exact array, one element short.
    uint32_t n = 0;
    ASSERT_EQ(CL_OK, XmlGetChildElements(config, nullptr, &n));
    ASSERT_EQ(3u, n);
    XmlNode kids[3] = {};
    uint32_t shortCount = 2;
    // Two slots for three children: the call stores no handle at all and leaves the count at 2, so
    // a caller cannot use it to fetch the first few.
    EXPECT_EQ(CL_ERR_BUFFER_TOO_SMALL, XmlGetChildElements(config, kids, &shortCount));
    EXPECT_EQ(2u, shortCount);
    EXPECT_EQ(nullptr, kids[0]);
    // n still holds 3 from the count query, the exact size of the array.
    ASSERT_EQ(CL_OK, XmlGetChildElements(config, kids, &n));
    const char* names[3] = {};
    for (int i = 0; i < 3; ++i)
        XmlGetName(kids[i], &names[i]);
    EXPECT_STREQ("SetupInfo", names[0]);
    EXPECT_STREQ("CustomString", names[1]);
    EXPECT_STREQ("Insall", names[2]);

    // Localized children and entity-decoded text.
    XmlNode title = Find(Find(config, "CustomString"), "Title");
    EXPECT_STREQ("\xE5\xAE\x89\xE8\xA3\x85", Text(Find(title, "zh_cn")));
    EXPECT_STREQ("Setup & tools", Text(Find(title, "en_us")));
    EXPECT_EQ(nullptr, Text(title)); // first child is an element

    // The comment between the actions is skipped.
    std::vector<XmlNode> actions = Children(kids[2]);
    ASSERT_EQ(2u, actions.size());
    // Attributes follow the same rule as child elements: with room for two of the three, nothing
    // is handed out and the count stays.
    XmlAttributePair pairs[3] = {};
    uint32_t count = 2;
    EXPECT_EQ(CL_ERR_BUFFER_TOO_SMALL, XmlGetAttributes(actions[0], pairs, &count));
    EXPECT_EQ(2u, count);
    count = 3;
    ASSERT_EQ(CL_OK, XmlGetAttributes(actions[0], pairs, &count));
    EXPECT_STREQ("Src", pairs[0].name);
    EXPECT_STREQ("csp.dll", pairs[0].value);
    EXPECT_STREQ("Dst", pairs[1].name);
    EXPECT_STREQ("$(SysDir)\\csp.dll", pairs[1].value);
    EXPECT_STREQ("Register", pairs[2].name);
    // Not null at the start, so that the failed lookup below has to set it to null.
    const char* value = "x";
    EXPECT_EQ(CL_ERR_XML_NO_ATTRIBUTE, XmlGetAttribute(actions[0], "register", &value)); // case counts
    EXPECT_EQ(nullptr, value);
    EXPECT_EQ(CL_OK, XmlGetAttribute(actions[1], "Value", &value));
    EXPECT_STREQ("a<b", value);

    // Rebuild through the interface alone, print, read back: same tree.
    XmlDocument copy = nullptr;
    ASSERT_EQ(CL_OK, XmlCreateDocument(enc, &copy));
    struct Copier {
        // A failed assertion returns from this level of the recursion alone; the levels above
        // carry on with their next child, so one fault may be reported along with others that
        // follow from it.
        static void Run(XmlNode from, XmlNode toParent)
        {
            const char* name = nullptr;
            XmlGetName(from, &name);
            XmlNode to = nullptr;
            // The text is null for an element that begins with another element, such as SetupInfo,
            // and the new element then gets none.
            ASSERT_EQ(CL_OK, XmlAddElement(toParent, name, Text(from), &to));
            uint32_t k = 0;
            XmlGetAttributes(from, nullptr, &k);
            std::vector<XmlAttributePair> a(k);
            if (k)
                XmlGetAttributes(from, a.data(), &k);
            for (const XmlAttributePair& p : a)
                ASSERT_EQ(CL_OK, XmlSetAttribute(to, p.name, p.value));
            for (XmlNode c : Children(from))
                Run(c, to);
        }
    };
    // Only the tree below Config is copied. The declaration comes from XmlCreateDocument and the
    // comment is lost, so the trees are compared by Dump and not by their printed text.
    Copier::Run(config, copy);
    const std::string printed = Print(copy);
    // Reading decoded the entities, so printing has to escape them again; a plain "&" here would
    // make the parse below fail.
    EXPECT_NE(std::string::npos, printed.find("<en_us>Setup &amp; tools</en_us>")) << printed;
    EXPECT_NE(std::string::npos, printed.find("Value=\"a&lt;b\"")) << printed;
    XmlDocument back = Parse(printed);
    ASSERT_TRUE(back);
    EXPECT_EQ(Dump(config), Dump(Find(back, "Config")));
    XmlEncodingId backEnc = 99;
    EXPECT_EQ(CL_OK, XmlGetEncoding(back, &backEnc));
    EXPECT_EQ(XML_ENC_UTF8, backEnc);
    XmlFreeDocument(back);
    XmlFreeDocument(copy);
    XmlFreeDocument(doc);
}

TEST(XmlFindChild, MatchesElementsOnly)
{
    XmlDocument doc = Parse("<r><a>Config</a><a>Config<Config>inner</Config></a></r>");
    std::vector<XmlNode> a = Children(Find(doc, "r"));
    ASSERT_EQ(2u, a.size());
    // TinyXML keeps a text's content in the same value field as an element's name, so a search by
    // value alone would find the text "Config". The sentinel shows that no match writes null.
    XmlNode found = Sentinel();
    EXPECT_EQ(CL_OK, XmlFindChild(a[0], "Config", &found)); // only a text reads "Config"
    EXPECT_EQ(nullptr, found);
    found = Find(a[1], "Config");
    ASSERT_TRUE(found);
    EXPECT_STREQ("inner", Text(found));
    EXPECT_EQ(nullptr, Find(doc, "R")); // case counts
    XmlFreeDocument(doc);
}

TEST(XmlSetText, ReplacesOrInsertsTextNeverRenamesElements)
{
    // For the same reason, setting the value of whatever child comes first would rename <b> to
    // <new>. The rows with a <b> check that the element survives and that the text goes into a
    // text node.
    struct Case { const char* before; const char* after; };
    const Case cases[] = {
        {"<a>old</a>", "<a>new</a>\n"},
        {"<a />", "<a>new</a>\n"},
        {"<a><b>x</b></a>", "<a>\n    new\n    <b>x</b>\n</a>\n"},   // child element kept, text put first
        {"<a><b />tail</a>", "<a>\n    <b />\n    new\n</a>\n"},      // the first text child is replaced
        {"<a><![CDATA[old]]></a>", "<a>\n    <![CDATA[new]]>\n</a>\n"},
    };
    for (const Case& c : cases) {
        XmlDocument doc = Parse(c.before);
        XmlNode a = Find(doc, "a");
        ASSERT_EQ(CL_OK, XmlSetText(a, "new")) << c.before;
        EXPECT_EQ(c.after, Print(doc)) << c.before;
        XmlDocument back = Parse(Print(doc));
        // The edited tree and the tree read back from its print must look the same, which catches
        // an edit that holds in memory but is lost in the text.
        EXPECT_EQ(Dump(a), Dump(Find(back, "a"))) << c.before;
        XmlFreeDocument(back);
        XmlFreeDocument(doc);
    }

    // Texts that must be escaped, and a CDATA section asked to hold "]]>".
    const char* texts[] = {"a]]>b & <c> \"'\x01", "\xE4\xB8\xAD"};
    // A CDATA section ends at the first "]]>", so the first text cannot stand in one as it is.
    // Only the value after reading back is compared, which leaves the printer free in how it
    // writes the section.
    for (const char* before : {"<a>x</a>", "<a><![CDATA[x]]></a>"}) {
        for (const char* t : texts) {
            XmlDocument doc = Parse(before);
            ASSERT_EQ(CL_OK, XmlSetText(Find(doc, "a"), t));
            XmlDocument back = Parse(Print(doc));
            ASSERT_TRUE(back) << Print(doc);
            EXPECT_STREQ(t, Text(Find(back, "a"))) << Print(doc);
            XmlFreeDocument(back);
            XmlFreeDocument(doc);
        }
    }
}

TEST(XmlInterface, WrongKindsAndNullArguments)
{
    // Document and node handles are accepted for each other by the compiler, as the calls below
    // show, so a mix-up of the two kinds can be caught only at run time.
    XmlDocument doc = Parse("<a x=\"1\">t</a>");
    XmlNode a = Find(doc, "a");
    const char* s = nullptr;
    uint32_t n = 5;
    XmlNode node = nullptr;
    XmlEncodingId id;
    // A document is no element; an element is no document.
    EXPECT_EQ(CL_ERR_INVALID_PARAM, XmlGetName(doc, &s));
    EXPECT_EQ(CL_ERR_INVALID_PARAM, XmlGetText(doc, &s));
    EXPECT_EQ(CL_ERR_INVALID_PARAM, XmlGetAttributes(doc, nullptr, &n));
    EXPECT_EQ(CL_ERR_INVALID_PARAM, XmlGetAttribute(doc, "x", &s));
    EXPECT_EQ(CL_ERR_INVALID_PARAM, XmlSetText(doc, "t"));
    EXPECT_EQ(CL_ERR_INVALID_PARAM, XmlSetAttribute(doc, "x", "2"));
    // Were this to free anything, the rest of the test would work on a dead document.
    EXPECT_EQ(CL_ERR_INVALID_PARAM, XmlFreeDocument(a));
    EXPECT_EQ(CL_ERR_INVALID_PARAM, XmlPrintToBuffer(a, nullptr, &n));
    EXPECT_EQ(CL_ERR_INVALID_PARAM, XmlSaveFile(a, TempPath("kind.xml").c_str()));
    // Null and empty arguments.
    EXPECT_EQ(CL_ERR_INVALID_PARAM, XmlParseBuffer(nullptr, 0, &node));
    EXPECT_EQ(CL_ERR_INVALID_PARAM, XmlParseBuffer("<a/>", 0, nullptr));
    EXPECT_EQ(CL_ERR_INVALID_PARAM, XmlLoadFile(nullptr, &node));
    EXPECT_EQ(CL_ERR_INVALID_PARAM, XmlLoadFile("", &node));
    EXPECT_EQ(CL_ERR_INVALID_PARAM, XmlFreeDocument(nullptr));
    EXPECT_EQ(CL_ERR_INVALID_PARAM, XmlGetEncoding(nullptr, &id));
    EXPECT_EQ(CL_ERR_INVALID_PARAM, XmlGetEncoding(a, nullptr));
    EXPECT_EQ(CL_ERR_INVALID_PARAM, XmlGetChildElements(nullptr, nullptr, &n));
    EXPECT_EQ(CL_ERR_INVALID_PARAM, XmlGetChildElements(a, nullptr, nullptr));
    EXPECT_EQ(CL_ERR_INVALID_PARAM, XmlFindChild(a, nullptr, &node));
    EXPECT_EQ(CL_ERR_INVALID_PARAM, XmlFindChild(nullptr, "a", &node));
    EXPECT_EQ(CL_ERR_INVALID_PARAM, XmlGetName(nullptr, &s));
    EXPECT_EQ(CL_ERR_INVALID_PARAM, XmlGetText(a, nullptr));
    EXPECT_EQ(CL_ERR_INVALID_PARAM, XmlGetAttributes(a, nullptr, nullptr));
    EXPECT_EQ(CL_ERR_INVALID_PARAM, XmlGetAttribute(a, nullptr, &s));
    // Text and output may be null for this call, as other tests use it, so the refusals come from
    // the parent or the name.
    EXPECT_EQ(CL_ERR_INVALID_PARAM, XmlAddElement(nullptr, "b", nullptr, nullptr));
    EXPECT_EQ(CL_ERR_INVALID_PARAM, XmlAddElement(a, "", nullptr, nullptr));
    EXPECT_EQ(CL_ERR_INVALID_PARAM, XmlAddElement(a, nullptr, "t", nullptr));
    EXPECT_EQ(CL_ERR_INVALID_PARAM, XmlSetText(a, nullptr));
    EXPECT_EQ(CL_ERR_INVALID_PARAM, XmlSetAttribute(a, "", "2"));
    EXPECT_EQ(CL_ERR_INVALID_PARAM, XmlSetAttribute(a, "x", nullptr));
    EXPECT_EQ(CL_ERR_INVALID_PARAM, XmlSaveFile(doc, nullptr));
    EXPECT_EQ(CL_ERR_INVALID_PARAM, XmlPrintToBuffer(doc, nullptr, nullptr));
    EXPECT_EQ(CL_ERR_INVALID_PARAM, XmlGetCondenseWhiteSpace(nullptr));
    // Nothing of it changed the document.
    EXPECT_EQ("<a x=\"1\">t</a>\n", Print(doc));
    XmlFreeDocument(doc);
}

TEST(XmlCondenseWhiteSpace, ProcessWideSetting)
{
    int on = -1;
    ASSERT_EQ(CL_OK, XmlGetCondenseWhiteSpace(&on));
    // This holds only as long as no earlier test in the same process has switched the setting off.
    EXPECT_EQ(1, on); // on at start
    const char* text = "<a>  x \n  y  </a>";
    struct Case { int set; int reads; const char* value; };
    // Only 1 switches condensing on; 2 reads back as 0. When on, runs of white space become one
    // blank and the ends are trimmed. The last row sets 1 again, so the tests that follow find the
    // setting as it was at the start.
    const Case cases[] = {{0, 0, "  x \n  y  "}, {1, 1, "x y"}, {2, 0, "  x \n  y  "}, {1, 1, "x y"}};
    for (const Case& c : cases) {
        EXPECT_EQ(CL_OK, XmlSetCondenseWhiteSpace(c.set));
        int got = -1;
        XmlGetCondenseWhiteSpace(&got);
        EXPECT_EQ(c.reads, got);
        // The text is parsed anew in each round, because the setting acts while a document is
        // read.
        XmlDocument doc = Parse(text);
        EXPECT_STREQ(c.value, Text(Find(doc, "a"))) << c.set;
        XmlFreeDocument(doc);
    }
}

TEST(XmlFiles, SaveLoadAndUnreadableFiles)
{
    const std::string path = TempPath("script.xml");
    XmlDocument doc = Parse(kScript);
    ASSERT_EQ(CL_OK, XmlSaveFile(doc, path.c_str()));
    // Saved in text mode, as the parser saves files: CRLF line breaks.
    const std::string bytes = ReadFile(path);
    EXPECT_EQ(0u, bytes.find("<?xml version=\"1.0\" encoding=\"utf-8\" ?>\r\n<Config>\r\n")) << bytes;
    XmlDocument loaded = Sentinel();
    ASSERT_EQ(CL_OK, XmlLoadFile(path.c_str(), &loaded));
    // The CRLF breaks on disk leave no trace in the loaded tree: both documents print the same.
    EXPECT_EQ(Print(doc), Print(loaded));
    XmlFreeDocument(loaded);

    // A byte-order mark gives the encoding when the declaration has none.
    WriteFile(path, "\xEF\xBB\xBF<?xml version=\"1.0\"?>\r\n<a>\xE4\xB8\xAD</a>");
    ASSERT_EQ(CL_OK, XmlLoadFile(path.c_str(), &loaded));
    EXPECT_STREQ("\xE4\xB8\xAD", Text(Find(loaded, "a")));
    XmlFreeDocument(loaded);

    // The checks of parsed text apply to files too.
    for (const char* content : {"", "<?xml version=\"1.0\"?>", "<a>R&D</a>", "<a><b></a>"}) {
        WriteFile(path, content);
        loaded = Sentinel();
        EXPECT_EQ(CL_ERR_XML_PARSE, XmlLoadFile(path.c_str(), &loaded)) << content;
        EXPECT_EQ(nullptr, loaded);
    }
    DeleteFileA(path.c_str());
    // A missing file gives the same code as bad content, so a caller cannot tell the two apart by
    // the result.
    EXPECT_EQ(CL_ERR_XML_PARSE, XmlLoadFile(path.c_str(), &loaded));

    // A folder is no file to write.
    const std::string dir = TempPath("dir");
    ASSERT_TRUE(CreateDirectoryA(dir.c_str(), nullptr));
    // Saving reports a path it cannot write with CL_ERR_FAILED, while loading the same folder
    // below gives the parse code.
    EXPECT_EQ(CL_ERR_FAILED, XmlSaveFile(doc, dir.c_str()));
    EXPECT_EQ(CL_ERR_XML_PARSE, XmlLoadFile(dir.c_str(), &loaded));
    RemoveDirectoryA(dir.c_str());
    XmlFreeDocument(doc);
}

TEST(XmlAllocationFailure, NothingHalfBuiltIsLeft)
{
    // Each step fails at every allocation in turn until it succeeds; a
    // failure must leave neither blocks nor changes behind.
    struct Step {
        const char* name;
        // A plain function pointer, so the lambdas below must not capture anything; what they need
        // is the document passed in.
        ClErrorCode (*run)(XmlDocument doc);
    };
    const Step steps[] = {
        {"create", [](XmlDocument) {
             // This step ignores the document passed in and frees the one it makes. A handle that
             // comes with an error code is turned into CL_ERR_FAILED, which the check for
             // CL_ERR_NO_MEMORY below then reports.
             XmlDocument d = nullptr;
             ClErrorCode rc = XmlCreateDocument(XML_ENC_GB18030, &d);
             if (rc == CL_OK)
                 XmlFreeDocument(d);
             else if (d)
                 rc = CL_ERR_FAILED;
             return rc;
         }},
        {"add element", [](XmlDocument doc) { return XmlAddElement(doc, "Item", "some text of its own", nullptr); }},
        {"set text inserted", [](XmlDocument doc) {
             XmlNode c = nullptr;
             XmlFindChild(doc, "Config", &c);
             return XmlSetText(c, "inserted before the first child element");
         }},
        {"set new attribute", [](XmlDocument doc) {
             XmlNode c = nullptr;
             XmlFindChild(doc, "Config", &c);
             return XmlSetAttribute(c, "NewAttribute", "a value long enough to be allocated");
         }},
    };
    for (const Step& s : steps) {
        // With k = 0 the first allocation of the step fails, with k = 1 the second, and so on. The
        // loop ends at the first k that covers all the step needs. Each round takes a fresh
        // document, since a step that succeeds changes it.
        for (long k = 0;; ++k) {
            XmlDocument doc = Parse("<Config><Sub/></Config>");
            const std::string before = Print(doc);
            // Taken after before is filled, so that this string's own memory is in the count on
            // both sides of the comparison.
            const long live = g_live;
            g_failAt = k;
            ClErrorCode rc = s.run(doc);
            // Set back before anything else runs, because printing and failure messages need
            // memory themselves.
            g_failAt = -1;
            if (rc == CL_OK) {
                XmlFreeDocument(doc);
                break;
            }
            EXPECT_EQ(CL_ERR_NO_MEMORY, rc) << s.name << " at " << k;
            EXPECT_EQ(live, g_live) << s.name << " at " << k;
            EXPECT_EQ(before, Print(doc)) << s.name << " at " << k;
            XmlFreeDocument(doc);
            // Stops a step that keeps failing, which would otherwise loop without end.
            ASSERT_LT(k, 50) << s.name;
        }
    }

    // A parse that runs out of memory reports it and hands out nothing.
    for (long k = 0;; ++k) {
        // The sentinel is renewed in each round, so each failing parse has to write null itself.
        XmlDocument doc = Sentinel();
        g_failAt = k;
        ClErrorCode rc = XmlParseBuffer(kScript, 0, &doc);
        g_failAt = -1;
        if (rc == CL_OK) {
            XmlFreeDocument(doc);
            break;
        }
        EXPECT_EQ(CL_ERR_NO_MEMORY, rc) << k;
        EXPECT_EQ(nullptr, doc);
        // The bound is far higher than for the single steps, since parsing the whole script
        // allocates for many nodes and attributes.
        ASSERT_LT(k, 2000);
    }
}
