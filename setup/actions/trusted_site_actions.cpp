#include "setup/actions/trusted_site_actions.h"

#include <new>

#include "setup/action_descriptions.h"
#include "setup/osutil/trusted_site.h"

namespace {
const ClErrorCode kSiteExists = 0x80070050u; /* HRESULT of ERROR_FILE_EXISTS */
}

ClErrorCode CTrustedSiteAction::Parse(int force)
{
    ClErrorCode r;
    if (!BeginParse(force, &r))
        return r;
    return EndParse(ReadRequired("Url", m_url));
}

ClErrorCode CAddTrustedSiteAction::Describe(CScriptNode* descriptions, CSetupContext*, MultiCodeString& out)
{
    ClErrorCode r = Parse(0);
    return r ? r : DescribeAddTrustedSite(descriptions, m_url.m_wide, out);
}

ClErrorCode CAddTrustedSiteAction::Execute(CSetupContext*)
{
    ClErrorCode r = Parse(0);
    if (r)
        return r;
    r = AddTrustedSiteUrl(m_url.m_wide);
    return r == kSiteExists ? 0 : r;
}

ClErrorCode CDelTrustedSiteAction::Describe(CScriptNode* descriptions, CSetupContext*, MultiCodeString& out)
{
    ClErrorCode r = Parse(0);
    return r ? r : DescribeDelTrustedSite(descriptions, m_url.m_wide, out);
}

ClErrorCode CDelTrustedSiteAction::Execute(CSetupContext*)
{
    ClErrorCode r = Parse(0);
    return r ? r : RemoveTrustedSiteUrl(m_url.m_wide);
}

CSetupAction* CreateAddTrustedSiteAction(CScriptNode* element)
{
    return new (std::nothrow) CAddTrustedSiteAction(element);
}

CSetupAction* CreateDelTrustedSiteAction(CScriptNode* element)
{
    return new (std::nothrow) CDelTrustedSiteAction(element);
}
