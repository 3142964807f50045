/*
 * Builds the one-line text that describes a script action, from a template held in the script and
 * the action's attribute values. Every Describe function passes through DescribeFromTemplate,
 * either directly or through One when a single placeholder is enough. Fragments for flags and
 * extra values are appended afterwards, and only if that step returned 0. No state is kept between
 * calls: the text is built up in the caller's out.
 */
#include "setup/action_descriptions.h"

#include <wchar.h>

#include <string>

#include "common/base/bounded_strings.h"
#include "setup/setup_errors.h"

namespace {
// Constructing a std::wstring from a null pointer is undefined, so Joined and the replacements
// pass their texts through here first.
const wchar_t* Text(const wchar_t* s) { return s ? s : L""; }
const wchar_t* TrueFalse(int flag) { return flag ? L"true" : L"false"; }

/* A fragment such as ' Silent="%s"' filled with one text. */
void AppendFormatted(MultiCodeString& out, const wchar_t* format, const wchar_t* value)
{
    // Room for 63 characters and the terminator. The longest text made here, ' Silent="false"',
    // takes 15; values of open length are appended directly instead.
    wchar_t buf[64];
    StrPrintfW(buf, 64, format, value);
    out.AppendWide(buf);
}

std::wstring Joined(const wchar_t* a, const wchar_t* b, const wchar_t* c)
{
    // Both separators are written even when a part is empty: "HKCU", null and "Run" give
    // "HKCU\\Run" with two backslashes in a row.
    return std::wstring(Text(a)) + L"\\" + Text(b) + L"\\" + Text(c);
}

ClErrorCode One(CScriptNode* d, const char* element, const wchar_t* placeholder, const wchar_t* value,
                MultiCodeString& out)
{
    DescriptionPlaceholder p = {placeholder, value};
    return DescribeFromTemplate(d, element, &p, 1, out);
}
}

ClErrorCode DescribeFromTemplate(CScriptNode* descriptions, const char* element,
                                 const DescriptionPlaceholder* placeholders, uint32_t count, MultiCodeString& out)
{
    // Emptied before the lookup, so a missing template leaves no text of an earlier call in out.
    out.Reset();
    CScriptNode* tmpl = descriptions ? descriptions->FindChild(element) : nullptr;
    if (!tmpl)
        return SETUP_ERR_ITEM_MISSING;
    ClErrorCode r = tmpl->GetLocalizedText(out);
    if (r)
        return r;
    // Each pass works on the result of the one before, so the array's order matters: with src
    // "a$[dest]" listed before dest "X", the inserted "$[dest]" is replaced too and the text
    // becomes "aX".
    for (uint32_t i = 0; i < count; ++i)
        out.ReplaceAll(placeholders[i].placeholder, Text(placeholders[i].value));
    return 0;
}

ClErrorCode DescribeKillProcess(CScriptNode* descriptions, const wchar_t* name, uint32_t pid, MultiCodeString& out)
{
    // The largest pid, 4294967295, has 10 digits and so fits with its terminator.
    wchar_t number[16];
    StrPrintfW(number, 16, L"%u", pid);
    // Only a null name falls back to the number; an empty name is put in as empty text. The local
    // buffer stays valid because the replacement is finished before One returns.
    return One(descriptions, "KillProcess", L"$[pname]", name ? name : number, out);
}

ClErrorCode DescribeStartProcess(CScriptNode* descriptions, const wchar_t* src, const wchar_t* cmdLine, int silent,
                                 int wait, MultiCodeString& out)
{
    ClErrorCode r = One(descriptions, "StartProcess", L"$[src]", src, out);
    if (r)
        return r;
    // Appended piece by piece because a command line can be longer than the 64-character buffer in
    // AppendFormatted.
    if (cmdLine && *cmdLine)
        out.AppendWide(L" CmdLine=\"").AppendWide(cmdLine).AppendWide(L"\"");
    AppendFormatted(out, L" Silent=\"%s\"", TrueFalse(silent));
    AppendFormatted(out, L" Wait=\"%s\"", TrueFalse(wait));
    return 0;
}

ClErrorCode DescribeFile(CScriptNode* descriptions, const wchar_t* src, const wchar_t* dest, int doRegister,
                         int compareVersion, MultiCodeString& out)
{
    DescriptionPlaceholder p[] = {{L"$[src]", src}, {L"$[dest]", dest}};
    ClErrorCode r = DescribeFromTemplate(descriptions, "File", p, 2, out);
    if (r)
        return r;
    // With both flags set and a template ending in "b.dll", the text ends in
    // 'b.dllRegister="True"CmpVer="True"'. A blank before the first fragment has to come from the
    // template.
    if (doRegister)
        out.AppendWide(L"Register=\"True\"");
    if (compareVersion)
        out.AppendWide(L"CmpVer=\"True\"");
    return 0;
}

ClErrorCode DescribeDelFile(CScriptNode* descriptions, const wchar_t* src, int unregister, MultiCodeString& out)
{
    ClErrorCode r = One(descriptions, "DelFile", L"$[src]", src, out);
    // On an error r is passed on and the fragment is left out.
    if (!r && unregister)
        out.AppendWide(L" UnRegister=\"True\"");
    return r;
}

ClErrorCode DescribeDelDir(CScriptNode* descriptions, const wchar_t* src, int checkIsEmpty, MultiCodeString& out)
{
    ClErrorCode r = One(descriptions, "DelDir", L"$[src]", src, out);
    if (!r && checkIsEmpty)
        out.AppendWide(L" CheckIsEmpty=\"True\"");
    return r;
}

ClErrorCode DescribeCreateShortcut(CScriptNode* descriptions, const wchar_t* rootPath, const wchar_t* subDirName,
                                   const wchar_t* name, MultiCodeString& out)
{
    // The temporary string from Joined lives until the end of this full statement, so its c_str()
    // is valid throughout the call.
    return One(descriptions, "CreateShortcut", L"$[path]", Joined(rootPath, subDirName, name).c_str(), out);
}

ClErrorCode DescribeAddRegister(CScriptNode* descriptions, const wchar_t* root, const wchar_t* subKey,
                                const wchar_t* valueName, MultiCodeString& out)
{
    return One(descriptions, "AddRegister", L"$[path]", Joined(root, subKey, valueName).c_str(), out);
}

ClErrorCode DescribeRunRegFile(CScriptNode* descriptions, const wchar_t* src, MultiCodeString& out)
{
    return One(descriptions, "RunRegFile", L"$[src]", src, out);
}

ClErrorCode DescribeDelRegister(CScriptNode* descriptions, const wchar_t* root, const wchar_t* subKey,
                                const wchar_t* valueName, int key64, MultiCodeString& out)
{
    ClErrorCode r = One(descriptions, "DelRegister", L"$[path]", Joined(root, subKey, valueName).c_str(), out);
    // Unlike the other optional flags, this one is written for both values, so the description
    // tells which was chosen.
    if (!r)
        out.AppendWide(key64 ? L" m_b64Key=true" : L" m_b64Key=false");
    return r;
}

ClErrorCode DescribeAddTrustedSite(CScriptNode* descriptions, const wchar_t* url, MultiCodeString& out)
{
    return One(descriptions, "AddTrustedSite", L"$[url]", url, out);
}

ClErrorCode DescribeDelTrustedSite(CScriptNode* descriptions, const wchar_t* url, MultiCodeString& out)
{
    return One(descriptions, "DelTrustedSite", L"$[url]", url, out);
}

ClErrorCode DescribeRegCertFile(CScriptNode* descriptions, const wchar_t* src, const wchar_t* storeName,
                                MultiCodeString& out)
{
    DescriptionPlaceholder p[] = {{L"$[src]", src}, {L"$[store]", storeName}};
    return DescribeFromTemplate(descriptions, "RegCertFile", p, 2, out);
}

ClErrorCode DescribeUnRegCert(CScriptNode* descriptions, const wchar_t* storeName, const wchar_t* certType,
                              MultiCodeString& out)
{
    // The certificate type fills "$[src]", the same placeholder other actions use for a path:
    // "$[store]: $[src]" with "MY" and "RSA" becomes "MY: RSA".
    DescriptionPlaceholder p[] = {{L"$[store]", storeName}, {L"$[src]", certType}};
    return DescribeFromTemplate(descriptions, "UnRegCert", p, 2, out);
}

ClErrorCode DescribeSetAppTaskScheduler(CScriptNode* descriptions, const wchar_t* name, const wchar_t* type,
                                        const wchar_t* appPath, const wchar_t* param, MultiCodeString& out)
{
    DescriptionPlaceholder p[] = {{L"$[name]", name}, {L"$[type]", type}};
    ClErrorCode r = DescribeFromTemplate(descriptions, "SetAppTaskScheduler", p, 2, out);
    // Also the normal way out for other types: r is then 0 and out holds the filled template. The
    // comparison is case-sensitive, so "create" gets no task fragment.
    if (r || !type || wcscmp(type, L"Create") != 0)
        return r;
    // Filled in a string of its own, so these two replacements cannot change text already in out.
    // With "C:\a.exe" and "/q" it becomes "[C:\a.exe /q]"; with both null, "[ ]".
    MultiCodeString task(L"[$[AppPath] $[Param]]");
    task.ReplaceAll(L"$[AppPath]", Text(appPath)).ReplaceAll(L"$[Param]", Text(param));
    out.Append(task);
    return 0;
}
