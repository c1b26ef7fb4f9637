/*
 * Supplies fixed client answers and a packer that writes all 8 bytes or, lacking room, none.
 */
#include "multiplayer/playerlink.h"

#include "engine/bytes.h"
#include "multiplayer/cmdlink.h"

int32_t client_LocalPlayerId = 0;

bool client_CanDropWeapon() { return true; }

int32_t client_PackTwoInts(uint8_t* out, int32_t capacity, int32_t a, int32_t b) {
    if (!out || capacity < 8) return 0;
    put_i32le(out, a);
    put_i32le(out + 4, b);
    return 8;
}
