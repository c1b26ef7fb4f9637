// What the local player's weapon choice and view need of the multiplayer client.
#pragma once

#include <cstdint>

struct DCB;

// The local player's network id (the person's `net_word`): the player slot the server admitted a
// pure client to, 0 on the host and in single play.
int32_t client_LocalPlayerId();
// False while the running game forbids dropping weapons (the host's no-drop switch; a pure client
// asks, and its server decides).
bool client_CanDropWeapon();
// Client message 0x18 for the person's weapon, placed at `pos` with the person's heading and pitch
// (`client_SendPlacedObject` with no further values); nothing without a person.
void client_SendDropItem(DCB* person, int32_t itemId, int32_t weaponIndex, const int32_t pos[3], int32_t yaw,
                         int32_t pitch, int32_t placement);
// Two little-endian words into out[capacity]; the bytes written (0 when they do not fit).
int32_t client_PackTwoInts(uint8_t* out, int32_t capacity, int32_t a, int32_t b);
// The displayed range index (0..39 steps of 25 units) of the local player's weapon: its zero
// setting or the range finder's distance (`client_GetRecoilStep` with no scope and default 0).
int32_t client_GetRangeIndex();
