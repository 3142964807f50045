// The engine's single controller. The application asks it, in this order,
// to read the command line, prepare the package, take the single-instance
// lock, compare the installed version, run the action sets and clean up.
#ifndef SETUP_SETUP_CONTROLLER_H
#define SETUP_SETUP_CONTROLLER_H

#include <windows.h>
#include <stdint.h>

#include "common/base/named_mutex.h"
#include "setup/action_factory.h"
#include "setup/multi_code_string.h"
#include "setup/progress_info.h"
#include "setup/setup_context.h"
#include "setup/setup_errors.h"
#include "setup/setup_script.h"

#define INSTALLED_VERSION_NONE 0u
#define INSTALLED_VERSION_SAME 1u
#define INSTALLED_VERSION_OLDER 2u  // installed lower than the script's
#define INSTALLED_VERSION_NEWER 3u  // installed higher

class CSetupController {
public:
    // The controller, made on first use; null only when allocation failed.
    static CSetupController* Instance();

    CSetupController();
    virtual ~CSetupController();

    // Reads the command line. *launched becomes 1 when the uninstalling
    // copy was started (the caller then ends). FALSE only when starting
    // that copy failed.
    BOOL HandleCmdLine(int* launched);
    // The same from given arguments (argv[0] is not read).
    BOOL HandleArguments(int argc, const wchar_t* const* argv, const wchar_t* programPath, int* launched);
    // Copies the program into the temporary folder and starts the copy with
    // "/UNINSTALL_COPY"; TRUE when the copy was started.
    BOOL RelaunchFromTemp();
    BOOL GetTempDir(MultiCodeString& out);
    void ChangeToTempDir();
    BOOL IsAdmin();
    // TRUE when this process now holds the lock (null or empty name: the
    // product code); FALSE when another process holds it or it failed.
    BOOL CheckSingleInstance(const char* name);
    BOOL CheckInstalledVersion(uint32_t* state);
    BOOL GetString(const MultiCodeString& name, MultiCodeString& value);
    BOOL GetBool(const MultiCodeString& name, BOOL* value);
    BOOL GetInt(const MultiCodeString& name, int* value);
    BOOL GetPackageDir(MultiCodeString& out);
    BOOL SetLanguage(int languageIndex);
    BOOL RegisterAction(const MultiCodeString& name, ActionCreator creator);
    void SetSelfDeleteAllowed(uint32_t allowed) { m_selfDeleteAllowed = allowed; }
    // 1: PreparePackage writes only the script at once (see there).
    void SetExtractOnDemand(uint32_t on) { m_extractOnDemand = on; }
    // Makes sure the package file at package folder + relativePath is in
    // the folder, writing it now when it still waits in the payload; TRUE
    // when it is there. For readers outside the actions (the dialog's
    // picture).
    BOOL ExtractPackageFile(const wchar_t* relativePath);

    // Unpacks the package resource into a new package folder and loads the
    // script at folder + scriptPath (only that file when onlyScript is 1).
    // With extraction on demand (SetExtractOnDemand) the other files wait
    // in the payload: a "File" copy writes them straight to its
    // destination, and they are all written into the package folder before
    // any other action runs (a failure there is that action's result).
    BOOL PreparePackage(uint32_t resourceId, const wchar_t* scriptPath, uint32_t onlyScript);
    BOOL PreparePackageA(uint32_t resourceId, const char* scriptPath, uint32_t onlyScript);
    // Runs the mode's main set; TRUE when it ended without error (also when
    // cancelled, unless a step had failed before).
    BOOL RunActions(ProgressCallback callback, CPropertyBag* userData);
    BOOL RunFinishActions();
    void Cancel();
    // Releases the lock, deletes the package folder this process made and,
    // after an uninstallation, has the program file deleted.
    BOOL Cleanup();
    BOOL SelfDelete();
    void RefreshShellIcons();

    // The result code behind the last run's TRUE or FALSE.
    ClErrorCode LastRunResult() const { return m_lastRunResult; }
    // TRUE when the last run did not start for want of administrator rights.
    uint32_t LastRunRefusedAdmin() const { return m_lastRunRefusedAdmin; }
    SetupMode GetMode() const { return m_mode; }
    uint32_t IsSilent() const { return m_silent; }
    CSetupScript* Script() { return &m_script; }
    CSetupContext* Context() { return &m_context; }

    // Test seams for what a test cannot let happen: the administrator
    // check and its message box, the shell's icon refresher, the
    // self-deletion. Null members keep the real ones.
    struct Hooks {
        BOOL (*isAdmin)(void);
        void (*showError)(const wchar_t* text, const wchar_t* caption);
        void (*refreshShellIcons)(void);
        uint32_t (*startSelfDeletion)(const wchar_t* path);
    };
    void SetHooks(const Hooks* hooks);

private:
    CSetupController(const CSetupController&) = delete;
    CSetupController& operator=(const CSetupController&) = delete;
    const char* MainSetName() const;
    const char* FinishSetName() const;
    void SetMode(SetupMode mode);

    CSetupScript m_script;
    CActionFactory* m_actionFactory;
    CSetupContext m_context;
    MutexHandle m_instanceMutex;
    volatile long m_cancel;
    uint32_t m_selfDeleteAllowed;
    uint32_t m_uninstallCopy;
    SetupMode m_mode;
    MultiCodeString m_sessionId;
    uint32_t m_silent;

    uint32_t m_ownsPackageDir;   // the package folder was made by this process
    uint32_t m_extractOnDemand;  // package files written when needed
    uint32_t m_selfDeleteDone;   // the deleting interpreter was started
    ClErrorCode m_lastRunResult;
    uint32_t m_lastRunRefusedAdmin;
    Hooks m_hooks;
};

#endif
