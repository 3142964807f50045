/*
 * Collects a shortcut's attributes and hands them to PlaceScriptShortcut, whose result becomes the
 * action's. ReadAttributes stops at the first failing attribute, and its members are usable for
 * describing or executing only after it has returned 0.
 */
#include "setup/actions/shortcut_action.h"

#include <new>

#include "setup/action_descriptions.h"
#include "setup/actions/shortcut_placement.h"

CCreateShortcutAction::CCreateShortcutAction(CScriptNode* element) : CSetupAction(element), m_index(0) {}

ClErrorCode CCreateShortcutAction::ReadAttributes()
{
    ClErrorCode r;
    // The optional members are cleared up front, because a failing required attribute skips their
    // reads and would leave values from an earlier call.
    m_subDirName.Reset();
    m_icon.Reset();
    m_cmdLine.Reset();
    m_index = 0;
    r = ReadRequired("RootPath", m_rootPath);
    if (!r)
        r = ReadRequired("Name", m_name);
    if (!r)
        r = ReadRequired("Src", m_src);
    if (!r)
        r = ReadOptional("SubDirName", m_subDirName);
    if (!r)
        r = ReadOptional("Icon", m_icon);
    if (!r)
        r = ReadOptional("CmdLine", m_cmdLine);
    // A missing Index is no error, so this read cannot change r.
    if (!r)
        m_index = m_node->GetAttributeInt("Index", 0);
    return r;
}

ClErrorCode CCreateShortcutAction::DescribeParsed(CScriptNode* descriptions, MultiCodeString& out)
{
    return DescribeCreateShortcut(descriptions, m_rootPath.m_wide, m_subDirName.m_wide, m_name.m_wide, out);
}

ClErrorCode CCreateShortcutAction::ExecuteParsed(CSetupContext*)
{
    return PlaceScriptShortcut(m_rootPath.m_wide, m_subDirName.m_wide, m_name.m_wide, m_src.m_wide, m_icon.m_wide,
                               m_index, m_cmdLine.m_wide);
}

CSetupAction* CreateCreateShortcutAction(CScriptNode* element)
{
    return new (std::nothrow) CCreateShortcutAction(element);
}
