/* The script action "SetAppTaskScheduler": creates, deletes, runs or ends a
 * task of the system's task scheduler.
 *
 * Name and Type are required. Type "Delete", "Run" and "End" (exactly) name
 * those operations; any other Type creates, and then AppPath (the program,
 * may be written in double quotes) and Interval (whole minutes, at least 1)
 * are required too, so a creation never silently does nothing. Param (the
 * program's parameters) and Description (the task's comment) are optional;
 * Param, AppPath and Interval must not be empty when present. */
#ifndef SETUP_ACTIONS_SCHEDULED_TASK_ACTION_H
#define SETUP_ACTIONS_SCHEDULED_TASK_ACTION_H

#include "setup/setup_action.h"

class CSetAppTaskSchedulerAction : public CSetupAction {
public:
    explicit CSetAppTaskSchedulerAction(CScriptNode* element);
    virtual ClErrorCode ReadAttributes();
    virtual ClErrorCode DescribeParsed(CScriptNode* descriptions, MultiCodeString& out);
    /* The scheduler's result: 0, or the failing call's HRESULT. */
    virtual ClErrorCode ExecuteParsed(CSetupContext* context);

    MultiCodeString m_name;
    MultiCodeString m_appPath;
    MultiCodeString m_type;
    MultiCodeString m_param;
    int m_interval;
    MultiCodeString m_description;
};

CSetupAction* CreateSetAppTaskSchedulerAction(CScriptNode* element);

#endif
