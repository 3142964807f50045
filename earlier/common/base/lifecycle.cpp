#include "common/base/lifecycle.h"

#include <windows.h>

#include "common/base/ipc_namespace.h"
#include "common/base/named_mutex.h"
#include "common/crypto/cert_issue.h"
#include "common/crypto/rand_pool.h"
#include "common/crypto/sm2_curve.h"
#include "compat/miracl/miracl.h"

namespace {
/* Numbers of 512 digits in base 256: RSA keys of up to 2048 bits and
 * their intermediate products. */
const int kDigits = 512;
const int kBase = 256;

volatile long g_started;
MutexHandle g_cryptoMutex;
}

ClErrorCode LibInit(void)
{
    if (g_started)
        return CL_OK;
    /* A start without memory for the instance still starts: big-number
     * work then answers CL_ERR_NOT_INITIALIZED. */
    if (miracl* mip = mirsys(kDigits, kBase))
        mip->IOBASE = 16;
    mr_set_random_source(RandBytes);
    MutexCreate(nullptr, &g_cryptoMutex);
    LibInitBase();
    g_started = 1;
    return CL_OK;
}

uint32_t LibCleanup(void)
{
    if (!g_started)
        return 0;
    /* The curve values are the instance's numbers: released before it ends. */
    LibCleanupBase();
    CertIssuerReset(); /* the registered issuer's private key */
    mirexit();
    if (g_cryptoMutex)
        MutexClose(g_cryptoMutex);
    g_cryptoMutex = nullptr;
    g_started = 0;
    return 0;
}

ClErrorCode LibInitBase(void)
{
    IpcOpenNamespace(nullptr); /* a namespace we cannot open only makes names fall back */
    IpcInitHook();
    return CL_OK;
}

ClErrorCode LibCleanupBase(void)
{
    Sm2CurveFree();
    IpcCleanupHook();
    IpcCloseNamespace();
    return CL_OK;
}

int LibIsStarted(void) { return g_started ? 1 : 0; }

ClErrorCode LibCryptoLock(void)
{
    if (!g_started || !g_cryptoMutex || !get_mip())
        return CL_ERR_NOT_INITIALIZED;
    const DWORD wait = WaitForSingleObject(g_cryptoMutex, INFINITE);
    if (wait != WAIT_OBJECT_0 && wait != WAIT_ABANDONED)
        return CL_ERR_WAIT_FAILED;
    mr_clear_error();
    return CL_OK;
}

ClErrorCode LibCryptoUnlock(ClErrorCode result)
{
    const ClErrorCode recorded = mr_error();
    if (result == CL_OK && recorded != CL_OK)
        result = recorded;
    mr_clear_error();
    ReleaseMutex(g_cryptoMutex);
    return result;
}
