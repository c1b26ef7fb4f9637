// The loadout screen's local game: the chosen list rebuilds the server's record of the local
// player (its slots, start ammunition and grenade counts) as well as the local slots, and the
// chosen primary weapon goes into the hand.
#include "frontend/wdloadout.h"

#include "character/local_player.h"
#include "character/player.h"
#include "frontend/profile.h"
#include "server/server.h"
#include "server/server_player.h"
#include "weapons/ammopool.h"
#include "weapons/weapondef.h"
#include "weapons/wpnslots.h"
#include "weapons/wpnstate.h"
#include "world/dcb.h"
#include "world/local_person.h"

namespace {

// Every local slot that holds the grenade gets the chosen count as its ammunition.
void wdlocal_SetGrenadeSlots(const WeaponDef* grenade, int32_t count) {
    WeaponBlock* block = player_State.local.block;
    DCB* person = localperson_State.object;
    for (int32_t i = 0; block && i < kBlockSlots; ++i)
        if (block->slots[i].def == grenade) wpn_SetSlotAmmo(&block->slots[i], person, count);
}

}  // namespace

int32_t wd_ApplyLocalRecord(const uint8_t request[10]) {
    DCB* person = localperson_State.object;
    ServerPlayer* record = person ? server_FindPlayerByDcb(person) : nullptr;
    if (!person || !record) return 0;
    WeaponBlock* serverBlock = server_PlayerBlock(record);
    profile_UnpackWeaponNames(record->weaponNames, wd_State.weaponList, sizeof wd_State.weaponList);
    wpnslots_Clear(serverBlock, record->person);
    wpnslots_loadall(serverBlock, record->person, record->weaponNames);
    WeaponBlock* localBlock = player_State.local.block;
    if (localBlock && localBlock != serverBlock) {
        wpnslots_Clear(localBlock, person);
        wpnslots_loadall(localBlock, person, player_State.local.weaponList);
    }
    PoolSet* pools = server_PlayerPools(record);
    if (pools) wpnslots_SumStartAmmo(serverBlock, pools->pools, person->player_index);
    if (localBlock && localBlock != serverBlock)
        wpnslots_SumStartAmmo(localBlock, wpn_State.localPools.pools, person->player_index);
    for (int32_t g = 0; g < 3; ++g) {
        const WeaponDef* grenade = wpn_GetDef(request[4 + g]);
        if (!grenade || request[7 + g] == 0) continue;
        if (record->person) wpn_SetAmmo(request[7 + g], grenade->ammoClass, record->person);
        wdlocal_SetGrenadeSlots(grenade, request[7 + g]);
    }
    wpnslots_LoadClips(nullptr, serverBlock, record->person);
    if (localBlock && localBlock != serverBlock) wpnslots_LoadClips(nullptr, localBlock, person);
    const WeaponDef* primary = wpn_GetDef(request[1]);
    const int32_t slot = primary ? wpnslots_IndexOf(primary) : player_State.local.currentIndex;
    if (player_SelectSlot(slot)) player_ApplySlot(player_Slot(player_State.local.currentIndex));
    return 1;
}
