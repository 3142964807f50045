// What a run reports to its progress callback for each action, and the
// callback's answers.
#ifndef SETUP_PROGRESS_INFO_H
#define SETUP_PROGRESS_INFO_H

#include <stdint.h>

#include "setup/multi_code_string.h"
#include "setup/ref_object.h"

class CPropertyBag;

#define PROGRESS_PHASE_BEFORE_EXECUTE 0u
#define PROGRESS_PHASE_EXECUTED 1u
// m_result of an element for which no action exists.
#define PROGRESS_RESULT_UNKNOWN_ACTION (-1)

#define PROGRESS_CONTINUE 0
#define PROGRESS_ABORT 1
#define PROGRESS_RETRY 2

class CProgressInfo : public CRefObject {
public:
    CProgressInfo() : m_total(0), m_done(0), m_phase(0), m_result(0) {}
    virtual ~CProgressInfo() {}

    // Back to the state before and after a run: numbers 0, texts empty.
    void Reset()
    {
        m_total = m_done = m_phase = 0;
        m_result = 0;
        m_actionName.Reset();
        m_description.Reset();
    }

    uint32_t m_total;               // children of the running set
    uint32_t m_done;                // actions executed (stepped back on a retry)
    MultiCodeString m_actionName;   // element name of the current action
    MultiCodeString m_description;  // what the action's Describe made
    uint32_t m_phase;               // PROGRESS_PHASE_...
    int32_t m_result;               // Execute's result once executed
};

// Called before and after every action, on the run's thread. The answer is
// PROGRESS_CONTINUE, PROGRESS_ABORT or PROGRESS_RETRY (any other value
// continues). userData is passed through unread.
typedef int (*ProgressCallback)(CProgressInfo* info, CPropertyBag* userData);

#endif
