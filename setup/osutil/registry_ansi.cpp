/*
 * Wraps the UTF-16 registry functions for callers with ANSI text. Most calls go through WithValue,
 * which builds a WideLocation, runs the given lambda on it and frees the copies on return;
 * DeleteRegKeyA builds its own because it needs the key path instead of the value name.
 * ImportRegFileA takes no location and converts just its path. Result codes of the UTF-16
 * functions are returned unchanged.
 */
#include "setup/osutil/registry_ansi.h"

#include "common/base/memory.h"
#include "setup/osutil/ansi_text.h"
#include "setup/osutil/registry_import.h"
#include "setup/osutil/registry_key.h"

namespace {
/* UTF-16 copies of an ANSI location, freed with the object. */
class WideLocation {
public:
    /* needKey: the key path is required, else the value name is. */
    WideLocation(const RegValueLocationA* a, bool needKey)
        : m_subKey(AnsiToWideNew(a->subKey)), m_valueName(needKey ? nullptr : AnsiToWideNew(a->valueName)),
          m_ok(needKey ? m_subKey != nullptr : m_valueName != nullptr)
    {
        // The location only borrows the two copies; it is valid as long as this object lives.
        m_location.root = a->root;
        m_location.subKey = m_subKey;
        m_location.valueName = m_valueName;
        m_location.use64BitView = a->use64BitView;
    }
    ~WideLocation()
    {
        MemFree(&m_subKey);
        MemFree(&m_valueName);
    }
    bool Ok() const { return m_ok; }
    const RegValueLocation* Get() const { return &m_location; }

private:
    wchar_t* m_subKey;
    wchar_t* m_valueName;
    bool m_ok;
    RegValueLocation m_location;
    // Copying is blocked because two objects would free the same texts.
    WideLocation(const WideLocation&);
    WideLocation& operator=(const WideLocation&);
};

/* Converts the location (value name required) and calls the helper. */
template <class Call>
ClErrorCode WithValue(const RegValueLocationA* location, Call call)
{
    if (!location)
        return CL_ERR_INVALID_PARAM;
    WideLocation wide(location, false);
    return wide.Ok() ? call(wide.Get()) : CL_ERR_NO_MEMORY;
}
}

ClErrorCode ReadRegDwordA(const RegValueLocationA* location, uint32_t* value)
{
    return WithValue(location, [&](const RegValueLocation* l) { return ReadRegDword(l, value); });
}

ClErrorCode ReadRegBinaryA(const RegValueLocationA* location, void* buffer, uint32_t* size)
{
    return WithValue(location, [&](const RegValueLocation* l) { return ReadRegBinary(l, buffer, size); });
}

ClErrorCode WriteRegStringA(const RegValueLocationA* location, const char* text)
{
    return WithValue(location, [&](const RegValueLocation* l) {
        // The text is converted only after the location has passed, and is freed whether or not
        // the write succeeded.
        wchar_t* wide = AnsiToWideNew(text);
        if (!wide)
            return CL_ERR_NO_MEMORY;
        ClErrorCode r = WriteRegString(l, wide);
        MemFree(&wide);
        return r;
    });
}

ClErrorCode WriteRegDwordA(const RegValueLocationA* location, uint32_t value)
{
    return WithValue(location, [&](const RegValueLocation* l) { return WriteRegDword(l, value); });
}

ClErrorCode WriteRegBinaryA(const RegValueLocationA* location, const uint8_t* data, uint32_t size)
{
    return WithValue(location, [&](const RegValueLocation* l) { return WriteRegBinary(l, data, size); });
}

ClErrorCode DeleteRegValueA(const RegValueLocationA* location)
{
    return WithValue(location, [&](const RegValueLocation* l) { return DeleteRegValue(l); });
}

ClErrorCode DeleteRegKeyA(const RegValueLocationA* location)
{
    if (!location)
        return CL_ERR_INVALID_PARAM;
    // The check on the key path comes before DeleteRegKey, so a failed conversion is reported as
    // CL_ERR_NO_MEMORY and not as a bad argument.
    WideLocation wide(location, true);
    return wide.Ok() ? DeleteRegKey(wide.Get()) : CL_ERR_NO_MEMORY;
}

ClErrorCode ImportRegFileA(const char* path, int use64)
{
    wchar_t* wide = AnsiToWideNew(path);
    if (!wide)
        return CL_ERR_NO_MEMORY;
    ClErrorCode r = ImportRegFile(wide, use64);
    MemFree(&wide);
    return r;
}
