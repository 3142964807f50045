/* The one-line descriptions of the fourteen script actions. Each function
 * takes the element's template from the script's "ActionDescString" node
 * (the child named like the element, exact case), picks its localized text,
 * replaces the element's placeholders by the attribute values (every
 * occurrence, in the order listed) and appends the element's fragments.
 * Placeholders the action does not know stay as they are. An action's
 * Describe calls its function after Parse(0).
 *
 * Results: 0; SETUP_ERR_ITEM_MISSING when there is no description node or
 * no template for the element; the error of reading the localized text.
 * out is emptied first, so a template without a text for the language
 * gives just the fragments. Null texts count as empty. */
#ifndef SETUP_ACTION_DESCRIPTIONS_H
#define SETUP_ACTION_DESCRIPTIONS_H

#include <stdint.h>

#include "common/base/error_codes.h"
#include "setup/multi_code_string.h"
#include "setup/script_node.h"

/* One placeholder ("$[src]") and the text that replaces it. */
typedef struct DescriptionPlaceholder {
    const wchar_t* placeholder;
    const wchar_t* value;
} DescriptionPlaceholder;

/* The steps shared by all: template, localized text, placeholders. */
ClErrorCode DescribeFromTemplate(CScriptNode* descriptions, const char* element,
                                 const DescriptionPlaceholder* placeholders, uint32_t count, MultiCodeString& out);

/* "$[pname]": name; when name is null, the pid as decimal text. */
ClErrorCode DescribeKillProcess(CScriptNode* descriptions, const wchar_t* name, uint32_t pid, MultiCodeString& out);
/* "$[src]"; then ' CmdLine="..."' when cmdLine is not empty, then
 * ' Silent="true|false"' and ' Wait="true|false"'. */
ClErrorCode DescribeStartProcess(CScriptNode* descriptions, const wchar_t* src, const wchar_t* cmdLine, int silent,
                                 int wait, MultiCodeString& out);
/* "$[src]", "$[dest]"; then 'Register="True"' and 'CmpVer="True"' when set,
 * without a leading blank. */
ClErrorCode DescribeFile(CScriptNode* descriptions, const wchar_t* src, const wchar_t* dest, int doRegister,
                         int compareVersion, MultiCodeString& out);
/* "$[src]"; ' UnRegister="True"' when set. */
ClErrorCode DescribeDelFile(CScriptNode* descriptions, const wchar_t* src, int unregister, MultiCodeString& out);
/* "$[src]"; ' CheckIsEmpty="True"' when set. */
ClErrorCode DescribeDelDir(CScriptNode* descriptions, const wchar_t* src, int checkIsEmpty, MultiCodeString& out);
/* "$[path]": rootPath + "\" + subDirName + "\" + name, also when subDirName
 * is empty. */
ClErrorCode DescribeCreateShortcut(CScriptNode* descriptions, const wchar_t* rootPath, const wchar_t* subDirName,
                                   const wchar_t* name, MultiCodeString& out);
/* "$[path]": root + "\" + subKey + "\" + valueName. */
ClErrorCode DescribeAddRegister(CScriptNode* descriptions, const wchar_t* root, const wchar_t* subKey,
                                const wchar_t* valueName, MultiCodeString& out);
/* "$[src]". */
ClErrorCode DescribeRunRegFile(CScriptNode* descriptions, const wchar_t* src, MultiCodeString& out);
/* "$[path]" as for AddRegister; then " m_b64Key=true" or " m_b64Key=false". */
ClErrorCode DescribeDelRegister(CScriptNode* descriptions, const wchar_t* root, const wchar_t* subKey,
                                const wchar_t* valueName, int key64, MultiCodeString& out);
/* "$[url]". */
ClErrorCode DescribeAddTrustedSite(CScriptNode* descriptions, const wchar_t* url, MultiCodeString& out);
ClErrorCode DescribeDelTrustedSite(CScriptNode* descriptions, const wchar_t* url, MultiCodeString& out);
/* "$[src]", "$[store]". */
ClErrorCode DescribeRegCertFile(CScriptNode* descriptions, const wchar_t* src, const wchar_t* storeName,
                                MultiCodeString& out);
/* "$[store]": storeName, "$[src]": certType. */
ClErrorCode DescribeUnRegCert(CScriptNode* descriptions, const wchar_t* storeName, const wchar_t* certType,
                              MultiCodeString& out);
/* "$[name]", "$[type]"; when type is exactly "Create", "[$[AppPath]
 * $[Param]]" with appPath and param put in. */
ClErrorCode DescribeSetAppTaskScheduler(CScriptNode* descriptions, const wchar_t* name, const wchar_t* type,
                                        const wchar_t* appPath, const wchar_t* param, MultiCodeString& out);

#endif
