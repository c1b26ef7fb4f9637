/*
 * Hands callers a null projectile table and null in-use bytes.
 */
#include "weapons/round_pending.h"

// inUse itself may be null.
DCB* round_GetRounds(const uint8_t** inUse) {
    if (inUse) *inUse = nullptr;
    return nullptr;
}
