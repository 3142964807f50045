/* The application object and the program's start.
 *
 * A program defines one global object of a CWinApp subclass; its
 * constructor makes it the application (AfxGetApp). The program's WinMain
 * (afx_winmain.cpp, taken when the program has no main of its own) calls
 * AfxWinMain, which initialises the common controls (the progress bar
 * among them) before InitInstance, then either ends with ExitInstance when
 * InitInstance answers FALSE or runs the message loop (Run). */
#ifndef COMPAT_AFX_APP_H
#define COMPAT_AFX_APP_H

#include <windows.h>

class CWnd;

class CWinApp {
public:
    explicit CWinApp(const wchar_t* appName = nullptr);
    virtual ~CWinApp();

    virtual BOOL InitInstance();   /* TRUE */
    virtual int ExitInstance();    /* 0; the program's exit code */
    /* Message loop until WM_QUIT, then ExitInstance. */
    virtual int Run();
    /* Icon resource id of the program at the system's icon size; null when
     * there is none. */
    HICON LoadIcon(UINT id) const;

    HINSTANCE m_hInstance;
    const wchar_t* m_lpCmdLine;    /* the command line after the program name */
    int m_nCmdShow;
    CWnd* m_pMainWnd;
    const wchar_t* m_pszAppName;

private:
    CWinApp(const CWinApp&) = delete;
    CWinApp& operator=(const CWinApp&) = delete;
};

/* The application object; null before its construction and after its end. */
CWinApp* AfxGetApp();
CWnd* AfxGetMainWnd();
/* The program's module: dialogs, icons and bitmaps come from it. */
HINSTANCE AfxGetInstanceHandle();
HINSTANCE AfxGetResourceHandle();
/* The program hosts no ActiveX controls; kept so start-up code reads as usual. */
void AfxEnableControlContainer();

/* The start: -1 without an application object, else as described above. */
int AfxWinMain(HINSTANCE instance, const wchar_t* cmdLine, int cmdShow);
/* The part of a full command line after the (possibly quoted) program name. */
const wchar_t* AfxCommandLineTail(const wchar_t* commandLine);

#endif
