// The local player's set-up at mission start and the choice of the weapon in hand.
#include <cstring>

#include "ai/ai.h"
#include "character/cmd_game.h"
#include "character/cmdact.h"
#include "character/local_player.h"
#include "character/person_state.h"
#include "character/player.h"
#include "character/player_route.h"
#include "character/refill.h"
#include "character/session_values.h"
#include "client/playerlink.h"
#include "engine/bytes.h"
#include "engine/math.h"
#include "engine/sndtrig.h"
#include "engine/util.h"
#include "engine/wsnd.h"
#include "frontend/profile.h"
#include "mission/session.h"
#include "server/server.h"
#include "weapons/ammopool.h"
#include "weapons/weapondef.h"
#include "weapons/wpnplayer.h"
#include "weapons/wpnslots.h"
#include "weapons/wpnstate.h"
#include "world/dcb.h"
#include "world/local_person.h"
#include "world/mission_load.h"
#include "world/world_state.h"

namespace {

// The log holds the newest 16 lines of 96 bytes each, oldest first; g_logCount stays within 0 to
// 16.
constexpr int32_t kLogLines = 16;
char g_log[kLogLines][96];
int32_t g_logCount = 0;

void logLine(const char* text) {
    if (g_logCount == kLogLines) {
        std::memmove(g_log[0], g_log[1], sizeof g_log - sizeof g_log[0]);
        --g_logCount;
    }
    str_Copy(g_log[g_logCount++], sizeof g_log[0], text);
    util_ErrLog(text);
}

// Until player_initPlayer has chosen a block this falls back to the local one, so callers here
// need no null test.
WeaponBlock* block() { return player_State.local.block ? player_State.local.block : &wpn_State.localBlock; }

bool filled(const InventorySlot* s) { return s && s->def; }

}  // namespace

// The weapon in hand is whatever the person's inventory points to. local.currentIndex is the last
// selection and can run ahead of it while a switch is pending.
InventorySlot* player_CurrentSlot() { return localperson_State.object ? localperson_State.object->inventory : nullptr; }
const WeaponDef* player_CurrentWeaponDef() {
    const InventorySlot* s = player_CurrentSlot();
    return s ? s->def : nullptr;
}

namespace {

// The slot index of the current weapon (category x 25 + rank), -1 without one.
int32_t currentWeaponIndex() {
    // Built from the weapon's definition, not from the slot's address: category 2 with rank 3
    // gives 53.
    const WeaponDef* w = player_CurrentWeaponDef();
    return w ? w->category * kRanksPerCategory + w->rank : -1;
}

// A weapon key may take a primary or secondary weapon always, anything else only with rounds.
bool usableByKey(InventorySlot* s, bool countLoaded) {
    if (!filled(s)) return false;
    const int32_t cls = s->def->weaponClass;
    if (cls == kWpnClassPrimary || cls == kWpnClassSecondary) return true;
    // With countLoaded the total for this slot must be above zero; without it only the ammo class
    // is asked about. player_SelectGroup uses the second form for the exact slot and the first
    // while stepping through the ranks.
    return countLoaded ? wpn_GetRoundsTotal(s, localperson_State.object, nullptr, nullptr) > 0
                       : wpn_GetAmmo(s->def->ammoClass, localperson_State.object) > 0;
}

SndTrigSet* findSound(const char* name) {
    // Bank A wins when both banks hold the name. A bank that is not there is skipped, and null
    // comes back when neither has the sound.
    SndTrigSet* set = wsnd_BankA() ? sndtrig_FindSet(name, wsnd_BankA()) : nullptr;
    if (!set && wsnd_BankB()) set = sndtrig_FindSet(name, wsnd_BankB());
    return set;
}

// The person carrying the local player's id, null when none does.
DCB* findLocalPerson() {
    if (!dcb_Arrays.people) return nullptr;
    for (int32_t i = 0; i < DCB_PEOPLE; ++i) {
        DCB* p = &dcb_Arrays.people[i];
        // Both tests are needed: a matching id counts only on a record that is flagged as a
        // player's.
        if ((p->flags & DCB_PLAYER_SLOT) && p->net_word == client_LocalPlayerId()) return p;
    }
    return nullptr;
}

}  // namespace

// Index 0 is the oldest line and a bad index reads as an empty text. The pointer leads into the
// log itself, so its text changes when a later line shifts the entries.
const char* player_Message(int32_t index) { return index >= 0 && index < g_logCount ? g_log[index] : ""; }
void player_ClearMessages() { g_logCount = 0; }

// Null means an index outside the block. A slot that is returned may still be empty, so callers
// test it with filled().
InventorySlot* player_Slot(int32_t index) {
    if (index < 0 || index >= kBlockSlots) return nullptr;
    return &block()->slots[index];
}

InventorySlot* player_SpecialSlot() { return wpnplayer_State.alternateSlot; }
bool player_SwitchPending() { return wpnplayer_State.pendingSlot != nullptr; }

// The steps build on each other: the record is reset before anything is stored in it, the person
// is found before the server record is looked up by it, and the block is chosen before weapons go
// in. Returns 0 when no person is found, else 1.
int32_t player_initPlayer() {
    // 1. The record and the view weapon's movers.
    const int32_t savedSlot = player_State.local.savedSlot;
    // Everything in the record goes back to its defaults, the saved mover copies included. Only
    // savedSlot is carried over, because step 7 needs it when the mission keeps the weapons.
    player_State.local = LocalPlayer{};
    player_State.local.savedSlot = savedSlot;
    wpnplayer_Reset();
    player_ResetScopeMover();
    player_ResetRaiseMover();
    player_State.local.atHip = true;

    // 2. Radar scales from the header's radar value.
    float radar = 1.0f - mission_Session.radarValue;
    // The test is negated because a comparison with a NaN is false, so a NaN also ends up at the
    // lower limit.
    if (!(radar >= 0.0625f)) radar = 0.0625f;  // also a value that is not a number
    if (radar > 1.0f) radar = 1.0f;
    // Both scales are 16.16 fixed point: a radar value of 0.25 leaves 0.75, stored as 49152, and
    // the lower limit of 0.0625 is stored as 4096.
    cmdact_State.radarScaleMap = cmdact_State.radarScaleHud = static_cast<int32_t>(radar * 65536.0f);
    cmdgame_State.game.hideFullRadars();

    // 3. Lock warning, sight dot, night vision.
    player_State.local.lockWarning = findSound("LPLOCKONME");
    player_State.local.zeroClick = findSound("PLR_ZERO");
    player_State.local.zoomClick = findSound("PLR_ZOOM");
    player_State.local.waypointReached = findSound("PLR_WAYPOINT");
    cmdact_State.dotSize = 1;
    // A mission starts with the weapon in hand and the map inside the HUD; the first-person view key
    // and the gun key take them away.
    cmdact_State.viewWord = 3;
    // Night vision follows the mission's flag, on or off: what the last mission left does not carry over.
    cmdact_State.nightVision = (world_State.missionHeader.flags & 0x400000) ? 1 : 0;

    // 4. The local player's person. Without one nothing below can work: the start stops.
    DCB* p = findLocalPerson();
    if (!p) {
        // Clearing the object makes player_CurrentSlot answer null, so no person from an earlier
        // mission stays in use.
        localperson_SetObject(nullptr);
        logLine("player_initPlayer: no person carries the local player's id");
        return 0;
    }
    localperson_SetObject(p);

    // 5. Identity and profile.
    player_State.local.currentIndex = kPlayerStartSlot;
    // This has to be set before step 7, which passes player_index to the start ammo sum.
    p->player_index = server_LocalCharClass;
    str_Copy(p->name, sizeof p->name, fe_Session.playerName);
    person_FaceNumber(p) = fe_Session.face;
    profile_UnpackWeaponNames(player_State.local.weaponList);
    // player_GetEyePose adds this box to the person's position, so the eye sits straight above the
    // origin, 0.7 up in 16.16.
    p->body_box[0] = p->body_box[1] = 0;
    p->body_box[2] = 0xB333;  // 0.7

    // 6. The block in use. Single play's player keeps the local block (its one record on the
    // host holds no weapons of its own); a networked host's player uses its record's.
    ServerPlayer* record = server_IsHost() && server_IsNetworked() ? server_FindPlayerByDcb(p) : nullptr;
    WeaponBlock* serverBlock = record ? server_PlayerBlock(record) : nullptr;
    player_State.local.block = serverBlock ? serverBlock : &wpn_State.localBlock;
    if (!serverBlock) logLine("player_initPlayer: not using net weapon slots");

    // 7. The weapons: kept from the last mission, or loaded from the profile's list.
    if (mission_Session.keepWeapons) {
        // The kept weapons lie in the local block, where player_SaveSlots leaves them. A server
        // block gets a copy of them, and each copied slot must then be given this person as its
        // owner.
        if (player_State.local.block != &wpn_State.localBlock) {
            std::memcpy(player_State.local.block, &wpn_State.localBlock, sizeof(WeaponBlock));
            for (InventorySlot& s : player_State.local.block->slots) s.owner = p;
        }
        // A savedSlot of -1 yields null here, and then the person's inventory pointer is left as
        // it was.
        InventorySlot* kept = player_Slot(player_State.local.savedSlot);
        if (filled(kept)) {
            p->inventory = kept;
            p->weapon_index = wpn_GetIndexOfDef(kept->def);
            player_State.local.currentIndex = player_State.local.savedSlot;
        }
    } else {
        wpnslots_Clear(player_State.local.block, p);
        wpnslots_loadall(player_State.local.block, p, player_State.local.weaponList);
        PoolSet* pools = record ? server_PlayerPools(record) : nullptr;
        // Block and pools should belong to the same player: the record's pools are used when there
        // are any, else the local ones.
        wpnslots_SumStartAmmo(player_State.local.block, (pools ? pools : &wpn_State.localPools)->pools,
                              p->player_index);
        wpnslots_LoadClips(nullptr, player_State.local.block, p);
        // player_SelectSlot puts a weapon in hand at once. player_SelectGroup then acts like the
        // weapon key and may go on to the next usable rank of the group.
        player_SelectSlot(kPlayerStartSlot);
        player_SelectGroup(kPlayerStartSlot);
        player_State.local.gunshipOption = mission_Session.gunshipOption;
        logLine("player_initplayer: loading all weapons for dev");
    }

    // 8.
    p->flags &= ~uint32_t{DCB_HELD};
    // 9. The mission's route to follow.
    player_ListMissionWaypoints();
    return 1;
}

// Tries slot n, then the ranks of its group from 0, then the whole block from 0. With n = 53 that
// is slot 53, then 50 to 74, then slot 0 onward. An n outside the block, such as -1, goes straight
// to the first filled slot.
bool player_SelectSlot(int32_t n) {
    InventorySlot* found = nullptr;
    if (n >= 0 && n < kBlockSlots) {
        const int32_t group = n / kRanksPerCategory;
        found = player_Slot(n);
        for (int32_t r = 0; !filled(found) && r < kRanksPerCategory; ++r)
            found = player_Slot(group * kRanksPerCategory + r);
    }
    for (int32_t i = 0; !filled(found) && i < kBlockSlots; ++i) found = player_Slot(i);
    // With an empty block nothing has been changed yet, so the old selection stands.
    if (!filled(found)) return false;
    // The index comes from the slot that was found, which need not be n.
    player_State.local.currentIndex = static_cast<int32_t>(found - block()->slots);  // the last selection
    if (DCB* me = localperson_State.object) {
        me->inventory = found;
        me->weapon_index = wpn_GetIndexOfDef(found->def);
    }
    return true;
}

// The action of a weapon key. If the weapon in hand is of another group, the exact slot n is tried
// first; if it is of this group, the key steps on to the next usable rank.
void player_SelectGroup(int32_t n) {
    DCB* p = localperson_State.object;
    if (n < 0 || n >= kBlockSlots) return;
    const int32_t group = n / kRanksPerCategory, rank = n % kRanksPerCategory;
    // 1.
    if (p && p->riding) return;
    cmdact_State.throwStart = 0;
    // 2.
    InventorySlot* cur = player_CurrentSlot();
    if (filled(cur)) {
        // A reload holds off only keys of its own group; a key for another group may still request
        // a switch. With empty hands a weapon is first put in hand directly, since
        // player_ApplySlot needs one to switch from.
        if (cur->state == kStateReload && cur->def->category == group) return;
    } else if (!player_SelectSlot(group * kRanksPerCategory + rank) && !player_SelectSlot(-1)) {
        return;
    }
    // 3.
    if (!p || !p->person_ext) return;
    // Read again, because player_SelectSlot may just have changed it.
    cur = player_CurrentSlot();
    player_State.local.scopedSlot =
        filled(cur) && (cur->def->flags & (kPlayerWpnScoped | kPlayerWpnSighted)) ? cur : nullptr;
    if (p->flags & (DCB_HELD | DCB_DESTROYED)) return;
    // 4.
    int32_t start = 0;
    if (filled(cur) && cur->def->category == group) {
        start = cur->def->rank;
    } else {
        InventorySlot* wanted = player_Slot(group * kRanksPerCategory + rank);
        if (usableByKey(wanted, false)) {
            player_State.local.currentIndex = group * kRanksPerCategory + rank;
            player_ApplySlot(wanted);
            return;
        }
    }
    // 5. From the rank after the start round to the start itself.
    for (int32_t step = 1; step <= kRanksPerCategory; ++step) {
        const int32_t r = (start + step) % kRanksPerCategory;
        InventorySlot* s = player_Slot(group * kRanksPerCategory + r);
        if (usableByKey(s, true)) {
            player_State.local.currentIndex = group * kRanksPerCategory + r;
            player_ApplySlot(s);
            return;
        }
    }
    // 6.
    wsnd_Play2D(cmdact_State.sounds.refusal);
}

// Requests the change to a slot but does not put it in hand: the slot becomes the pending one and
// the current weapon is asked to give way. Both slots must be filled, or nothing happens.
void player_ApplySlot(InventorySlot* slot) {
    InventorySlot* cur = player_CurrentSlot();
    if (!filled(slot) || !filled(cur)) return;
    const WeaponDef* w = slot->def;
    // 1. A scope shows at least level 2 and at most the weapon's maximum.
    if ((w->flags & kPlayerWpnScoped) && w->maxMagnification) {
        // The maximum is applied last and so wins over the minimum: with a maximum of 1, a stored
        // 0 becomes 2 and then 1.
        if (slot->magnification < 2) slot->magnification = 2;
        if (slot->magnification > w->maxMagnification) slot->magnification = w->maxMagnification;
    }
    // 2., 3.
    wpnplayer_SetPendingSlot(slot);
    // Within a category only the rank switch is requested, and not while the raise mover runs.
    // Another category lowers the weapon in hand, but only once the request was taken and no save
    // is being loaded.
    if (w->category == cur->def->category) {
        if (!player_State.local.raiseMover.active) wpn_RequestSwitchRank(cur);
    } else if (wpn_RequestSwitchFrom(cur) && cur->requestedState == kStateSwitchFrom && !mission_Session.loadingSave) {
        player_StartRaise(false);
    }
    // 4.
    wpnplayer_ClearViewKick();
    // Two zeros mean no sway, so player_GetSwayOffsets reports it as inactive.
    player_State.local.sway[0] = player_State.local.sway[1] = 0;
    player_ComputeViewWeaponMatrix();
    // 5.
    if (w->flags & (kPlayerWpnScoped | kPlayerWpnSighted)) {
        player_State.local.scopedSlot = slot;
        // When already scoped in, a mover of one step brings the new weapon to the eye on its next
        // step. scopingTarget must be true, or player_Frame would set the scope state to 0 as that
        // mover finishes.
        if (wpnplayer_State.scopeState) {
            player_State.local.scopeMover.owner = slot;
            player_MoverStart(&player_State.local.scopeMover, 1, w->currentViewPos, w->targetViewPos);
            player_State.local.scopingTarget = true;
        }
    } else {
        player_State.local.scopedSlot = w->category == 2 ? slot : nullptr;
    }
}

// Goes to the next filled slot in direction d across all categories, without looking at
// ammunition.
void player_CycleSlot(int32_t d) {
    DCB* p = localperson_State.object;
    if (!p || p->riding || !filled(player_CurrentSlot()) || d == 0) return;
    d = d > 0 ? 1 : -1;
    const int32_t start = currentWeaponIndex();
    int32_t i = start;
    for (int32_t n = 0; n < kBlockSlots; ++n) {
        // Adding the block size keeps the index from going negative: from slot 0, a step of -1
        // gives the last slot.
        i = (i + d + kBlockSlots) % kBlockSlots;
        if (filled(player_Slot(i))) break;
    }
    // Coming back to the start means there is no other weapon to change to.
    if (i == start || !filled(player_Slot(i))) return;
    player_State.local.currentIndex = i;
    player_ApplySlot(player_Slot(i));
}

// Reads a level without changing the slot: a stored 0 counts as the maximum, a level above the
// maximum is cut to it, and the result is at least 2 with a weapon and 0 without. With a maximum
// of 10, a stored 0 or 12 gives 10 and a stored 1 gives 2.
int32_t player_GetZoomLevel(int32_t* maximum) {
    const InventorySlot* s = player_CurrentSlot();
    const int32_t max = s && s->def ? s->def->maxMagnification : 0;
    if (maximum) *maximum = max;
    if (!s || !s->def) return 0;
    int32_t level = s->magnification;
    if (level == 0) level = max;
    if (level > 1 && level > max) level = max;
    if (level <= 1) level = 2;
    return level;
}

void player_RestockWeapons(DCB* person) {
    if (!person) return;
    ServerPlayer* record = server_IsHost() && server_IsNetworked() ? server_FindPlayerByDcb(person) : nullptr;
    WeaponBlock* b = record ? server_PlayerBlock(record) : nullptr;
    PoolSet* pools = record ? server_PlayerPools(record) : nullptr;
    // Unless both block and pools come from the server record, both are taken from the local
    // player, so the two are not mixed. Another person without a full record gets nothing.
    if (!b || !pools) {
        if (person != localperson_State.object) return;
        b = block();
        pools = &wpn_State.localPools;
    }
    // The clips are emptied before the start ammo is summed and loaded, the same sum and load
    // order as in player_initPlayer.
    wpnslots_EmptyClips(nullptr, b, person);
    wpnslots_SumStartAmmo(b, pools->pools, person->player_index);
    wpnslots_LoadClips(nullptr, b, person);
}

void player_RefillAmmo(DCB* person) { player_RestockWeapons(person); }

bool charattr_HasFlagOf(const DCB* person, int32_t flag) {
    if (!person) return false;
    return charattr_HasFlag(person == localperson_State.object ? server_LocalCharClass : person->player_index, flag);
}

bool player_MansGun() { return localperson_State.object && localperson_State.object->riding; }

void player_WeaponChanged() {
    ++player_State.combatRecord.weaponChanges;
    player_StartRaise(true);
}

bool player_DropWeapon(DCB* p) {
    InventorySlot* cur = p ? p->inventory : nullptr;
    if (!filled(cur)) return false;
    if (p->riding) seat_RequestLeave(p, p->riding, 2);
    InventorySlot* pending = wpnplayer_State.pendingSlot;
    // In the middle of a switch the local player drops the weapon being switched to, not the one
    // still in hand.
    InventorySlot* dropped = p == localperson_State.object && filled(pending) ? pending : cur;
    const WeaponDef* w = dropped->def;
    if (w->flags & kPlayerWpnNoDrop) return false;
    int32_t sine = 0, cosine = 0;
    math_SinCos(static_cast<uint32_t>(p->yaw), &sine, &cosine);
    // Shifting the 10.22 sine and cosine right by 6 gives 16.16, so the item lands one unit ahead
    // along the yaw: 4194304 becomes 65536. The sum is made in 64 bits because a position near the
    // limit would overflow 32.
    const int32_t at[3] = {static_cast<int32_t>(int64_t{p->pos[0]} + (cosine >> 6)),
                           static_cast<int32_t>(int64_t{p->pos[1]} + (sine >> 6)), p->pos[2]};
    client_SendDropItem(p, w->pickupItemId, wpn_GetIndexOfDef(w), at, p->yaw, p->pitch, (p->flags & 0x10) ? 3 : 2);
    // True means that the drop was sent; the slot itself is not emptied here.
    return true;
}

bool player_TryDropWeapon(DCB* person) { return client_CanDropWeapon() && player_DropWeapon(person); }

bool player_PickUpWeapon(DCB* person, DCB* item) {
    if (!person || person != localperson_State.object || (person->flags & DCB_DESTROYED) || !item ||
        (item->flags & DCB_HELD))
        return false;
    InventorySlot* s = wpnslots_AddWeapon(block(), person, item);
    // When no slot takes the weapon, nothing is sent and the weapon in hand stays.
    if (!s) return false;
    uint8_t bytes[8];
    const int32_t n = client_PackTwoInts(bytes, sizeof bytes, dcb_PersonIndex(item), -1);
    cmdgame_State.game.send(25, bytes, n, 1, 80);
    player_ApplySlot(s);
    return true;
}

// The block in use goes to the local block (unless it is the local block) and the current slot
// is remembered either way, so that the next mission can make it current again.
void player_SaveSlots() {
    WeaponBlock* b = block();
    const InventorySlot* cur = player_CurrentSlot();
    // A current slot outside the block in use is stored as -1, which player_initPlayer takes as no
    // slot to restore.
    player_State.local.savedSlot =
        cur && cur >= b->slots && cur < b->slots + kBlockSlots ? static_cast<int32_t>(cur - b->slots) : -1;
    wpn_KeepLocalBlock(b);
}

bool player_IsReloading() {
    const InventorySlot* s = player_CurrentSlot();
    return filled(s) && s->state == kStateReload;
}
