#include "common/base/lifecycle.h"

#include "common/base/atomics.h"
#include "common/base/ipc_namespace.h"
#include "common/base/os_tick.h"
#include "common/crypto/cert_issue.h"
#include "common/crypto/crypto_methods.h"
#include "common/crypto/ecc_curve_table.h"

namespace {
volatile long g_startLock;
volatile long g_startCount;

/* The banner lives in writable memory: the first start touches it (a read
 * and a write-back that keeps it in the image), which must never fault. */
char g_versionBanner[] = "QvCommon lib version 6.4.0.3";

ClErrorCode (*g_curveInit)(void) = EccCurveTableInit;
void (*g_curveFree)(void) = EccCurveTableFree;
}

void LibLock(void) { SpinLockAcquire(&g_startLock); }
void LibUnlock(void) { SpinLockRelease(&g_startLock); }

int32_t LibStartCount(void) { return static_cast<int32_t>(g_startCount); }

void LibSetStartHooks(const LibStartHooks* hooks)
{
    g_curveInit = (hooks && hooks->curveTableInit) ? hooks->curveTableInit : EccCurveTableInit;
    g_curveFree = (hooks && hooks->curveTableFree) ? hooks->curveTableFree : EccCurveTableFree;
}

ClErrorCode LibInit(void)
{
    ClErrorCode result = CL_OK;
    LibLock();
    if (g_startCount != 0) {
        AtomicAdd(&g_startCount, 1);
    } else {
        volatile char* banner = g_versionBanner;
        banner[0] = banner[0];
        CryptoMethodsInstall(); /* once per process; never fails a start */
        result = g_curveInit();
        if (result == CL_OK) {
            LibInitBase();
            g_startCount = 1;
        }
    }
    LibUnlock();
    return result;
}

uint32_t LibCleanup(void)
{
    LibLock();
    if (g_startCount == 0) {
        LibUnlock();
        return 0xFFFFFFFFu;
    }
    AtomicSubtract(&g_startCount, 1);
    if (g_startCount == 0) {
        LibCleanupBase();
        CertIssuerReset(); /* the registered issuer's private key */
        g_curveFree();
    }
    LibUnlock();
    return 0;
}

ClErrorCode LibInitBase(void)
{
    OsGetTickCount64Proc();
    IpcOpenNamespace(nullptr); /* a namespace we cannot open only makes names fall back */
    IpcInitHook();
    return CL_OK;
}

ClErrorCode LibCleanupBase(void)
{
    IpcCleanupHook();
    IpcCloseNamespace();
    OsResetTickCount64Proc();
    return CL_OK;
}

uint32_t LibGetVersion(void) { return LIB_VERSION_NUMBER; }
const char* LibGetVersionString(void) { return "6.4.0.3"; }
