#include "common/base/os_wow64.h"

#include <windows.h>

#include "common/base/os_arch.h"

namespace {
typedef void(WINAPI* GetNativeSystemInfoFn)(SYSTEM_INFO*);
typedef BOOL(WINAPI* IsWow64Process2Fn)(HANDLE, USHORT*, USHORT*);
typedef BOOL(WINAPI* Wow64DisableFn)(void**);
typedef BOOL(WINAPI* Wow64RevertFn)(void*);

const USHORT kMachineArm64 = 0xAA64;

OsKernel32Resolver g_resolver;
HMODULE g_kernel32;
/* Kept once found; written without a lock, a race only repeats the look-up. */
Wow64DisableFn g_disable;
Wow64RevertFn g_revert;

/* Per thread, in two system TLS slots (no memory to free when a thread
 * ends): what the first switch-off saved, and how many switch-offs are open. */
struct ThreadSlots {
    DWORD saved, depth;
    bool ok;
};
const ThreadSlots& Slots()
{
    static const ThreadSlots slots = [] {
        ThreadSlots s = {TlsAlloc(), TlsAlloc(), false};
        s.ok = s.saved != TLS_OUT_OF_INDEXES && s.depth != TLS_OUT_OF_INDEXES;
        return s;
    }();
    return slots;
}
uintptr_t Depth(const ThreadSlots& s) { return reinterpret_cast<uintptr_t>(TlsGetValue(s.depth)); }
void SetDepth(const ThreadSlots& s, uintptr_t d) { TlsSetValue(s.depth, reinterpret_cast<void*>(d)); }

void* Resolve(const char* name)
{
    if (g_resolver)
        return g_resolver(name);
    /* Only the loaded module: the library never loads kernel32 itself. */
    if (!g_kernel32)
        g_kernel32 = GetModuleHandleW(L"kernel32");
    return g_kernel32 ? reinterpret_cast<void*>(GetProcAddress(g_kernel32, name)) : nullptr;
}

bool RedirectionPair()
{
    if (!g_disable || !g_revert) {
        g_disable = reinterpret_cast<Wow64DisableFn>(Resolve("Wow64DisableWow64FsRedirection"));
        g_revert = reinterpret_cast<Wow64RevertFn>(Resolve("Wow64RevertWow64FsRedirection"));
    }
    return g_disable && g_revert;
}
}

int OsIs64Bit(void)
{
    auto nativeInfo = reinterpret_cast<GetNativeSystemInfoFn>(Resolve("GetNativeSystemInfo"));
    if (!nativeInfo)
        return 0;
    SYSTEM_INFO si = {};
    nativeInfo(&si);
    if (OsArchIs64Bit(si.wProcessorArchitecture))
        return 1;
    if (!OS_ARCH_ASK_WOW64_PROCESS2)
        return 0;
    /* A 32-bit program on ARM64 Windows is told an x86 processor. */
    auto wow64Process2 = reinterpret_cast<IsWow64Process2Fn>(Resolve("IsWow64Process2"));
    USHORT process = 0, native = 0;
    if (wow64Process2 && wow64Process2(GetCurrentProcess(), &process, &native) &&
        native == kMachineArm64)
        return 1;
    return 0;
}

void OsSetFsRedirection(int flag)
{
    if (!OsIs64Bit() || !RedirectionPair())
        return;
    const ThreadSlots& slots = Slots();
    if (!slots.ok)
        return;
    const uintptr_t depth = Depth(slots);
    if (flag) {
        if (depth == 0) {
            void* saved = nullptr;
            if (!g_disable(&saved))
                return;     /* nothing switched, so nothing to revert later */
            TlsSetValue(slots.saved, saved);
        }
        SetDepth(slots, depth + 1);
        return;
    }
    if (depth == 0)
        return;
    SetDepth(slots, depth - 1);
    if (depth == 1) {
        g_revert(TlsGetValue(slots.saved));
        TlsSetValue(slots.saved, nullptr);
    }
}

int OsFsRedirectionIsOff(void)
{
    const ThreadSlots& slots = Slots();
    return slots.ok && Depth(slots) > 0 ? 1 : 0;
}

void OsSetKernel32Resolver(OsKernel32Resolver resolver)
{
    g_resolver = resolver;
    g_kernel32 = nullptr;
    g_disable = nullptr;
    g_revert = nullptr;
}
