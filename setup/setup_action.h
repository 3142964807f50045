/* The base of the script actions: one action object per element of a
 * running action set. An action reads its attributes once (Parse), turns its
 * localized description template into a one-line description (Describe) and
 * acts on the system (Execute). Describe and Execute begin with Parse(0) and
 * return its error unchanged. Results are 0 or an error code.
 *
 * The base runs that sequence; an action supplies only its own steps:
 * ReadAttributes (called by Parse when the attributes must be read; it sets
 * the defaults of its optional fields first), DescribeParsed and
 * ExecuteParsed (called once Parse has succeeded).
 *
 * Attribute rules shared by every action's Parse: without a node
 * CL_ERR_INVALID_PARAM; once parsed, Parse(0) reads nothing again (Parse(1)
 * re-reads); an absent required attribute gives CL_ERR_XML_NO_ATTRIBUTE, a
 * present but empty one CL_ERR_INVALID_PARAM; optional attributes take their
 * defaults when absent. Any failure leaves the action unparsed. */
#ifndef SETUP_SETUP_ACTION_H
#define SETUP_SETUP_ACTION_H

#include <stdint.h>

#include "common/base/error_codes.h"
#include "setup/multi_code_string.h"
#include "setup/ref_object.h"
#include "setup/script_node.h"
#include "setup/setup_context.h"

class CSetupAction : public CRefObject {
public:
    /* Keeps the element without taking a reference: it belongs to the set
     * node that the run holds. */
    explicit CSetupAction(CScriptNode* element);
    virtual ~CSetupAction();

    virtual ClErrorCode Parse(int force);
    /* descriptions is the script's "ActionDescString" node; the context is
     * not read. */
    virtual ClErrorCode Describe(CScriptNode* descriptions, CSetupContext* context, MultiCodeString& out);
    virtual ClErrorCode Execute(CSetupContext* context);

    CScriptNode* GetNode() const { return m_node; }
    int IsParsed() const { return m_parsed == 1; }

protected:
    /* An action's own steps (see above). The defaults read nothing and
     * neither describe nor act (CL_ERR_NOT_SUPPORTED). */
    virtual ClErrorCode ReadAttributes();
    virtual ClErrorCode DescribeParsed(CScriptNode* descriptions, MultiCodeString& out);
    virtual ClErrorCode ExecuteParsed(CSetupContext* context);

    /* Rules 1 and 2 of Parse: 1 when the attributes must be read; else 0
     * with *result set (CL_ERR_INVALID_PARAM without a node, 0 when already
     * parsed). */
    int BeginParse(int force, ClErrorCode* result);
    /* The end of Parse: parsed exactly when result is 0; returns result. */
    ClErrorCode EndParse(ClErrorCode result);

    /* A required text attribute: absent is CL_ERR_XML_NO_ATTRIBUTE, empty
     * CL_ERR_INVALID_PARAM. */
    ClErrorCode ReadRequired(const char* name, MultiCodeString& out);
    /* An optional text attribute: absent leaves out empty; present but empty
     * is CL_ERR_INVALID_PARAM when notEmpty is set. */
    ClErrorCode ReadOptional(const char* name, MultiCodeString& out, int notEmpty = 0);
    /* A flag attribute as 1 or 0; fallback when absent. */
    uint32_t ReadFlag(const char* name, int fallback);

    CScriptNode* m_node;
    uint32_t m_parsed;
};

/* Held by the actions that touch files and the registry: on 64-bit Windows
 * WOW64 file-system redirection of the calling thread is off while the
 * holder exists (switches nest, so holders may overlap). */
class CFsRedirectionOff {
public:
    CFsRedirectionOff();
    ~CFsRedirectionOff();

private:
    int m_switched;
    CFsRedirectionOff(const CFsRedirectionOff&);
    CFsRedirectionOff& operator=(const CFsRedirectionOff&);
};

#endif
