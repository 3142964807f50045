// "SetAppTaskScheduler": attribute rules, descriptions, and what a creation
// and a deletion leave in the scheduler.
#include <gtest/gtest.h>

#include <windows.h>

#include <string>

#include "setup/action_factory.h"
#include "setup/actions/scheduled_task_action.h"
#include "setup/osutil/scheduled_task.h"
#include "tests/setup/actions/action_script.h"

namespace {
// Checks CSetAppTaskSchedulerAction from two sides. The table test feeds it one-element scripts
// and compares the codes of Parse and Describe, and executes only the elements that are refused,
// so it leaves the scheduler alone. The second test runs real creations and deletions through
// CActionFactory and looks for the task's job file after each step. Both build their scripts with
// this template, whose $[name] and $[type] the action fills in.
const char kTemplates[] = "<SetAppTaskScheduler><en_us>Task $[name]: $[type]</en_us></SetAppTaskScheduler>";

struct Script : ActionScript {
    explicit Script(const std::string& elements) : ActionScript(elements, kTemplates) {}
};

// The process id in the name keeps test processes running side by side from touching each other's
// task.
std::string TaskName(const char* what)
{
    return std::string("QvTaskAction ") + what + " " + std::to_string(GetCurrentProcessId());
}

// Looks for the task as a file, "<windows>\Tasks\<name>.job", rather than asking the code under
// test. A failed attribute query counts as absent, whatever the reason.
bool JobExists(const std::string& name)
{
    char windows[MAX_PATH];
    GetWindowsDirectoryA(windows, MAX_PATH);
    return GetFileAttributesA((std::string(windows) + "\\Tasks\\" + name + ".job").c_str()) != INVALID_FILE_ATTRIBUTES;
}
}

TEST(SetAppTaskSchedulerAction, AttributeRulesAndDescriptions)
{
    // The XML entities become real quotes once the element is loaded, so the path with a space
    // reaches the action quoted and appears quoted in the description.
    const char* app = " AppPath=\"&quot;C:\\Q v\\tool.exe&quot;\"";
    // One element and what it should give. A null description marks a refused element; its code is
    // then expected from Parse, Describe and Execute alike. The rows show that an attribute
    // present but empty is refused with another code than a missing one, and that a non-numeric
    // Interval is accepted for "End" but not for "Create".
    struct Case {
        std::string element;
        ClErrorCode parse;
        const wchar_t* description;
    } cases[] = {
        {std::string("<SetAppTaskScheduler Name=\"t\" Type=\"Create\" Param=\"/c\" Interval=\" 15 \"") + app + "/>",
         0, L"Task t: Create[\"C:\\Q v\\tool.exe\" /c]"},
        {"<SetAppTaskScheduler Name=\"t\" Type=\"Delete\"/>", 0, L"Task t: Delete"},
        {"<SetAppTaskScheduler Name=\"t\" Type=\"End\" Interval=\"x\"/>", 0, L"Task t: End"},
        {"<SetAppTaskScheduler Type=\"Delete\"/>", CL_ERR_XML_NO_ATTRIBUTE, nullptr},
        {"<SetAppTaskScheduler Name=\"t\"/>", CL_ERR_XML_NO_ATTRIBUTE, nullptr},
        {"<SetAppTaskScheduler Name=\"t\" Type=\"Delete\" Param=\"\"/>", CL_ERR_INVALID_PARAM, nullptr},
        {"<SetAppTaskScheduler Name=\"t\" Type=\"Delete\" AppPath=\"\"/>", CL_ERR_INVALID_PARAM, nullptr},
        {"<SetAppTaskScheduler Name=\"t\" Type=\"Run\" Interval=\"\"/>", CL_ERR_INVALID_PARAM, nullptr},
        {std::string("<SetAppTaskScheduler Name=\"t\" Type=\"Create\"") + app + "/>", CL_ERR_XML_NO_ATTRIBUTE,
         nullptr},
        {"<SetAppTaskScheduler Name=\"t\" Type=\"Create\" Interval=\"5\"/>", CL_ERR_XML_NO_ATTRIBUTE, nullptr},
        // Whatever would be created needs a program and an interval that
        // is a number of minutes, or it would do nothing and succeed.
        {"<SetAppTaskScheduler Name=\"t\" Type=\"create\" Interval=\"5\"/>", CL_ERR_XML_NO_ATTRIBUTE, nullptr},
        {std::string("<SetAppTaskScheduler Name=\"t\" Type=\"Create\" Interval=\"abc\"") + app + "/>",
         CL_ERR_INVALID_PARAM, nullptr},
        {std::string("<SetAppTaskScheduler Name=\"t\" Type=\"Create\" Interval=\"0\"") + app + "/>",
         CL_ERR_INVALID_PARAM, nullptr},
        {std::string("<SetAppTaskScheduler Name=\"t\" Type=\"Create\" Interval=\"5min\"") + app + "/>",
         CL_ERR_INVALID_PARAM, nullptr},
        {std::string("<SetAppTaskScheduler Name=\"t\" Type=\"Create\" Interval=\"-3\"") + app + "/>",
         CL_ERR_INVALID_PARAM, nullptr},
    };
    for (const Case& c : cases) {
        Script s(c.element);
        CSetAppTaskSchedulerAction a(s.Node(0));
        EXPECT_EQ(a.Parse(0), c.parse) << c.element;
        MultiCodeString out;
        EXPECT_EQ(a.Describe(s.Descriptions(), nullptr, out), c.parse) << c.element;
        // Accepted rows stop at the description, since executing the "Create" row would register a
        // task.
        if (c.description)
            EXPECT_EQ(std::wstring(out.GetWide()), c.description) << c.element;
        else
            EXPECT_EQ(a.Execute(nullptr), c.parse) << c.element;
    }
}

// Takes one task through its life: node 0 creates it, node 1 deletes it, node 2 deletes it again.
// The lower-case "create" must work like "Create".
TEST(SetAppTaskSchedulerAction, CreateThenDeleteThroughTheFactory)
{
    std::string name = TaskName("create");
    std::string create = "<SetAppTaskScheduler Name=\"" + name +
                         "\" Type=\"create\" AppPath=\"C:\\windows\\notepad.exe\" Param=\"/p\" Interval=\"1\" "
                         "Description=\"Checks the key\"/>";
    std::string remove = "<SetAppTaskScheduler Name=\"" + name + "\" Type=\"Delete\"/>";
    Script s(create + remove + remove);
    CActionFactory factory;
    for (uint32_t i = 0; i < 3; ++i) {
        CSetupAction* a = factory.CreateAction(s.Node(i));
        ASSERT_NE(a, nullptr);
        EXPECT_EQ(a->Execute(nullptr), 0u) << i;  // the second deletion finds no task
        // The job file may exist only after step 0; after steps 1 and 2 it must be gone.
        EXPECT_EQ(JobExists(name), i == 0) << i;
        a->Release();
    }
    // Failed EXPECT checks do not end the test, so this also removes a task that a failed deletion
    // left behind. The result is ignored because the task is normally gone by now.
    ManageScheduledTaskA(name.c_str(), nullptr, nullptr, 0, TASK_OP_DELETE, nullptr);
}
