#!/usr/bin/env python3
"""Reads the import tables of the shipped programs (objdump -p) and refuses:

- a DLL outside Windows' known DLLs (those the loader takes from System32
  whatever the program's folder, on every Windows from Vista to 11), plus
  comctl32 when the program embeds the manifest whose side-by-side
  dependency takes it from the system's assembly store;
- a program header that asks for a newer Windows than Vista (6.0), the
  oldest system the programs start on;
- a function that Vista lacks among a list of later ones that runtimes and
  headers bring in (psapi's K32 names, precise time, newer locks, ...):
  those are looked up at run time instead.

usage: import_table_check.py OBJDUMP PROGRAM-LIST-FILE [--refused EXE ...]
Every program of the list must pass; every --refused program must fail
(it shows that the check can fail).
"""
import re
import sys

KNOWN_DLLS = {
    "kernel32.dll", "user32.dll", "gdi32.dll", "advapi32.dll", "shell32.dll", "shlwapi.dll",
    "ole32.dll", "oleaut32.dll", "rpcrt4.dll", "msvcrt.dll", "comdlg32.dll", "ws2_32.dll",
    "imm32.dll", "setupapi.dll", "normaliz.dll", "wldap32.dll",
}
SIDE_BY_SIDE = {"comctl32.dll"}

# Exports of the known DLLs that came after Vista.
AFTER_VISTA = {
    "GetSystemTimePreciseAsFileTime", "TryAcquireSRWLockExclusive", "TryAcquireSRWLockShared",
    "CreateFile2", "CopyFile2", "GetCurrentProcessorNumberEx", "SetDefaultDllDirectories",
    "AddDllDirectory", "RemoveDllDirectory", "GetLogicalProcessorInformationEx",
    "QueryUnbiasedInterruptTime", "CreateRemoteThreadEx", "SetThreadGroupAffinity",
    "GetThreadGroupAffinity", "GetActiveProcessorCount", "GetMaximumProcessorCount",
    "GetActiveProcessorGroupCount", "PowerCreateRequest", "PowerSetRequest", "PowerClearRequest",
    "ResolveLocaleName", "SetWaitableTimerEx", "InitializeSynchronizationBarrier",
    "EnterSynchronizationBarrier", "DeleteSynchronizationBarrier", "WaitOnAddress",
    "WakeByAddressSingle", "WakeByAddressAll", "GetCurrentPackageId", "GetPackageFullName",
    "GetCurrentPackageFullName", "GetProcessMitigationPolicy", "SetProcessMitigationPolicy",
    "SetThreadDescription", "GetThreadDescription", "IsWow64Process2", "GetSystemCpuSetInformation",
    "VirtualAlloc2", "MapViewOfFile3", "GetFirmwareType", "PrefetchVirtualMemory",
    "GetOverlappedResultEx", "GetDpiForWindow", "GetDpiForSystem", "SetProcessDpiAwarenessContext",
    "SetThreadDpiAwarenessContext", "ChangeWindowMessageFilterEx", "RegisterTouchWindow",
    "SetWindowDisplayAffinity", "GetWindowDisplayAffinity", "GetSystemMetricsForDpi",
    "AdjustWindowRectExForDpi",
}


def read_imports(objdump, exe):
    import subprocess
    out = subprocess.run([objdump, "-p", exe], capture_output=True, text=True)
    if out.returncode != 0:
        return None, None, out.stderr.strip()
    header = {}
    for key in ("MajorSubsystemVersion", "MinorSubsystemVersion", "MajorOSystemVersion", "MinorOSystemVersion"):
        m = re.search(r"^%s\s+(\d+)" % key, out.stdout, re.M)
        header[key] = int(m.group(1)) if m else None
    imports = {}
    current = None
    in_imports = False
    for line in out.stdout.splitlines():
        if line.startswith("The Import Tables"):
            in_imports = True
            continue
        if in_imports and re.match(r"^The \w", line):
            in_imports = False
        if not in_imports:
            continue
        m = re.match(r"\s*DLL Name: (\S+)", line)
        if m:
            current = m.group(1).lower()
            imports.setdefault(current, [])
            continue
        m = re.match(r"\s+[0-9a-f]+\s+\d+\s+(\S+)", line)
        if current and m:
            imports[current].append(m.group(1))
    return header, imports, None


def problems(objdump, exe):
    header, imports, err = read_imports(objdump, exe)
    if err is not None:
        return ["cannot read: " + err]
    found = []
    if not imports:
        found.append("no import table found")
    manifest = b'name="Microsoft.Windows.Common-Controls"' in open(exe, "rb").read()
    for dll, funcs in sorted(imports.items()):
        if dll in SIDE_BY_SIDE and not manifest:
            found.append("imports %s without the manifest's Common Controls dependency (app/manifest.rc)" % dll)
        elif dll not in KNOWN_DLLS and dll not in SIDE_BY_SIDE:
            found.append("imports %s (not a known DLL: reach it through common/system_dll)" % dll)
        for f in funcs:
            if f in AFTER_VISTA or f.startswith("K32"):
                found.append("imports %s!%s, which Windows Vista lacks (look it up at run time)" % (dll, f))
    for major, minor in (("MajorSubsystemVersion", "MinorSubsystemVersion"),
                         ("MajorOSystemVersion", "MinorOSystemVersion")):
        v = (header[major], header[minor])
        if None in v or v > (6, 0):
            found.append("%s.%s is %s, above Windows Vista's 6.0" % (major, minor, v))
    return found


def main(argv):
    if len(argv) < 3:
        print(__doc__)
        return 2
    objdump, listing = argv[1], argv[2]
    refused = argv[4:] if len(argv) > 3 and argv[3] == "--refused" else []
    programs = [l.strip() for l in open(listing) if l.strip()]
    passed = failed = 0
    if not programs:
        print("FAIL: no shipped program is listed in " + listing)
        failed += 1
    for exe in programs:
        p = problems(objdump, exe)
        if p:
            failed += 1
            for line in p:
                print("FAIL: %s: %s" % (exe, line))
        else:
            passed += 1
            print("ok: %s" % exe)
    for exe in refused:
        p = problems(objdump, exe)
        if p:
            passed += 1
            print("ok: %s refused (%s)" % (exe, "; ".join(p)))
        else:
            failed += 1
            print("FAIL: %s should have been refused" % exe)
    print("%d passed, %d failed" % (passed, failed))
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
