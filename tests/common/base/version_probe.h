/* The version tests of both builds: each Wine version setting applies to a
 * copy of the test program alone (self_probe.h), whose "producttype" and
 * "version" probes answer GetVersionExW's product type and OsVersionCode.
 * Header only. */
#ifndef TESTS_COMMON_BASE_VERSION_PROBE_H
#define TESTS_COMMON_BASE_VERSION_PROBE_H

#include <gtest/gtest.h>

#include <windows.h>

#include <stddef.h>
#include <stdint.h>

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

#endif
