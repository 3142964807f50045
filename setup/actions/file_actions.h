/* The script actions that copy files and folder trees into place and delete
 * files and folder trees. File-system redirection is off while one of them
 * exists, so a path under System32 names the 64-bit system folder.
 *
 * "File": Dest and Src (required); Register, CmpVer (flags, default false);
 * os. Src ending in "*" or "\" copies a folder tree: a "*" is dropped from
 * Src, and from Dest when Dest ends in one too, in the action's own texts
 * (so a retry works on the shortened texts); Dest is made when missing.
 * Otherwise Src is one file copied to Dest, Dest's folder made first, an
 * existing Dest replaced (kept when CmpVer is set and its version is
 * higher; moved aside or replaced at the next restart when in use), then
 * registered as a COM server when Register is set.
 *
 * "DelFile": Src (required); Unregister (flag, shown in the description
 * only: deleting never unregisters); os. Deletes the file, or leaves it for
 * the next restart when in use.
 *
 * "DelDir": Src (required); CheckIsEmpty (flag, default true). With
 * CheckIsEmpty a folder that holds entries, is missing or is no folder is
 * left alone (0); otherwise the whole tree is deleted as far as it can be,
 * folder links removed, never followed.
 *
 * os "os64" (exactly) restricts "File" and "DelFile" to 64-bit Windows,
 * where they otherwise succeed without acting. */
#ifndef SETUP_ACTIONS_FILE_ACTIONS_H
#define SETUP_ACTIONS_FILE_ACTIONS_H

#include <stdint.h>

#include "setup/setup_action.h"

class CFileAction : public CSetupAction {
public:
    explicit CFileAction(CScriptNode* element);
    virtual ClErrorCode ReadAttributes();
    virtual ClErrorCode DescribeParsed(CScriptNode* descriptions, MultiCodeString& out);
    virtual ClErrorCode ExecuteParsed(CSetupContext* context);

    MultiCodeString m_src;
    MultiCodeString m_dest;
    uint32_t m_register;
    uint32_t m_cmpVer;
    MultiCodeString m_os;

private:
    CFsRedirectionOff m_redirectionOff;
};

class CDelFileAction : public CSetupAction {
public:
    explicit CDelFileAction(CScriptNode* element);
    virtual ClErrorCode ReadAttributes();
    virtual ClErrorCode DescribeParsed(CScriptNode* descriptions, MultiCodeString& out);
    virtual ClErrorCode ExecuteParsed(CSetupContext* context);

    MultiCodeString m_src;
    uint32_t m_unregister;
    MultiCodeString m_os;

private:
    CFsRedirectionOff m_redirectionOff;
};

class CDelDirAction : public CSetupAction {
public:
    explicit CDelDirAction(CScriptNode* element);
    virtual ClErrorCode ReadAttributes();
    virtual ClErrorCode DescribeParsed(CScriptNode* descriptions, MultiCodeString& out);
    virtual ClErrorCode ExecuteParsed(CSetupContext* context);

    MultiCodeString m_src;
    uint32_t m_checkIsEmpty;

private:
    CFsRedirectionOff m_redirectionOff;
};

CSetupAction* CreateFileAction(CScriptNode* element);
CSetupAction* CreateDelFileAction(CScriptNode* element);
CSetupAction* CreateDelDirAction(CScriptNode* element);

#endif
