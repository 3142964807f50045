#include "setup/actions/file_actions.h"

#include <windows.h>

#include <new>
#include <string>

#include "setup/action_descriptions.h"
#include "setup/actions/os_rule.h"
#include "setup/osutil/dir_tree.h"
#include "setup/osutil/file_copy.h"
#include "setup/osutil/server_registration.h"

namespace {
std::wstring Wide(const MultiCodeString& s)
{
    return s.GetWide();
}

/* Drops the last character of the action's own text. */
void DropLast(MultiCodeString& s)
{
    std::wstring w = Wide(s);
    if (!w.empty())
        w.pop_back();
    s.AssignWide(w.c_str());
}
}

CFileAction::CFileAction(CScriptNode* element) : CSetupAction(element), m_register(0), m_cmpVer(0) {}

ClErrorCode CFileAction::ReadAttributes()
{
    ClErrorCode r;
    m_os.Reset();
    r = ReadRequired("Dest", m_dest);
    if (!r)
        r = ReadRequired("Src", m_src);
    if (!r) {
        m_register = ReadFlag("Register", 0);
        m_cmpVer = ReadFlag("CmpVer", 0);
        r = ReadOptional("os", m_os);
    }
    return r;
}

ClErrorCode CFileAction::DescribeParsed(CScriptNode* descriptions, MultiCodeString& out)
{
    return DescribeFile(descriptions, m_src.m_wide, m_dest.m_wide, m_register, m_cmpVer, out);
}

ClErrorCode CFileAction::ExecuteParsed(CSetupContext*)
{
    ClErrorCode r;
    int only64 = 0;
    if (!OsRuleAllows(m_os.GetWide(), &only64))
        return 0;

    std::wstring src = Wide(m_src);
    if (!src.empty() && (src.back() == L'*' || src.back() == L'\\')) {
        if (src.back() == L'*') {
            DropLast(m_src);
            /* Only a "*": a Dest written without one names the folder
             * itself, and losing its last letter would copy elsewhere. */
            std::wstring d = Wide(m_dest);
            if (!d.empty() && d.back() == L'*')
                DropLast(m_dest);
        }
        src = Wide(m_src);
        std::wstring dest = Wide(m_dest);
        if (PathExists(dest.c_str()))
            return CopyDirTree(src.c_str(), dest.c_str());
        /* Dest is a folder: written with its "\" so a name such as
         * "App 1.2" is made as a folder too. */
        r = CreateDirTree(NormalizeDirPath(dest.c_str()).GetWide());
        return r ? r : CopyDirTree(src.c_str(), dest.c_str());
    }

    std::wstring dest = Wide(m_dest);
    size_t slash = dest.find_last_of(L"\\/");
    if (slash == std::wstring::npos)
        return CL_ERR_INVALID_PARAM; /* no folder to copy into */
    if (slash + 1 == dest.size())
        return CL_ERR_BAD_DATA; /* no file name */
    /* The folder with its "\": every component of it is a folder. */
    r = CreateDirTree(dest.substr(0, slash + 1).c_str());
    if (r)
        return r;
    int deferred = 0;
    r = CopyFileReplacing(src.c_str(), dest.c_str(), m_cmpVer == 1, &deferred);
    if (r)
        return r;
    if (m_register)
        return RegisterServer(dest.c_str(), only64);
    return 0;
}

CDelFileAction::CDelFileAction(CScriptNode* element) : CSetupAction(element), m_unregister(0) {}

ClErrorCode CDelFileAction::ReadAttributes()
{
    ClErrorCode r;
    m_os.Reset();
    r = ReadRequired("Src", m_src);
    if (!r) {
        m_unregister = ReadFlag("Unregister", 0);
        r = ReadOptional("os", m_os);
    }
    return r;
}

ClErrorCode CDelFileAction::DescribeParsed(CScriptNode* descriptions, MultiCodeString& out)
{
    return DescribeDelFile(descriptions, m_src.m_wide, m_unregister, out);
}

ClErrorCode CDelFileAction::ExecuteParsed(CSetupContext*)
{
    int only64 = 0;
    if (!OsRuleAllows(m_os.GetWide(), &only64))
        return 0;
    /* Unregistered first, in the view "File" registered it in, so no
     * registration is left pointing at a file that is gone. Its failure
     * (the file may never have been registered) neither stops the deletion
     * nor is the result; a missing file stays the deletion's result. */
    if (m_unregister && PathExists(m_src.GetWide()))
        UnregisterServer(m_src.GetWide(), only64);
    int deferred = 0;
    return DeleteFileOrDefer(m_src.GetWide(), &deferred);
}

CDelDirAction::CDelDirAction(CScriptNode* element) : CSetupAction(element), m_checkIsEmpty(1) {}

ClErrorCode CDelDirAction::ReadAttributes()
{
    ClErrorCode r = ReadRequired("Src", m_src);
    if (!r)
        m_checkIsEmpty = ReadFlag("CheckIsEmpty", 1);
    return r;
}

ClErrorCode CDelDirAction::DescribeParsed(CScriptNode* descriptions, MultiCodeString& out)
{
    return DescribeDelDir(descriptions, m_src.m_wide, m_checkIsEmpty, out);
}

ClErrorCode CDelDirAction::ExecuteParsed(CSetupContext*)
{
    if (m_checkIsEmpty == 1 && !IsEmptyDirectory(m_src.GetWide()))
        return 0;
    int deferred = 0;
    return DeleteDirTree(m_src.GetWide(), &deferred);
}

CSetupAction* CreateFileAction(CScriptNode* element)
{
    return new (std::nothrow) CFileAction(element);
}

CSetupAction* CreateDelFileAction(CScriptNode* element)
{
    return new (std::nothrow) CDelFileAction(element);
}

CSetupAction* CreateDelDirAction(CScriptNode* element)
{
    return new (std::nothrow) CDelDirAction(element);
}
