/*
 * Adds a certificate file to a system store, or removes stored certificates that match given key
 * properties. ReadAttributes fills the text members that DescribeParsed and ExecuteParsed then
 * use, so it has to run first. The store work itself is done by the functions of cert_store.h.
 */
#include "setup/actions/cert_store_actions.h"

#include <wchar.h>

#include <new>

#include "setup/action_descriptions.h"
#include "setup/osutil/cert_store.h"

namespace {
bool Holds(const MultiCodeString& text, const wchar_t* word)
{
    return text.m_wide && wcsstr(text.m_wide, word) != nullptr;
}
}

ClErrorCode CRegCertFileAction::ReadAttributes()
{
    // Reading stops at the first error, which becomes the result.
    ClErrorCode r = ReadRequired("Src", m_src);
    if (!r)
        r = ReadOptional("StoreName", m_storeName, 1);
    // A null text means the attribute was absent. The default goes into the member, so the
    // description shows "MY" too.
    if (!r && !m_storeName.m_wide)
        m_storeName.AssignWide(L"MY");
    return r;
}

ClErrorCode CRegCertFileAction::DescribeParsed(CScriptNode* descriptions, MultiCodeString& out)
{
    return DescribeRegCertFile(descriptions, m_src.m_wide, m_storeName.m_wide, out);
}

ClErrorCode CRegCertFileAction::ExecuteParsed(CSetupContext*)
{
    return AddCertFileToStore(m_src.m_wide, m_storeName.m_wide);
}

ClErrorCode CUnRegCertAction::ReadAttributes()
{
    ClErrorCode r = ReadRequired("StoreName", m_storeName);
    if (!r)
        r = ReadRequired("CertType", m_certType);
    if (!r)
        r = ReadRequired("KeySpec", m_keySpec);
    if (!r)
        r = ReadOptional("CspName", m_cspName);
    if (!r)
        r = ReadOptional("CntName", m_cntName);
    return r;
}

ClErrorCode CUnRegCertAction::DescribeParsed(CScriptNode* descriptions, MultiCodeString& out)
{
    return DescribeUnRegCert(descriptions, m_storeName.m_wide, m_certType.m_wide, out);
}

ClErrorCode CUnRegCertAction::ExecuteParsed(CSetupContext*)
{
    // "RSA|SM2" sets both bits, while "rsa" sets none and passes 0 on.
    uint32_t types = (Holds(m_certType, L"RSA") ? CERT_MATCH_RSA : 0) | (Holds(m_certType, L"SM2") ? CERT_MATCH_SM2 : 0);
    uint32_t specs = (Holds(m_keySpec, L"KEYEXCHANGE") ? CERT_MATCH_KEYEXCHANGE : 0) |
                     (Holds(m_keySpec, L"SIGNATURE") ? CERT_MATCH_SIGNATURE : 0);
    return RemoveCertsFromStore(types, specs, m_cspName.m_wide, m_cntName.m_wide, m_storeName.m_wide);
}

CSetupAction* CreateRegCertFileAction(CScriptNode* element)
{
    // Gives null instead of throwing when memory runs out, as ActionCreator promises.
    return new (std::nothrow) CRegCertFileAction(element);
}

CSetupAction* CreateUnRegCertAction(CScriptNode* element)
{
    return new (std::nothrow) CUnRegCertAction(element);
}
