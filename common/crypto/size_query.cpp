/*
 * Compares the caller's buffer with the needed size; a null outLength ends the check before out is
 * looked at.
 */
#include "common/crypto/size_query.h"

int SizeQueryAnswered(const uint8_t* out, uint32_t* outLength, uint32_t needed, ClErrorCode* answer)
{
    if (!outLength)
        return 0;
    if (!out) {
        *outLength = needed;
        *answer = CL_OK;
        return 1;
    }
    if (*outLength < needed) {
        *outLength = needed;
        *answer = CL_ERR_BUFFER_TOO_SMALL;
        return 1;
    }
    return 0;
}
