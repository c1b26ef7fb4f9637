/*
 * Gives the local player's slot and weapon-drop permission from shared client and server state,
 * and packs two integers for a message body.
 */
#include "client/playerlink.h"

#include "client/client.h"
#include "engine/bytes.h"
#include "net/netmode.h"
#include "server/server_handlers.h"

int32_t client_LocalPlayerId() { return client_State.ownSlot; }

bool client_CanDropWeapon() { return !server_IsHost() || !srvmsg_State.noWeaponDrop; }

int32_t client_PackTwoInts(uint8_t* out, int32_t capacity, int32_t a, int32_t b) {
    if (!out || capacity < 8) return 0;
    put_i32le(out, a);
    put_i32le(out + 4, b);
    return 8;
}
