/* The script actions that put certificates into the system stores and take
 * key-linked ones out again.
 *
 * "RegCertFile": Src (required, a DER certificate file) added to StoreName
 * (optional, "MY" when absent, not empty when present); adding again
 * replaces the stored copy.
 *
 * "UnRegCert": StoreName, CertType, KeySpec (required, in that order),
 * CspName, CntName (optional). Removes every certificate of the store
 * linked to a key that matches: CertType holding "RSA" and/or "SM2" and
 * KeySpec holding "KEYEXCHANGE" and/or "SIGNATURE" (case-sensitive
 * substrings, so "RSA|SM2" names both), the provider and container when
 * given. Keys of other types (NIST curves) match whatever CertType says.
 *
 * Neither touches file-system redirection. */
#ifndef SETUP_ACTIONS_CERT_STORE_ACTIONS_H
#define SETUP_ACTIONS_CERT_STORE_ACTIONS_H

#include "setup/setup_action.h"

class CRegCertFileAction : public CSetupAction {
public:
    explicit CRegCertFileAction(CScriptNode* element) : CSetupAction(element) {}
    virtual ClErrorCode ReadAttributes();
    virtual ClErrorCode DescribeParsed(CScriptNode* descriptions, MultiCodeString& out);
    /* AddCertFileToStore's result: 2 for a missing file. */
    virtual ClErrorCode ExecuteParsed(CSetupContext* context);

    MultiCodeString m_src;
    MultiCodeString m_storeName;
};

class CUnRegCertAction : public CSetupAction {
public:
    explicit CUnRegCertAction(CScriptNode* element) : CSetupAction(element) {}
    virtual ClErrorCode ReadAttributes();
    virtual ClErrorCode DescribeParsed(CScriptNode* descriptions, MultiCodeString& out);
    /* RemoveCertsFromStore's result. */
    virtual ClErrorCode ExecuteParsed(CSetupContext* context);

    MultiCodeString m_storeName;
    MultiCodeString m_certType;
    MultiCodeString m_keySpec;
    MultiCodeString m_cspName;
    MultiCodeString m_cntName;
};

CSetupAction* CreateRegCertFileAction(CScriptNode* element);
CSetupAction* CreateUnRegCertAction(CScriptNode* element);

#endif
