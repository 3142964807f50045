/*
 * Keeps site-to-zone mappings in the current user's registry. ParseZoneMapPattern checks a pattern
 * and splits it into domain, sub-domain and scheme; SetRegistryZoneMapping turns these into a key
 * path and a value name, then creates or deletes the value. Both directions go through the same
 * parser, so a pattern is removed from exactly the place where it was added.
 */
#include "setup/osutil/zone_map_registry.h"

#include <urlmon.h>
#include <wctype.h>

#include <string>
#include <vector>

namespace {
const wchar_t kDomainsKey[] = L"Software\\Microsoft\\Windows\\CurrentVersion\\Internet Settings\\ZoneMap\\Domains";

bool IsSchemeChar(wchar_t c)
{
    return iswalnum(c) || c == L'+' || c == L'-' || c == L'.';
}

// A slash, colon, at sign, question mark or blank is not accepted, which is how ports, users,
// paths and queries are refused. Characters above 0x7F pass, for host names in other scripts.
bool IsHostChar(wchar_t c)
{
    return iswalnum(c) || c == L'-' || c == L'_' || c == L'*' || c > 0x7F;
}

// Lower-cases while copying, so that later comparisons can be exact. size includes the terminator:
// 256 takes at most 255 characters.
bool Copy(wchar_t* out, size_t size, const std::wstring& s)
{
    if (s.size() >= size)
        return false;
    for (size_t i = 0; i < s.size(); ++i)
        out[i] = towlower(s[i]);
    out[s.size()] = 0;
    return true;
}

HRESULT FromWin32(LONG e)
{
    return e ? HRESULT_FROM_WIN32(e) : S_OK;
}

// A failed query counts as not empty, so a key whose contents are unknown is kept.
bool KeyIsEmpty(HKEY key)
{
    DWORD subKeys = 1, values = 1;
    return RegQueryInfoKeyW(key, nullptr, nullptr, nullptr, &subKeys, nullptr, nullptr, &values, nullptr, nullptr,
                            nullptr, nullptr) == ERROR_SUCCESS &&
           subKeys == 0 && values == 0;
}

/* Removes path below parent when it holds nothing any more. */
void RemoveIfEmpty(HKEY parent, const std::wstring& path)
{
    HKEY key;
    if (RegOpenKeyExW(parent, path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS)
        return;
    bool empty = KeyIsEmpty(key);
    // Closed before the deletion, since a deleted key lives on until its last handle is closed.
    RegCloseKey(key);
    if (empty)
        RegDeleteKeyW(parent, path.c_str());
}
}

HRESULT ParseZoneMapPattern(const wchar_t* pattern, ZoneMapEntry* entry)
{
    if (!pattern || !*pattern || !entry)
        return E_INVALIDARG;
    std::wstring p(pattern), scheme(L"*"), host;
    size_t sep = p.find(L"://");
    if (sep != std::wstring::npos) {
        scheme = p.substr(0, sep);
        host = p.substr(sep + 3);
        if (scheme.empty())
            return E_INVALIDARG;
        if (scheme != L"*")
            for (wchar_t c : scheme)
                if (!IsSchemeChar(c))
                    return E_INVALIDARG;
    } else {
        host = p;
    }
    // One closing slash is dropped; a second one stays in the last label and is refused there.
    if (!host.empty() && host.back() == L'/')
        host.pop_back();
    if (host.empty())
        return E_INVALIDARG;

    std::vector<std::wstring> labels;
    size_t start = 0;
    for (;;) {
        size_t dot = host.find(L'.', start);
        std::wstring label = host.substr(start, dot == std::wstring::npos ? std::wstring::npos : dot - start);
        // Catches a leading, doubled or trailing dot.
        if (label.empty())
            return E_INVALIDARG;
        for (wchar_t c : label)
            if (!IsHostChar(c))
                return E_INVALIDARG;
        if (label.find(L'*') != std::wstring::npos && (label != L"*" || !labels.empty()))
            return E_INVALIDARG;
        labels.push_back(label);
        if (dot == std::wstring::npos)
            break;
        start = dot + 1;
    }
    bool wildcard = labels[0] == L"*";
    // "*.test" has two labels and would cover a whole top-level domain; "*.shop.test" has three
    // and passes.
    if (wildcard && labels.size() < 3)
        return E_INVALIDARG;
    // Stays true only for four labels made of digits alone, such as 10.0.0.1.
    bool numeric = labels.size() == 4;
    for (const std::wstring& l : labels)
        for (wchar_t c : l)
            if (!iswdigit(c))
                numeric = false;
    if (numeric)
        return E_INVALIDARG; /* addresses are kept as ranges, not domains */

    size_t n = labels.size();
    std::wstring domain = n == 1 ? labels[0] : labels[n - 2] + L"." + labels[n - 1];
    std::wstring sub;
    // Joins the labels before the last two: "a.b.shop.test" gives "a.b", and with one or two
    // labels the loop does not run.
    for (size_t i = 0; i + 2 < n; ++i)
        sub += (i ? L"." : L"") + labels[i];
    // "*.shop.test" is stored in the domain key itself, while "*.dev.shop.test" keeps its
    // sub-domain key "*.dev".
    if (sub == L"*")
        sub.clear();
    if (!Copy(entry->domain, 256, domain) || !Copy(entry->subDomain, 256, sub) || !Copy(entry->scheme, 64, scheme))
        return E_INVALIDARG;
    return S_OK;
}

HRESULT SetRegistryZoneMapping(DWORD zone, const wchar_t* pattern, DWORD flags, int requireVerification)
{
    if (flags != SZM_CREATE && flags != SZM_DELETE)
        return E_INVALIDARG;
    ZoneMapEntry e;
    HRESULT hr = ParseZoneMapPattern(pattern, &e);
    if (FAILED(hr))
        return hr;
    std::wstring domainPath = std::wstring(kDomainsKey) + L"\\" + e.domain;
    std::wstring path = e.subDomain[0] ? domainPath + L"\\" + e.subDomain : domainPath;

    if (flags == SZM_CREATE) {
        // Tested before the key is created, so a refused site leaves nothing in the registry. The
        // parser has lower-cased the scheme, so "HTTPS" matches too.
        if (requireVerification && wcscmp(e.scheme, L"https") != 0)
            return E_ACCESSDENIED;
        HKEY key;
        LONG r = RegCreateKeyExW(HKEY_CURRENT_USER, path.c_str(), 0, nullptr, 0, KEY_READ | KEY_WRITE, nullptr, &key,
                                 nullptr);
        if (r != ERROR_SUCCESS)
            return FromWin32(r);
        // Asks only whether the value exists; a mapping to another zone also counts as existing
        // and is not overwritten.
        if (RegQueryValueExW(key, e.scheme, nullptr, nullptr, nullptr, nullptr) == ERROR_SUCCESS) {
            RegCloseKey(key);
            return HRESULT_FROM_WIN32(ERROR_FILE_EXISTS);
        }
        r = RegSetValueExW(key, e.scheme, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&zone), sizeof zone);
        RegCloseKey(key);
        return FromWin32(r);
    }

    HKEY key;
    LONG r = RegOpenKeyExW(HKEY_CURRENT_USER, path.c_str(), 0, KEY_READ | KEY_WRITE, &key);
    if (r == ERROR_FILE_NOT_FOUND)
        return HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND);
    if (r != ERROR_SUCCESS)
        return FromWin32(r);
    DWORD type = 0, value = 0, size = sizeof value;
    r = RegQueryValueExW(key, e.scheme, nullptr, &type, reinterpret_cast<BYTE*>(&value), &size);
    /* A site mapped to another zone is not this zone's to remove. */
    if (r != ERROR_SUCCESS || type != REG_DWORD || value != zone) {
        RegCloseKey(key);
        // A value of another type, size or zone is reported as no mapping; other read errors are
        // passed on.
        return r == ERROR_SUCCESS || r == ERROR_FILE_NOT_FOUND || r == ERROR_MORE_DATA
                   ? HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND)
                   : FromWin32(r);
    }
    r = RegDeleteValueW(key, e.scheme);
    RegCloseKey(key);
    if (r != ERROR_SUCCESS)
        return FromWin32(r);
    // The sub-domain key goes first, because while it exists the domain key has a subkey and would
    // not count as empty.
    if (e.subDomain[0])
        RemoveIfEmpty(HKEY_CURRENT_USER, path);
    RemoveIfEmpty(HKEY_CURRENT_USER, domainPath);
    return S_OK;
}
