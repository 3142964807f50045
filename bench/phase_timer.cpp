// Where an installation's time goes: runs the engine's steps one by one on
// the package linked in as its resource (BENCH_PACKAGE) and prints each
// step's seconds and the process's peak working set after it.
//   phase_timer [THREADS]
// The steps: start-up (process creation to the first line of the program),
// the package's pieces (resource, list, extraction into a folder of its
// own, deletion of it), then the controller as the installer drives it
// (preparation, the main set without the icon refresher, the icon
// refresher, the finish set, the clean-up).
#include <windows.h>
#include <psapi.h>
#include <stdio.h>

#include <string>

#include "common/base/lifecycle.h"
#include "setup/osutil/dir_tree.h"
#include "setup/osutil/parallel_jobs.h"
#include "setup/osutil/temp_folder.h"
#include "setup/package_reader.h"
#include "setup/setup_controller.h"

namespace {
LARGE_INTEGER g_frequency, g_last;

double Seconds(const LARGE_INTEGER& from, const LARGE_INTEGER& to)
{
    return double(to.QuadPart - from.QuadPart) / double(g_frequency.QuadPart);
}

unsigned PeakMiB()
{
    /* kernel32's name for it (Windows 7 on): the program links no psapi. */
    typedef BOOL(WINAPI * MemoryInfoFn)(HANDLE, PROCESS_MEMORY_COUNTERS*, DWORD);
    static MemoryInfoFn info = reinterpret_cast<MemoryInfoFn>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"kernel32"), "K32GetProcessMemoryInfo")));
    PROCESS_MEMORY_COUNTERS c = {};
    c.cb = sizeof(c);
    return info && info(GetCurrentProcess(), &c, sizeof(c)) ? unsigned(c.PeakWorkingSetSize >> 20) : 0;
}

void Step(const char* name, bool ok)
{
    LARGE_INTEGER now;
    QueryPerformanceCounter(&now);
    printf("%-24s %8.3f s %6u MiB%s\n", name, Seconds(g_last, now), PeakMiB(), ok ? "" : "  FAILED");
    fflush(stdout);
    g_last = now;
}

void NoRefresh() {}
}

int wmain(int argc, wchar_t** argv)
{
    if (argc > 1)
        SetParallelJobThreads(static_cast<unsigned>(_wtoi(argv[1])));
    QueryPerformanceFrequency(&g_frequency);
    QueryPerformanceCounter(&g_last);
    FILETIME created, ignored, now;
    GetProcessTimes(GetCurrentProcess(), &created, &ignored, &ignored, &ignored);
    GetSystemTimeAsFileTime(&now);
    ULARGE_INTEGER c = {{created.dwLowDateTime, created.dwHighDateTime}};
    ULARGE_INTEGER n = {{now.dwLowDateTime, now.dwHighDateTime}};
    printf("%-24s %8.3f s %6u MiB  (%u threads for the file work)\n", "start-up",
           double(n.QuadPart - c.QuadPart) / 1e7, PeakMiB(), ParallelJobThreads());
    LibInit();

    // The package's pieces on their own.
    const uint8_t* payload = nullptr;
    uint32_t size = 0;
    bool ok = FindPackageResource(PACKAGE_RESOURCE_ID, &payload, &size) != FALSE;
    Step("resource", ok);
    CPackageReader reader;
    PackageEntryArray entries;
    reader.SetData(payload, size);
    ok = ok && reader.ParseFileList(entries);
    Step("list", ok);
    uint32_t error = 0;
    std::wstring temp = FindTempFolder();
    std::wstring folder = temp.empty() ? temp : CreateUniqueFolder(temp, L"QvBench_%08X", &error);
    ok = ok && !folder.empty() && reader.ExtractFiles(entries, std::wstring(), folder);
    Step("extraction", ok);
    ok = !folder.empty() && DeleteDirTree(folder.c_str(), nullptr) == 0;
    Step("deletion", ok);

    // The controller as the installer drives it in a silent installation.
    CSetupController* controller = CSetupController::Instance();
    const wchar_t* args[] = {L"phase_timer", L"/S"};
    int launched = 0;
    wchar_t program[MAX_PATH];
    GetModuleFileNameW(nullptr, program, MAX_PATH);
    ok = controller && controller->HandleArguments(2, args, program, &launched);
    Step("command line", ok);
    if (ok)
        controller->SetExtractOnDemand(1);
    ok = ok && controller->PreparePackage(PACKAGE_RESOURCE_ID, L"\\PackageFiles\\SetupScript.xml", 0);
    Step("preparation", ok);
    CSetupController::Hooks hooks = {};
    hooks.refreshShellIcons = NoRefresh;
    controller->SetHooks(&hooks);
    ok = ok && controller->RunActions(nullptr, nullptr);
    Step("main set", ok);
    controller->SetHooks(nullptr);
    controller->RefreshShellIcons();
    Step("icon refresher", true);
    ok = controller->RunFinishActions();
    Step("finish set", ok);
    ok = controller->Cleanup();
    Step("clean-up", ok);
    LibCleanup();
    return 0;
}
