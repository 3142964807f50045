/* Site-to-zone mappings kept in the current user's registry, as the
 * system's security manager keeps them: under
 *   HKCU\Software\Microsoft\Windows\CurrentVersion\Internet Settings\ZoneMap\Domains
 * the site's domain (its last two labels), a key for the labels before them
 * when there are any ("www", "*.dev"), and in that key a DWORD value named
 * by the scheme ("*" for any) that holds the zone. A leading "*" directly
 * before the domain is the domain key itself, which covers every sub-domain.
 *
 * Used where the system's SetZoneMapping is not implemented. */
#ifndef SETUP_OSUTIL_ZONE_MAP_REGISTRY_H
#define SETUP_OSUTIL_ZONE_MAP_REGISTRY_H

#include <windows.h>

/* The registry form of a pattern "[scheme://]host[/]": domain key, optional
 * sub-domain key and value name, all lower case. E_INVALIDARG for a pattern
 * the mapping cannot take: no host, a port, user, path, query or blank, an
 * empty label, a "*" other than the first label or the whole scheme, a
 * wildcard over a top-level domain alone, or an IP address. */
typedef struct ZoneMapEntry {
    wchar_t domain[256];
    wchar_t subDomain[256];
    wchar_t scheme[64];
} ZoneMapEntry;
HRESULT ParseZoneMapPattern(const wchar_t* pattern, ZoneMapEntry* entry);

/* SetZoneMapping's contract on the registry. flags: SZM_CREATE or
 * SZM_DELETE. Create: 0x80070050 (ERROR_FILE_EXISTS) when the pattern is
 * mapped already, E_ACCESSDENIED when requireVerification is set and the
 * scheme is not "https". Delete: 0x80070002 (ERROR_FILE_NOT_FOUND) when the
 * pattern is not mapped to that zone; empty keys left behind are removed.
 * E_INVALIDARG for a bad pattern or other flags; else a registry error as
 * an HRESULT. */
HRESULT SetRegistryZoneMapping(DWORD zone, const wchar_t* pattern, DWORD flags, int requireVerification);

#endif
