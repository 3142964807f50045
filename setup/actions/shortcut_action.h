/* The script action "CreateShortcut": a shell link Name (".lnk" added
 * unless it ends so) in RootPath, or in its subfolder SubDirName, which is
 * created; the link runs Src with CmdLine in Src's folder, with icon Index
 * of Icon (Src when absent). RootPath, Name and Src are required; Index is
 * 0 when absent. The shell is told afterwards that associations changed,
 * whatever the link's making gave. Only a folder that cannot be made, or a
 * path too long for a link, is a failure. File-system redirection is off
 * while the action exists. Where the link goes is the build's
 * (setup/actions/shortcut_placement.h). */
#ifndef SETUP_ACTIONS_SHORTCUT_ACTION_H
#define SETUP_ACTIONS_SHORTCUT_ACTION_H

#include "setup/setup_action.h"

class CCreateShortcutAction : public CSetupAction {
public:
    explicit CCreateShortcutAction(CScriptNode* element);
    virtual ClErrorCode ReadAttributes();
    virtual ClErrorCode DescribeParsed(CScriptNode* descriptions, MultiCodeString& out);
    virtual ClErrorCode ExecuteParsed(CSetupContext* context);

    MultiCodeString m_rootPath;
    MultiCodeString m_subDirName;
    MultiCodeString m_name;
    MultiCodeString m_src;
    MultiCodeString m_icon;
    int m_index;
    MultiCodeString m_cmdLine;

private:
    CFsRedirectionOff m_redirectionOff;
};

CSetupAction* CreateCreateShortcutAction(CScriptNode* element);

#endif
