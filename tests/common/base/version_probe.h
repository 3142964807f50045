/* The version tests of both builds: each Wine version setting applies to a
 * copy of the test program alone (self_probe.h), whose "producttype" and
 * "version" probes answer GetVersionExW's product type and OsVersionCode
 * (AnswerVersionProbe, called from the test's main). Header only. */
#ifndef TESTS_COMMON_BASE_VERSION_PROBE_H
#define TESTS_COMMON_BASE_VERSION_PROBE_H

#include <gtest/gtest.h>

#include <windows.h>

#include <stddef.h>
#include <stdint.h>
#include <string.h>

#include "common/base/os_version.h"
#include "tests/common/base/self_probe.h"

/* A Wine version setting and the codes expected on a workstation and on a
 * server product type (0: that product type is not expected). */
struct VersionCase {
    const wchar_t* setting;
    uint32_t workstation, server;
};

/* The expected code follows the product type the copy reports. */
template <size_t N>
void ExpectVersionCodes(const VersionCase (&cases)[N])
{
    for (const VersionCase& c : cases) {
        ProbeOptions opt;
        opt.wineVersion = c.setting;
        const DWORD type = RunProbe(L"producttype", opt);
        const uint32_t expect = type == VER_NT_WORKSTATION ? c.workstation : c.server;
        EXPECT_NE(expect, 0u) << c.setting << " reported product type " << type;
        EXPECT_EQ(RunProbe(L"version", opt), expect) << c.setting;
    }
}

/* The copy's answer to "--probe what": OsVersionCode for "version", the
 * product type GetVersionExW reports for "producttype", -2 otherwise. */
inline int AnswerVersionProbe(const char* what)
{
    if (strcmp(what, "version") == 0)
        return static_cast<int>(OsVersionCode());
    if (strcmp(what, "producttype") == 0) {
        OSVERSIONINFOEXW v = {sizeof(v)};
        GetVersionExW(reinterpret_cast<OSVERSIONINFOW*>(&v));
        return v.wProductType;
    }
    return -2;
}

#endif
