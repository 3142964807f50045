/* The script actions that write and delete registry values and import
 * registry files.
 *
 * "AddRegister": Root (a full root name, see RegRootFromName and
 * setup/actions/registry_rules.h), SubKey,
 * ValueName (empty: the default value), ValueType ("REG_SZ", "REG_DWORD" or
 * "REG_BINARY", exact case), ValueData (must be present; empty only for
 * "REG_BINARY"), Key64 (the 64-bit view), os. "REG_DWORD" data is a decimal
 * or "0x" hex number (RegDwordFromText), "REG_BINARY" data hex text of an
 * even length.
 *
 * "DelRegister": Root, SubKey, ValueName (empty: the whole key tree goes),
 * Key64, os. A missing key or value answers 2 (ERROR_FILE_NOT_FOUND), which
 * the run lets pass.
 *
 * "RunRegFile": Src (a .reg file), Key64 (the 64-bit editor), os. It imports
 * only where os being "os64" agrees with the system being 64-bit, so a
 * script names the file once for each kind of system.
 *
 * os "os64" (exact case) makes "AddRegister" and "DelRegister" act only on
 * 64-bit Windows; elsewhere they answer 0 without acting. On 64-bit Windows
 * each access names its view: 64-bit with Key64 true, else 32-bit.
 * File-system redirection is off while any of the three exists. */
#ifndef SETUP_ACTIONS_REGISTRY_ACTIONS_H
#define SETUP_ACTIONS_REGISTRY_ACTIONS_H

#include <windows.h>

#include <stdint.h>

#include "setup/setup_action.h"

/* TRUE and the key for "HKEY_CLASSES_ROOT", "HKEY_CURRENT_USER",
 * "HKEY_LOCAL_MACHINE", "HKEY_USERS" and "HKEY_CURRENT_CONFIG" (exact
 * case); FALSE for anything else, short forms such as "HKLM" included. */
BOOL RegRootFromName(const wchar_t* name, HKEY* root);

class CAddRegisterAction : public CSetupAction {
public:
    explicit CAddRegisterAction(CScriptNode* element);
    virtual ClErrorCode ReadAttributes();
    virtual ClErrorCode DescribeParsed(CScriptNode* descriptions, MultiCodeString& out);
    /* The writer's result; CL_ERR_INVALID_PARAM for an unknown root or
     * type, a number that is not one, or odd or non-hex binary text, with
     * nothing written. */
    virtual ClErrorCode ExecuteParsed(CSetupContext* context);

    MultiCodeString m_root;
    MultiCodeString m_subKey;
    MultiCodeString m_valueName;
    MultiCodeString m_valueType;
    MultiCodeString m_valueData;
    uint32_t m_key64;
    MultiCodeString m_os;

private:
    CFsRedirectionOff m_redirectionOff;
};

class CDelRegisterAction : public CSetupAction {
public:
    explicit CDelRegisterAction(CScriptNode* element);
    virtual ClErrorCode ReadAttributes();
    virtual ClErrorCode DescribeParsed(CScriptNode* descriptions, MultiCodeString& out);
    virtual ClErrorCode ExecuteParsed(CSetupContext* context);

    MultiCodeString m_root;
    MultiCodeString m_subKey;
    MultiCodeString m_valueName;
    uint32_t m_key64;
    MultiCodeString m_os;

private:
    CFsRedirectionOff m_redirectionOff;
};

class CRunRegFileAction : public CSetupAction {
public:
    explicit CRunRegFileAction(CScriptNode* element);
    virtual ClErrorCode ReadAttributes();
    virtual ClErrorCode DescribeParsed(CScriptNode* descriptions, MultiCodeString& out);
    /* ImportRegFile's result, or 0 without importing where os and the
     * system disagree. */
    virtual ClErrorCode ExecuteParsed(CSetupContext* context);

    MultiCodeString m_src;
    uint32_t m_key64;
    MultiCodeString m_os;

private:
    CFsRedirectionOff m_redirectionOff;
};

CSetupAction* CreateAddRegisterAction(CScriptNode* element);
CSetupAction* CreateDelRegisterAction(CScriptNode* element);
CSetupAction* CreateRunRegFileAction(CScriptNode* element);

#endif
