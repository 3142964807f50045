/*
 * Keeps one global pointer to the application object and drives the program through it. The
 * constructor sets the pointer and the destructor clears it; AfxWinMain fills in the object's
 * start values before calling its virtual methods. The accessors read the same pointer without a
 * lock.
 */
#include "compat/afx_app.h"

#include <commctrl.h>

namespace {
CWinApp* g_app;
}

CWinApp::CWinApp(const wchar_t* appName)
    : m_hInstance(nullptr), m_lpCmdLine(L""), m_nCmdShow(SW_SHOWNORMAL), m_pMainWnd(nullptr),
      m_pszAppName(appName)
{
    g_app = this;
}

CWinApp::~CWinApp()
{
    // If a later object has taken over the pointer, destroying this one leaves it.
    if (g_app == this)
        g_app = nullptr;
}

BOOL CWinApp::InitInstance() { return TRUE; }

int CWinApp::ExitInstance() { return 0; }

int CWinApp::Run()
{
    MSG msg;
    // GetMessageW answers 0 for WM_QUIT and -1 on failure, so > 0 ends the loop on both.
    while (::GetMessageW(&msg, nullptr, 0, 0) > 0) {
        ::TranslateMessage(&msg);
        ::DispatchMessageW(&msg);
    }
    return ExitInstance();
}

HICON CWinApp::LoadIcon(UINT id) const
{
    return ::LoadIconW(AfxGetResourceHandle(), MAKEINTRESOURCEW(id));
}

CWinApp* AfxGetApp() { return g_app; }

CWnd* AfxGetMainWnd() { return g_app ? g_app->m_pMainWnd : nullptr; }

HINSTANCE AfxGetInstanceHandle()
{
    return (g_app && g_app->m_hInstance) ? g_app->m_hInstance : ::GetModuleHandleW(nullptr);
}

HINSTANCE AfxGetResourceHandle() { return AfxGetInstanceHandle(); }

void AfxEnableControlContainer() {}

const wchar_t* AfxCommandLineTail(const wchar_t* commandLine)
{
    if (!commandLine)
        return L"";
    const wchar_t* p = commandLine;
    while (*p == L' ' || *p == L'\t')
        ++p;
    // A quoted name may hold spaces: "C:\a b\x.exe" /s gives /s. Without a closing quote the name
    // runs to the end and the tail is empty.
    if (*p == L'"') {
        ++p;
        while (*p && *p != L'"')
            ++p;
        if (*p == L'"')
            ++p;
    } else {
        while (*p && *p != L' ' && *p != L'\t')
            ++p;
    }
    while (*p == L' ' || *p == L'\t')
        ++p;
    return p;
}

int AfxWinMain(HINSTANCE instance, const wchar_t* cmdLine, int cmdShow)
{
    INITCOMMONCONTROLSEX icc = {sizeof(icc), ICC_STANDARD_CLASSES | ICC_WIN95_CLASSES | ICC_PROGRESS_CLASS};
    ::InitCommonControlsEx(&icc);
    CWinApp* app = AfxGetApp();
    if (!app)
        return -1;
    app->m_hInstance = instance ? instance : ::GetModuleHandleW(nullptr);
    app->m_lpCmdLine = cmdLine ? cmdLine : L"";
    app->m_nCmdShow = cmdShow;
    if (!app->InitInstance())
        return app->ExitInstance();
    return app->Run();
}
