// The player's record, its weapon block and the rounds in flight of a saved game.
//
// Player record (SAVE_PLAYER_BYTES, little-endian words): 0 the player object, 4 the view object;
// 8 input mode word, 12 and 16 the two mode words, 20-22 the three mode requests; 24-55 the eight
// transient words (shake, red and white flash, blue tint, flash variant, view kick), written as 0;
// 56 current slot index, 60 slot kept for the next mission, 64 scoped slot, 68 pending slot, 72
// alternate slot (slot numbers, -1 none); 76 scope state, 80 the first-person weapon's switch
// offset, 84 view mode, 88 scoping target, 92 at the hip, 96 raised; 100 the object the view is
// tied to, 104 the last marker stepped on; 108 marker count; 112 one further word, 0; 116 the
// gunship option, 120 the range finder's distance; 124 the 769 listed markers; 3200 1 when the
// player flies the local gunship and its part follows (0 none: an older save, or a player on foot),
// with 2 added when the player's weapon in hand is the gunship's weapon slot, 3204 the gunship's
// five own words (ai/gunship_weapons.h), 3232 its weapon slot and 3328 its flare slot as weapon
// slots (below) whose spare word 88 names the weapon by its table index + 1 (0 none); 3424 1 when
// the route's flags follow (0: an older save, whose load keeps the route as the restart lists it),
// 3428 the listed markers' done flags and 3524 their chained flags, a bit each (entry i in byte
// i / 8, bit i % 8); the rest 0. The events the route's entries are bound to are not kept: the
// restarted mission binds them again as it lists its waypoints.
//
// Weapon slot (SAVE_SLOT_BYTES): 0 countdown, 4 burst count, 8 zero angle, 12 zero step, 16
// magnification, 20 switch progress, 24 clip, 28 effect, 32 effect state, 36 state, 40 requested
// state, 44 previous state, 48 the weapon's statistic id (0 empty), 52 the owner (the player's
// index), 56 the preset muzzle (6 words), 80 use-preset byte, 81 phase, 82 heat, 83 speed scale, 84
// the associated object; the rest 0. The live effect is not saved.
//
// Round (SAVE_ROUND_BYTES): 0 shooter (1-based object index, 0 none), 4 the shooter's side, 8 item id of
// the round's body, 12 object flags, 16 the weapon's statistic id, 20 position and angles, 44
// velocity and spin, 68 remaining age, 72 ammunition index.
#include "mission/savegame_parts.h"

#include <cstdio>
#include <cstring>

#include "ai/gunship.h"
#include "ai/gunship_weapons.h"
#include "character/player.h"
#include "character/player_signals.h"
#include "mission/savegame.h"
#include "platform/bytes.h"
#include "weapons/ammodef.h"
#include "weapons/round.h"
#include "weapons/weapondef.h"
#include "weapons/wpnplayer.h"
#include "weapons/wpnslots.h"
#include "weapons/wpnstate.h"
#include "world/dcb.h"
#include "world/itemdef.h"
#include "world/local_person.h"

namespace {

enum : int32_t {
    kSvpObject = 0,
    kSvpInput = 8,
    kSvpRequests = 20,
    kSvpSlots = 56,  // current, kept, scoped, pending, alternate
    kSvpScope = 76,
    kSvpAttached = 100,
    kSvpMarkerCount = 108,
    kSvpGunship = 116,
    kSvpMarkers = 124,
    kSvpGunshipKept = 3200,
    kSvpGunshipWords = 3204,
    kSvpGunshipSlots = 3232,  // the weapon slot, then the flare slot
    kSvpRoute = 3424,
    kSvpRouteDone = 3428,
    kSvpRouteChained = 3524,
};
constexpr int32_t kSvpRouteBits = (kPlayerMarkerEntries - 1 + 7) / 8;
// The gunship word's bits: its part follows; the player's weapon in hand is its weapon slot.
enum : int32_t { kSvpGunshipPart = 1, kSvpGunshipInHand = 2 };
// A gunship slot's weapon by its table index + 1 (0 none) in the slot record's spare bytes: the
// gunship's weapons need not have a statistic id.
constexpr int32_t kSvpSlotTableIndex = 88;
static_assert(kSvpMarkers + 4 * kPlayerMarkerEntries <= kSvpGunshipKept, "the markers end before the gunship");
static_assert(kSvpGunshipWords + 4 * kGunshipSaveWords <= kSvpGunshipSlots, "the gunship's words end before its slots");
static_assert(kSvpGunshipSlots + 2 * SAVE_SLOT_BYTES <= kSvpRoute, "the gunship's slots end before the route");
static_assert(kSvpRouteDone + kSvpRouteBits <= kSvpRouteChained &&
                  kSvpRouteChained + kSvpRouteBits <= SAVE_PLAYER_BYTES,
              "the route's flags fit the record");
constexpr int32_t kSvpSlotWords = 5;

int32_t svpIndex(const DCB* o) { return o ? dcb_PersonIndex(o) : 0; }
bool svpLinkOk(int32_t i) { return i >= 0 && i <= DCB_TOTAL; }

InventorySlot* svpSlots() { return player_State.local.block ? player_State.local.block->slots : nullptr; }
int32_t svpSlotNumber(const InventorySlot* slot) {
    InventorySlot* slots = svpSlots();
    return slot && slots && slot >= slots && slot < slots + kBlockSlots ? int32_t(slot - slots) : -1;
}
InventorySlot* svpSlotAt(int32_t n) {
    InventorySlot* slots = svpSlots();
    return slots && n >= 0 && n < kBlockSlots ? slots + n : nullptr;
}

// The player flies the local gunship: its weapon slot (the player's weapon in hand) and flare slot
// are the gunship's, not the block's.
bool svpFliesGunship() {
    DCB* player = localperson_State.object;
    return gunship_IsPlayerCraft(player) && gunship_IsLocal(player);
}

void svpSlotBytes(const InventorySlot& s, uint8_t* w) {
    const int32_t words[] = {s.countdown,
                             s.burstCount,
                             s.zeroAngle,
                             s.zeroStep,
                             s.magnification,
                             s.switchProgress,
                             s.clip,
                             s.effect,
                             s.effectState,
                             s.state,
                             s.requestedState,
                             s.previousState,
                             s.def ? s.def->statId : 0,
                             svpIndex(s.owner)};
    for (size_t i = 0; i < sizeof words / sizeof words[0]; ++i) put_i32le(w + 4 * i, words[i]);
    for (int32_t i = 0; i < 6; ++i) put_i32le(w + 56 + 4 * i, s.presetMuzzle[i]);
    w[80] = s.usePresetMuzzle;
    w[81] = s.phase;
    w[82] = s.heat;
    w[83] = s.speedScale;
    put_i32le(w + 84, svpIndex(s.associated));
}

bool svpCheckSlot(const uint8_t* w, int32_t player, const char** why) {
    const int32_t stat = get_i32le(w + 48), owner = get_i32le(w + 52);
    if (stat != 0 && !wpn_FindDefByStatId(stat)) return *why = "a weapon slot names an unknown weapon", false;
    if (owner != 0 && owner != player) return *why = "a weapon slot belongs to another object", false;
    for (int32_t at : {36, 40, 44})
        if (get_i32le(w + at) < -1 || get_i32le(w + at) >= kWeaponStates)
            return *why = "a weapon slot's state is out of range", false;
    if (get_i32le(w + 24) < -1 || w[82] > kHeatMax || !svpLinkOk(get_i32le(w + 84)))
        return *why = "a weapon slot's clip, heat or associated object is out of range", false;
    return true;
}

void svpRestoreSlot(InventorySlot& s, const uint8_t* w) {
    int32_t* words[] = {&s.countdown, &s.burstCount,  &s.zeroAngle, &s.magnification,  &s.switchProgress, &s.clip,
                        &s.effect,    &s.effectState, &s.state,     &s.requestedState, &s.previousState};
    const int32_t offsets[] = {0, 4, 8, 16, 20, 24, 28, 32, 36, 40, 44};
    for (size_t i = 0; i < sizeof offsets / sizeof offsets[0]; ++i) *words[i] = get_i32le(w + offsets[i]);
    s.zeroStep = int8_t(get_i32le(w + 12));
    const int32_t stat = get_i32le(w + 48);
    s.def = stat ? wpn_FindDefByStatId(stat) : nullptr;
    s.owner = dcb_PersonFromIndex(get_i32le(w + 52));
    for (int32_t i = 0; i < 6; ++i) s.presetMuzzle[i] = get_i32le(w + 56 + 4 * i);
    s.usePresetMuzzle = w[80];
    s.phase = w[81];
    s.heat = w[82];
    s.speedScale = w[83];
    s.associated = dcb_PersonFromIndex(get_i32le(w + 84));
}

// ---- the gunship's part of the player record ----

InventorySlot* svpGunshipSlot(int32_t n) { return n == 0 ? gunship_WeaponSlot() : gunship_FlareSlot(); }
const uint8_t* svpGunshipSlotBytes(const uint8_t* record, int32_t n) {
    return record + kSvpGunshipSlots + n * SAVE_SLOT_BYTES;
}

void svpGunshipBytes(uint8_t* out) {
    const DCB* player = localperson_State.object;
    const bool inHand = player->inventory && player->inventory == gunship_WeaponSlot();
    put_i32le(out + kSvpGunshipKept, kSvpGunshipPart | (inHand ? kSvpGunshipInHand : 0));
    int32_t own[kGunshipSaveWords];
    gunship_SaveWords(own);
    for (int32_t i = 0; i < kGunshipSaveWords; ++i) put_i32le(out + kSvpGunshipWords + 4 * i, own[i]);
    for (int32_t n = 0; n < 2; ++n) {
        uint8_t* w = out + kSvpGunshipSlots + n * SAVE_SLOT_BYTES;
        const InventorySlot& slot = *svpGunshipSlot(n);
        svpSlotBytes(slot, w);
        put_i32le(w + kSvpSlotTableIndex, slot.def ? wpn_GetIndexOfDef(slot.def) + 1 : 0);
    }
}

bool svpCheckGunship(const uint8_t* in, const char** why) {
    const int32_t kept = get_i32le(in + kSvpGunshipKept);
    if (kept == 0) return true;
    if ((kept & ~kSvpGunshipInHand) != kSvpGunshipPart || !svpFliesGunship())
        return *why = "the player record keeps a gunship the player does not fly here", false;
    int32_t own[kGunshipSaveWords];
    for (int32_t i = 0; i < kGunshipSaveWords; ++i) own[i] = get_i32le(in + kSvpGunshipWords + 4 * i);
    if (!gunship_SaveWordsOk(own)) return *why = "the gunship's fire missions or controls are out of range", false;
    for (int32_t n = 0; n < 2; ++n) {
        const uint8_t* w = svpGunshipSlotBytes(in, n);
        if (!svpCheckSlot(w, svpIndex(localperson_State.object), why)) return false;
        const int32_t index = get_i32le(w + kSvpSlotTableIndex);
        if (index != 0 && !wpn_GetDef(index - 1)) return *why = "a gunship slot names an unknown weapon", false;
    }
    return true;
}

void svpRestoreGunship(const uint8_t* in) {
    if (!(get_i32le(in + kSvpGunshipKept) & kSvpGunshipPart) || !svpFliesGunship()) return;
    int32_t own[kGunshipSaveWords];
    for (int32_t i = 0; i < kGunshipSaveWords; ++i) own[i] = get_i32le(in + kSvpGunshipWords + 4 * i);
    gunship_LoadWords(own);
    for (int32_t n = 0; n < 2; ++n) {
        const uint8_t* w = svpGunshipSlotBytes(in, n);
        InventorySlot& slot = *svpGunshipSlot(n);
        svpRestoreSlot(slot, w);
        const int32_t index = get_i32le(w + kSvpSlotTableIndex);
        slot.def = index ? wpn_GetDef(index - 1) : nullptr;
    }
}

// ---- the route's flags ----

bool svpRouteBit(const uint8_t* in, int32_t at, int32_t i) { return (in[at + i / 8] >> (i % 8)) & 1; }

void svpRouteBytes(uint8_t* out) {
    put_i32le(out + kSvpRoute, 1);
    for (int32_t i = 0; i < player_NavCount(); ++i) {
        if (player_NavDone(i)) out[kSvpRouteDone + i / 8] |= uint8_t(1u << (i % 8));
        if (player_NavChained(i)) out[kSvpRouteChained + i / 8] |= uint8_t(1u << (i % 8));
    }
}

bool svpCheckRoute(const uint8_t* in, int32_t listed, const char** why) {
    const int32_t kept = get_i32le(in + kSvpRoute);
    if (kept != 0 && kept != 1) return *why = "the player record's route word is out of range", false;
    for (int32_t i = listed; i < kPlayerMarkerEntries - 1; ++i)
        if (svpRouteBit(in, kSvpRouteDone, i) || svpRouteBit(in, kSvpRouteChained, i))
            return *why = "the player's route flags reach past its listed markers", false;
    return true;
}

// After the marker list: the entries keep the events the restart bound them to.
void svpRestoreRoute(const uint8_t* in) {
    if (get_i32le(in + kSvpRoute) != 1) return;
    for (int32_t i = 0; i < player_NavCount(); ++i) {
        player_NavBind(i, player_NavBoundEvent(i), svpRouteBit(in, kSvpRouteChained, i));
        if (svpRouteBit(in, kSvpRouteDone, i)) player_NavSetDone(i);
    }
}

}  // namespace

void savePlayerRecordBytes(uint8_t* out) {
    std::memset(out, 0, SAVE_PLAYER_BYTES);
    const PlayerState& p = player_State;
    const LocalPlayer& l = p.local;
    put_i32le(out + kSvpObject, svpIndex(localperson_State.object));
    put_i32le(out + kSvpObject + 4, svpIndex(localperson_State.viewObject));
    put_u32le(out + kSvpInput, p.inputMode);
    put_i32le(out + kSvpInput + 4, p.modeWords[0]);
    put_i32le(out + kSvpInput + 8, p.modeWords[1]);
    std::memcpy(out + kSvpRequests, p.modeRequests, sizeof p.modeRequests);
    const int32_t slots[kSvpSlotWords] = {l.currentIndex, l.savedSlot, svpSlotNumber(l.scopedSlot),
                                          svpSlotNumber(wpnplayer_State.pendingSlot),
                                          svpSlotNumber(wpnplayer_State.alternateSlot)};
    for (int32_t i = 0; i < kSvpSlotWords; ++i) put_i32le(out + kSvpSlots + 4 * i, slots[i]);
    const int32_t words[] = {wpnplayer_State.scopeState,
                             wpnplayer_State.viewWeaponOffset,
                             p.viewMode,
                             l.scopingTarget,
                             l.atHip,
                             l.raiseState};
    for (size_t i = 0; i < sizeof words / sizeof words[0]; ++i) put_i32le(out + kSvpScope + 4 * int32_t(i), words[i]);
    put_i32le(out + kSvpAttached, svpIndex(l.attached));
    put_i32le(out + kSvpAttached + 4, svpIndex(l.lastSteppedMarker));
    put_i32le(out + kSvpMarkerCount, l.markerCount);
    put_i32le(out + kSvpGunship, l.gunshipOption);
    put_i32le(out + kSvpGunship + 4, l.rangeDistance);
    for (int32_t i = 0; i < kPlayerMarkerEntries; ++i) put_i32le(out + kSvpMarkers + 4 * i, svpIndex(l.markers[i]));
    if (svpFliesGunship()) svpGunshipBytes(out);
    svpRouteBytes(out);
}

bool saveCheckPlayerRecord(const uint8_t* in, const char** why) {
    if (get_i32le(in + kSvpObject) != svpIndex(localperson_State.object))
        return *why = "the player record names another player object", false;
    for (int32_t at : {int32_t(kSvpObject + 4), int32_t(kSvpAttached), int32_t(kSvpAttached + 4)})
        if (!svpLinkOk(get_i32le(in + at))) return *why = "a player link is out of range", false;
    for (int32_t i = 0; i < kSvpSlotWords; ++i) {
        const int32_t n = get_i32le(in + kSvpSlots + 4 * i);
        if (n < -1 || n >= kBlockSlots) return *why = "a player weapon slot is out of range", false;
    }
    const int32_t markers = get_i32le(in + kSvpMarkerCount);
    if (markers < 0 || markers >= kPlayerMarkerEntries)
        return *why = "the player's marker count is out of range", false;
    for (int32_t i = 0; i < kPlayerMarkerEntries; ++i)
        if (!svpLinkOk(get_i32le(in + kSvpMarkers + 4 * i))) return *why = "a player marker is out of range", false;
    return svpCheckRoute(in, markers, why) && svpCheckGunship(in, why);
}

void saveRestorePlayerRecord(const uint8_t* in) {
    PlayerSavedValues s{};
    localperson_SetViewObject(dcb_PersonFromIndex(get_i32le(in + kSvpObject + 4)));
    s.inputMode = get_u32le(in + kSvpInput);
    s.modeWords[0] = get_i32le(in + kSvpInput + 4);
    s.modeWords[1] = get_i32le(in + kSvpInput + 8);
    std::memcpy(s.modeRequests, in + kSvpRequests, sizeof s.modeRequests);
    s.currentIndex = get_i32le(in + kSvpSlots);
    s.savedSlot = get_i32le(in + kSvpSlots + 4);
    s.scopedSlot = svpSlotAt(get_i32le(in + kSvpSlots + 8));
    wpnplayer_SetPendingSlot(svpSlotAt(get_i32le(in + kSvpSlots + 12)));
    wpnplayer_SetAlternateSlot(svpSlotAt(get_i32le(in + kSvpSlots + 16)));
    wpnplayer_SetScopeState(get_i32le(in + kSvpScope));
    wpnplayer_SetViewWeaponOffset(get_i32le(in + kSvpScope + 4));
    s.viewMode = get_i32le(in + kSvpScope + 8);
    s.scopingTarget = get_i32le(in + kSvpScope + 12) != 0;
    s.atHip = get_i32le(in + kSvpScope + 16) != 0;
    s.raiseState = get_i32le(in + kSvpScope + 20) != 0;
    s.attached = dcb_PersonFromIndex(get_i32le(in + kSvpAttached));
    s.lastSteppedMarker = dcb_PersonFromIndex(get_i32le(in + kSvpAttached + 4));
    s.markerCount = get_i32le(in + kSvpMarkerCount);
    s.gunshipOption = get_i32le(in + kSvpGunship);
    s.rangeDistance = get_i32le(in + kSvpGunship + 4);
    for (int32_t i = 0; i < kPlayerMarkerEntries; ++i)
        s.markers[i] = dcb_PersonFromIndex(get_i32le(in + kSvpMarkers + 4 * i));
    player_RestoreSaved(s);
    svpRestoreRoute(in);
    svpRestoreGunship(in);
}

// ---- the weapon block ----

void saveWeaponBlockBytes(uint8_t* out) {
    std::memset(out, 0, size_t(kBlockSlots) * SAVE_SLOT_BYTES);
    const InventorySlot* slots = svpSlots();
    for (int32_t k = 0; slots && k < kBlockSlots; ++k) svpSlotBytes(slots[k], out + size_t(k) * SAVE_SLOT_BYTES);
}

bool saveCheckWeaponBlock(const uint8_t* in, const char** why) {
    const int32_t player = svpIndex(localperson_State.object);
    for (int32_t k = 0; k < kBlockSlots; ++k)
        if (!svpCheckSlot(in + size_t(k) * SAVE_SLOT_BYTES, player, why)) return false;
    return true;
}

void saveRestoreWeaponBlock(const uint8_t* in, uint32_t statId, const uint8_t* playerRecord) {
    InventorySlot* slots = svpSlots();
    if (!slots) return;
    for (int32_t k = 0; k < kBlockSlots; ++k) svpRestoreSlot(slots[k], in + size_t(k) * SAVE_SLOT_BYTES);
    // The weapon in hand is the saved one, or none when the save names none: a slot the restarted
    // mission put in the player's hand before the load is not kept.
    DCB* player = localperson_State.object;
    if (!player) return;
    WeaponDef* def = statId ? wpn_FindDefByStatId(int32_t(statId)) : nullptr;
    const int32_t kept = get_i32le(playerRecord + kSvpGunshipKept);
    if (!svpFliesGunship() || !(kept & kSvpGunshipPart)) {
        player->inventory = def ? wpnslots_FindByDef(def, player_State.local.block) : nullptr;
        return;
    }
    // The gunship's pilot holds the gunship's weapon slot (restored with the player record) when
    // the save says so.
    player->inventory = (kept & kSvpGunshipInHand) ? gunship_WeaponSlot() : nullptr;
}

// ---- rounds ----

uint32_t saveRoundRecords(std::vector<uint8_t>* out) {
    Round* rounds = round_GetRounds();
    const uint8_t* used = round_InUse();
    uint32_t n = 0;
    for (int32_t i = 0; rounds && used && i < kRoundSlots; ++i) {
        const Round& r = rounds[i];
        if (!used[i] || r.remainingAge <= 0 || !r.obj.think) continue;
        uint8_t w[SAVE_ROUND_BYTES] = {};
        const int32_t shooter = r.shooter ? dcb_PersonIndex(r.shooter) : 0;
        // Any object's index: a vehicle's rockets and flares fly on after a load too.
        put_i32le(w + 0, shooter >= 1 && shooter <= DCB_TOTAL ? shooter : 0);
        put_i32le(w + 4, r.shooter ? r.shooter->side : r.obj.side);
        put_i32le(w + 8, r.obj.def ? r.obj.def->id : 0);
        put_u32le(w + 12, r.obj.flags);
        put_i32le(w + 16, r.weaponId);
        for (int32_t k = 0; k < 3; ++k) put_i32le(w + 20 + 4 * k, r.obj.pos[k]);
        put_i32le(w + 32, r.obj.yaw);
        put_i32le(w + 36, r.obj.pitch);
        put_i32le(w + 40, r.obj.roll);
        for (int32_t k = 0; k < 3; ++k) put_i32le(w + 44 + 4 * k, r.obj.vel[k]);
        for (int32_t k = 0; k < 3; ++k) put_i32le(w + 56 + 4 * k, r.obj.spin[k]);
        put_i32le(w + 68, r.remainingAge);
        put_i32le(w + 72, r.ammoIndex);
        out->insert(out->end(), w, w + SAVE_ROUND_BYTES);
        ++n;
    }
    return n;
}

bool saveCheckRoundRecords(const uint8_t* in, uint32_t count, const char** why) {
    for (uint32_t i = 0; i < count; ++i, in += SAVE_ROUND_BYTES) {
        const int32_t shooter = get_i32le(in), ammo = get_i32le(in + 72), age = get_i32le(in + 68);
        if (shooter < 0 || shooter > DCB_TOTAL) return *why = "a round's shooter is out of range", false;
        if (ammo < 0 || ammo >= ammodef_Count()) return *why = "a round's ammunition is out of range", false;
        if (age <= 0 || age > (1 << 24)) return *why = "a round's age is out of range", false;
        if (get_i32le(in + 16) < 0 || get_i32le(in + 16) > 0xFFFF)
            return *why = "a round's weapon id is out of range", false;
    }
    return true;
}

int32_t saveRestoreRoundRecords(const uint8_t* in, uint32_t count) {
    int32_t fired = 0;
    Round* rounds = round_GetRounds();
    for (uint32_t i = 0; rounds && i < count; ++i, in += SAVE_ROUND_BYTES) {
        DCB* shooter = dcb_PersonFromIndex(get_i32le(in));
        if (!shooter || !shooter->def_index || !shooter->def) continue;
        PosRecord origin{get_i32le(in + 20), get_i32le(in + 24), get_i32le(in + 28),
                         get_i32le(in + 32), get_i32le(in + 36), get_i32le(in + 40)};
        FireRecord fire{};
        fire.origin = &origin;
        fire.shooter = shooter;
        fire.ammo = get_i32le(in + 72);
        fire.weaponKind = FireWeapon::kNoSpread;
        fire.weaponId = get_i32le(in + 16);
        const bool firstUsed = round_InUse()[0] != 0;
        // The shot marks the shooter (muzzle flash, a loud or any shot); a round that only goes on
        // flying marks nobody, so the shooter keeps its saved flags.
        const uint32_t shooterFlags = shooter->flags;
        const int32_t at = round_Fire(&fire);
        shooter->flags = shooterFlags;
        // 0 is both the first slot and "nothing fired": only a first slot this call took counts.
        if (at < 0 || at >= kRoundSlots || !round_InUse()[at] || (at == 0 && firstUsed)) continue;
        Round& r = rounds[at];
        r.obj.flags = get_u32le(in + 12);
        r.weaponId = uint16_t(get_i32le(in + 16));
        for (int32_t k = 0; k < 3; ++k) r.obj.vel[k] = get_i32le(in + 44 + 4 * k);
        for (int32_t k = 0; k < 3; ++k) r.obj.spin[k] = get_i32le(in + 56 + 4 * k);
        r.remainingAge = get_i32le(in + 68);
        ++fired;
    }
    return fired;
}
