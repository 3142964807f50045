/*
 * Carries out registry edits and .reg imports described by script elements. ReadAttributes must
 * run first, because DescribeParsed and ExecuteParsed work from the members it fills. The two
 * value actions test the os rule, let MakeLocation combine root, subkey, value name and view into
 * one RegValueLocation, and return the result of the writer or deleter that receives it. The
 * import has its own os test and goes straight to ImportRegFile without a location.
 */
#include "setup/actions/registry_actions.h"

#include <string.h>
#include <wchar.h>

#include <new>

#include "common/base/memory.h"
#include "common/base/os_wow64.h"
#include "setup/action_descriptions.h"
#include "setup/actions/os_rule.h"
#include "setup/actions/registry_rules.h"
#include "setup/osutil/registry_import.h"
#include "setup/osutil/registry_key.h"
#include "setup/osutil/registry_text.h"
#include "setup/osutil/registry_value.h"

namespace {
const struct {
    const wchar_t* name;
    HKEY key;
} kRootNames[] = {
    {L"HKEY_CLASSES_ROOT", HKEY_CLASSES_ROOT},
    {L"HKEY_CURRENT_USER", HKEY_CURRENT_USER},
    {L"HKEY_LOCAL_MACHINE", HKEY_LOCAL_MACHINE},
    {L"HKEY_USERS", HKEY_USERS},
    {L"HKEY_CURRENT_CONFIG", HKEY_CURRENT_CONFIG},
};

const wchar_t* WideOrEmpty(const MultiCodeString& s)
{
    // Turns a null text into an empty one, so that callers may compare it or look at its first
    // character without a null test.
    return s.m_wide ? s.m_wide : L"";
}

const char* AnsiOrEmpty(const MultiCodeString& s)
{
    return s.m_ansi ? s.m_ansi : "";
}

bool IsOs64(const MultiCodeString& os)
{
    return wcscmp(WideOrEmpty(os), L"os64") == 0;
}

/* The os rule shared with the file actions: "os64" restricts the action
 * to 64-bit Windows. */
bool SkippedByOsRule(const MultiCodeString& os)
{
    return !OsRuleAllows(os.GetWide(), nullptr);
}

/* The location both value actions address; the texts stay owned by the
 * action. */
ClErrorCode MakeLocation(const MultiCodeString& root, const MultiCodeString& subKey,
                         const MultiCodeString& valueName, uint32_t key64, RegValueLocation* location)
{
    // The root is resolved first; when that fails, the other fields stay unset and the caller must
    // not use the location. The pointers stored below are borrowed, so the strings must outlive
    // the location and stay unchanged while it is in use.
    ClErrorCode r = RegActionRoot(root.m_wide, &location->root);
    if (r)
        return r;
    location->subKey = WideOrEmpty(subKey);
    location->valueName = WideOrEmpty(valueName);
    location->use64BitView = key64 ? 1 : 0;
    return CL_OK;
}

// Two hex digits make one byte: "0A1B" has length 4 and gives 2 bytes. An odd length is refused
// before anything is allocated or written.
ClErrorCode WriteBinaryText(const RegValueLocation* location, const char* text)
{
    size_t length = strlen(text);
    if (length % 2)
        return CL_ERR_INVALID_PARAM;
    // Empty text is stored as a binary value of zero bytes and needs no buffer.
    if (length == 0)
        return WriteRegBinary(location, nullptr, 0);
    uint8_t* bytes = nullptr;
    if (MemAlloc(&bytes, nullptr, (uint32_t)(length / 2 + 1)) != CL_OK)
        return CL_ERR_INVALID_PARAM;
    // The whole text is converted before the write, so a bad digit near the end cannot leave a
    // partly written value.
    ClErrorCode r = RegBinaryFromHex(text, bytes, (uint32_t)(length / 2));
    if (r == CL_OK)
        r = WriteRegBinary(location, bytes, (uint32_t)(length / 2));
    // Reached after a failed conversion or write as well, so the buffer is released on those paths
    // too.
    MemFree(&bytes);
    return r;
}
}

BOOL RegRootFromName(const wchar_t* name, HKEY* root)
{
    if (!name || !root)
        return FALSE;
    // The comparison is exact, so "hkey_users" finds nothing. *root is set only on a match; on
    // FALSE it keeps what the caller had in it.
    for (const auto& r : kRootNames) {
        if (wcscmp(name, r.name) == 0) {
            *root = r.key;
            return TRUE;
        }
    }
    return FALSE;
}

CAddRegisterAction::CAddRegisterAction(CScriptNode* element) : CSetupAction(element), m_key64(0) {}

ClErrorCode CAddRegisterAction::ReadAttributes()
{
    ClErrorCode r;
    // Cleared before the first read, because a missing Root or SubKey returns early and would
    // otherwise leave the data and view of a previous call in place.
    m_valueData.Reset();
    m_key64 = 0;
    r = ReadRequired("Root", m_root);
    if (!r)
        r = ReadRequired("SubKey", m_subKey);
    if (r)
        return r;
    r = ReadOptional("ValueName", m_valueName);
    if (!r)
        r = ReadOptional("ValueType", m_valueType);
    if (!r) {
        /* Present in any case; empty only for binary data. */
        r = m_node->GetAttribute("ValueData", m_valueData);
        // The attribute was found but holds no text. An absent ValueType is passed on as "", which
        // is not the binary type, so empty data is refused then as well.
        if (!r && !m_valueData.m_wide && !RegValueDataMayBeEmpty(AnsiOrEmpty(m_valueType)))
            r = CL_ERR_INVALID_PARAM;
    }
    // Key64 and os are read even when an optional attribute above failed. The earlier error still
    // wins: the os result is returned only when r is 0.
    m_key64 = ReadFlag("Key64", 0);
    ClErrorCode os = ReadOptional("os", m_os);
    return r ? r : os;
}

ClErrorCode CAddRegisterAction::DescribeParsed(CScriptNode* descriptions, MultiCodeString& out)
{
    return DescribeAddRegister(descriptions, m_root.m_wide, m_subKey.m_wide, m_valueName.m_wide, out);
}

ClErrorCode CAddRegisterAction::ExecuteParsed(CSetupContext*)
{
    ClErrorCode r;
    // Tested before the root is looked at, so on 32-bit Windows an "os64" element answers 0 even
    // when its Root is unknown.
    if (SkippedByOsRule(m_os))
        return 0;
    RegValueLocation location;
    r = MakeLocation(m_root, m_subKey, m_valueName, m_key64, &location);
    if (r)
        return r;
    // The type decides how the same data text is taken: "10" is stored as two characters for
    // REG_SZ, as the number ten for REG_DWORD and as the single byte 0x10 for REG_BINARY. An
    // absent type matches none of them and ends in the error at the bottom.
    const char* type = AnsiOrEmpty(m_valueType);
    if (strcmp(type, "REG_SZ") == 0)
        return WriteRegString(&location, WideOrEmpty(m_valueData));
    if (strcmp(type, "REG_DWORD") == 0) {
        uint32_t value = 0;
        if (RegDwordFromText(AnsiOrEmpty(m_valueData), &value) != CL_OK)
            return CL_ERR_INVALID_PARAM;
        return WriteRegDword(&location, value);
    }
    if (strcmp(type, "REG_BINARY") == 0)
        return WriteBinaryText(&location, AnsiOrEmpty(m_valueData));
    return CL_ERR_INVALID_PARAM;
}

CDelRegisterAction::CDelRegisterAction(CScriptNode* element) : CSetupAction(element), m_key64(0) {}

ClErrorCode CDelRegisterAction::ReadAttributes()
{
    ClErrorCode r;
    m_key64 = 0;
    r = ReadRequired("Root", m_root);
    if (!r)
        r = ReadRequired("SubKey", m_subKey);
    if (!r)
        r = ReadOptional("ValueName", m_valueName);
    if (!r) {
        m_key64 = ReadFlag("Key64", 0);
        r = ReadOptional("os", m_os);
    }
    return r;
}

ClErrorCode CDelRegisterAction::DescribeParsed(CScriptNode* descriptions, MultiCodeString& out)
{
    return DescribeDelRegister(descriptions, m_root.m_wide, m_subKey.m_wide, m_valueName.m_wide, m_key64, out);
}

ClErrorCode CDelRegisterAction::ExecuteParsed(CSetupContext*)
{
    ClErrorCode r;
    if (SkippedByOsRule(m_os))
        return 0;
    RegValueLocation location;
    r = MakeLocation(m_root, m_subKey, m_valueName, m_key64, &location);
    if (r)
        return r;
    // MakeLocation never leaves valueName null, so its first character can decide. A name deletes
    // that one value; an absent or empty one deletes the key with everything below it, unlike in
    // the add action, where an empty name means the default value.
    return location.valueName[0] ? DeleteRegValue(&location) : DeleteRegKey(&location);
}

CRunRegFileAction::CRunRegFileAction(CScriptNode* element) : CSetupAction(element), m_key64(0) {}

ClErrorCode CRunRegFileAction::ReadAttributes()
{
    ClErrorCode r;
    m_key64 = 0;
    r = ReadRequired("Src", m_src);
    if (!r) {
        m_key64 = ReadFlag("Key64", 0);
        r = ReadOptional("os", m_os);
    }
    return r;
}

ClErrorCode CRunRegFileAction::DescribeParsed(CScriptNode* descriptions, MultiCodeString& out)
{
    return DescribeRunRegFile(descriptions, m_src.m_wide, out);
}

// Both sides of the test are truth values, and the import runs when they are equal. On 64-bit
// Windows "os64" gives true and true and imports, while an absent os gives false and true and is
// skipped; on 32-bit Windows the two outcomes swap.
ClErrorCode CRunRegFileAction::ExecuteParsed(CSetupContext*)
{
    /* One element per kind of system: "os64" imports on 64-bit Windows
     * only, any other os on 32-bit Windows only. */
    if (IsOs64(m_os) != (OsIs64Bit() != 0))
        return 0;
    return ImportRegFile(m_src.m_wide, m_key64);
}

CSetupAction* CreateAddRegisterAction(CScriptNode* element)
{
    return new (std::nothrow) CAddRegisterAction(element);
}

CSetupAction* CreateDelRegisterAction(CScriptNode* element)
{
    return new (std::nothrow) CDelRegisterAction(element);
}

CSetupAction* CreateRunRegFileAction(CScriptNode* element)
{
    return new (std::nothrow) CRunRegFileAction(element);
}
