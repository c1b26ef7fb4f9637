// Message 0x32 {u32 person index; u32 item index}: the host gave the person the weapon of a
// picked-up item; to the in-game players other than the host, reliably.
#include "server/pickup_net.h"

#include "net/netmode.h"
#include "platform/bytes.h"
#include "server/outgoing.h"
#include "server/server.h"
#include "server/server_player.h"
#include "server/server_send.h"
#include "weapons/wpnslots.h"
#include "weapons/wpnstate.h"
#include "wire/mpwire.h"
#include "world/dcb.h"

PickupCalls mp_PickupCalls{};

void server_GiveWeaponPickup(DCB* person, DCB* powerup) {
    ++mp_PickupCalls.given;
    mp_PickupCalls.lastPerson = person;
    mp_PickupCalls.lastPowerup = powerup;
    if (!person || !powerup || !server_IsHost()) return;
    ServerPlayer* p = server_FindPlayerByDcb(person);
    if (p && !p->hostOwn && server_IsNetworked()) wpnslots_AddWeapon(&p->weapons, person, powerup);
    uint8_t b[8];
    put_u32le(b, static_cast<uint32_t>(dcb_PersonIndex(person) - 1));
    put_u32le(b + 4, static_cast<uint32_t>(dcb_PersonIndex(powerup) - 1));
    server_SetRecipients(SRF_IN_GAME | SRF_NOT_HOST);
    server_Broadcast(WIRE_PICK_UP_WEAPON, 1, -1, b, 8);
}
