// The sample package's script, loaded as the installer loads it (package
// tree at T:\package\tree), and some of its elements run in set order.
#ifndef TESTS_SETUP_ACTIONS_SAMPLE_SCRIPT_H
#define TESTS_SETUP_ACTIONS_SAMPLE_SCRIPT_H

#include <gtest/gtest.h>

#include <string.h>

#include <initializer_list>
#include <vector>

#include "setup/action_factory.h"
#include "setup/setup_script.h"

inline void LoadSampleScript(CSetupScript& script)
{
    ASSERT_EQ(script.LoadFile(L"T:\\tests\\setup\\SampleSetupScript.xml"), 0u);
    ASSERT_TRUE(script.SetupVariables(L"T:\\package\\tree"));
    ASSERT_EQ(script.ExpandVariables(), 0u);
}

/* Runs the elements of a set whose names are given; the results in order. */
inline std::vector<ClErrorCode> RunSampleElements(CSetupScript& script, const char* set,
                                                  std::initializer_list<const char*> names)
{
    std::vector<ClErrorCode> results;
    CScriptNode* node = script.FindConfigNode("Action", set);
    EXPECT_NE(node, nullptr) << set;
    if (!node)
        return results;
    CActionFactory factory;
    for (CScriptNode* e = node->GetFirstChild(); e; e = node->GetNextChild()) {
        const char* name = e->GetName();
        bool wanted = false;
        for (const char* n : names)
            wanted = wanted || strcmp(name, n) == 0;
        if (!wanted)
            continue;
        CSetupAction* a = factory.CreateAction(e);
        EXPECT_NE(a, nullptr) << name;
        if (a) {
            results.push_back(a->Execute(nullptr));
            delete a;  // engine objects start at count 0 and are deleted directly
        }
    }
    delete node;
    return results;
}

#endif
