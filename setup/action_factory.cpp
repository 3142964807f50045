/*
 * Turns a script element into its action object by looking up the element's name. The constructor
 * copies the built-in list into the object's fixed table through Register, and later Register
 * calls append after it. CreateAction searches the filled part of that table and hands the element
 * to the creator it finds.
 */
#include "setup/action_factory.h"

#include <string.h>

#include "common/base/bounded_strings.h"
#include "setup/actions/cert_store_actions.h"
#include "setup/actions/file_actions.h"
#include "setup/actions/process_actions.h"
#include "setup/actions/registry_actions.h"
#include "setup/actions/scheduled_task_action.h"
#include "setup/actions/shortcut_action.h"
#include "setup/actions/trusted_site_actions.h"

namespace {
/* The script's actions in registration order. An action whose class has
 * not been written yet has no creator and is not registered, so its
 * element is unknown to the factory until it lands. */
const struct {
    const char* name;
    ActionCreator creator;
} kScriptActions[] = {
    {"KillProcess", CreateKillProcessAction},
    {"StartProcess", CreateStartProcessAction},
    {"File", CreateFileAction},
    {"DelFile", CreateDelFileAction},
    {"DelDir", CreateDelDirAction},
    {"CreateShortcut", CreateCreateShortcutAction},
    {"AddRegister", CreateAddRegisterAction},
    {"RunRegFile", CreateRunRegFileAction},
    {"DelRegister", CreateDelRegisterAction},
    {"AddTrustedSite", CreateAddTrustedSiteAction},
    {"DelTrustedSite", CreateDelTrustedSiteAction},
    {"RegCertFile", CreateRegCertFileAction},
    {"UnRegCert", CreateUnRegCertAction},
    {"SetAppTaskScheduler", CreateSetAppTaskSchedulerAction},
};
}

CActionFactory::CActionFactory() : m_count(0)
{
    // Entries hold only characters and a function pointer, so clearing their bytes is a valid
    // start.
    memset(m_entries, 0, sizeof(m_entries));
    for (const auto& a : kScriptActions)
        if (a.creator)
            Register(a.name, a.creator);
}

BOOL CActionFactory::Register(const char* name, ActionCreator creator)
{
    // Checked before anything is written; the last usable index is 255.
    if (m_count >= ACTION_FACTORY_CAPACITY || !name || !*name || !creator)
        return FALSE;
    ActionFactoryEntry& e = m_entries[m_count];
    // A name of 70 characters is stored as its first 64, so an element carrying all 70 does not
    // match it.
    StrCopyA(e.name, ACTION_NAME_SIZE, name);
    e.creator = creator;
    ++m_count;
    return TRUE;
}

CSetupAction* CActionFactory::CreateAction(CScriptNode* element)
{
    const char* name = element ? element->GetName() : nullptr;
    if (!name)
        return nullptr;
    // The creator's result is returned unchanged, so null can mean an unknown name or a failed
    // allocation.
    for (uint32_t i = 0; i < m_count; ++i)
        if (strcmp(m_entries[i].name, name) == 0)
            return m_entries[i].creator(element);
    return nullptr;
}
