/*
 * Hands out heap blocks, zero-filled or copied, and frees them through the address of the caller's
 * pointer. With the debug flag on, the caller gets an address 16 bytes into a larger block, and
 * MemFree steps back by the same amount, so a block must be allocated and freed under the same
 * flag value.
 */
#include "common/base/memory.h"

#include <windows.h>

#include <stdlib.h>
#include <string.h>

namespace {
/* A framed block: header (magic, size), the caller's bytes, guard bytes. */
const uint32_t kFrameMagic = 0x4D454D47u;
// Only 8 bytes are used; the full 16 keep the caller's pointer as aligned as the one malloc gave.
const size_t kHeader = 16;
const size_t kGuard = 16;
const uint8_t kGuardByte = 0xFD;

volatile LONG g_framed;
volatile LONG g_live;
volatile LONG g_damaged;

/* The size is read only under an intact magic: a damaged header must not
 * send the check to a wild address. */
bool GuardsIntact(const uint8_t* base)
{
    uint32_t magic, size;
    memcpy(&magic, base, sizeof magic);
    if (magic != kFrameMagic)
        return false;
    memcpy(&size, base + 4, sizeof size);
    const uint8_t* guard = base + kHeader + size;
    for (size_t i = 0; i < kGuard; ++i)
        if (guard[i] != kGuardByte)
            return false;
    return true;
}
}

void MemDebugEnable(void)
{
    InterlockedExchange(&g_framed, 1);
}

void MemDebugGetState(MemDebugState* state)
{
    if (!state)
        return;
    state->liveBlocks = static_cast<uint32_t>(g_live);
    state->damaged = static_cast<uint32_t>(g_damaged);
}

ClErrorCode MemAlloc(void* out, const void* source, uint32_t size)
{
    if (!out)
        return CL_ERR_INVALID_PARAM;
    void** slot = static_cast<void**>(out);
    /* malloc(0) may answer null; one byte keeps "a valid empty block". */
    uint32_t room = size ? size : 1;
    void* p;
    if (g_framed) {
        // A 5-byte request takes 37 bytes: the caller's part starts at offset 16 and the guard at
        // 21.
        uint8_t* base = static_cast<uint8_t*>(malloc(kHeader + room + kGuard));
        p = nullptr;
        if (base) {
            memcpy(base, &kFrameMagic, sizeof kFrameMagic);
            // Stores room, not size, so that GuardsIntact finds the guard of an empty block after
            // its one byte.
            memcpy(base + 4, &room, sizeof room);
            memset(base + kHeader + room, kGuardByte, kGuard);
            p = base + kHeader;
            InterlockedIncrement(&g_live);
        }
    } else {
        p = malloc(room);
    }
    *slot = p;
    if (!p)
        return CL_ERR_NO_MEMORY;
    // Copies size bytes, not room: the extra byte of an empty block has no counterpart in source.
    if (source)
        memcpy(p, source, size);
    else
        memset(p, 0, room);
    return CL_OK;
}

void MemFree(void* pp)
{
    if (!pp)
        return;
    void** slot = static_cast<void**>(pp);
    if (*slot) {
        if (g_framed) {
            uint8_t* base = static_cast<uint8_t*>(*slot) - kHeader;
            // Damage is only counted; the block is freed all the same.
            if (!GuardsIntact(base))
                InterlockedIncrement(&g_damaged);
            InterlockedDecrement(&g_live);
            free(base);
        } else {
            free(*slot);
        }
        *slot = nullptr;
    }
}
