/* Sites of the Trusted Sites zone, through the Internet security manager
 * (the mapping) and the zone manager (the zone's attributes).
 *
 * The zone normally requires server verification (https) of its sites; for
 * a change the requirement is lifted and then put back as it was found, on
 * every path. Where the system's SetZoneMapping is not implemented, the
 * mapping is kept in the registry as the system keeps it
 * (setup/osutil/zone_map_registry.h).
 *
 * Results: 0, CL_ERR_INVALID_PARAM for a null or empty URL, or the failing
 * COM call's HRESULT: 0x80070050 (ERROR_FILE_EXISTS) for a site mapped
 * already; 0x80070002 for removing a site the zone does not hold. */
#ifndef SETUP_OSUTIL_TRUSTED_SITE_H
#define SETUP_OSUTIL_TRUSTED_SITE_H

#include <windows.h>
#include <urlmon.h>
#include <stdint.h>

/* Adds or removes the site pattern in a COM apartment of its own. */
uint32_t AddTrustedSiteUrl(const wchar_t* url);
uint32_t RemoveTrustedSiteUrl(const wchar_t* url);
uint32_t ChangeTrustedSite(const wchar_t* url, int remove);

/* The change itself, on a thread where COM is entered. */
uint32_t SetTrustedSite(const wchar_t* url, int remove);

/* ANSI twins: CL_ERR_NO_MEMORY when the URL cannot be converted, an empty
 * one included. */
uint32_t AddTrustedSiteUrlA(const char* url);
uint32_t RemoveTrustedSiteUrlA(const char* url);

/* Where the two COM objects come from; tests put fakes in. */
typedef struct TrustedSiteObjects {
    HRESULT (*createSecurityManager)(IInternetSecurityManager** out);
    HRESULT (*createZoneManager)(IInternetZoneManager** out);
} TrustedSiteObjects;

/* Replaces the creators; null restores the system's. */
void SetTrustedSiteObjects(const TrustedSiteObjects* objects);

#endif
