#include "common/crypto/ecc_key_method.h"

void EccKeyMethodSetup(void)
{
    /* Nothing process-wide to set up. */
}
