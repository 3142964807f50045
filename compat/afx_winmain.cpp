/* The program's entry for GUI programs built on CWinApp. Kept alone in its
 * file so that programs with a main of their own (the tests) never take it. */
#include <windows.h>

#include "compat/afx_app.h"

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int cmdShow)
{
    return AfxWinMain(instance, AfxCommandLineTail(::GetCommandLineW()), cmdShow);
}
