/*
 * Passes a create, delete, run or end request from a script element to the task scheduler.
 * OperationOf derives the operation from the Type text both while reading and while executing, so
 * the attributes demanded by ReadAttributes match the operation that ExecuteParsed asks for. The
 * members must be filled by ReadAttributes before the other two methods run.
 */
#include "setup/actions/scheduled_task_action.h"

#include <new>

#include <limits.h>
#include <stdlib.h>
#include <string.h>
#include <wchar.h>

#include "setup/action_descriptions.h"
#include "setup/osutil/scheduled_task.h"

namespace {
// The match is exact and creation is the fallback, so "delete" in lower case or a null type
// creates a task.
uint32_t OperationOf(const wchar_t* type)
{
    if (type && wcscmp(type, L"Delete") == 0)
        return TASK_OP_DELETE;
    if (type && wcscmp(type, L"Run") == 0)
        return TASK_OP_RUN;
    if (type && wcscmp(type, L"End") == 0)
        return TASK_OP_END;
    return TASK_OP_CREATE;
}

/* Whole minutes, at least 1, blanks around allowed: a text that is no such
 * number would make the creation do nothing. */
bool ReadMinutes(const char* text, int* minutes)
{
    while (*text == ' ' || *text == '\t')
        ++text;
    long long value = 0;
    const char* digits = text;
    while (*text >= '0' && *text <= '9') {
        // The limit is tested after each digit, so value is at most INT_MAX before the next
        // multiplication and cannot overflow a long long. "2147483648" is refused at its last
        // digit.
        value = value * 10 + (*text++ - '0');
        if (value > INT_MAX)
            return false;
    }
    // The first test catches text without a leading digit, such as "-5" or "abc"; the second
    // catches "0".
    if (text == digits || value < 1)
        return false;
    while (*text == ' ' || *text == '\t')
        ++text;
    // Anything left after the trailing blanks spoils the number: "15 " gives 15, "15m" is refused.
    if (*text)
        return false;
    *minutes = static_cast<int>(value);
    return true;
}

const wchar_t* OrEmpty(const MultiCodeString& s)
{
    return s.GetWide() ? s.GetWide() : L"";
}
}

CSetAppTaskSchedulerAction::CSetAppTaskSchedulerAction(CScriptNode* element) : CSetupAction(element), m_interval(0)
{
}

ClErrorCode CSetAppTaskSchedulerAction::ReadAttributes()
{
    ClErrorCode r;
    m_appPath.Reset();
    m_param.Reset();
    m_description.Reset();
    m_interval = 0;
    r = ReadRequired("Name", m_name);
    if (!r)
        r = ReadRequired("Type", m_type);
    if (!r)
        r = ReadOptional("Param", m_param, 1);
    /* Whatever Execute would create needs its program and interval. */
    bool create = OperationOf(m_type.GetWide()) == TASK_OP_CREATE;
    if (!r)
        r = create ? ReadRequired("AppPath", m_appPath) : ReadOptional("AppPath", m_appPath, 1);
    if (!r)
        r = ReadOptional("Description", m_description);
    if (!r) {
        // The raw text tells an absent attribute (null) from an empty one, which is an error for
        // every operation. When nothing is created, an absent Interval leaves 0, and atoi turns a
        // text such as "abc" into 0 instead of failing.
        const char* interval = m_node->GetAttributeRaw("Interval", nullptr);
        if (!interval)
            r = create ? CL_ERR_XML_NO_ATTRIBUTE : 0;
        else if (!*interval)
            r = CL_ERR_INVALID_PARAM;
        else if (create)
            r = ReadMinutes(interval, &m_interval) ? 0 : CL_ERR_INVALID_PARAM;
        else
            m_interval = atoi(interval);
    }
    return r;
}

ClErrorCode CSetAppTaskSchedulerAction::DescribeParsed(CScriptNode* descriptions, MultiCodeString& out)
{
    return DescribeSetAppTaskScheduler(descriptions, m_name.GetWide(), m_type.GetWide(), OrEmpty(m_appPath),
                                       OrEmpty(m_param), out);
}

ClErrorCode CSetAppTaskSchedulerAction::ExecuteParsed(CSetupContext*)
{
    return ManageScheduledTask(m_name.GetWide(), OrEmpty(m_appPath), OrEmpty(m_param), m_interval,
                               OperationOf(m_type.GetWide()), OrEmpty(m_description));
}

CSetupAction* CreateSetAppTaskSchedulerAction(CScriptNode* element)
{
    return new (std::nothrow) CSetAppTaskSchedulerAction(element);
}
