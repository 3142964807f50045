/*
 * Runs the fixed sequence of an action around steps that derived classes override: Describe and
 * Execute parse first, and only a parse result of 0 lets the derived step run. m_parsed carries
 * that success between calls, so later calls reuse the attributes already read. The attribute
 * readers give derived classes common error rules, and a small holder class switches file-system
 * redirection for its own lifetime.
 */
#include "setup/setup_action.h"

#include "common/base/os_wow64.h"

CSetupAction::CSetupAction(CScriptNode* element) : m_node(element), m_parsed(0) {}

CSetupAction::~CSetupAction() { m_node = nullptr; }

ClErrorCode CSetupAction::Parse(int force)
{
    ClErrorCode r;
    if (!BeginParse(force, &r))
        return r;
    return EndParse(ReadAttributes());
}

ClErrorCode CSetupAction::Describe(CScriptNode* descriptions, CSetupContext*, MultiCodeString& out)
{
    ClErrorCode r = Parse(0);
    return r ? r : DescribeParsed(descriptions, out);
}

ClErrorCode CSetupAction::Execute(CSetupContext* context)
{
    ClErrorCode r = Parse(0);
    return r ? r : ExecuteParsed(context);
}

ClErrorCode CSetupAction::ReadAttributes()
{
    return 0;
}

ClErrorCode CSetupAction::DescribeParsed(CScriptNode*, MultiCodeString&)
{
    return CL_ERR_NOT_SUPPORTED;
}

ClErrorCode CSetupAction::ExecuteParsed(CSetupContext*)
{
    return CL_ERR_NOT_SUPPORTED;
}

int CSetupAction::BeginParse(int force, ClErrorCode* result)
{
    if (!m_node) {
        m_parsed = 0;
        *result = CL_ERR_INVALID_PARAM;
        return 0;
    }
    if (m_parsed == 1 && force != 1) {
        *result = 0;
        return 0;
    }
    // Cleared before reading, so the action does not count as parsed while ReadAttributes runs.
    m_parsed = 0;
    return 1;
}

ClErrorCode CSetupAction::EndParse(ClErrorCode result)
{
    m_parsed = result == 0 ? 1 : 0;
    return result;
}

ClErrorCode CSetupAction::ReadRequired(const char* name, MultiCodeString& out)
{
    // Without the reset, a value from an earlier parse would survive a forced re-read that no
    // longer finds the attribute.
    out.Reset();
    ClErrorCode r = m_node->GetAttribute(name, out);
    if (r)
        return r;
    return out.m_wide ? 0 : CL_ERR_INVALID_PARAM;
}

ClErrorCode CSetupAction::ReadOptional(const char* name, MultiCodeString& out, int notEmpty)
{
    out.Reset();
    ClErrorCode r = m_node->GetAttribute(name, out);
    if (r == CL_ERR_XML_NO_ATTRIBUTE)
        return 0;
    if (r)
        return r;
    return (notEmpty && !out.m_wide) ? CL_ERR_INVALID_PARAM : 0;
}

uint32_t CSetupAction::ReadFlag(const char* name, int fallback)
{
    return m_node->GetAttributeBool(name, fallback ? TRUE : FALSE) ? 1 : 0;
}

// m_switched records the decision, so the destructor undoes exactly what the constructor did.
CFsRedirectionOff::CFsRedirectionOff() : m_switched(OsIs64Bit())
{
    if (m_switched)
        OsSetFsRedirection(1);
}

CFsRedirectionOff::~CFsRedirectionOff()
{
    if (m_switched)
        OsSetFsRedirection(0);
}
