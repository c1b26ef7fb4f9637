// What the local player's weapon choice and view need of the multiplayer client. (Stand-in until the
// client exists: the local id is 0, dropping is allowed, messages go to the outgoing list of
// cmdlink.h, the range index is 0.)
#pragma once

#include <cstdint>

// The local player's network id (the person's `net_word`).
extern int32_t client_LocalPlayerId;
// The game allows dropping weapons.
bool client_CanDropWeapon();
// Client message 24: {item id, weapon index, x, y, z, yaw, pitch, placement} as little-endian words.
void client_SendDropItem(int32_t itemId, int32_t weaponIndex, const int32_t pos[3], int32_t yaw, int32_t pitch,
                         int32_t placement);
// Two little-endian words into out[capacity]; the bytes written (0 when they do not fit).
int32_t client_PackTwoInts(uint8_t* out, int32_t capacity, int32_t a, int32_t b);
// The displayed range index of the range finder.
int32_t client_GetRangeIndex();
