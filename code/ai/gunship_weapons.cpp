// The gunship's stations, loadouts, weapon rules, station choice and firing. A station byte holds
// the weapon type in its low 4 bits and the count in its high 4 bits; the cannon, the flares and the
// artillery call are counted elsewhere and fired as pseudo-stations 16, 15 and 14.
#include "ai/gunship_weapons.h"

#include <strings.h>
#include <algorithm>
#include <cstdio>
#include <cstring>

#include "ai/ai_player.h"
#include "ai/gunship.h"
#include "ai/gunship_local.h"
#include "ai/gunship_weapons_link.h"
#include "ai/wing.h"
#include "character/cmd.h"
#include "engine/math.h"
#include "engine/util.h"
#include "gfx/model_cache.h"
#include "gfx/model_draw.h"
#include "net/netmode.h"
#include "terrain/env.h"
#include "terrain/trn.h"
#include "weapons/ammodef.h"
#include "weapons/ord.h"
#include "weapons/weapondef.h"
#include "weapons/wpnstate.h"
#include "world/action.h"
#include "world/bearing.h"
#include "world/class_util.h"
#include "world/dcb.h"
#include "world/dcb_handle.h"
#include "world/scan.h"
#include "world/world_state.h"

GunshipWeaponsState gunshipwpn_State;

// This also drops the fireRound callback, so gunshipwpn_SetFireRound has to be called after a
// reset, not before it.
void gunshipwpn_Reset() { gunshipwpn_State = GunshipWeaponsState{}; }
void gunshipwpn_SetFireRound(decltype(GunshipWeaponsState::fireRound) fireRound) {
    gunshipwpn_State.fireRound = fireRound;
}

namespace {

struct GswStation {
    const char* name;
    int32_t bone, point;
    uint8_t left;  // the side flash: 1 left, 0 right
};
// The row number is the station number: 0-5 are the bays, 6-13 the outer stations, 14-16 the
// pseudo-stations. The first fourteen rows must keep bones 10-13, because gunship_ChooseStation
// uses bone - 10 as an index into arrays of four.
constexpr GswStation kGswStations[17] = {{"BAY_L1", 10, 27, 1},  {"BAY_R1", 11, 24, 0},  {"BAY_L2", 10, 28, 1},
                                         {"BAY_R2", 11, 25, 0},  {"BAY_L3", 10, 29, 1},  {"BAY_R3", 11, 26, 0},
                                         {"EFAM_R1", 12, 31, 0}, {"EFAM_L2", 13, 34, 1}, {"EFAM_R3", 12, 30, 0},
                                         {"EFAM_L4", 13, 35, 1}, {"EFAM_L1", 12, 32, 0}, {"EFAM_R2", 13, 37, 1},
                                         {"EFAM_L3", 12, 33, 0}, {"EFAM_R4", 13, 36, 1}, {"", 18, 38, 0},
                                         {"", 3, 21, 0},         {"", 18, 38, 0}};

// Choice weights by station type 0-9: the type it also matches, multiplier and addend.
struct GswWeight {
    int32_t alias, mul, add;
};
// A station with n rounds weighs mul * n + add. Four rockets (type 3) weigh 1 * 4 + 4 = 8 and one
// Hellfire (type 5) weighs 3 * 1 + 4 = 7. A request for type 2 also accepts type 1, and a request
// for type 4 also accepts type 3.
constexpr GswWeight kGswWeights[10] = {{0, 0, 0}, {2, 2, 4}, {2, 2, 2}, {4, 1, 4}, {4, 1, 0},
                                       {5, 3, 4}, {6, 0, 0}, {7, 0, 0}, {8, 0, 0}, {9, 0, 0}};

// The weapon choices 1-6 of the select commands.
struct GswChoice {
    int32_t type;
    const char* weapon;
};
constexpr GswChoice kGswChoices[7] = {{0, nullptr},        {6, "WPN_20MM"}, {3, "WPN_HYDRA70"}, {1, "WPN_Stinger"},
                                      {5, "WPN_Hellfire"}, {7, "WPN_ARTY"}, {8, "WPN_20MM"}};

DCB* g_gswLoading = nullptr;  // the gunship a loadout file is being read onto

int32_t gswCannonFull() { return gunship_State.options.difficulty == -1 ? 999 : 500; }

bool gswRule(int32_t p) { return gunshipwpn_State.rules[p] != 0; }

// The positions must match the order of kRing in gunship_CycleWeapon. The cannon and types outside
// the ring give 0.
int32_t gswRing(int32_t type) {
    switch (type) {
    case GSW_HYDRA: return 1;
    case GSW_STINGER: return 2;
    case GSW_HELLFIRE: return 3;
    case GSW_ARTILLERY: return 4;
    case GSW_DESIGNATOR: return 5;
    default: return 0;
    }
}

const char* gswWeaponOfType(int32_t type) {
    switch (type) {
    case GSW_STINGER: return "WPN_Stinger";
    case GSW_HYDRA: return "WPN_HYDRA70";
    case GSW_HELLFIRE: return "WPN_HELLFIRE";
    case GSW_ARTILLERY: return "WPN_ARTY";
    default: return "WPN_20MM";
    }
}

// Stores the choice and its weapon; the local player's weapon slot takes the definition and becomes
// the gunship's inventory slot (the player's current slot, which the fire command pulls and the
// weapon pass ticks), and the turret follows the pilot's look within the weapon's limits unless a
// target is locked.
void gswSetChoice(DCB* g, int32_t type, const char* weapon) {
    GunshipState* s = gunship_StateOf(g);
    int32_t index = wpn_FindIndexByName(weapon);
    // An unknown weapon name falls back to the cannon's definition, while weaponType still records
    // the type that was asked for.
    if (index < 0) index = wpn_FindIndexByName("WPN_20MM");
    s->weaponType = static_cast<int16_t>(type);
    g->weapon_index = index;
    // There is one weapon slot in the module state and it belongs to the local player, so other
    // gunships get just the type and the index.
    if (!gunship_IsLocal(g)) return;
    WeaponDef* def = index >= 0 ? wpn_GetDef(index) : nullptr;
    wpn_InitSlot(&gunshipwpn_State.weaponSlot, def, g);
    g->inventory = def ? &gunshipwpn_State.weaponSlot : nullptr;
    if (gunship_LockedTarget(g)) return;
    int32_t limits[4] = {};
    if (def) gunship_TurretLimits(g, limits);
    // The limits come as yaw max, yaw min, pitch max, pitch min, so the lower bound is the odd
    // index. The turret starts from the pilot's view angle, pulled into the new weapon's range.
    s->turretYaw = static_cast<int16_t>(def ? gs_Clamp(s->viewYaw, limits[1], limits[0]) : 0);
    s->turretPitch = static_cast<int16_t>(def ? gs_Clamp(s->viewPitch, limits[3], limits[2]) : 0);
}

// The bays depend on GS_BAY_USABLE and the outer stations on GS_STORES, so a caller that wants to
// load an outer station must set that flag first.
bool gswCanTake(const GunshipState* s, int32_t station) {
    if (station < 0 || station >= kGunshipStations) return false;
    return station < 6 ? (s->flags & GS_BAY_USABLE) != 0 : (s->flags & GS_STORES) != 0;
}

}  // namespace

// Gives the station byte of a full load, for example 0x43 for four rounds of type 3 and 0x21 for
// two of type 1. A result of 0 means the type cannot hang on a station.
uint8_t gunship_FullStation(int32_t type) {
    return type == GSW_STINGER ? 0x21 : type == GSW_HYDRA ? 0x43 : type == GSW_HELLFIRE ? 0x15 : 0;
}

int32_t gunship_StationByName(const char* name) {
    if (!name) return -1;
    // The search stops before the pseudo-stations, whose empty names would otherwise match an
    // empty string.
    for (int32_t i = 0; i < kGunshipStations; ++i)
        if (strcasecmp(name, kGswStations[i].name) == 0) return i;
    return -1;
}

// Applies the mission rules to what is already loaded. Outer stations are emptied first when
// stores are forbidden, then each remaining station is judged by its type; an allowed station
// keeps its count as it is.
void gunship_ClearHardpoints(DCB* g) {
    GunshipState* s = gunship_StateOf(g);
    if (!s) return;
    if (!gswRule(GSW_P_STORES)) {
        s->flags &= ~GS_STORES;
        for (int32_t i = 6; i < kGunshipStations; ++i) s->stations[i] = 0;
    }
    // An allowed cannon is filled up here rather than left alone: 120 rounds remaining become 500,
    // or 999 at difficulty -1.
    s->cannonRounds = static_cast<int16_t>(gswRule(GSW_P_CANNON) ? gswCannonFull() : 0);
    for (uint8_t& st : s->stations) {
        const int32_t type = gunship_StationType(st);
        const bool allowed = (type == GSW_STINGER && gswRule(GSW_P_STINGER)) ||
                             (type == GSW_HYDRA && gswRule(GSW_P_HYDRA)) ||
                             (type == GSW_HELLFIRE && gswRule(GSW_P_HELLFIRE)) ||
                             (type == GSW_CANNON && gswRule(GSW_P_CANNON)) || type == GSW_FLARES;
        if (!allowed) st = 0;
    }
}

void gunship_FillEmpty(DCB* g) {
    GunshipState* s = gunship_StateOf(g);
    if (!s || !server_IsNetworked()) return;
    if (!gswRule(GSW_P_STORES))
        for (int32_t i = 6; i < kGunshipStations; ++i) s->stations[i] = 0;
    // The first permitted type in the order Stinger, Hydra, Hellfire fills the gaps. If none is
    // permitted the fill is 0 and empty stations stay empty.
    const uint8_t fill = gswRule(GSW_P_STINGER)    ? 0x21
                         : gswRule(GSW_P_HYDRA)    ? 0x43
                         : gswRule(GSW_P_HELLFIRE) ? 0x15
                                                   : 0;
    const int32_t last = gswRule(GSW_P_STORES) ? kGunshipStations : 6;
    // Empty means the whole byte is 0. A spent station such as 0x03 still names its type and is
    // passed over.
    for (int32_t i = 0; i < last; ++i)
        if (!s->stations[i]) s->stations[i] = fill;
}

// Returns 0 when the load was fitted and 1 when it was refused, in which case the station byte is
// unchanged. The cannon ignores the station number.
int32_t gunship_LoadStation(DCB* g, int32_t type, int32_t station) {
    GunshipState* s = gunship_StateOf(g);
    if (!s) return 1;
    if (type == GSW_CANNON) {
        s->cannonRounds = static_cast<int16_t>(gswCannonFull());
        return 0;
    }
    const uint8_t full = gunship_FullStation(type);
    if (!full || !gswCanTake(s, station)) return 1;
    s->stations[station] = full;
    return 0;
}

void gunship_DefaultLoadout(DCB* g, int32_t variant) {
    GunshipState* s = gunship_StateOf(g);
    if (!s) return;
    s->cannonRounds = static_cast<int16_t>(gswCannonFull());
    s->flares = kGunshipFlaresFull;
    // The outer stations are written below without asking gswCanTake, so the flag is raised here
    // to make them count for the functions that test it.
    s->flags |= GS_STORES;
    // The mixed load is 24 rockets in the six bays, four Hellfires on stations 6, 7, 10 and 11,
    // and eight Stingers on 8, 9, 12 and 13.
    static constexpr uint8_t kMixed[kGunshipStations] = {0x43, 0x43, 0x43, 0x43, 0x43, 0x43, 0x15,
                                                         0x15, 0x21, 0x21, 0x15, 0x15, 0x21, 0x21};
    for (int32_t i = 0; i < kGunshipStations; ++i) {
        switch (variant) {
        case 2: s->stations[i] = 0x43; break;
        case 3: s->stations[i] = 0x15; break;
        case 4: s->stations[i] = 0x21; break;
        default: s->stations[i] = kMixed[i]; break;
        }
    }
}

// Switching the stores on loads nothing. Switching them off drops the rounds, but with keepTypes
// the type stays behind, so 0x15 becomes 0x05 and gunship_RefillStations can restore it later.
void gunship_ToggleStores(DCB* g, int32_t keepTypes) {
    GunshipState* s = gunship_StateOf(g);
    if (!s) return;
    if (!(s->flags & GS_STORES)) {
        s->flags |= GS_STORES;
        return;
    }
    s->flags &= ~GS_STORES;
    for (int32_t i = 6; i < kGunshipStations; ++i)
        s->stations[i] = keepTypes ? static_cast<uint8_t>(gunship_StationType(s->stations[i])) : 0;
}

void gunship_RefillStations(DCB* g) {
    GunshipState* s = gunship_StateOf(g);
    if (!s) return;
    s->cannonRounds = static_cast<int16_t>(gswCannonFull());
    s->flares = kGunshipFlaresFull;
    // A station is refilled with the type its byte still names, even at count 0. A byte of 0 has
    // no type, is refused by gunship_LoadStation and stays empty.
    if (s->flags & GS_BAY_USABLE)
        for (int32_t i = 0; i < 6; ++i) gunship_LoadStation(g, gunship_StationType(s->stations[i]), i);
    // One outer station that still remembers a type is enough to bring the stores back. The loop
    // must stop after the first toggle, since a second would take them off again.
    if (!(s->flags & GS_STORES)) {
        for (int32_t i = 6; i < kGunshipStations; ++i) {
            if (!s->stations[i]) continue;
            gunship_ToggleStores(g, 1);
            break;
        }
    }
    if (s->flags & GS_STORES)
        for (int32_t i = 6; i < kGunshipStations; ++i) gunship_LoadStation(g, gunship_StationType(s->stations[i]), i);
}

void gunship_ClearStations(DCB* g) {
    if (GunshipState* s = gunship_StateOf(g)) std::memset(s->stations, 0, sizeof s->stations);
}

// A station is free when its byte is 0. One that was fired empty keeps its type and is not
// reported, and outer stations are left out while the stores are off.
int32_t gunship_FindFreeStation(DCB* g) {
    const GunshipState* s = gunship_StateOf(g);
    if (!s) return -1;
    const int32_t last = (s->flags & GS_STORES) ? kGunshipStations : 6;
    for (int32_t i = 0; i < last; ++i)
        if (!s->stations[i]) return i;
    return -1;
}

// Clears the type along with the count, so unlike a station fired empty this one is not restored
// by a refill.
void gunship_EmptyStation(DCB* g, int32_t station) {
    GunshipState* s = gunship_StateOf(g);
    if (s && station >= 0 && station < kGunshipStations) s->stations[station] = 0;
}

// Searches from the highest station down and also finds spent stations, because the type is
// compared and not the count.
int32_t gunship_FindLastStationOfType(DCB* g, int32_t type) {
    const GunshipState* s = gunship_StateOf(g);
    if (!s) return -1;
    for (int32_t i = (s->flags & GS_STORES) ? kGunshipStations - 1 : 5; i >= 0; --i)
        if (s->stations[i] && gunship_StationType(s->stations[i]) == type) return i;
    return -1;
}

// Outer stations read as 0 while the stores are off, even if their bytes still remember a type.
void gunship_CopyStationTypes(DCB* g, uint8_t types[14]) {
    const GunshipState* s = gunship_StateOf(g);
    if (!s || !types) return;
    for (int32_t i = 0; i < kGunshipStations; ++i)
        types[i] = (i >= 6 && !(s->flags & GS_STORES)) ? 0 : static_cast<uint8_t>(gunship_StationType(s->stations[i]));
}

void gunship_ApplyStationTypes(DCB* g, const uint8_t types[14]) {
    GunshipState* s = gunship_StateOf(g);
    if (!s || !types) return;
    for (int32_t i = 0; i < kGunshipStations; ++i) {
        // The flag must go up before gunship_LoadStation runs, or gswCanTake would refuse the
        // outer station. Stations get full loads here, since the list carries types without
        // counts.
        if (i >= 6 && types[i] && !(s->flags & GS_STORES)) s->flags |= GS_STORES;
        if (!types[i] || gunship_LoadStation(g, types[i], i) != 0) s->stations[i] = 0;
    }
}

void gunship_SelectWeapon(DCB* g, int32_t choice) {
    // Choice 0 is a filler row with a null weapon name, so the range starts at 1.
    if (!g || choice < 1 || choice > 6 || !gunship_IsLocal(g)) return;
    gswSetChoice(g, kGswChoices[choice].type, kGswChoices[choice].weapon);
}

void gunship_CycleWeapon(DCB* g, int32_t direction) {
    GunshipState* s = gunship_StateOf(g);
    if (!s) return;
    static constexpr int32_t kRing[6] = {GSW_CANNON,   GSW_HYDRA,     GSW_STINGER,
                                         GSW_HELLFIRE, GSW_ARTILLERY, GSW_DESIGNATOR};
    // The designator is last in the ring, so a size of 5 leaves out exactly that entry when there
    // are no wingmen. If it was selected at that moment, the position falls back to 0 before
    // stepping.
    const int32_t size = wing_HasWingmen() ? 6 : 5;
    int32_t at = gswRing(s->weaponType);
    if (at >= size) at = 0;
    // Adding size - 1 steps back without going negative: from position 0 in a ring of 5, (0 + 4) %
    // 5 gives 4, the artillery.
    at = (at + (direction < 0 ? size - 1 : 1)) % size;
    gswSetChoice(g, kRing[at], gswWeaponOfType(kRing[at]));
}

// Picks the station to fire type t from, or -1 when there is nothing left. Outer stations go
// before bays, and the heavier pair of bones goes first so the load stays balanced. With the
// default loadout, rockets start at station 5 because both sums are 54; that sum then drops to 53,
// so station 4 follows, and then 5 again.
int32_t gunship_ChooseStation(DCB* g, int32_t t) {
    const GunshipState* s = gunship_StateOf(g);
    if (!s) return -1;
    if (t == GSW_CANNON) return s->cannonRounds > 0 ? GSW_STATION_CANNON : -1;
    if (t == GSW_ARTILLERY) return gunshipwpn_State.fireMissions > 0 ? GSW_STATION_ARTILLERY : -1;
    if (t == GSW_FLARES) return s->flares > 0 ? GSW_STATION_FLARES : -1;
    // Index 0-3 stands for bones 10-13: 0 and 1 are the bays, 2 and 3 the outer stations. weight
    // sums the whole load, while count holds just the rounds that match t.
    int64_t weight[4] = {}, count[4] = {};
    int32_t last[2] = {-1, -1}, first[2] = {-1, -1};
    bool any = false;
    for (int32_t i = 0; i < kGunshipStations; ++i) {
        const int32_t type = gunship_StationType(s->stations[i]), n = gunship_StationCount(s->stations[i]);
        // A spent station is skipped before the addend is applied, so it weighs nothing at all
        // even though its byte still has a type.
        if (n < 1) continue;
        const int32_t b = kGswStations[i].bone - 10;
        const GswWeight& w = kGswWeights[type <= 9 ? type : 0];
        weight[b] += static_cast<int64_t>(w.mul) * n + w.add;
        if (type != t && w.alias != t) continue;
        any = true;
        count[b] += n;
        // Bays are emptied from the highest station down, outer stations from the lowest up.
        if (b < 2) last[b] = i;
        else if (first[b - 2] < 0) first[b - 2] = i;
    }
    if (!any) return -1;
    const int64_t left = weight[0] + weight[2], right = weight[1] + weight[3];
    // From here at least one count is above 0, so the index returned below was set in the loop and
    // cannot be -1.
    if (count[2] || count[3]) {
        if (!count[2]) return first[1];
        if (!count[3]) return first[0];
        return left > right ? first[0] : first[1];
    }
    if (!count[0]) return last[1];
    if (!count[1]) return last[0];
    // With equal weights the bay with more matching rounds fires, and bone 11 takes a full tie.
    if (left == right) return count[1] < count[0] ? last[0] : last[1];
    return left > right ? last[0] : last[1];
}

namespace {

// A point of `model` on the animated bone `bone` of the gunship as it stands: the gunship's part
// controls are written first, so the bay doors, stub wings and turret pose the bones the launch
// leaves from. Without the model or the point, the gunship's own position.
void gswPointOnBone(DCB* g, const ModelNode* model, int32_t bone, int32_t point, int32_t out[3]) {
    FixVec at{g->pos[0], g->pos[1], g->pos[2]};
    if (const ModelPoint* p = model ? model_GetPoint(model, point) : nullptr) {
        gunship_SetModelControls(g);
        // The point is copied before its part is replaced, so the model's own point keeps the part
        // it was defined with.
        ModelPoint onBone = *p;
        onBone.part = bone;
        model_GetPointPos(&at, dcb_Placement(g), nullptr, &onBone, model);
    }
    out[0] = at.x;
    out[1] = at.y;
    out[2] = at.z;
}

// The sum is formed in 64 bits and held at the 32-bit limits, so a lead near the edge of the range
// does not flip to the opposite sign.
int32_t gswAddSaturated(int32_t a, int32_t b) {
    return static_cast<int32_t>(std::clamp<int64_t>(int64_t(a) + b, INT32_MIN, INT32_MAX));
}

// Whether rounds from this station lead a moving target: the cannon and the rockets.
bool gswLeads(const GunshipState* s, int32_t station) {
    if (station == GSW_STATION_CANNON) return true;
    return station >= 0 && station < kGunshipStations && gunship_StationType(s->stations[station]) == GSW_HYDRA;
}

// The ammunition the gunship's current weapon fires; null without one.
const AmmoDef* gswAmmo(const DCB* g) {
    const int32_t round = wpn_GetRoundType(g->weapon_index);
    return round >= 0 && round < ammodef_Count() ? ammodef_Get(round) : nullptr;
}

// The line from `from` to `to` cut where it first meets the water surface or the ground.
void gswCutLine(const int32_t from[3], int32_t to[3]) {
    int32_t cut[3];
    // Water is tested first and shortens the line. The ground test then runs on the shortened
    // line, so whichever surface is nearer to the start ends up in `to`.
    if (env_ClipToWaterLevel(from, to, cut)) std::memcpy(to, cut, sizeof cut);
    const TrnPoint a{from[0], from[1], from[2]}, b{to[0], to[1], to[2]};
    TrnPoint hit{};
    if (!trn_LineOfSight(&a, &b, &hit)) {
        to[0] = hit.x;
        to[1] = hit.y;
        to[2] = hit.z;
    }
}

}  // namespace

void gunship_ModelPoint(DCB* g, int32_t out[3], int32_t bone, int32_t point) {
    gswPointOnBone(g, g ? g->model : nullptr, bone, point, out);
}

// Without lead the result is the target's plain aim point; the cannon and the rockets add the
// offset that ord_AimVector works out from the target's velocity. The target must not be null, as
// its velocity is read directly.
void gunship_TargetLead(DCB* g, DCB* target, int32_t station, const int32_t from[3], int32_t out[3]) {
    FixVec aim{};
    dcb_GetAimPoint(&aim, target);
    out[0] = aim.x;
    out[1] = aim.y;
    out[2] = aim.z;
    const GunshipState* s = gunship_StateOf(g);
    if (!s || !gswLeads(s, station)) return;
    int32_t lead[3];
    ord_AimVector(lead, out, target->vel, from, gswAmmo(g));
    for (int32_t k = 0; k < 3; ++k) out[k] = gswAddSaturated(out[k], lead[k]);
}

// Fills the launch position and angles for a station. A locked target overrides the look or turret
// angles with the bearing to it. A station of -1 or an empty one uses bone 18, point 38, which is
// also the cannon's.
void gunship_LaunchGeometry(DCB* g, int32_t station, PosRecord* launch, int32_t useLook, DCB** target) {
    const GunshipState* s = gunship_StateOf(g);
    int32_t bone = 18, point = 38;
    const ModelNode* model = g->model;
    if (useLook) {
        // The pilot's eye: point 2 of the cockpit model on its root bone.
        bone = 0;
        point = 2;
        if (g->def && g->def->virtualDisplayModel) model = g->def->virtualDisplayModel;
    } else if (station >= 0 && station <= GSW_STATION_CANNON) {
        // Pseudo-stations have no byte in stations, so they count as loaded, and the order of the
        // test keeps the index inside the array.
        const bool loaded = station >= kGunshipStations || gunship_StationCount(s->stations[station]) > 0;
        if (loaded && station != GSW_STATION_CANNON) {
            bone = kGswStations[station].bone;
            point = kGswStations[station].point;
        }
    }
    int32_t at[3];
    gswPointOnBone(g, model, bone, point, at);
    *launch = PosRecord{};
    launch->x = at[0];
    launch->y = at[1];
    launch->z = at[2];
    const int16_t yaw = useLook ? s->viewYaw : s->turretYaw, pitch = useLook ? s->viewPitch : s->turretPitch;
    // The 16-bit angle becomes the high half of a 32-bit one and the sum may wrap: 0x60000000 plus
    // 0x4000 * 65536 gives 0xA0000000, which reads as a negative yaw.
    launch->yaw = gs_Wrap(static_cast<int64_t>(g->yaw) + static_cast<int64_t>(yaw) * 65536);
    launch->pitch = gs_Wrap(static_cast<int64_t>(g->pitch) + static_cast<int64_t>(pitch) * 65536);
    DCB* locked = gunship_LockedTarget(g);
    // The caller's pointer is written without a lock too, and is then null.
    if (target) *target = locked;
    if (!locked) return;
    // Toward the target's aim point, ahead of it by the round's flight time for the cannon and rockets.
    int32_t to[3];
    gunship_TargetLead(g, locked, station, at, to);
    // The record has zero angles, so the bearing comes out relative to the world axes and can
    // replace the launch angles without adding the gunship's own.
    const PosRecord level{at[0], at[1], at[2], 0, 0, 0};
    FixMatrix m{};
    math_MatrixFromPosition(&m, &level);
    int32_t bearing[BEARING_WORDS] = {};
    ord_TargetBearing(bearing, &m, to);
    launch->yaw = bearing[BEARING_YAW];
    launch->pitch = bearing[BEARING_ELEVATION];
}

// Works out the launch record and a point 750.0 ahead of it. With keepTarget set, the stored
// s->aimPoint is left alone; otherwise it is refreshed, which is where a later artillery call
// lands.
GunshipAim gunship_Aim(DCB* g, int32_t keepTarget, int32_t useLook) {
    GunshipAim aim{};
    GunshipState* s = gunship_StateOf(g);
    if (!s) return aim;
    PosRecord launch{};
    gunship_LaunchGeometry(g, gunship_ChooseStation(g, s->weaponType), &launch, useLook, nullptr);
    std::memcpy(aim.launch, &launch, sizeof aim.launch);
    FixVec p{};
    math_PointAhead(&p, &launch, 750 * 0x10000);
    aim.point[0] = p.x;
    aim.point[1] = p.y;
    aim.point[2] = p.z;
    if (keepTarget) return aim;
    // With a lock the stored point is the target's aim point without lead, while the returned
    // point remains the one 750.0 along the launch line.
    if (DCB* locked = gunship_LockedTarget(g)) {
        FixVec t{};
        dcb_GetAimPoint(&t, locked);
        s->aimPoint[0] = t.x;
        s->aimPoint[1] = t.y;
        s->aimPoint[2] = t.z;
    } else {
        // The address of x is used as an array of three, so x, y and z must stay adjacent and in
        // this order in PosRecord.
        gswCutLine(&launch.x, aim.point);
        std::memcpy(s->aimPoint, aim.point, sizeof aim.point);
    }
    return aim;
}

// Spends one round, hands the launch to the fireRound hook and plays the action's effects. It does
// not check that the station has ammunition; tvrk_fire does that through gunship_ChooseStation.
void gunship_FireFromStation(DCB* g, int32_t station, ActionDef* action) {
    GunshipState* s = gunship_StateOf(g);
    if (!s || station < 0 || station > GSW_STATION_CANNON) return;
    PosRecord launch{};
    DCB* target = nullptr;
    gunship_LaunchGeometry(g, station, &launch, 0, &target);
    GunshipWeaponsState& w = gunshipwpn_State;
    if (station == GSW_STATION_CANNON) {
        if (s->cannonRounds > 0) --s->cannonRounds;
    } else if (station == GSW_STATION_ARTILLERY) {
        if (w.fireMissions > 0) --w.fireMissions;
        // The artillery round starts at the aim point last stored by gunship_Aim, not at the
        // gunship, and its angles are random.
        launch.x = s->aimPoint[0];
        launch.y = s->aimPoint[1];
        launch.z = s->aimPoint[2];
        launch.yaw = static_cast<int32_t>(math_Rand1() << 16);
        launch.pitch = static_cast<int32_t>(math_Rand1() << 16);
        launch.roll = static_cast<int32_t>(math_Rand1() << 16);
    } else if (station == GSW_STATION_FLARES) {
        if (s->flares > 0) --s->flares;
    } else {
        const uint8_t b = s->stations[station];
        const int32_t type = gunship_StationType(b), n = gunship_StationCount(b);
        // The type stays when the count runs out, so 0x13 becomes 0x03 and a refill knows what to
        // hang there. The unlimited cheat covers these stations but not the cannon, flares or fire
        // missions.
        if (!(w.cheats & GSW_CHEAT_UNLIMITED) && n > 0)
            s->stations[station] = static_cast<uint8_t>(type | ((n - 1) << 4));
        // These types leave along the gunship's own heading and pitch, replacing the turret or
        // target angles. The target is still passed to the hook; type 3 keeps the computed
        // direction.
        if (type == 1 || type == 2 || type == 5) {
            launch.yaw = g->yaw;
            launch.pitch = g->pitch;
        }
        if (type >= 1 && type <= 5) s->launchCountdown = 310;
    }
    ++w.rounds;
    w.lastStation = station;
    w.lastFlags = 6;
    w.lastWeaponIndex = g->weapon_index;
    // Without a hook no round is launched, yet the ammunition is already spent and the effects
    // below still run.
    if (w.fireRound) w.fireRound(&launch, g, target, 6, g->weapon_index);
    if (action) {
        if (action->particle) action_SpawnParticle(action, nullptr, g, nullptr);
        const int32_t at[3] = {launch.x, launch.y, launch.z};
        action_PlaySoundSet(action, nullptr, g, at);
    }
}

// Both actions run as the fire state of their slot: they act at its main step and close it, so one pull
// fires one round (or one burst when the definition says so) and the slot goes on to recoil and idle.
int32_t tvrk_fire(ActionDef* action, InventorySlot* slot, DCB* owner) {
    if (!owner || !wpn_FireStepBegins(slot)) return 0;
    if (!wpn_CheckFire(slot, owner)) {
        wpn_FireStepEnds(slot, 0, 0);
        return 0;
    }
    GunshipState* s = gunship_StateOf(owner);
    const int32_t station = gunship_ChooseStation(owner, s->weaponType);
    // An exhausted weapon has to close the fire step as well, or the action would run again next
    // frame.
    if (station < 0) {
        wpn_FireStepEnds(slot, 0, 5);
        return 0;
    }
    // A bay value other than 0 means the doors are not fully open. The local gunship asks for them
    // and waits without spending a round; for other gunships the door flag is set and the shot
    // goes on at once.
    if (station < 6 && s->bay != 0) {
        s->flags |= GS_BAY_OPEN;
        if (gunship_IsLocal(owner)) {
            // The step stays open, so the action runs again next frame until the doors stand open.
            ++gunshipwpn_State.requeued;
            if (gunshipwpn_State.queueNext) gunshipwpn_State.queueNext(kFireCommand);
            else cmd_QueueNext(kFireCommand, 0, 0, 0, 0);
            // Both counters are zeroed because the fire command is queued again and this pull has
            // not fired anything yet.
            slot->countdown = 0;
            slot->burstCount = 0;
            return 0;
        }
    }
    gunship_Aim(owner, 1, 0);
    gunship_FireFromStation(owner, station, action);
    // Cannon, flares and artillery are numbered from kGunshipStations up, so they give no side
    // flash.
    if (gunship_IsLocal(owner) && station < kGunshipStations) {
        if (kGswStations[station].left) gunship_State.feedback.launchLeft = 1;
        else gunship_State.feedback.launchRight = 1;
    }
    wpn_FireStepEnds(slot, 1, 0);
    return 0;
}

int32_t tvrk_fireflare(ActionDef* action, InventorySlot* slot, DCB* owner) {
    if (!owner || !wpn_FireStepBegins(slot)) return 0;
    GunshipState* s = gunship_StateOf(owner);
    if (!wpn_CheckFire(slot, owner) || s->flares < 1) {
        wpn_FireStepEnds(slot, 0, 0);
        return 0;
    }
    // The gunship poses as carrying the flare weapon while fireRound runs. Both values must be put
    // back before returning, or the pilot's weapon choice would be lost.
    const int16_t keptType = s->weaponType;
    const int32_t keptIndex = owner->weapon_index;
    const int32_t flare = wpn_FindIndexByName("WPN_FLARE");
    s->weaponType = GSW_FLARES;
    owner->weapon_index = flare;
    int32_t at[3];
    gunship_ModelPoint(owner, at, 3, 21);
    PosRecord launch{};
    launch.x = at[0];
    launch.y = at[1];
    launch.z = at[2];
    // Adding 0x80000000 turns the heading by half a circle, so the flare leaves toward the rear.
    // Its pitch stays 0 whatever the gunship's attitude.
    launch.yaw = gs_Wrap(static_cast<int64_t>(owner->yaw) + 0x80000000LL);
    --s->flares;
    GunshipWeaponsState& w = gunshipwpn_State;
    ++w.rounds;
    w.lastStation = GSW_STATION_FLARES;
    w.lastFlags = 2;
    w.lastWeaponIndex = flare;
    if (w.fireRound) w.fireRound(&launch, owner, nullptr, 2, flare);
    s->weaponType = keptType;
    owner->weapon_index = keptIndex;
    if (action) {
        if (action->particle) action_SpawnParticle(action, nullptr, owner, nullptr);
        action_PlaySoundSet(action, nullptr, owner, at);
    }
    if (gunship_IsLocal(owner)) gunship_State.feedback.flare = 1;
    wpn_FireStepEnds(slot, 1, 0);
    return 0;
}

// ---- targets ----

void gunship_ClearTarget(DCB* g) {
    if (!g) return;
    gunship_SetLockedTarget(g, nullptr);
    for (int32_t& h : gunshipwpn_State.recent) h = 0;
}

namespace {

// A scan from the aim record for the gunship's side: 2000.0 sight ranges, 200.0 proximity.
TargetScan gswScan(DCB* g, const int32_t pose[6], uint32_t angle) {
    TargetScan scan{};
    // Just the pointer is stored, so the caller's pose has to outlive the scan.
    scan.pose = pose;
    scan.scanner = g;
    const GunshipWeaponsState& w = gunshipwpn_State;
    // The two masks differ in bit 0x08, which is set when allTargets is on and the mode is not 4.
    scan.flags = (w.allTargets && w.targetMode != 4) ? 0xFFu : 0xF7u;
    scan.type = w.targetMode;
    scan.heatRange = scan.visualRange = 2000 * 0x10000;
    scan.proximityRange = 200 * 0x10000;
    scan.proximityCone = scan.heatCone = scan.visualCone = angle;
    scan.side = g->side;
    return scan;
}

}  // namespace

void gunship_DesignateTarget(DCB* g) {
    if (!g || !gunshipwpn_State.designation) return;
    GunshipWeaponsState& w = gunshipwpn_State;
    DCB* before = gunship_LockedTarget(g);
    // The current lock enters the history before the new pick, so repeated presses move on to
    // other targets. After locking A, B and C in turn, the next press excludes C, B and A.
    w.recent[2] = w.recent[1];
    w.recent[1] = w.recent[0];
    w.recent[0] = dcb_Handle(before);
    const GunshipAim aim = gunship_Aim(g, 1, 1);
    TargetScan scan = gswScan(g, aim.launch, 0x15555540u);
    DCB* found[8] = {};
    DCB* pick = query_ScanTargets(&scan, found, 8);
    // The number found is limited to the size of the array before it is used as a count.
    const int32_t n = std::min<int32_t>(scan.found, 8);
    if (n <= 0) {
        gunship_ClearTarget(g);
    } else {
        DCB* excluded[3] = {dcb_FromHandle(w.recent[0]), dcb_FromHandle(w.recent[1]), dcb_FromHandle(w.recent[2])};
        // Mode 6 takes the scan's own pick, or the first hit without one. Other modes choose among
        // the hits with the last three locks excluded, and mode 4 considers no more than the first
        // three hits.
        DCB* chosen = w.targetMode == 6
                          ? (pick ? pick : found[0])
                          : query_PickUnexcluded(before, w.targetMode == 4 ? std::min(n, 3) : n, found, excluded, 3);
        gunship_SetLockedTarget(g, chosen);
        gunship_AimObject(g) = nullptr;
    }
    DCB* after = gunship_LockedTarget(g);
    w.lastTargetHandle = dcb_Handle(after);
    if (after != before && server_IsNetworked() && gunship_State.hooks.announce) gunship_State.hooks.announce(g, 1);
}

// Returns 1 when the lock was dropped in this call and 0 otherwise. The cone is wider than the one
// for designating, 0x238E38C0 against 0x15555540, so a target locked near the edge is not lost at
// once. The recent targets are kept.
int32_t gunship_TargetUpkeep(DCB* g) {
    DCB* locked = g ? gunship_LockedTarget(g) : nullptr;
    if (!locked) return 0;
    const GunshipAim aim = gunship_Aim(g, 1, 1);
    TargetScan scan = gswScan(g, aim.launch, 0x238E38C0u);
    const bool dead = (locked->flags & DCB_DESTROYED) != 0;
    if (!dead && query_IsTargetVisible(&scan, locked, nullptr)) return 0;
    gunship_SetLockedTarget(g, nullptr);
    return 1;
}

void gunship_MissileWarning(DCB* g) {
    GunshipWeaponsState& w = gunshipwpn_State;
    if (!g || w.warningLevel <= 0) {
        w.firstWarningTick = -1;
        return;
    }
    // The level falls by 8 per call and stops at 0, so a level of 20 runs 12, 4, 0 and is over
    // after three calls.
    w.warningLevel = std::max(0, w.warningLevel - 8);
    const int32_t now = gs_Tick();
    if (now - w.lastWarningNote >= 13) {
        w.lastWarningNote = now;
        if (w.firstWarningTick < 0) w.firstWarningTick = now;
    }
    // Flares are requested for fewer than 93 ticks from the first noted warning. If the level
    // stays above 0 for longer, no more are requested until it has run out and a new warning
    // starts the window again.
    if (w.firstWarningTick >= 0 && now - w.firstWarningTick < 93) {
        wpn_RequestFire(&w.flareSlot);
        wpn_RequestFire(&w.flareSlot);
    }
    if (w.warningLevel == 0) w.firstWarningTick = -1;
}

// ---- the aim the flight model reads ----

void gunship_AimPoint(DCB* g, int32_t out[3], DCB** hit) {
    if (hit) *hit = nullptr;
    // This uses the pilot's look and leaves the stored aim point alone. With a lock the line runs
    // toward the target instead, because gunship_LaunchGeometry replaces the angles.
    GunshipAim aim = gunship_Aim(g, 1, 1);
    gswCutLine(aim.launch, aim.point);
    std::memcpy(out, aim.point, sizeof aim.point);
}

// ---- loadouts ----

int32_t gunship_ReadLoadoutLine(const TokenLine* line, int32_t lineNumber) {
    (void)lineNumber;
    // The line callback has no parameter for the gunship, so it comes through this variable, which
    // gunship_ReadLoadoutFile sets just for the duration of the read.
    DCB* g = g_gswLoading;
    if (!line || !g) return 0;
    if (line->count < 2) return 1;
    if (strcasecmp(line->word[0], "WPN_20MM") == 0) {
        gunship_LoadStation(g, GSW_CANNON, 0);
        return 0;
    }
    const int32_t station = gunship_StationByName(line->word[0]);
    if (station < 0) return 1;
    int32_t type = 0;
    if (strcasecmp(line->word[1], "WPN_HYDRA70") == 0) type = GSW_HYDRA;
    else if (strcasecmp(line->word[1], "WPN_STINGER") == 0) type = GSW_STINGER;
    else if (strcasecmp(line->word[1], "WPN_HELLFIRE") == 0) type = GSW_HELLFIRE;
    else return 1;
    GunshipState* s = gunship_StateOf(g);
    // Naming an outer station switches the stores on, and this must come before the load or
    // gunship_LoadStation would refuse it.
    if (station >= 6) s->flags |= GS_STORES;
    gunship_LoadStation(g, type, station);
    return 0;
}

int32_t gunship_ReadLoadoutFile(DCB* g, const char* path) {
    if (!g) return 1;
    g_gswLoading = g;
    // Stations are not cleared before reading, so those the file does not name keep what they
    // held. A null path counts as a failed read.
    const int32_t r = path ? util_ReadTextFile(path, gunship_ReadLoadoutLine, gunshipwpn_State.loadoutSeed) : 1;
    g_gswLoading = nullptr;
    if (r != 0) {
        char text[96];
        std::snprintf(text, sizeof text, "%s: not a loadout (%d); the default loadout is fitted", path ? path : "",
                      static_cast<int>(r));
        util_ErrLog(text);
        // The default loadout writes every station, so whatever was fitted before the read failed
        // is replaced as well.
        gunship_DefaultLoadout(g, 0);
    }
    return r;
}

void gunship_ApplyLoadout(DCB* g) {
    // A name set here wins over the one the mission's header gives.
    const char* name =
        gunshipwpn_State.loadoutName[0] ? gunshipwpn_State.loadoutName : world_State.missionHeader.loadout;
    if (!name[0]) {
        gunship_DefaultLoadout(g, 0);
        return;
    }
    // The name comes from a mission file: only a plain name in the data folder is read.
    if (!util_IsPlainFileName(name)) {
        char text[128];
        std::snprintf(text, sizeof text, "loadout name %.31s is not a plain file name; the default loadout is fitted",
                      name);
        util_ErrLog(text);
        gunship_DefaultLoadout(g, 0);
        return;
    }
    // At most 31 characters of the name, the four of the extension and the terminator make 36,
    // which fits the 48.
    char path[48];
    std::snprintf(path, sizeof path, "%.31s.ldo", name);
    gunship_ReadLoadoutFile(g, path);
}

void gunship_InitWeapons(DCB* g) {
    GunshipState* s = gunship_StateOf(g);
    if (!s) return;
    gswSetChoice(g, GSW_CANNON, "WPN_20MM");
    if (gunship_IsLocal(g)) wpn_InitSlot(&gunshipwpn_State.flareSlot, wpn_FindDefByName("WPN_FLARE"), g);
}

// The weapon slot is the gunship's inventory slot: a gunship in the people array has it ticked by the
// weapon pass with every person's, one placed among the items ticks it here. The flare slot is the
// gunship's own.
void gunship_TickWeapons(DCB* g) {
    if (!g || !gunship_IsLocal(g)) return;
    // A gunship outside the people array, or one whose inventory is not this slot, is missed by
    // the weapon pass and ticked here. Ticking it in both places would run its timers twice a
    // frame.
    const bool person = dcb_Arrays.people && g >= dcb_Arrays.people && g < dcb_Arrays.people + dcb_Arrays.peopleCount;
    if (!person || g->inventory != &gunshipwpn_State.weaponSlot) wpn_Tick(&gunshipwpn_State.weaponSlot);
    wpn_Tick(&gunshipwpn_State.flareSlot);
}

int32_t ai_FireMissionsLeft() { return gunshipwpn_State.fireMissions; }

// Returns -1 without a gunship. Station weapons add up the counts of the exact type, so 0x43 and
// 0x33 give 7; the matching types used by gunship_ChooseStation are not included.
int32_t gunship_CurrentWeaponRounds(DCB* g) {
    const GunshipState* s = g ? gunship_StateOf(g) : nullptr;
    if (!s) return -1;
    switch (s->weaponType) {
    case GSW_CANNON:
    // The designator shows the cannon's count because it carries the cannon as its weapon.
    case GSW_DESIGNATOR: return s->cannonRounds;
    case GSW_FLARES: return s->flares;
    case GSW_ARTILLERY: return gunshipwpn_State.fireMissions;
    default: break;
    }
    int32_t rounds = 0;
    for (uint8_t st : s->stations)
        if (gunship_StationType(st) == s->weaponType) rounds += gunship_StationCount(st);
    return rounds;
}

InventorySlot* gunship_WeaponSlot() { return &gunshipwpn_State.weaponSlot; }
InventorySlot* gunship_FlareSlot() { return &gunshipwpn_State.flareSlot; }

void gunship_SaveWords(int32_t out[kGunshipSaveWords]) {
    const GunshipWeaponsState& w = gunshipwpn_State;
    const PilotControls& pc = gunship_State.pilot;
    // The order of these words is the saved layout and must match gunship_SaveWordsOk and
    // gunship_LoadWords.
    const int32_t words[kGunshipSaveWords] = {w.fireMissions, w.targetMode, w.allTargets, pc.collectiveSteps,
                                              pc.analogCollective};
    std::copy(words, words + kGunshipSaveWords, out);
}

// Has to pass before gunship_LoadWords, which stores the words unchecked and narrows the last two
// to 16 bits. Target modes other than 0, 4 and 6 are rejected.
bool gunship_SaveWordsOk(const int32_t in[kGunshipSaveWords]) {
    const auto collective = [](int32_t v) { return v >= -1023 && v <= 1023; };
    return in[0] >= 0 && in[0] <= 255 && (in[1] == 0 || in[1] == 4 || in[1] == 6) && (in[2] == 0 || in[2] == 1) &&
           collective(in[3]) && collective(in[4]);
}

void gunship_LoadWords(const int32_t in[kGunshipSaveWords]) {
    GunshipWeaponsState& w = gunshipwpn_State;
    PilotControls& pc = gunship_State.pilot;
    w.fireMissions = in[0];
    w.targetMode = in[1];
    w.allTargets = in[2];
    pc.collectiveSteps = static_cast<int16_t>(in[3]);
    pc.analogCollective = static_cast<int16_t>(in[4]);
}
