#include "multiplayer/playerlink.h"

#include "engine/bytes.h"
#include "multiplayer/cmdlink.h"

int32_t client_LocalPlayerId = 0;

bool client_CanDropWeapon() { return true; }

void client_SendDropItem(int32_t itemId, int32_t weaponIndex, const int32_t pos[3], int32_t yaw, int32_t pitch,
                         int32_t placement) {
    const int32_t words[] = {itemId, weaponIndex, pos[0], pos[1], pos[2], yaw, pitch, placement};
    uint8_t bytes[sizeof words];
    for (size_t i = 0; i < sizeof words / sizeof words[0]; ++i) put_i32le(bytes + 4 * i, words[i]);
    client_Send(24, bytes, static_cast<int32_t>(sizeof bytes), 1, 80);
}

int32_t client_PackTwoInts(uint8_t* out, int32_t capacity, int32_t a, int32_t b) {
    if (!out || capacity < 8) return 0;
    put_i32le(out, a);
    put_i32le(out + 4, b);
    return 8;
}

int32_t client_GetRangeIndex() { return 0; }
