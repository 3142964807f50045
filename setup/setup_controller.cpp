/*
 * Drives a setup run from the command line to the clean-up through one shared controller.
 * HandleArguments fixes the mode or starts a temporary copy of the program. PreparePackage unpacks
 * the payload into an own folder, loads the script and fills the context. RunActions and
 * RunFinishActions then walk the action set that belongs to the mode and execute its elements, so
 * they need the script loaded first. Cleanup releases the instance mutex, removes the folder and
 * may start self-deletion; the destructor calls it as well.
 */
#include "setup/setup_controller.h"

#include <windows.h>
#include <shellapi.h>
#include <string.h>

#include <memory>
#include <mutex>
#include <string>

#include "common/base/lifecycle.h"
#include "common/base/memory.h"
#include "common/base/os_wow64.h"
#include "setup/command_line.h"
#include "setup/controller_steps.h"
#include "setup/osutil/admin_check.h"
#include "setup/osutil/deferred_files.h"
#include "setup/osutil/dir_tree.h"
#include "setup/osutil/installed_version.h"
#include "setup/osutil/known_contents.h"
#include "setup/osutil/process_control.h"
#include "setup/osutil/self_delete.h"
#include "setup/package_reader.h"
#include "setup/version_parts.h"

namespace {
/* Only a file copy may take a package file's bytes from the payload: any
 * other action may read the package folder or change it (a program it
 * starts, a file it imports or writes), so the files still in the payload
 * are written and the known contents forgotten before it runs. 0, or the
 * error of a file that could not be written (the action does not run). */
ClErrorCode PackageFolderReadyFor(CScriptNode* element)
{
    const char* name = element ? element->GetName() : nullptr;
    // An element whose name cannot be read counts as something other than a file copy, so the
    // pending files are written for it too.
    if (name && strcmp(name, "File") == 0)
        return 0;
    ClErrorCode r = WriteAllDeferredFiles();
    // Runs even when the writing failed; r still carries that error to the caller.
    ForgetAllFileContents();
    return r;
}

/* A package file's path: the package folder (ending in "\\") and the
 * file's path below it, which may start with "\\". */
std::wstring InPackageFolder(const std::wstring& folder, const wchar_t* relative)
{
    // Avoids a doubled separator: "C:\pkg\" and "\a.dll" give "C:\pkg\a.dll". A relative path
    // without a leading separator is appended as it stands.
    if (!folder.empty() && folder.back() == L'\\' && relative[0] == L'\\')
        relative++;
    return folder + relative;
}

// The single controller: made on first use under the lock, deleted at
// process exit by the holder.
std::unique_ptr<CSetupController> g_controller;
CRITICAL_SECTION* ControllerLock()
{
    static CRITICAL_SECTION cs;
    static std::once_flag once;
    // call_once lets two threads arrive here together and still initializes the section a single
    // time.
    std::call_once(once, [] { InitializeCriticalSection(&cs); });
    return &cs;
}
// The pointer that g_controller owns, kept for the check Instance makes before it takes the lock.
CSetupController* volatile g_instance;

std::wstring ModulePath()
{
    wchar_t path[MAX_PATH];
    DWORD n = GetModuleFileNameW(nullptr, path, MAX_PATH);
    // A length of MAX_PATH means the path was cut off. The empty string returned then is what
    // RelaunchFromTemp and SelfDelete treat as failure.
    return (n && n < MAX_PATH) ? std::wstring(path, n) : std::wstring();
}

void DefaultRefreshShellIcons()
{
    // With redirection on, a 32-bit process on 64-bit Windows would be sent from System32 to
    // SysWOW64 when it starts the program below.
    OsSetFsRedirection(1);
    wchar_t system[MAX_PATH];
    UINT n = GetSystemDirectoryW(system, MAX_PATH);
    // The appended name has 13 characters and the terminator makes 14, so the longest accepted
    // folder, 245 characters, gives a path of 258, still within MAX_PATH.
    if (n && n < MAX_PATH - 14)
        RunProgram((std::wstring(system) + L"\\ie4uinit.exe").c_str(), L"-show", 1, INFINITE);
    OsSetFsRedirection(0);
}

void DefaultShowError(const wchar_t* text, const wchar_t* caption)
{
    MessageBoxW(nullptr, text, caption, MB_ICONERROR);
}
}

CSetupController* CSetupController::Instance()
{
    if (g_instance)
        return g_instance;
    EnterCriticalSection(ControllerLock());
    // Tested again under the lock, because another thread may have made the controller between the
    // first test and the entry.
    if (!g_instance) {
        // If the allocation fails both pointers stay null, and a later call tries again.
        g_controller.reset(new (std::nothrow) CSetupController());
        g_instance = g_controller.get();
    }
    LeaveCriticalSection(ControllerLock());
    return g_instance;
}

CSetupController::CSetupController()
    : m_actionFactory(nullptr), m_instanceMutex(nullptr), m_cancel(0), m_selfDeleteAllowed(1),
      m_uninstallCopy(0), m_mode(SETUP_MODE_NONE), m_silent(0), m_ownsPackageDir(0), m_extractOnDemand(0), m_selfDeleteDone(0),
      m_lastRunResult(0),
      m_lastRunRefusedAdmin(0)
{
    LibInit();
    m_actionFactory = new (std::nothrow) CActionFactory();
    ChangeToTempDir();
    char uuid[64] = {0};
    MakeSessionId(uuid);
    m_sessionId.AssignAnsi(uuid);
    m_context.m_sessionId.Assign(m_sessionId);
    // Null installs all four defaults, so the hooks can be called without a test from here on.
    SetHooks(nullptr);
}

CSetupController::~CSetupController()
{
    delete m_actionFactory;
    m_actionFactory = nullptr;
    // Runs while the members still exist. After an earlier explicit Cleanup the mutex pointer is
    // null and the folder flag is normally 0, so those steps are not repeated.
    Cleanup();
}

// Each hook falls back on its own, so a partly filled structure is enough. A second call replaces
// all four, and an entry left null returns to its default.
void CSetupController::SetHooks(const Hooks* hooks)
{
    m_hooks.isAdmin = (hooks && hooks->isAdmin) ? hooks->isAdmin : IsProcessAdmin;
    m_hooks.showError = (hooks && hooks->showError) ? hooks->showError : DefaultShowError;
    m_hooks.refreshShellIcons =
        (hooks && hooks->refreshShellIcons) ? hooks->refreshShellIcons : DefaultRefreshShellIcons;
    m_hooks.startSelfDeletion =
        (hooks && hooks->startSelfDeletion) ? hooks->startSelfDeletion : StartSelfDeletion;
}

// The mode is kept twice: m_mode selects the action sets, the copy in the context is what actions
// receive. Change it through here so that both agree; before the first call they differ,
// SETUP_MODE_NONE here and SETUP_MODE_INSTALL there.
void CSetupController::SetMode(SetupMode mode)
{
    m_mode = mode;
    m_context.m_mode = mode;
}

BOOL CSetupController::HandleCmdLine(int* launched)
{
    int argc = 0;
    LPWSTR* argv = CommandLineToArgvW(GetCommandLineW(), &argc);
    std::wstring program = ModulePath();
    // When the command line cannot be split, argc is passed as 0, so the null array goes with a
    // count that allows no access to it.
    BOOL ok = HandleArguments(argv ? argc : 0, argv, program.c_str(), launched);
    if (argv)
        LocalFree(argv);
    return ok;
}

BOOL CSetupController::HandleArguments(int argc, const wchar_t* const* argv, const wchar_t* programPath,
                                       int* launched)
{
    if (launched)
        *launched = 0;
    SetupCommandLine cl;
    ParseSetupCommandLine(argc, argv, programPath, &cl);
    m_silent = cl.silent;
    m_context.m_silent = cl.silent;
    m_uninstallCopy = cl.uninstallCopy;
    m_selfDeleteAllowed = cl.selfDeleteAllowed;
    SetMode(cl.mode);
    if (cl.mode != SETUP_MODE_UNINSTALL_LAUNCHER)
        return TRUE;
    // Set before the attempt: *launched tells the caller that this process was only to start the
    // copy, and the return value tells whether that worked.
    if (launched)
        *launched = 1;
    return RelaunchFromTemp();
}

BOOL CSetupController::RelaunchFromTemp()
{
    std::wstring copy = UninstallCopyPath();
    std::wstring self = ModulePath();
    if (copy.empty() || self.empty())
        return FALSE;
    // TRUE makes the copy fail when the target already exists, so an existing file is not
    // overwritten or started in its place.
    if (!CopyFileW(self.c_str(), copy.c_str(), TRUE))
        return FALSE;
    std::wstring params = UninstallCopyParameters(m_silent);
    return RunProgram(copy.c_str(), params.c_str(), m_silent ? 1 : 0, 0) == 0;
}

BOOL CSetupController::GetTempDir(MultiCodeString& out)
{
    // Emptied first, so a FALSE result never leaves an old path in out.
    out.Reset();
    std::wstring t = RunTempFolder();
    if (t.empty())
        return FALSE;
    out.AssignWide(t.c_str());
    return TRUE;
}

void CSetupController::ChangeToTempDir()
{
    std::wstring t = RunTempFolder();
    // Without a temporary folder the current directory stays as it was.
    if (!t.empty())
        SetCurrentDirectoryW(t.c_str());
}

BOOL CSetupController::IsAdmin() { return m_hooks.isAdmin(); }

BOOL CSetupController::CheckSingleInstance(const char* name)
{
    // A lock already held answers for every later call, whatever name it brings.
    if (m_instanceMutex)
        return TRUE;
    // A given name wins; otherwise the product code serves. PreparePackage fills that code, so a
    // call without a name belongs after it.
    std::string lockName = (name && *name) ? name : (m_context.m_productCode.m_ansi ? m_context.m_productCode.m_ansi : "");
    if (lockName.empty())
        return FALSE;
    return TakeInstanceLock(lockName.c_str(), &m_instanceMutex);
}

BOOL CSetupController::CheckInstalledVersion(uint32_t* state)
{
    if (!state)
        return FALSE;
    VersionParts installed;
    uint32_t rc = GetInstalledVersion(m_context.m_productCode.GetWide(), &installed);
    // No installed version is a valid answer and gives TRUE; only other errors make the call fail.
    if (rc == ERROR_FILE_NOT_FOUND) {
        *state = INSTALLED_VERSION_NONE;
        return TRUE;
    }
    if (rc != 0)
        return FALSE;
    int c = CompareVersion(installed, m_context.m_version);
    *state = c < 0 ? INSTALLED_VERSION_OLDER : (c > 0 ? INSTALLED_VERSION_NEWER : INSTALLED_VERSION_SAME);
    return TRUE;
}

BOOL CSetupController::GetString(const MultiCodeString& name, MultiCodeString& value)
{
    if (!name.m_ansi)
        return FALSE;
    // Read into a local first, so value keeps its content when the lookup fails.
    MultiCodeString v;
    if (m_script.GetString(name.m_ansi, v) != 0)
        return FALSE;
    value.Assign(v);
    return TRUE;
}

BOOL CSetupController::GetBool(const MultiCodeString& name, BOOL* value)
{
    // The incoming *value is the fallback, so the caller must set it before the call. GetInt
    // differs: its fallback is 0 and the incoming value is not read.
    if (value)
        *value = m_script.GetBool(name.m_ansi ? name.m_ansi : "", *value);
    return TRUE;
}

BOOL CSetupController::GetInt(const MultiCodeString& name, int* value)
{
    if (value)
        *value = m_script.GetInt(name.m_ansi ? name.m_ansi : "", 0);
    return TRUE;
}

BOOL CSetupController::ExtractPackageFile(const wchar_t* relativePath)
{
    std::wstring folder = m_context.m_packageDir.GetWide() ? m_context.m_packageDir.GetWide() : L"";
    if (!relativePath || !*relativePath || folder.empty())
        return FALSE;
    std::wstring path = InPackageFolder(folder, relativePath);
    // A result of 0 from the write is not taken as proof that the file is there; the path must
    // also exist afterwards.
    return WriteDeferredFile(path.c_str()) == 0 && PathExists(path.c_str()) ? TRUE : FALSE;
}

BOOL CSetupController::GetPackageDir(MultiCodeString& out)
{
    out.Assign(m_context.m_packageDir);
    return TRUE;
}

BOOL CSetupController::SetLanguage(int languageIndex) { return m_script.SetLanguage(languageIndex) == 0; }

BOOL CSetupController::RegisterAction(const MultiCodeString& name, ActionCreator creator)
{
    return m_actionFactory && name.m_ansi ? m_actionFactory->Register(name.m_ansi, creator) : FALSE;
}

BOOL CSetupController::PreparePackageA(uint32_t resourceId, const char* scriptPath, uint32_t onlyScript)
{
    if (!scriptPath || !*scriptPath)
        return FALSE;
    MultiCodeString p(scriptPath, CP_ACP, MCS_DEFAULT_CODE_PAGE);
    return PreparePackage(resourceId, p.GetWide(), onlyScript);
}

BOOL CSetupController::PreparePackage(uint32_t resourceId, const wchar_t* scriptPath, uint32_t onlyScript)
{
    if (!scriptPath || !*scriptPath)
        return FALSE;

    std::wstring folder = m_context.m_packageDir.GetWide();
    // A folder made by an earlier call is used again while it is still owned and on disk, so a
    // script-only call can be followed by a full one in the same place.
    if (folder.empty() || !m_ownsPackageDir || !IsDirectoryPath(folder.c_str())) {
        /* Always a new folder of our own: a folder that exists belongs to
         * another run, and our clean-up deletes what we unpacked. */
        uint32_t err = 0;
        folder = CreatePackageFolder(&err);
        if (folder.empty()) {
            m_context.m_packageDir.Reset();
            return FALSE;
        }
        // Set together with the path and before any unpacking, so Cleanup removes the folder even
        // when a later step here fails.
        m_ownsPackageDir = 1;
        m_context.m_packageDir.AssignWide(folder.c_str());
    }

    /* Read in place: the reader only reads, and a copy would hold the
     * package twice in memory. */
    const uint8_t* payload = nullptr;
    uint32_t size = 0;
    if (!FindPackageResource(resourceId, &payload, &size))
        return FALSE;
    BOOL ok = FALSE;
    {
        CPackageReader reader;
        PackageEntryArray entries;
        reader.SetData(payload, size);
        std::wstring script = InPackageFolder(folder, scriptPath);
        MultiCodeString value;
        VersionParts version;
        BOOL extracted = FALSE;
        if (reader.ParseFileList(entries)) {
            // onlyScript takes precedence over m_extractOnDemand. Files that ExtractOnDemand
            // leaves in the payload are written later, by ExtractPackageFile for a single path or
            // by PackageFolderReadyFor before an action other than a file copy.
            if (onlyScript == 1)
                extracted = reader.ExtractFiles(entries, scriptPath, folder);
            else if (m_extractOnDemand)
                extracted = reader.ExtractOnDemand(entries, scriptPath, folder);
            else
                extracted = reader.ExtractFiles(entries, std::wstring(), folder);
        }
        // The order matters: variables are set up before they are expanded, and the items are read
        // after that. The first failing step ends the chain, and strings read before it may
        // already be in the context.
        if (extracted &&
            m_script.LoadFile(script.c_str()) == 0 &&
            (m_script.SetupVariables(folder.c_str()) || !SetupVariablesRequired()) &&
            m_script.ExpandVariables() == 0 && m_script.GetString("ProductCode", m_context.m_productCode) == 0 &&
            m_script.GetString("ProductName", m_context.m_productName) == 0 &&
            m_script.GetString("Publisher", m_context.m_publisher) == 0 && m_script.GetString("Version", value) == 0 &&
            VersionTextToParts(value.GetWide(), &version) == 0 && m_script.GetString("InstallDir", m_context.m_installDir) == 0) {
            // Unlike the strings, the version enters the context only when every step has
            // succeeded.
            m_context.m_version = version;
            ok = TRUE;
        }
    }
    return ok;
}

const char* CSetupController::MainSetName() const
{
    if (m_mode == SETUP_MODE_INSTALL)
        return "Insall";
    if (m_mode == SETUP_MODE_UNINSTALL)
        return "Uninstall";
    // Repair, upgrade and the other modes have no main set; RunActions turns the null into
    // CL_ERR_NOT_FOUND.
    return nullptr;
}

const char* CSetupController::FinishSetName() const
{
    if (m_mode == SETUP_MODE_INSTALL)
        return "Install Finish";
    if (m_mode == SETUP_MODE_UNINSTALL)
        return "Uninstall Finish";
    return nullptr;
}

// Every way out passes through the common end, which frees the nodes and stores the result in
// m_lastRunResult. With a callback, its answers decide whether a failed action is retried, passed
// over or ends the run; without one, the first failure is remembered and the remaining elements
// still run.
BOOL CSetupController::RunActions(ProgressCallback callback, CPropertyBag* userData)
{
    ClErrorCode result = 0;
    CProgressInfo info;
    CScriptNode* descriptions = nullptr;
    CScriptNode* set = nullptr;
    CSetupAction* action = nullptr;

    m_lastRunRefusedAdmin = 0;
    if (!IsAdmin()) {
        MultiCodeString caption, text;
        // Both texts have a built-in fallback, so the refusal can be shown even when the script
        // supplies neither.
        if (m_script.GetString("ProductName", caption) != 0)
            caption.AssignWide(L"Tips");
        if (m_script.GetString("IDS_NEED_ADMIN", text) != 0)
            text.AssignWide(L"The program need administrator privileges for running!");
        /* A silent run shows no box (nobody would close it): the exit
         * code reports the refusal. */
        if (!m_silent)
            m_hooks.showError(text.GetWide(), caption.GetWide());
        m_lastRunRefusedAdmin = 1;
        result = CL_ERR_FAILED;
    } else if (!(descriptions = m_script.FindConfigNode("ActionDescString", nullptr))) {
        result = CL_ERR_NOT_FOUND;
    } else if (!MainSetName() || !(set = m_script.FindConfigNode("Action", MainSetName()))) {
        result = CL_ERR_NOT_FOUND;
    } else if (!m_actionFactory) {
        result = CL_ERR_NO_MEMORY;
    } else {
        info.m_total = set->GetChildCount();
        for (CScriptNode* child = set->GetFirstChild(); child; child = set->GetNextChild()) {
            // Looked at only between elements, so a cancel lets the action in progress finish,
            // including its retries.
            if (m_cancel) {
                /* A cancelled run is reported as such, never as a success. */
                if (!result)
                    result = SETUP_ERR_ABORTED;
                break;
            }
            info.m_actionName.AssignAnsi(child->GetName());
            action = m_actionFactory->CreateAction(child);
            if (!action) {
                info.m_result = PROGRESS_RESULT_UNKNOWN_ACTION;
                // The answer is ignored here: an element without an action ends the run whatever
                // the callback returns.
                if (callback)
                    callback(&info, userData);
                result = CL_ERR_NOT_FOUND;
                break;
            }
            bool stop = false;
            // Repeats a single action. Only PROGRESS_RETRY comes round again, and it goes through
            // the description and the first callback before executing once more.
            for (;;) {
                info.m_phase = PROGRESS_PHASE_BEFORE_EXECUTE;
                info.m_result = 0;
                info.m_description.Reset();
                ClErrorCode d = action->Describe(descriptions, &m_context, info.m_description);
                // A failed description ends the run before Execute and without a callback, so the
                // caller learns of it from the result alone.
                if (d != 0) {
                    result = d;
                    stop = true;
                    break;
                }
                // This first call comes before the action has changed anything; an abort here
                // skips Execute.
                if (callback && callback(&info, userData) == PROGRESS_ABORT) {
                    result = SETUP_ERR_ABORTED;
                    stop = true;
                    break;
                }
                // A failed write stands in for the result of Execute, so the callback sees it like
                // a failed action and can ask for a retry.
                ClErrorCode e = PackageFolderReadyFor(child);
                if (e == 0)
                    e = action->Execute(&m_context);
                info.m_result = static_cast<int32_t>(e);
                info.m_phase = PROGRESS_PHASE_EXECUTED;
                // Counted before the callback so that it sees this action as done. On the third
                // action it reports 3; a retry takes it back to 2, and the next attempt reports 3
                // again.
                info.m_done++;
                if (!callback) {
                    /* Without a callback nothing may pass: the first failure
                     * stays the run's result. */
                    if (e != 0 && !result)
                        result = e;
                    // Leaves only the retry loop; stop is still false, so the next element runs
                    // even after a failure.
                    break;
                }
                int answer = callback(&info, userData);
                if (answer == PROGRESS_RETRY) {
                    info.m_done--;
                    continue;
                }
                if (answer == PROGRESS_ABORT) {
                    // Replaces any result so far, so an abort is reported as an abort even when
                    // the action itself failed.
                    result = SETUP_ERR_ABORTED;
                    stop = true;
                }
                break;  // any other answer lets a failure pass
            }
            delete action;
            action = nullptr;
            if (stop)
                break;
        }
    }

    // Asked after every outcome, a refused or failed run included.
    if (RefreshesIconsAfterRun())
        m_hooks.refreshShellIcons();
    // The action goes before the set, because it holds a borrowed pointer to an element of that
    // set.
    delete action;
    delete descriptions;
    delete set;
    info.Reset();
    m_lastRunResult = result;
    return result == 0;
}

// Stricter than RunActions without a callback: the first failure ends the run. Nothing is
// described or reported on the way, and Execute parses each action itself.
BOOL CSetupController::RunFinishActions()
{
    ClErrorCode result = 0;
    CScriptNode* set = FinishSetName() ? m_script.FindConfigNode("Action", FinishSetName()) : nullptr;
    if (!set || !m_actionFactory) {
        m_lastRunResult = set ? CL_ERR_NO_MEMORY : CL_ERR_NOT_FOUND;
        delete set;
        return FALSE;
    }
    for (CScriptNode* child = set->GetFirstChild(); child; child = set->GetNextChild()) {
        if (m_cancel) {
            result = SETUP_ERR_ABORTED;
            break;
        }
        CSetupAction* action = m_actionFactory->CreateAction(child);
        if (!action)
            continue;  // an element without an action is skipped here
        // Same precaution as in the main run; if the files cannot be written, the action is not
        // executed and that error ends the run.
        ClErrorCode e = PackageFolderReadyFor(child);
        if (e == 0)
            e = action->Execute(&m_context);
        delete action;
        if (e != 0) {
            result = e;
            break;
        }
    }
    delete set;
    m_lastRunResult = result;
    return result == 0;
}

// The exchange is atomic, so another thread may call this during a run. The run functions do not
// clear the flag, so a RunFinishActions that follows stops at its first element with
// SETUP_ERR_ABORTED.
void CSetupController::Cancel() { InterlockedExchange(&m_cancel, 1); }

BOOL CSetupController::Cleanup()
{
    if (m_instanceMutex) {
        MutexRelease(m_instanceMutex);
        MutexClose(m_instanceMutex);
        m_instanceMutex = nullptr;
    }
    /* Only a folder this process made, and never an empty path (which would
     * name the current drive's root). */
    std::wstring folder = m_context.m_packageDir.GetWide();
    // A drive root such as "C:\" has 3 characters, so the length test keeps it from being deleted
    // as well as an empty path.
    if (m_ownsPackageDir && folder.size() > 3) {
        DeleteDirTree(folder.c_str(), nullptr);
        // With the flag cleared a second Cleanup deletes nothing, and a later PreparePackage makes
        // a new folder.
        m_ownsPackageDir = 0;
        m_context.m_packageDir.Reset();
    }
    return SelfDelete();
}

BOOL CSetupController::SelfDelete()
{
    if (!SelfDeletesAtCleanup(m_mode, m_uninstallCopy, m_selfDeleteAllowed))
        return TRUE;
    if (m_selfDeleteDone)
        return TRUE;  // one deleting interpreter is enough
    std::wstring self = ModulePath();
    if (self.empty())
        return FALSE;
    // m_selfDeleteDone is set only after a successful start, so a failed one can be tried again by
    // the next Cleanup, at the latest the destructor's.
    if (m_hooks.startSelfDeletion(self.c_str()) != 0)
        return FALSE;
    m_selfDeleteDone = 1;
    return TRUE;
}

void CSetupController::RefreshShellIcons() { m_hooks.refreshShellIcons(); }
