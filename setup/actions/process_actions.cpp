/*
 * Ends or starts programs as a script element asks. ReadAttributes has to succeed first, since
 * DescribeParsed and ExecuteParsed take their input from the members it fills. For ending a
 * process, those members also choose the route: a Name text goes to the path search, otherwise the
 * process id is used.
 */
#include "setup/actions/process_actions.h"

#include <windows.h>

#include <new>

#include "setup/action_descriptions.h"
#include "setup/osutil/process_control.h"
#include "setup/setup_errors.h"

CKillProcessAction::CKillProcessAction(CScriptNode* element) : CSetupAction(element), m_pid(0) {}

ClErrorCode CKillProcessAction::ReadAttributes()
{
    ClErrorCode r;
    m_pid = 0;
    r = ReadRequired("Name", m_name);
    // Success and a bad Name both leave here; only an absent Name goes on to Pid. With both
    // attributes given, Pid is therefore not read and m_pid stays 0.
    if (r != CL_ERR_XML_NO_ATTRIBUTE)
        return r;
    m_pid = static_cast<uint32_t>(m_node->GetAttributeInt("Pid", 0));
    return m_pid ? 0 : SETUP_ERR_ITEM_MISSING;
}

ClErrorCode CKillProcessAction::DescribeParsed(CScriptNode* descriptions, MultiCodeString& out)
{
    return DescribeKillProcess(descriptions, m_name.m_wide, m_pid, out);
}

ClErrorCode CKillProcessAction::ExecuteParsed(CSetupContext*)
{
    if (m_name.m_wide)
        return KillProcessByPath(m_name.m_wide);
    return KillProcessById(m_pid) ? 0 : CL_ERR_NOT_FOUND;
}

CStartProcessAction::CStartProcessAction(CScriptNode* element)
    : CSetupAction(element), m_silent(1), m_wait(1)
{
}

ClErrorCode CStartProcessAction::ReadAttributes()
{
    ClErrorCode r;
    m_cmdLine.Reset();
    m_silent = 1;
    m_wait = 1;
    r = ReadRequired("Src", m_src);
    if (!r)
        r = ReadOptional("CmdLine", m_cmdLine);
    if (!r) {
        m_silent = ReadFlag("Silent", 1);
        m_wait = ReadFlag("Wait", 1);
    }
    return r;
}

ClErrorCode CStartProcessAction::DescribeParsed(CScriptNode* descriptions, MultiCodeString& out)
{
    return DescribeStartProcess(descriptions, m_src.m_wide, m_cmdLine.m_wide, m_silent, m_wait, out);
}

ClErrorCode CStartProcessAction::ExecuteParsed(CSetupContext*)
{
    // The last argument is the wait time: INFINITE holds the script until the program ends, 0 lets
    // it go on at once.
    return RunProgram(m_src.m_wide, m_cmdLine.m_wide, m_silent, m_wait ? INFINITE : 0);
}

CSetupAction* CreateKillProcessAction(CScriptNode* element)
{
    return new (std::nothrow) CKillProcessAction(element);
}

CSetupAction* CreateStartProcessAction(CScriptNode* element)
{
    return new (std::nothrow) CStartProcessAction(element);
}
