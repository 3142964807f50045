/* Makes the action object for an element of a running action set: a table
 * of element names and creator functions, looked up by the element's name
 * (byte for byte, case-sensitive) in registration order, the first match
 * winning. The constructor registers the script's actions. */
#ifndef SETUP_ACTION_FACTORY_H
#define SETUP_ACTION_FACTORY_H

#include <windows.h>
#include <stdint.h>

#include "setup/ref_object.h"
#include "setup/script_node.h"
#include "setup/setup_action.h"

#define ACTION_FACTORY_CAPACITY 256u
#define ACTION_NAME_SIZE 65u

/* Allocates and constructs an action for the element; null when the
 * allocation failed. */
typedef CSetupAction* (*ActionCreator)(CScriptNode* element);

typedef struct ActionFactoryEntry {
    char name[ACTION_NAME_SIZE]; /* at most 64 characters, terminated */
    ActionCreator creator;
} ActionFactoryEntry;

class CActionFactory : public CRefObject {
public:
    /* Registers the script's actions in their order. */
    CActionFactory();
    virtual ~CActionFactory() {}

    /* The action for element, made by the first entry of its name; null for
     * a null element, an element without a name or an unknown name. */
    virtual CSetupAction* CreateAction(CScriptNode* element);

    /* Appends an entry; a name longer than 64 characters is cut to 64. The
     * same name may be registered again (the first entry still wins).
     * FALSE, changing nothing, when the table is full, name is null or
     * empty, or creator is null. */
    BOOL Register(const char* name, ActionCreator creator);

    uint32_t GetCount() const { return m_count; }
    const ActionFactoryEntry* GetEntry(uint32_t index) const { return index < m_count ? &m_entries[index] : nullptr; }

private:
    uint32_t m_count;
    ActionFactoryEntry m_entries[ACTION_FACTORY_CAPACITY];
};

#endif
