/* The script actions that end and start programs.
 *
 * "KillProcess": Name (a full image path or a bare file name) ends every
 * matching process; without Name, Pid ends that one process. A present but
 * empty Name is CL_ERR_INVALID_PARAM; neither Name nor a Pid other than 0 is
 * SETUP_ERR_ITEM_MISSING. File-system redirection is off while the action
 * exists, so a path under System32 names the 64-bit image.
 *
 * "StartProcess": Src (required; may be written in double quotes) started
 * with CmdLine (optional parameters), hidden when Silent (default true),
 * waiting for its end when Wait (default true). Fails only when the program
 * cannot be started. */
#ifndef SETUP_ACTIONS_PROCESS_ACTIONS_H
#define SETUP_ACTIONS_PROCESS_ACTIONS_H

#include <stdint.h>

#include "setup/setup_action.h"

class CKillProcessAction : public CSetupAction {
public:
    explicit CKillProcessAction(CScriptNode* element);
    virtual ClErrorCode ReadAttributes();
    virtual ClErrorCode DescribeParsed(CScriptNode* descriptions, MultiCodeString& out);
    /* 0 when the processes of Name were looked for (whether or not one
     * ran) or the process of Pid ended; CL_ERR_NOT_FOUND when the process
     * of Pid could not be opened (gone, or not ours to end). */
    virtual ClErrorCode ExecuteParsed(CSetupContext* context);

    MultiCodeString m_name;
    uint32_t m_pid;

private:
    CFsRedirectionOff m_redirectionOff;
};

class CStartProcessAction : public CSetupAction {
public:
    explicit CStartProcessAction(CScriptNode* element);
    virtual ClErrorCode ReadAttributes();
    virtual ClErrorCode DescribeParsed(CScriptNode* descriptions, MultiCodeString& out);
    virtual ClErrorCode ExecuteParsed(CSetupContext* context);

    MultiCodeString m_src;
    MultiCodeString m_cmdLine;
    uint32_t m_silent;
    uint32_t m_wait;
};

CSetupAction* CreateKillProcessAction(CScriptNode* element);
CSetupAction* CreateStartProcessAction(CScriptNode* element);

#endif
