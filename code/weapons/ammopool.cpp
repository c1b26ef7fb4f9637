/*
 * Stores ammunition as round counts by class and moves them between pools and clips. Each call
 * first settles which store serves the character: the second meter, the count of a ridden or armed
 * object, or the pool set that poolsFor picks. Pools count rounds while clips count shots, so
 * refill converts with roundsPerShot. Reloading and loading share refill, which gives the old clip
 * back before it withdraws a full one. Sums are made in 64 bits and clamped, so large counts
 * saturate instead of wrapping.
 */
#include "weapons/ammopool.h"

#include <cstring>

#include "character/player.h"
#include "engine/startup.h"
#include "server/server.h"
#include "weapons/emplaced.h"
#include "weapons/ord.h"
#include "weapons/weapondef.h"
#include "weapons/wpnslots.h"
#include "weapons/wpnstate.h"
#include "world/dcb.h"
#include "world/itemdef.h"
#include "world/local_person.h"

namespace {

// Class 0 and anything from 30 up is refused, which keeps every index into the pools and the carry
// limits in range.
bool validClass(int32_t c) { return c > 0 && c < kPoolCount; }

int32_t clamp64(int64_t v) { return v > INT32_MAX ? INT32_MAX : v < INT32_MIN ? INT32_MIN : static_cast<int32_t>(v); }

bool isArmed(const DCB* c) { return c && c->def && (c->def->attributes & kItemArmedObject); }

// The record's pool set when hosting a networked game and the character has one, else the local
// set (single play's player keeps the local pools).
PoolSet* poolsFor(const DCB* c) {
    // A character without a server record or pool set falls through to the local set, so the
    // result is never null; a null character gets the local set too.
    if (server_IsHost() && server_IsNetworked() && c) {
        if (ServerPlayer* p = server_FindPlayerByDcb(c))
            if (PoolSet* set = server_PlayerPools(p)) return set;
    }
    return &wpn_State.localPools;
}

int32_t maxCarry(int32_t c) { return validClass(c) ? wpn_State.maxCarry[c] : 0; }

// The cap of an armed object: the start rounds of the weapon in its embedded slot.
int32_t gunCap(DCB* object) {
    // With no slot or no weapon the cap is 0, so adding to such an object cannot raise its count
    // above 0.
    const InventorySlot* s = ord_GunSlot(object);
    return s && s->def ? s->def->startRounds : 0;
}

// Lowered by n, not below 0.
int32_t takeFrom(int32_t value, int32_t n) {
    const int32_t v = clamp64(int64_t{value} - n);
    return v < 0 ? 0 : v;
}

// Returned clip rounds go back without the maximum-carry cap, so a reload at a full pool loses none.
void returnRounds(int32_t n, int32_t c, DCB* character) {
    if (!character || !validClass(c)) return;
    if (c == kClassMana) {
        // Mana goes back to the meter wpn_GetAmmo reads: the ridden object's if there is one. The
        // meter is stored in 16 bits, so the sum is limited before it is narrowed.
        DCB* target = character->riding ? character->riding : character;
        const int32_t v = clamp64(int64_t{target->meter2} + n);
        target->meter2 = static_cast<int16_t>(v > INT16_MAX ? INT16_MAX : v < INT16_MIN ? INT16_MIN : v);
        return;
    }
    // Ridden and armed objects still apply their own cap, the weapon's start rounds; the plain
    // pool below may rise above its carry limit.
    if (character->riding) return ord_AddGunAmmo(character->riding, n, c);
    if (isArmed(character)) return ord_AddGunAmmo(character, n, c);
    int32_t& pool = poolsFor(character)->pools[c];
    pool = clamp64(int64_t{pool} + n);
}

InventorySlot* currentSlotOfLocalPlayer() {
    return localperson_State.object ? localperson_State.object->inventory : nullptr;
}

// A weapon with a shared clip slot reads that slot, and for a rider or an armed object that read
// gives the gun's round count. The slot must have a definition.
int32_t clipOf(const InventorySlot* slot, DCB* character) {
    return slot->def->clipSlot != 0 ? wpn_GetClipSlotRounds(slot->def->clipSlot, character) : slot->clip;
}

// wpn_SetClipSlotRounds ignores riders and armed objects, so for them the rounds go into the
// slot's own clip field even if the weapon names a shared clip slot.
void storeClip(InventorySlot* slot, DCB* character, int32_t rounds) {
    const int32_t index = slot->def->clipSlot;
    if (index != 0 && index < kClipSlotCount && !character->riding && !isArmed(character))
        wpn_SetClipSlotRounds(index, character, rounds);
    else slot->clip = rounds;
}

// Steps 2 to 4 of loading one clip: return the clip's rounds, take a full clip's worth from the pool
// (or what there is) and put the whole rounds into the clip.
void refill(InventorySlot* slot, DCB* character, bool returnAlways) {
    // With a clip size of 30, one round per shot, 12 in the clip and 20 in the pool: 12 go back
    // and make 32, 30 are taken, 2 stay in the pool and the clip holds 30.
    const WeaponDef* d = slot->def;
    const int32_t rps = d->roundsPerShot;
    const int32_t clip = clipOf(slot, character);
    // The return must come before the pool is read below, or the rounds still in the clip would
    // not count towards the new one.
    if (returnAlways || clip != 0) returnRounds(clamp64(int64_t{clip} * rps), d->ammoClass, character);
    // A clip size and clip of -1 cancel out: at two rounds per shot a pool of 50 goes to 48, then
    // taking -2 brings it back to 50 and -1 is stored again.
    const int32_t full = clamp64(int64_t{d->clipSize} * rps);
    const int32_t pool = wpn_GetAmmo(d->ammoClass, character);
    const int32_t n = full < pool ? full : pool;
    wpn_TakeAmmo(n, d->ammoClass, character);
    storeClip(slot, character, rps != 0 ? n / rps : 0);
}

}  // namespace

// The local pools themselves keep their rounds; just the shared clips are emptied.
void wpn_ClearLocalClipSlots() {
    std::memset(wpn_State.localPools.clipSlots, 0, sizeof wpn_State.localPools.clipSlots);
}

bool wpn_InfiniteAmmo() { return (main_State.debugFlags & kDebugInfiniteAmmo) != 0; }

// The object's ammo_kind field holds the gun's round count. A count of -1 is left alone by the
// take, add and set functions below.
int32_t* ord_GunRoundsField(DCB* object) { return object ? &object->ammo_kind : nullptr; }
InventorySlot* ord_GunSlot(DCB* object) { return ord_GetEmplacedWeapon(object); }

// The class argument is ignored, since a gun has a single count whatever it fires.
int32_t ord_GetGunAmmo(DCB* object, int32_t) {
    int32_t* f = ord_GunRoundsField(object);
    return f ? *f : 0;
}
void ord_TakeGunAmmo(int32_t n, DCB* object, int32_t) {
    int32_t* f = ord_GunRoundsField(object);
    if (f && *f != -1) *f = takeFrom(*f, n);
}
void ord_AddGunAmmo(DCB* object, int32_t n, int32_t) {
    int32_t* f = ord_GunRoundsField(object);
    if (!f || *f == -1) return;
    // With 200 start rounds, a count of 190 plus 30 ends at 200. A count already above the cap is
    // lowered to it.
    const int32_t v = clamp64(int64_t{*f} + n), cap = gunCap(object);
    *f = v > cap ? cap : v;
}
void ord_SetGunAmmo(DCB* object, int32_t n, int32_t) {
    int32_t* f = ord_GunRoundsField(object);
    if (!f || *f == -1) return;
    const int32_t cap = gunCap(object);
    *f = n > cap ? cap : n;
}

int32_t wpn_GetAmmo(int32_t c, DCB* character) {
    // Answered before the null test, so with infinite ammunition even a null character reports the
    // carry limit of the class.
    if (wpn_InfiniteAmmo()) return maxCarry(c);
    if (!character || !validClass(c)) return 0;
    if (c == kClassMana) return (character->riding ? character->riding : character)->meter2;
    // Riding is tested before being armed, so a rider reads the count of what it sits on and not
    // its own.
    if (character->riding) return ord_GetGunAmmo(character->riding, c);
    if (isArmed(character)) return ord_GetGunAmmo(character, c);
    return poolsFor(character)->pools[c];
}

// Reads the pool set directly, past the meter, ridden and armed objects and the infinite
// ammunition switch.
int32_t wpn_PeekAmmo(int32_t c, DCB* character) { return validClass(c) ? poolsFor(character)->pools[c] : 0; }

// Taking more than there is leaves 0. The infinite ammunition switch is not consulted here; it
// changes what wpn_GetAmmo reports, not what is subtracted.
void wpn_TakeAmmo(int32_t n, int32_t c, DCB* character) {
    if (!character || !validClass(c)) return;
    if (c == kClassMana) {
        if (character->riding) return ord_TakeGunAmmo(n, character->riding, c);
        character->meter2 = static_cast<int16_t>(takeFrom(character->meter2, n));
        return;
    }
    if (character->riding) return ord_TakeGunAmmo(n, character->riding, c);
    int32_t& pool = poolsFor(character)->pools[c];
    pool = takeFrom(pool, n);
}

// Counterpart of wpn_PeekAmmo: takes from the pool set whatever the character rides, and a null
// character addresses the local pools.
void wpn_TakeAmmoRaw(int32_t n, int32_t c, DCB* character) {
    if (!validClass(c)) return;
    int32_t& pool = poolsFor(character)->pools[c];
    pool = takeFrom(pool, n);
}

// Returns the new count. Riding is not looked at, so rounds added while seated go to the
// character's own store. With a limit of 120, adding 30 to 110 stores and returns 120.
int32_t wpn_AddAmmo(int32_t n, int32_t c, DCB* character) {
    if (!character || !validClass(c)) return 0;
    if (isArmed(character)) {
        ord_AddGunAmmo(character, n, c);
        return ord_GetGunAmmo(character, c);
    }
    const int32_t cap = maxCarry(c);
    if (c == kClassMana) {
        const int32_t v = clamp64(int64_t{character->meter2} + n);
        // The carry limit is applied first and the 16-bit range second, because a limit above
        // 32767 would otherwise wrap when stored in the meter.
        const int32_t capped = v > cap ? cap : v;
        character->meter2 = static_cast<int16_t>(capped > INT16_MAX   ? INT16_MAX
                                                 : capped < INT16_MIN ? INT16_MIN
                                                                      : capped);
        return character->meter2;
    }
    int32_t& pool = poolsFor(character)->pools[c];
    const int32_t v = clamp64(int64_t{pool} + n);
    pool = v > cap ? cap : v;
    return pool;
}

// Returns what was stored after the cap, which can be less than n.
int32_t wpn_SetAmmo(int32_t n, int32_t c, DCB* character) {
    if (!character || !validClass(c)) return 0;
    if (isArmed(character)) {
        ord_SetGunAmmo(character, n, c);
        return ord_GetGunAmmo(character, c);
    }
    const int32_t cap = maxCarry(c);
    const int32_t v = n > cap ? cap : n;
    if (c == kClassMana) {
        character->meter2 = static_cast<int16_t>(v > INT16_MAX ? INT16_MAX : v < INT16_MIN ? INT16_MIN : v);
        return character->meter2;
    }
    poolsFor(character)->pools[c] = v;
    return v;
}

// Sets the pool the slot's weapon draws from; the clip is not touched.
int32_t wpn_SetSlotAmmo(InventorySlot* slot, DCB* character, int32_t n) {
    if (!slot || !slot->def) return 0;
    return wpn_SetAmmo(n, slot->def->ammoClass, character);
}

int32_t wpn_GetClipSlotRounds(int32_t index, DCB* character) {
    if (index < 0 || index >= kClipSlotCount) return 0;
    // A gun has no separate clip, so its round count stands in for every shared clip slot.
    if (character && character->riding) return ord_GetGunAmmo(character->riding, 0);
    if (isArmed(character)) return ord_GetGunAmmo(character, 0);
    return poolsFor(character)->clipSlots[index];
}

void wpn_SetClipSlotRounds(int32_t index, DCB* character, int32_t n) {
    if (index < 0 || index >= kClipSlotCount) return;
    if (character && (character->riding || isArmed(character))) return;
    poolsFor(character)->clipSlots[index] = n;
}

void wpn_TakeClipRound(InventorySlot* slot, DCB* shooter) {
    if (!slot || !slot->def) return;
    const int32_t index = slot->def->clipSlot;
    if (index != 0) {
        // The gun's count is in rounds, so a shot costs roundsPerShot there, while a clip loses
        // one per shot.
        if (shooter && shooter->riding) return ord_TakeGunAmmo(slot->def->roundsPerShot, shooter->riding, 0);
        const int32_t rounds = wpn_GetClipSlotRounds(index, shooter);
        if (rounds > 0) wpn_SetClipSlotRounds(index, shooter, rounds - 1);
    } else if (slot->clip > 0) {
        --slot->clip;
    }
}

int32_t wpn_GetRoundsTotal(InventorySlot* slot, DCB* character, int32_t* pool, int32_t* clip) {
    // The outputs are cleared first, so a caller that passes them reads 0 when an argument turns
    // out to be unusable.
    if (pool) *pool = 0;
    if (clip) *clip = 0;
    if (!character || !character->def || !slot || !slot->def) return 0;
    const int32_t p = wpn_GetAmmo(slot->def->ammoClass, character);
    const int32_t c = clipOf(slot, character);
    if (pool) *pool = p;
    if (clip) *clip = c;
    return clamp64(int64_t{p} + c);
}

int32_t wpn_ReloadClip(DCB* character, int32_t slotIndex) {
    if (!character || slotIndex < 0 || slotIndex >= kBlockSlots) return 0;
    InventorySlot* slot = nullptr;
    // An armed object has one embedded slot, so the index is not used for it.
    if (isArmed(character)) {
        slot = ord_GunSlot(character);
    } else {
        // The trigger is set before the slot is looked up, so the animation is asked for even when
        // there turns out to be nothing to reload.
        player_SetAnimTrigger(character, kAnimTriggerReload, kReloadAnimTrigger);
        WeaponBlock* block = nullptr;
        if (server_IsHost() && server_IsNetworked())
            if (ServerPlayer* p = server_FindPlayerByDcb(character)) block = server_PlayerBlock(p);
        // The local block serves just the local player; any other character without a server block
        // ends with no slot and 0.
        if (!block && character == localperson_State.object) block = &wpn_State.localBlock;
        if (block) slot = &block->slots[slotIndex];
    }
    if (!slot || !slot->def) return 0;
    // Lets the slot send a new reload request later. It precedes the clip size test, so weapons
    // without a clip are reset as well.
    slot->phase = static_cast<uint8_t>(slot->phase & ~kPhaseReloadSent);
    if (slot->def->clipSize == -1) return 0;
    refill(slot, character, true);
    return 1;
}

namespace {

// Both clip passes first settle each slot's request: idle, except the local player's current slot
// with a clip short of full, which asks for a reload (to be sent afresh). The clip is read where the
// weapon keeps it: a shared clip slot leaves the slot's own clip field unused.
void requestReloadIfShort(InventorySlot& s, DCB* character) {
    s.requestedState = kStateIdle;
    // Here -1 means that the weapon has no clip to judge. A clip of 12 out of 30 in the local
    // player's hand asks for a reload; the same clip in another slot stays idle.
    const int32_t clip = s.def->clipSize != -1 && s.clip != -1 ? clipOf(&s, character) : -1;
    if (&s == currentSlotOfLocalPlayer() && character == localperson_State.object && clip != -1 &&
        clip < s.def->clipSize) {
        s.requestedState = kStateReload;
        s.phase = static_cast<uint8_t>(s.phase & ~kPhaseReloadSent);
    }
}

}  // namespace

void wpnslots_LoadClips(void*, WeaponBlock* block, DCB* character) {
    if (!block || !character || character->riding) return;
    for (InventorySlot& s : block->slots) {
        // Weapons that use no rounds per shot are skipped, which also keeps their request state as
        // it was.
        if (!s.def || s.def->roundsPerShot == 0) continue;
        // Has to run before the refill, because the request is judged on the clip as it was.
        requestReloadIfShort(s, character);
        refill(&s, character, false);
    }
}

void wpnslots_EmptyClips(void*, WeaponBlock* block, DCB* character) {
    if (!block || !character || character->riding) return;
    for (InventorySlot& s : block->slots) {
        if (!s.def || s.def->roundsPerShot == 0) continue;
        requestReloadIfShort(s, character);
        // The rounds are discarded, not returned to the pool.
        storeClip(&s, character, 0);
    }
}

int32_t wpn_GetStartRounds(const WeaponDef* def, int32_t characterType) {
    if (!def) return 0;
    int32_t cls = -1;
    // Types 5 to 8 and 9 to 12 share the four class entries: 7 and 11 both give entry 2. An entry
    // of 0 falls back to the general start rounds.
    if (characterType >= 5 && characterType <= 8) cls = characterType - 5;
    if (characterType >= 9 && characterType <= 12) cls = characterType - 9;
    if (cls >= 0 && def->classRounds[cls] != 0) return def->classRounds[cls];
    return def->startRounds;
}

void wpnslots_SumStartAmmo(const WeaponBlock* block, int32_t out[kPoolCount], int32_t characterType) {
    // Cleared before the null test, so a missing block gives all zeros. The size is spelled out
    // because an array parameter is a pointer.
    std::memset(out, 0, sizeof(int32_t) * kPoolCount);
    if (!block) return;
    for (const InventorySlot& s : block->slots) {
        if (!s.def || s.def->ammoClass < 0 || s.def->ammoClass >= kPoolCount) continue;
        // Weapons of one class add up: start rounds of 90 and 60 give that class 150.
        out[s.def->ammoClass] = clamp64(int64_t{out[s.def->ammoClass]} + wpn_GetStartRounds(s.def, characterType));
    }
}
