/*
 * Adds or removes a site pattern in the Trusted Sites zone. Both actions share the base class's
 * ReadAttributes, which must fill m_url before they describe or execute.
 */
#include "setup/actions/trusted_site_actions.h"

#include <new>

#include "setup/action_descriptions.h"
#include "setup/osutil/trusted_site.h"

namespace {
const ClErrorCode kSiteExists = 0x80070050u; /* HRESULT of ERROR_FILE_EXISTS */
}

ClErrorCode CTrustedSiteAction::ReadAttributes()
{
    return ReadRequired("Url", m_url);
}

ClErrorCode CAddTrustedSiteAction::DescribeParsed(CScriptNode* descriptions, MultiCodeString& out)
{
    return DescribeAddTrustedSite(descriptions, m_url.m_wide, out);
}

ClErrorCode CAddTrustedSiteAction::ExecuteParsed(CSetupContext*)
{
    ClErrorCode r = AddTrustedSiteUrl(m_url.m_wide);
    // Only this one code becomes success, so running the same script twice does not fail on the
    // second pass; other errors go through unchanged. Removal has no such exception.
    return r == kSiteExists ? 0 : r;
}

ClErrorCode CDelTrustedSiteAction::DescribeParsed(CScriptNode* descriptions, MultiCodeString& out)
{
    return DescribeDelTrustedSite(descriptions, m_url.m_wide, out);
}

ClErrorCode CDelTrustedSiteAction::ExecuteParsed(CSetupContext*)
{
    return RemoveTrustedSiteUrl(m_url.m_wide);
}

CSetupAction* CreateAddTrustedSiteAction(CScriptNode* element)
{
    return new (std::nothrow) CAddTrustedSiteAction(element);
}

CSetupAction* CreateDelTrustedSiteAction(CScriptNode* element)
{
    return new (std::nothrow) CDelTrustedSiteAction(element);
}
