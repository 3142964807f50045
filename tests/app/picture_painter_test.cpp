// test-depends: app_pictures
// The painter draws into a DIB; where it drew is read back from the pixels.
// Also the dialog template and icon the installer's dialog is made from.
#include <gtest/gtest.h>

#include <windows.h>
#include <commctrl.h>

#include <string>

#include "app/picture_painter.h"
#include "app/resource.h"
#include "compat/afxwin.h"
#include "tests/compat/test_canvas.h"

namespace {
const Rgba kBg = {250, 250, 250, 255};
const RECT kArea = {20, 10, 340, 80};   // 320 x 70, the logo's area

std::wstring Picture(const wchar_t* name) { return BuildFile(L"tests\\app\\pictures\\") + name; }

/* Draws into a fresh 400 x 200 canvas; answers Draw's result and the
 * rectangle of changed pixels. */
BOOL DrawAndFind(const wchar_t* name, int fit, RECT* changed, const RECT& area = kArea)
{
    // The canvas reaches beyond kArea on every side (20 left, 60 right, 10 above, 120 below), so
    // paint straying outside the area still changes pixels that can be found.
    Canvas canvas(400, 200, kBg);
    CDC dc;
    dc.Attach(canvas.dc());
    CPicturePainter painter;
    BOOL drawn = painter.Draw(&dc, &area, Picture(name).c_str(), fit);
    // An MFC CDC deletes the DC it still holds when it goes; this one belongs to the canvas, so it
    // is given back first.
    dc.Detach();
    *changed = canvas.Changed(kBg);
    return drawn;
}

// For failure messages: kArea reads "(20,10 320x70)".
std::string Text(const RECT& r)
{
    return "(" + std::to_string(r.left) + "," + std::to_string(r.top) + " " + std::to_string(r.right - r.left) +
           "x" + std::to_string(r.bottom - r.top) + ")";
}
}

TEST(PicturePainter, FitsInsideTheRectangleWithItsProportions)
{
    // With fit 1, 100x50 grows by 70/50 = 1.4 to 140x70 and is centred across: left = 20 + (320 -
    // 140) / 2 = 110. 640x100 halves to 320x50 and stays at the top, since nothing is centred
    // vertically. Fit 0 does not enlarge but still shrinks: 50x200 comes down to a height of 70.
    struct Case {
        const wchar_t* size;
        int fit;
        RECT want;   // left, top, right, bottom
    } cases[] = {
        // A small picture grows only as far as the rectangle allows.
        {L"100x50", 1, {110, 10, 250, 80}},
        {L"100x50", 0, {130, 10, 230, 60}},    // own size, centred: x = left + 110
        {L"640x100", 1, {20, 10, 340, 60}},    // relatively wider: full width
        {L"200x100", 1, {110, 10, 250, 80}},   // relatively taller: full height, x = left + 90
        {L"320x70", 1, {20, 10, 340, 80}},     // exactly the rectangle
        {L"50x200", 0, {171, 10, 188, 80}},    // 17.5 wide truncated, x = left + 151
    };
    for (const Case& c : cases) {
        for (const wchar_t* ext : {L".bmp", L".png"}) {
            std::wstring name = std::wstring(L"p") + c.size + ext;
            SCOPED_TRACE(testing::Message() << std::string(name.begin(), name.end()) << " fit " << c.fit);
            RECT got;
            EXPECT_TRUE(DrawAndFind(name.c_str(), c.fit, &got));
            EXPECT_TRUE(EqualRect(&got, &c.want)) << Text(got) << " want " << Text(c.want);
            RECT outside;
            // The union equals the area only when nothing was painted outside it. An empty result
            // would pass here too; the comparison with the wanted rectangle catches that.
            EXPECT_TRUE(UnionRect(&outside, &got, &kArea) && EqualRect(&outside, &kArea)) << Text(got);
            RECT fitted;
            // Checks the calculation apart from the pixels. The size comes from the name: _wtoi
            // stops at the 'x', so "640x100" gives 640, then 100 from behind the 'x'.
            EXPECT_TRUE(CPicturePainter::FitRect(kArea, _wtoi(c.size), _wtoi(wcschr(c.size, L'x') + 1), c.fit,
                                                 &fitted));
            EXPECT_TRUE(EqualRect(&fitted, &c.want)) << Text(fitted);
        }
    }
}

TEST(PicturePainter, TheNameChoosesTheReaderAndBadInputDrawsNothing)
{
    struct Case {
        const wchar_t* name;
        BOOL drawn;
    } cases[] = {
        {L"upper.PnG", TRUE},          // the ending is compared upper-cased
        {L"png_inside.bmp", FALSE},    // read as a bitmap: the system refuses a PNG
        {L"bmp_inside.png", FALSE},    // read as PNG: refused
        {L"missing.bmp", FALSE},
        {L"missing.png", FALSE},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << std::string(c.name, c.name + wcslen(c.name)));
        RECT got;
        EXPECT_EQ(DrawAndFind(c.name, 1, &got), c.drawn);
        // The return value and the canvas must agree: a refused or missing picture leaves every
        // pixel as it was.
        EXPECT_EQ(!IsRectEmpty(&got), !!c.drawn) << Text(got);
    }
    // Empty or inverted rectangles and null arguments.
    for (RECT area : {RECT{20, 10, 20, 80}, RECT{20, 10, 340, 10}, RECT{340, 80, 20, 10}}) {
        // In turn: no width, no height, and both pairs of edges swapped. Each goes through both
        // readers, as the ending selects them.
        RECT got;
        EXPECT_FALSE(DrawAndFind(L"p100x50.png", 1, &got, area));
        EXPECT_FALSE(DrawAndFind(L"p100x50.bmp", 1, &got, area));
        EXPECT_TRUE(IsRectEmpty(&got));
    }
    CPicturePainter painter;
    CDC none;
    EXPECT_FALSE(painter.Draw(nullptr, &kArea, Picture(L"p100x50.bmp").c_str(), 1));
    EXPECT_FALSE(painter.Draw(&none, &kArea, Picture(L"p100x50.bmp").c_str(), 1));
    EXPECT_FALSE(painter.Draw(&none, nullptr, Picture(L"p100x50.png").c_str(), 1));
    EXPECT_FALSE(painter.Draw(&none, &kArea, nullptr, 1));
}

namespace {
// Deriving is what gives the test access to m_baseDir.
class BaseDirPainter : public CPicturePainter {
public:
    const std::wstring& BaseDir() const { return m_baseDir; }
};
}

TEST(PicturePainter, BaseDirIsTheProgramsResFolderAndIconsLoad)
{
    wchar_t exe[MAX_PATH];
    GetModuleFileNameW(nullptr, exe, MAX_PATH);
    std::wstring want(exe);
    // The text is kept up to and including the last backslash, so the expected folder has no
    // backslash at its end.
    want = want.substr(0, want.rfind(L'\\') + 1) + L"Res";
    EXPECT_EQ(BaseDirPainter().BaseDir(), want);

    CPicturePainter painter;
    EXPECT_EQ(painter.LoadIconFile(Picture(L"missing.ico").c_str()), nullptr);
    EXPECT_EQ(painter.LoadIconFile(nullptr), nullptr);
}

namespace {
/* Reads the template's controls as the dialog shows them, then ends. */
class TemplateDialog : public CDialog {
public:
    TemplateDialog() : CDialog(IDD_SETUP_DIALOG) {}
    struct Control {
        int id;
        RECT units;            // the template's place in dialog units
        bool visible;
        std::wstring text;
        std::wstring className;
        // The fields above are the expectation; those from here on are filled by OnInitDialog. A
        // control missing from the template keeps these defaults and fails the test on placed.
        bool placed = false;
        bool shown = false;
        std::wstring gotText, gotClass;
    };
    // Must be filled before DoModal: OnInitDialog looks up these ids and writes its findings into
    // the same entries, which outlive the window and are compared afterwards.
    std::vector<Control> controls;
    std::wstring caption;
    LONG exStyle = 0;

protected:
    BOOL OnInitDialog() override
    {
        CDialog::OnInitDialog();
        wchar_t buf[256];
        GetWindowText(buf, 256);
        caption = buf;
        exStyle = GetWindowLongW(m_hWnd, GWL_EXSTYLE);
        for (Control& c : controls) {
            CWnd* item = GetDlgItem(c.id);
            if (!item)
                continue;
            // Both rectangles must end as client pixels: MapDialogRect converts the dialog units
            // by the dialog's font, and ScreenToClient moves the window's screen position to the
            // client origin.
            RECT want = c.units, got;
            MapDialogRect(m_hWnd, &want);
            item->GetWindowRect(&got);
            ScreenToClient(&got);
            c.placed = EqualRect(&want, &got) != FALSE;
            // The style bit is read because IsWindowVisible also asks the parent, and the dialog
            // itself is not shown yet at this point.
            c.shown = (GetWindowLongW(item->m_hWnd, GWL_STYLE) & WS_VISIBLE) != 0;
            item->GetWindowText(buf, 256);
            c.gotText = buf;
            GetClassNameW(item->m_hWnd, buf, 256);
            c.gotClass = buf;
        }
        // Ending during initialization destroys the dialog before it is shown, so DoModal returns
        // without any input.
        EndDialog(IDOK);
        return TRUE;
    }
};
}

TEST(DialogResource, TemplateHoldsThePictureTextButtonsAndProgressBar)
{
    // The progress bar's window class must be registered first; a dialog template naming an
    // unknown class cannot be created.
    INITCOMMONCONTROLSEX icc = {sizeof(icc), ICC_STANDARD_CLASSES | ICC_PROGRESS_CLASS};
    InitCommonControlsEx(&icc);
    TemplateDialog d;
    // Rectangles are left, top, right, bottom. Install and Uninstall share one place, Cancel and
    // Finish another; the template shows only the first of each pair.
    d.controls = {
        {IDC_PICTURE, {0, 0, 320, 70}, false, L"", L"Static"},
        {IDC_STATUS_TEXT, {10, 85, 310, 130}, true, L"TODO: Place dialog controls here.", L"Static"},
        {IDC_BTN_INSTALL, {64, 165, 124, 185}, true, L"\u5b89\u88c5", L"Button"},
        {IDC_BTN_UNINSTALL, {64, 165, 124, 185}, false, L"\u5378\u8f7d", L"Button"},
        {IDC_BTN_CANCEL, {196, 165, 256, 185}, true, L"\u53d6\u6d88", L"Button"},
        {IDC_BTN_FINISH, {196, 165, 256, 185}, false, L"\u5b8c\u6210", L"Button"},
        {IDC_PROGRESS, {10, 135, 310, 151}, false, L"", L"msctls_progress32"},
    };
    ASSERT_EQ(d.DoModal(), IDOK);
    EXPECT_EQ(d.caption, L"QvSetupNew");
    EXPECT_TRUE(d.exStyle & WS_EX_APPWINDOW);
    for (const auto& c : d.controls) {
        SCOPED_TRACE(c.id);
        EXPECT_TRUE(c.placed);
        EXPECT_EQ(c.shown, c.visible);
        EXPECT_EQ(c.gotText, c.text);
        // Window class names do not depend on case, so neither does this comparison.
        EXPECT_EQ(_wcsicmp(c.gotClass.c_str(), c.className.c_str()), 0);
    }
    CWinApp app;
    HICON icon = app.LoadIcon(IDR_MAINFRAME);
    ASSERT_NE(icon, nullptr);
    EXPECT_EQ(app.LoadIcon(4242), nullptr);
    ICONINFO info = {};
    ASSERT_TRUE(GetIconInfo(icon, &info));
    BITMAP bm = {};
    GetObjectW(info.hbmColor, sizeof(bm), &bm);
    EXPECT_EQ(bm.bmWidth, GetSystemMetrics(SM_CXICON));
    // GetIconInfo creates both bitmaps for the caller, who has to delete them apart from the icon.
    DeleteObject(info.hbmColor);
    DeleteObject(info.hbmMask);
    DestroyIcon(icon);
}
