/* The script actions "AddTrustedSite" and "DelTrustedSite": the site
 * pattern Url (required) put into the Trusted Sites zone and taken out
 * again. A site the zone holds already counts as added. */
#ifndef SETUP_ACTIONS_TRUSTED_SITE_ACTIONS_H
#define SETUP_ACTIONS_TRUSTED_SITE_ACTIONS_H

#include "setup/setup_action.h"

class CTrustedSiteAction : public CSetupAction {
public:
    explicit CTrustedSiteAction(CScriptNode* element) : CSetupAction(element) {}
    virtual ClErrorCode ReadAttributes();

    MultiCodeString m_url;
};

class CAddTrustedSiteAction : public CTrustedSiteAction {
public:
    explicit CAddTrustedSiteAction(CScriptNode* element) : CTrustedSiteAction(element) {}
    virtual ClErrorCode DescribeParsed(CScriptNode* descriptions, MultiCodeString& out);
    virtual ClErrorCode ExecuteParsed(CSetupContext* context);
};

class CDelTrustedSiteAction : public CTrustedSiteAction {
public:
    explicit CDelTrustedSiteAction(CScriptNode* element) : CTrustedSiteAction(element) {}
    virtual ClErrorCode DescribeParsed(CScriptNode* descriptions, MultiCodeString& out);
    /* The zone's answer unchanged: 0x80070002 for a site it does not hold. */
    virtual ClErrorCode ExecuteParsed(CSetupContext* context);
};

CSetupAction* CreateAddTrustedSiteAction(CScriptNode* element);
CSetupAction* CreateDelTrustedSiteAction(CScriptNode* element);

#endif
