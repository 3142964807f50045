// The dialog layer driven as the installer drives it: a modal dialog whose
// controls a worker thread sets directly and which the worker ends with
// WM_QUIT; keys, the close box, EndDialog from another thread.
#include <gtest/gtest.h>

#include <windows.h>
#include <commctrl.h>

#include <atomic>
#include <functional>
#include <string>

#include "compat/afxwin.h"

namespace {
const int kText = 10, kProgress = 11, kGo = 12;

/* What AfxWinMain does before a program's dialogs. */
const bool g_controls = [] {
    // Runs during static initialisation, before any test. A dialog template that holds a progress
    // bar cannot be created until that window class is registered.
    INITCOMMONCONTROLSEX icc = {sizeof(icc), ICC_STANDARD_CLASSES | ICC_PROGRESS_CLASS};
    return InitCommonControlsEx(&icc) != FALSE;
}();

/* Waits (bounded, so a fault fails instead of hanging) until cond holds. */
bool WaitFor(const std::function<bool()>& cond)
{
    // 1000 rounds of 10 ms give the condition about ten seconds.
    for (int i = 0; i < 1000; ++i) {
        if (cond())
            return true;
        Sleep(10);
    }
    return false;
}

// A dialog whose behaviour each test sets through the public fields before DoModal. OnInitDialog
// starts the worker thread, which waits for the window to show, runs the test's function and then
// ends the dialog with a quit unless something else has ended it. The handlers run on the dialog's
// thread and report to the worker through the atomic fields.
class TestDialog : public CDialog {
public:
    TestDialog() : CDialog(200) {}

    CProgressCtrl m_progress;
    std::function<void(TestDialog*)> worker;  // runs on a worker thread once the dialog shows
    bool appKeys = false;                     // Enter presses the focused button, Escape is dropped
    bool ignoreClose = false;
    bool endInInit = false;
    std::atomic<int> keysDone{0};
    std::atomic<int> closes{0};
    // Set before whatever ends the dialog, so that the worker does not post a quit on top of it.
    std::atomic<bool> endedByUser{false};
    // Starts as true, so the test that expects false also fails if OnInitDialog never ran.
    bool visibleAtInit = true;
    std::atomic<int> paints{0};
    HICON dragIcon = nullptr;
    CWinThread* thread = nullptr;

    static UINT Worker(LPVOID p)
    {
        TestDialog* d = static_cast<TestDialog*>(p);
        // A dialog that never shows gives exit code 1 instead of 7, so 7 proves that the test's
        // function ran to its end.
        if (!WaitFor([d] { return d->m_hWnd && ::IsWindowVisible(d->m_hWnd); }))
            return 1;
        d->worker(d);
        if (!d->endedByUser)
            d->PostMessage(WM_QUIT);
        return 7;
    }

protected:
    void DoDataExchange(CDataExchange* dx) override { DDX_Control(dx, kProgress, m_progress); }

    BOOL OnInitDialog() override
    {
        // Comes first because the base class runs the data exchange that binds m_progress; the
        // range set below needs that window.
        CDialog::OnInitDialog();
        visibleAtInit = IsWindowVisible();
        m_progress.SetRange(0, 100);
        // Returns before a worker exists, so thread stays null and RunDialog has nothing to wait
        // for.
        if (endInInit) {
            EndDialog(55);
            return TRUE;
        }
        if (worker) {
            // Started suspended so that auto-delete is off before the thread can run. Otherwise a
            // quick worker could delete its object while RunDialog still needs the handle.
            thread = AfxBeginThread(Worker, this, THREAD_PRIORITY_NORMAL, 0, CREATE_SUSPENDED);
            thread->m_bAutoDelete = FALSE;
            thread->ResumeThread();
        }
        ::SetFocus(::GetDlgItem(m_hWnd, kGo));
        // FALSE tells Windows that the focus is already set. With TRUE it would move the focus to
        // its own choice of control, and the Enter case relies on the kGo button having it.
        return FALSE;
    }

    BOOL PreTranslateMessage(MSG* msg) override
    {
        BOOL handled = FALSE;
        bool key = msg->message == WM_KEYDOWN;
        if (appKeys && key && msg->wParam == VK_RETURN) {
            CWnd* focus = CWnd::GetFocus();
            // Sends what a real click would: control id in the low word, BN_CLICKED in the high
            // word. With the focus on kGo this reaches OnCommand below and ends the dialog before
            // the call returns.
            if (focus)
                SendMessage(WM_COMMAND, MAKEWPARAM(focus->GetDlgCtrlID(), BN_CLICKED),
                            reinterpret_cast<LPARAM>(focus->m_hWnd));
            handled = TRUE;
        } else if (appKeys && key && msg->wParam == VK_ESCAPE) {
            handled = TRUE;
        } else {
            handled = CDialog::PreTranslateMessage(msg);
        }
        // Counted after the key was handled. A worker waiting on the count therefore already finds
        // endedByUser set if the key ended the dialog, and posts no quit of its own.
        if (key)
            ++keysDone;
        return handled;
    }

    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override
    {
        if (LOWORD(wParam) == kGo && HIWORD(wParam) == BN_CLICKED) {
            endedByUser = true;
            EndDialog(kGo);
            return TRUE;
        }
        return CDialog::OnCommand(wParam, lParam);
    }

    void OnCancel() override
    {
        // Escape and the close box both lead here through the base class, so this one flag covers
        // both.
        endedByUser = true;
        CDialog::OnCancel();
    }

    /* Default painting, then a red square through a client context. */
    void OnPaint() override
    {
        CDialog::OnPaint();
        CClientDC dc(this);
        // Right and bottom edges are exclusive: the square covers x 2 to 11 and y 60 to 69. The
        // painting test reads (6, 64), well inside it.
        RECT r = {2, 60, 12, 70};
        dc.FillSolidRect(&r, RGB(255, 0, 0));
        // Raised after drawing, so a worker that sees the count above zero can read the finished
        // pixels.
        ++paints;
    }

    HCURSOR OnQueryDragIcon() override { return dragIcon; }

    /* Counted once handled: a worker that waits on the count then sees what
     * the close did (a closing dialog has ended by then). */
    void OnClose() override
    {
        if (!ignoreClose)
            CDialog::OnClose();
        ++closes;
    }
};

/* Runs the dialog; answers DoModal's result and the worker's exit code. */
INT_PTR RunDialog(TestDialog& d, DWORD* workerCode = nullptr)
{
    INT_PTR r = d.DoModal();
    // The thread object belongs to this function, as auto-delete is off. Waiting before returning
    // also keeps the caller's locals alive while the worker writes to them, and makes its results
    // ready to read.
    if (d.thread) {
        EXPECT_EQ(WaitForSingleObject(d.thread->m_hThread, 10000), WAIT_OBJECT_0);
        DWORD code = 0;
        GetExitCodeThread(d.thread->m_hThread, &code);
        if (workerCode)
            *workerCode = code;
        delete d.thread;
        d.thread = nullptr;
    }
    return r;
}
}

TEST(Dialog, WorkerSetsControlsDirectlyAndEndsTheLoopWithQuit)
{
    TestDialog d;
    HWND seen = nullptr;
    std::wstring text;
    // These start at values opposite to the expected ones, so a worker that never ran cannot pass
    // the checks.
    int pos = -1, lo = -1, hi = -1;
    BOOL progressShown = FALSE, goEnabled = TRUE, cancelShown = TRUE;
    // Runs on the worker thread and calls the controls directly; the messages behind these calls
    // are answered by the dialog's thread, which is in its loop meanwhile.
    d.worker = [&](TestDialog* t) {
        seen = t->m_hWnd;
        t->GetDlgItem(kText)->SetWindowText(L"Installing \u4e2d\u6587");
        t->m_progress.ShowWindow(SW_SHOW);
        t->m_progress.SetPos(25);
        t->m_progress.SetPos(60);
        t->GetDlgItem(kGo)->EnableWindow(FALSE);
        t->GetDlgItem(IDCANCEL)->ShowWindow(SW_HIDE);
        wchar_t buf[64];
        t->GetDlgItem(kText)->GetWindowText(buf, 64);
        text = buf;
        pos = t->m_progress.GetPos();
        t->m_progress.GetRange(lo, hi);
        progressShown = t->m_progress.IsWindowVisible();
        goEnabled = t->GetDlgItem(kGo)->IsWindowEnabled();
        cancelShown = t->GetDlgItem(IDCANCEL)->IsWindowVisible();
    };
    DWORD code = 0;
    // IDABORT is what DoModal answers when a quit ended the loop, as opposed to a value given to
    // EndDialog.
    EXPECT_EQ(RunDialog(d, &code), IDABORT);
    EXPECT_EQ(code, 7u);
    EXPECT_FALSE(d.visibleAtInit);   // shown only after its initialisation
    EXPECT_EQ(text, L"Installing \u4e2d\u6587");
    EXPECT_EQ(pos, 60);
    EXPECT_EQ(lo, 0);
    EXPECT_EQ(hi, 100);
    EXPECT_TRUE(progressShown);
    EXPECT_FALSE(goEnabled);
    EXPECT_FALSE(cancelShown);
    // The window is gone and the wrappers let go of it: calls fail quietly.
    EXPECT_FALSE(IsWindow(seen));
    EXPECT_EQ(d.m_hWnd, nullptr);
    EXPECT_EQ(d.m_progress.m_hWnd, nullptr);
    EXPECT_EQ(d.m_progress.SetPos(5), 0);
    EXPECT_EQ(d.GetDlgItem(kText), nullptr);

    // The same object runs again and binds its control anew.
    TestDialog again;
    bool bound = false;
    again.worker = [&](TestDialog* t) { bound = t->m_progress.m_hWnd == ::GetDlgItem(t->m_hWnd, kProgress); };
    EXPECT_EQ(RunDialog(again), IDABORT);
    EXPECT_TRUE(bound);
}

TEST(Dialog, PaintsThroughItsHandlerAndAnswersTheDragIcon)
{
    TestDialog d;
    // A system icon loaded without an instance is shared, so it is not destroyed at the end.
    d.dragIcon = LoadIconW(nullptr, IDI_APPLICATION);
    COLORREF painted = 0;
    LRESULT icon = 0;
    d.worker = [&](TestDialog* t) {
        WaitFor([t] { return t->paints > 0; });
        CDC* dc = t->GetDC();
        if (dc) {
            painted = dc->GetPixel(6, 64);
            t->ReleaseDC(dc);
        }
        // Sent, not posted: the worker blocks until the dialog's thread has run OnQueryDragIcon,
        // and gets the icon handle as the result.
        icon = t->SendMessage(WM_QUERYDRAGICON);
    };
    EXPECT_EQ(RunDialog(d), IDABORT);
    EXPECT_GT(d.paints, 0);
    EXPECT_EQ(painted, RGB(255, 0, 0));
    EXPECT_EQ(icon, reinterpret_cast<LRESULT>(d.dragIcon));
}

TEST(Dialog, KeysGoThroughPreTranslateMessage)
{
    // The result tells who ended the dialog: IDCANCEL came through OnCancel, kGo through
    // OnCommand, and IDABORT means that the key ended nothing and the worker's quit did.
    struct Case {
        bool appKeys;
        WPARAM key;
        INT_PTR result;
    } cases[] = {
        {false, VK_ESCAPE, IDCANCEL},  // the dialog's own meaning of Escape
        {true, VK_ESCAPE, IDABORT},    // swallowed: the dialog stays until the quit
        {true, VK_RETURN, kGo},        // Enter presses the focused button
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "appKeys " << c.appKeys << " key " << c.key);
        TestDialog d;
        d.appKeys = c.appKeys;
        d.worker = [&](TestDialog* t) {
            // The key is posted because only messages the loop takes from the queue pass through
            // PreTranslateMessage; a sent one would go straight to the button. The final 1 is the
            // repeat count.
            HWND focus = ::GetDlgItem(t->m_hWnd, kGo);
            ::PostMessageW(focus, WM_KEYDOWN, c.key, 1);
            WaitFor([t] { return t->keysDone > 0; });
        };
        EXPECT_EQ(RunDialog(d), c.result);
    }
}

TEST(Dialog, CloseBoxAndEndDialogFromAnotherThread)
{
    TestDialog closing;
    closing.worker = [](TestDialog* t) {
        t->PostMessage(WM_CLOSE);
        WaitFor([t] { return t->closes > 0; });
    };
    EXPECT_EQ(RunDialog(closing), IDCANCEL);
    // A quit posted as the close ended the dialog would end the next one.
    MSG left;
    EXPECT_FALSE(PeekMessageW(&left, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE));

    TestDialog ignoring;
    ignoring.ignoreClose = true;
    bool stillThere = false;
    ignoring.worker = [&](TestDialog* t) {
        t->PostMessage(WM_CLOSE);
        WaitFor([t] { return t->closes > 0; });
        // Read after the close was counted, so a dialog that had wrongly ended would be gone by
        // now.
        stillThere = IsWindow(t->m_hWnd) && t->IsWindowVisible();
    };
    EXPECT_EQ(RunDialog(ignoring), IDABORT);
    EXPECT_TRUE(stillThere);

    TestDialog ended;
    ended.worker = [](TestDialog* t) {
        // Set before EndDialog so that Worker skips its quit, and 42 can only come from the call
        // made here.
        t->endedByUser = true;
        t->EndDialog(42);   // from the worker: the loop must wake and end
    };
    EXPECT_EQ(RunDialog(ended), 42);
}

namespace {
// Counts the calls through either replacement below; each part of the test resets it before its
// dialog runs.
int g_shows;
BOOL WINAPI HiddenStartShowWindow(HWND h, int cmd)
{
    // As Windows treats a program started hidden: its first show hides.
    return ::ShowWindow(h, g_shows++ == 0 ? SW_HIDE : cmd);
}
BOOL WINAPI CountingShowWindow(HWND h, int cmd)
{
    ++g_shows;
    return ::ShowWindow(h, cmd);
}
}

TEST(Dialog, ShownEvenWhenStartedHiddenAndNeverWhenEndedInInit)
{
    g_shows = 0;
    CDialog::SetShowWindowProc(HiddenStartShowWindow);
    TestDialog d;
    bool visible = false;
    d.worker = [&](TestDialog* t) { visible = t->IsWindowVisible(); };
    EXPECT_EQ(RunDialog(d), IDABORT);   // the worker only runs once the dialog is visible
    EXPECT_TRUE(visible);
    // The first call was turned into a hide, so the dialog must have noticed that it was still
    // invisible and asked a second time.
    EXPECT_EQ(g_shows, 2);

    g_shows = 0;
    CDialog::SetShowWindowProc(CountingShowWindow);
    TestDialog early;
    early.endInInit = true;
    EXPECT_EQ(RunDialog(early), 55);
    // The dialog ended with 55 during its initialisation, so even one show would be a flash of a
    // window already finished.
    EXPECT_EQ(g_shows, 0);
    // The replacement was set on the class, not on one object, so it is cleared for the dialogs of
    // later tests.
    CDialog::SetShowWindowProc(nullptr);
}

TEST(Dialog, MissingTemplateAndWrappersWithoutWindow)
{
    // No template has this id, so creation fails and DoModal answers -1 without a window ever
    // existing.
    CDialog missing(4242);
    EXPECT_EQ(missing.DoModal(), -1);

    CWnd none;
    CProgressCtrl bar;
    // Filled beforehand so that the check on buf[0] proves the failed call wrote an empty string.
    wchar_t buf[8] = L"x";
    EXPECT_FALSE(none.ShowWindow(SW_SHOW));
    EXPECT_FALSE(none.EnableWindow(TRUE));
    EXPECT_EQ(none.GetDlgItem(1), nullptr);
    EXPECT_EQ(none.GetWindowText(buf, 8), 0);
    EXPECT_EQ(buf[0], L'\0');
    EXPECT_EQ(none.GetDC(), nullptr);
    EXPECT_EQ(bar.SetPos(3), 0);
    none.SetWindowText(L"ignored");
    // Starts non-empty for the same reason: GetClientRect without a window has to clear it.
    RECT r = {1, 2, 3, 4};
    none.GetClientRect(&r);
    EXPECT_TRUE(IsRectEmpty(&r));
}

TEST(Thread, AutoDeletingThreadRunsAndCleansUp)
{
    // Static, so the lambda in WaitFor can use it without a capture and the thread never holds the
    // address of a dead local. The reset keeps repeated runs in one process correct.
    static std::atomic<int> ran{0};
    ran = 0;
    CWinThread* t = AfxBeginThread([](LPVOID p) -> UINT {
        ++*static_cast<std::atomic<int>*>(p);
        return 0;
    }, &ran);
    // Only the pointer's value is tested. The thread deletes this object when it ends, which may
    // already have happened.
    ASSERT_NE(t, nullptr);
    EXPECT_TRUE(WaitFor([] { return ran == 1; }));
    EXPECT_EQ(AfxBeginThread(nullptr, nullptr), nullptr);
}

namespace {
// InitInstance answers FALSE, so AfxWinMain enters no message loop and goes on to ExitInstance,
// whose 5 becomes the program's result.
class TestApp : public CWinApp {
public:
    int inits = 0;
    std::wstring cmd;
    BOOL InitInstance() override
    {
        ++inits;
        cmd = m_lpCmdLine;
        // The common controls are ready before the application's start.
        HWND bar = CreateWindowExW(0, L"msctls_progress32", L"", 0, 0, 0, 10, 10, nullptr, nullptr,
                                   nullptr, nullptr);
        progressClass = bar != nullptr;
        if (bar)
            DestroyWindow(bar);
        return FALSE;
    }
    int ExitInstance() override { return 5; }
    bool progressClass = false;
};
}

TEST(App, WinMainRunsInitInstanceAndEndsWithExitInstance)
{
    {
        // The inner scope matters: the application object makes itself known while it lives, and
        // once it is destroyed AfxGetApp must answer null and AfxWinMain -1.
        TestApp app;
        EXPECT_EQ(AfxGetApp(), &app);
        EXPECT_EQ(AfxWinMain(nullptr, L"/S", SW_SHOW), 5);
        EXPECT_EQ(app.inits, 1);
        EXPECT_EQ(app.cmd, L"/S");
        EXPECT_TRUE(app.progressClass);
        EXPECT_EQ(AfxGetInstanceHandle(), GetModuleHandleW(nullptr));
    }
    EXPECT_EQ(AfxGetApp(), nullptr);
    EXPECT_EQ(AfxWinMain(nullptr, L"", SW_SHOW), -1);

    // Spaces inside the quotes belong to the program name, and an unclosed quote swallows the rest
    // of the line. Spaces before the tail are dropped but those within it stay, so "/S  x" keeps
    // both.
    struct { const wchar_t* in; const wchar_t* tail; } lines[] = {
        {L"\"C:\\Program Files\\a b.exe\" /UNINSTALL", L"/UNINSTALL"},
        {L"setup.exe   /S  x", L"/S  x"},
        {L"  \"unterminated", L""},
        {L"setup.exe", L""},
        {L"", L""},
    };
    for (const auto& l : lines)
        EXPECT_STREQ(AfxCommandLineTail(l.in), l.tail) << l.in;
    EXPECT_STREQ(AfxCommandLineTail(nullptr), L"");
}
