// AI vehicle parameter files (".aip"): plain text read through the definition-file line reader, one
// key and its values a line, keys and keyword values compared without case:
//   type HELO|GROUND|ORGANIC          read at any time; every other key only once the type is 1 or 2
//   default_state <state name>        view_fov/radar_fov <deg>      view_dist/radar_dist <m>
//   priority_air|ground|organics|decorations <n>                    react_time <s>
//   aim_skill, drive_skill, flight_skill <0..4>                     alert GREEN|YELLOW|RED
//   primary_/secondary_ weap <ammo name>, ammo <n>, rate <s>, fov <deg>, range <m>,
//                        facing <deg>, pitch <deg>, flags <WEAPON_* words>
//   EVADE_FLAGS / COMBAT_FLAGS <words>  rank, check_six_rate, target_eval_rate, tether_dist,
//   min_chase_dist, max_chase_dist
//   helicopters: hunt_flags, hunt_limit, patrol_/combat_ speed|altitude|climb, min_speed,
//                turn_rate, accel_time, use_waypoint_z, min_agl, radio_distance, radio_delay,
//                subtype STD|PLANE
//   ground:      patrol_speed, combat_speed, turn_rate, accel_time, radio_distance, radio_delay,
//                subtype STD|BOAT|TRAIN
// Unknown keys and words are skipped. Every number is range-checked: values that do not fit the
// stored word saturate rather than wrap into nonsense.
#include <strings.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "ai/aiveh.h"
#include "engine/keywords.h"
#include "engine/util.h"
#include "platform/bytes.h"
#include "weapons/ammodef.h"

namespace {

// The record being filled by the line callback (the reader's callback carries no user word).
AIParams* g_aivehLoading = nullptr;
// What a vehicle gets when the cache cannot hold its file: zeroed, type 0, never written.
const AIParams g_aivehEmptyParams{};

// Angle words put a full turn near 2^32. The factor is 2^32/360 with its fraction dropped, so 90
// degrees gives 1073741760, and 360 gives 4294967040, which is 256 short of wrapping to 0.
constexpr double kAivehDegToAngle = 11930464.0;

// These values are also indexes into kAivehKeyNames, so both lists must change together and in the
// same order. The four AK_PRIO_ keys must stay adjacent, because their offset from AK_PRIO_AIR
// picks the priority slot.
enum AivehKey : int32_t {
    AK_RANK,
    AK_DEFAULT_STATE,
    AK_VIEW_FOV,
    AK_VIEW_DIST,
    AK_RADAR_FOV,
    AK_RADAR_DIST,
    AK_PRIO_AIR,
    AK_PRIO_GROUND,
    AK_PRIO_ORGANICS,
    AK_PRIO_DECORATIONS,
    AK_REACT_TIME,
    AK_AIM_SKILL,
    AK_CHECK_SIX,
    AK_TARGET_EVAL,
    AK_TETHER,
    AK_P_WEAP,
    AK_S_WEAP,
    AK_P_AMMO,
    AK_S_AMMO,
    AK_P_RATE,
    AK_S_RATE,
    AK_P_FOV,
    AK_S_FOV,
    AK_P_RANGE,
    AK_S_RANGE,
    AK_P_FACING,
    AK_S_FACING,
    AK_P_PITCH,
    AK_S_PITCH,
    AK_P_FLAGS,
    AK_S_FLAGS,
    AK_MIN_CHASE,
    AK_MAX_CHASE,
    AK_DRIVE_SKILL,
    AK_FLIGHT_SKILL,
    AK_ALERT,
    AK_EVADE_FLAGS,
    AK_COMBAT_FLAGS,
    AK_HUNT_FLAGS,
    AK_HUNT_LIMIT,
    AK_PATROL_SPEED,
    AK_COMBAT_SPEED,
    AK_MIN_SPEED,
    AK_PATROL_ALT,
    AK_COMBAT_ALT,
    AK_PATROL_CLIMB,
    AK_COMBAT_CLIMB,
    AK_TURN_RATE,
    AK_ACCEL_TIME,
    AK_USE_WP_Z,
    AK_MIN_AGL,
    AK_RADIO_DIST,
    AK_RADIO_DELAY,
    AK_SUBTYPE,
    AK_TYPE,
    AK_COUNT
};
// The position of a name here is the key that Find reports. A name inserted or dropped in the
// middle shifts all later keys to the wrong case without a compile error, as long as the total
// does not exceed AK_COUNT.
constexpr std::string_view kAivehKeyNames[AK_COUNT] = {"rank",
                                                       "default_state",
                                                       "view_fov",
                                                       "view_dist",
                                                       "radar_fov",
                                                       "radar_dist",
                                                       "priority_air",
                                                       "priority_ground",
                                                       "priority_organics",
                                                       "priority_decorations",
                                                       "react_time",
                                                       "aim_skill",
                                                       "check_six_rate",
                                                       "target_eval_rate",
                                                       "tether_dist",
                                                       "primary_weap",
                                                       "secondary_weap",
                                                       "primary_ammo",
                                                       "secondary_ammo",
                                                       "primary_rate",
                                                       "secondary_rate",
                                                       "primary_fov",
                                                       "secondary_fov",
                                                       "primary_range",
                                                       "secondary_range",
                                                       "primary_facing",
                                                       "secondary_facing",
                                                       "primary_pitch",
                                                       "secondary_pitch",
                                                       "primary_flags",
                                                       "secondary_flags",
                                                       "min_chase_dist",
                                                       "max_chase_dist",
                                                       "drive_skill",
                                                       "flight_skill",
                                                       "alert",
                                                       "EVADE_FLAGS",
                                                       "COMBAT_FLAGS",
                                                       "hunt_flags",
                                                       "hunt_limit",
                                                       "patrol_speed",
                                                       "combat_speed",
                                                       "min_speed",
                                                       "patrol_altitude",
                                                       "combat_altitude",
                                                       "patrol_climb",
                                                       "combat_climb",
                                                       "turn_rate",
                                                       "accel_time",
                                                       "use_waypoint_z",
                                                       "min_agl",
                                                       "radio_distance",
                                                       "radio_delay",
                                                       "subtype",
                                                       "type"};

// The table is a function-local static, built on the first lookup and kept for later files, so it
// does not depend on the order in which globals are initialised.
const KeywordTable& aivehKeys() {
    static const KeywordTable table(kAivehKeyNames, AK_COUNT);
    return table;
}

struct AivehFlagWord {
    const char* name;
    uint32_t value;
};
constexpr AivehFlagWord kAivehWeaponFlags[] = {{"WEAPON_TURRET", AIVEH_WEAPON_TURRET},
                                               {"WEAPON_SLOW", AIVEH_WEAPON_SLOW},
                                               {"WEAPON_FAST", AIVEH_WEAPON_FAST},
                                               {"WEAPON_PITCHLOCKED", AIVEH_WEAPON_PITCHLOCKED},
                                               {"WEAPON_PITCHLOCKED_MINUS45", AIVEH_WEAPON_PITCHLOCKED_MINUS45}};
// Order matters: EVADE_FLAGS searches only the leading kAivehEvadeWordCount entries, so ATEAM,
// ATEAM_LOCK and RC_FIRE count on a COMBAT_FLAGS line but are ignored on an EVADE_FLAGS line. A
// word inserted among the first five changes what EVADE_FLAGS accepts.
constexpr AivehFlagWord kAivehCombatFlags[] = {
    {"FOLLOW_WP", AIVEH_FOLLOW_WP},   {"NO_ACTION", AIVEH_NO_ACTION}, {"FLEE", AIVEH_FLEE},
    {"NO_CAP", AIVEH_NO_CAP},         {"COUNTER", AIVEH_COUNTER},     {"ATEAM", AIVEH_ATEAM},
    {"ATEAM_LOCK", AIVEH_ATEAM_LOCK}, {"RC_FIRE", AIVEH_RC_FIRE}};
constexpr int32_t kAivehEvadeWordCount = 5;  // the first five of the combat words

// The OR of the flag words of the line (from word 1); unrecognised words add nothing.
uint32_t aivehFlagsOf(const TokenLine* line, const AivehFlagWord* words, int32_t count) {
    // The result starts from zero, so a line replaces earlier flags instead of adding to them, and
    // a line with only the key gives 0. Repeating a word is harmless because the bits are ORed.
    uint32_t out = 0;
    for (int32_t w = 1; w < line->count; ++w)
        for (int32_t i = 0; i < count; ++i)
            if (strcasecmp(line->word[w], words[i].name) == 0) out |= words[i].value;
    return out;
}

// Converts to 32 bits, dropping the fraction toward zero. The limits are tested first because
// casting a double outside the int32_t range is undefined behaviour. Infinities go to the matching
// limit and NaN becomes 0.
int32_t aivehSaturate(double v) {
    if (!std::isfinite(v)) return v > 0 ? INT32_MAX : (v < 0 ? INT32_MIN : 0);
    if (v >= 2147483647.0) return INT32_MAX;
    if (v <= -2147483648.0) return INT32_MIN;
    return static_cast<int32_t>(v);
}
// An integer word: decimal digits with an optional sign, saturated to 32 bits; text gives 0.
int32_t aivehInt(const char* word) {
    // Reading stops at the first character that is not a digit, so "12.7" gives 12. strtoll itself
    // stops at the 64-bit limits on overflow, and the clamp then brings the value into 32 bits.
    const long long v = std::strtoll(word, nullptr, 10);
    return static_cast<int32_t>(std::clamp<long long>(v, INT32_MIN, INT32_MAX));
}
// A decimal word; text and NaN give 0.
double aivehReal(const char* word) {
    const double v = std::strtod(word, nullptr);
    return std::isnan(v) ? 0.0 : v;
}
// Degrees to an angle word (wrapping as angles do; out-of-range values are first saturated).
uint32_t aivehAngle(double degrees) {
    // The clamp keeps the product, even an infinite one, inside the int64_t range so that the cast
    // is defined. Going through int64_t then lets the low 32 bits wrap negatives: -90 degrees
    // becomes 3221225536, close to the word for 270.
    const double v = std::clamp(degrees * kAivehDegToAngle, -9.0e18, 9.0e18);
    return static_cast<uint32_t>(static_cast<uint64_t>(static_cast<int64_t>(v)));
}
// Metres to 16.16 fixed point with the fraction kept: 2.5 becomes 163840. Values of 32768 and
// above saturate.
int32_t aivehFixed(double metres) { return aivehSaturate(metres * 65536.0); }
// Unlike aivehFixed this reads whole metres only, so "1.5" becomes 1 m, stored as 65536. The
// product is formed in double because 40000 m would overflow 32 bits; it saturates instead.
int32_t aivehMetres(const char* word) { return aivehSaturate(static_cast<double>(aivehInt(word)) * 65536.0); }
// Seconds to ticks at 62.5 a second, rounded down for positive values: 2 gives 125 and 0.5 gives
// 31.
int32_t aivehTicks(const char* word) { return aivehSaturate(aivehReal(word) * 62.5); }
int32_t aivehSkill(const char* word) { return std::clamp(aivehInt(word), 0, 4); }
// km/h to 16.16 metres per tick, in single precision so that 225 km/h is exactly one metre a tick.
int32_t aivehSpeed(double kmh) {
    // The clamp comes before the narrowing to float, so an infinite or huge input stays finite
    // through the products and is left for aivehSaturate to limit.
    const float v = static_cast<float>(std::clamp(kmh, -1.0e9, 1.0e9));
    // The small factor is 1/225000, that is 1000/3600/62.5 with the 1000 applied separately. 90
    // km/h is 0.4 m a tick and is stored as 26214.
    return aivehSaturate(static_cast<double>(v * 1000.0f * 4.4444446e-6f * 65536.0f));
}
// A per-second rate times 0.016, the length of one tick in seconds, in 16.16: 10 becomes 10485.
int32_t aivehClimb(const char* word) { return aivehSaturate(aivehReal(word) * 0.016 * 65536.0); }
// Degrees per second to an angle per tick, in 64 bits and limited to one turn a second.
int32_t aivehTurnRate(const char* word) {
    // The limit is also what makes the final cast fit: 360 gives 4294967040 / 62 = 69273661 per
    // tick. The intermediate product is already beyond 32 bits, hence int64_t. Only whole degrees
    // are read; 90 gives 17318415.
    const int64_t deg = std::clamp<int64_t>(aivehInt(word), -360, 360);
    return static_cast<int32_t>(deg * 11930464 / 62);
}

// Keys both vehicle types read; 1 when the key was one of them.
int32_t aivehCommonKey(AIParams* p, int32_t key, const TokenLine* line) {
    const char* v = line->word[1];
    AIWeaponParams* w = nullptr;
    // The first switch only picks the weapon slot, so that the second can handle primary and
    // secondary keys in shared cases. A new weapon key has to be listed in both, or w is still
    // null when it is used.
    switch (key) {
    case AK_P_WEAP:
    case AK_P_AMMO:
    case AK_P_RATE:
    case AK_P_FOV:
    case AK_P_RANGE:
    case AK_P_FACING:
    case AK_P_PITCH:
    case AK_P_FLAGS: w = &p->weapons[0]; break;
    case AK_S_WEAP:
    case AK_S_AMMO:
    case AK_S_RATE:
    case AK_S_FOV:
    case AK_S_RANGE:
    case AK_S_FACING:
    case AK_S_PITCH:
    case AK_S_FLAGS: w = &p->weapons[1]; break;
    default: break;
    }
    switch (key) {
    case AK_RANK: p->rank = aivehInt(v); return 1;
    case AK_DEFAULT_STATE: p->defaultState = aiveh_StateByName(v); return 1;
    case AK_VIEW_FOV: p->viewCone = aivehAngle(aivehReal(v)); return 1;
    case AK_VIEW_DIST: p->viewDist = aivehMetres(v); return 1;
    case AK_RADAR_FOV: p->radarCone = aivehAngle(aivehReal(v)); return 1;
    case AK_RADAR_DIST: p->radarDist = aivehMetres(v); return 1;
    case AK_PRIO_AIR:
    case AK_PRIO_GROUND:
    case AK_PRIO_ORGANICS:
    // The key's offset is the category index: priority_organics is AK_PRIO_AIR + 2 and fills
    // priorities[2]. aivehBuildSearchOrder uses the same numbering.
    case AK_PRIO_DECORATIONS: p->priorities[key - AK_PRIO_AIR] = aivehInt(v); return 1;
    case AK_REACT_TIME: p->reactTime = aivehTicks(v); return 1;
    case AK_AIM_SKILL: p->aimSkill = aivehSkill(v); return 1;
    // 655.36 is 65536/100, so the file's value is a percentage stored as a 16.16 fraction: 25
    // becomes 16384 and 100 becomes 65536.
    case AK_CHECK_SIX: p->checkSixRate = aivehSaturate(aivehReal(v) * 655.36); return 1;
    case AK_TARGET_EVAL: p->targetEvalRate = aivehSaturate(aivehReal(v) * 655.36); return 1;
    case AK_TETHER: p->tetherDist = aivehMetres(v); return 1;
    case AK_P_WEAP:
    case AK_S_WEAP: w->ammo = ammodef_FindByName(v); return 1;
    case AK_P_AMMO:
    case AK_S_AMMO: w->count = aivehInt(v); return 1;
    case AK_P_RATE:
    // The file's rate is a time in seconds and is kept as a number of ticks, so a larger value
    // means a longer interval: 2 becomes 125.
    case AK_S_RATE: w->interval = aivehTicks(v); return 1;
    case AK_P_FOV:
    case AK_S_FOV: w->cone = aivehAngle(aivehReal(v)); return 1;
    case AK_P_RANGE:
    case AK_S_RANGE: w->range = aivehMetres(v); return 1;
    case AK_P_FACING:
    case AK_S_FACING: w->facing = aivehAngle(aivehReal(v)); return 1;
    case AK_P_PITCH:
    case AK_S_PITCH: w->pitch = aivehAngle(aivehReal(v)); return 1;
    case AK_P_FLAGS:
    case AK_S_FLAGS:
        // A flags key with no words leaves the weapon's current flags alone, whereas a bare
        // EVADE_FLAGS or COMBAT_FLAGS line clears its field.
        if (line->count > 1) w->flags = aivehFlagsOf(line, kAivehWeaponFlags, 5);
        return 1;
    // The chase distances keep fractions of a metre, unlike tether_dist and the view and radar
    // distances.
    case AK_MIN_CHASE: p->minChaseDist = aivehFixed(aivehReal(v)); return 1;
    case AK_MAX_CHASE: p->maxChaseDist = aivehFixed(aivehReal(v)); return 1;
    case AK_DRIVE_SKILL:
    // Both skill keys write the same field for either vehicle type, so if a file has both, the
    // later line wins.
    case AK_FLIGHT_SKILL: p->driveSkill = aivehSkill(v); return 1;
    // GREEN is not tested for: any word other than YELLOW or RED, misspellings included, gives 0.
    case AK_ALERT: p->alert = strcasecmp(v, "YELLOW") == 0 ? 1 : (strcasecmp(v, "RED") == 0 ? 2 : 0); return 1;
    case AK_EVADE_FLAGS: p->evadeFlags = aivehFlagsOf(line, kAivehCombatFlags, kAivehEvadeWordCount); return 1;
    case AK_COMBAT_FLAGS: p->combatFlags = aivehFlagsOf(line, kAivehCombatFlags, 8); return 1;
    // Returning 0 is what passes the key on to the helicopter or ground handler in
    // aiveh_ParseParamLine.
    default: return 0;
    }
}

// Takes the keys that aivehCommonKey declined, for type HELO. Most go to the helo block, but
// use_waypoint_z and subtype are stored in the record itself.
void aivehHeloKey(AIParams* p, int32_t key, const TokenLine* line) {
    AIHeloMoveParams& h = p->helo;
    const char* v = line->word[1];
    switch (key) {
    case AK_HUNT_FLAGS:
        // Cleared first so that the line replaces any earlier hunt_flags; a line without
        // MAINTAIN_SPEED therefore turns the flag off.
        h.huntFlags = 0;
        for (int32_t w = 1; w < line->count; ++w)
            if (strcasecmp(line->word[w], "MAINTAIN_SPEED") == 0) h.huntFlags = AIVEH_MAINTAIN_SPEED;
        break;
    case AK_HUNT_LIMIT: h.huntLimit = aivehTicks(v); break;
    case AK_PATROL_SPEED: h.patrolSpeed = aivehSpeed(aivehReal(v)); break;
    case AK_COMBAT_SPEED: h.combatSpeed = aivehSpeed(aivehReal(v)); break;
    case AK_MIN_SPEED: h.minSpeed = aivehSpeed(aivehReal(v)); break;
    case AK_PATROL_ALT: h.patrolAltitude = aivehMetres(v); break;
    case AK_COMBAT_ALT: h.combatAltitude = aivehMetres(v); break;
    case AK_PATROL_CLIMB: h.patrolClimb = aivehClimb(v); break;
    case AK_COMBAT_CLIMB: h.combatClimb = aivehClimb(v); break;
    case AK_TURN_RATE: h.turnRate = aivehTurnRate(v); break;
    // Whole seconds at 62 ticks each, not the 62.5 used by aivehTicks: "3" gives 186 and "1.5"
    // gives 62.
    case AK_ACCEL_TIME: h.accelTime = aivehSaturate(static_cast<double>(aivehInt(v)) * 62.0); break;
    case AK_USE_WP_Z: p->useWaypointZ = aivehInt(v); break;
    case AK_MIN_AGL: h.minAgl = aivehFixed(aivehReal(v)); break;
    // The radio values are stored as plain integers with no conversion to 16.16 or ticks, so code
    // reading them must not treat them like the other distances and times.
    case AK_RADIO_DIST: h.radioDistance = aivehInt(v); break;
    case AK_RADIO_DELAY: h.radioDelay = aivehInt(v); break;
    case AK_SUBTYPE:
        // An unrecognised word leaves the subtype as it was, so a mistyped line does not reset an
        // earlier valid one.
        if (strcasecmp(v, "STD") == 0) p->subtype = AIVEH_SUB_STD;
        else if (strcasecmp(v, "PLANE") == 0) p->subtype = AIVEH_SUB_PLANE;
        break;
    default: break;
    }
}

// Ground counterpart of aivehHeloKey, with the same conversions but its own move block.
// Helicopter-only keys such as min_agl or patrol_altitude reach the default case and have no
// effect here.
void aivehGroundKey(AIParams* p, int32_t key, const TokenLine* line) {
    AIGroundMoveParams& g = p->ground;
    const char* v = line->word[1];
    switch (key) {
    case AK_PATROL_SPEED: g.patrolSpeed = aivehSpeed(aivehReal(v)); break;
    case AK_COMBAT_SPEED: g.combatSpeed = aivehSpeed(aivehReal(v)); break;
    case AK_TURN_RATE: g.turnRate = aivehTurnRate(v); break;
    case AK_ACCEL_TIME: g.accelTime = aivehSaturate(static_cast<double>(aivehInt(v)) * 62.0); break;
    case AK_RADIO_DIST: g.radioDistance = aivehInt(v); break;
    case AK_RADIO_DELAY: g.radioDelay = aivehInt(v); break;
    case AK_SUBTYPE:
        if (strcasecmp(v, "STD") == 0) p->subtype = AIVEH_SUB_STD;
        else if (strcasecmp(v, "BOAT") == 0) p->subtype = AIVEH_SUB_BOAT;
        else if (strcasecmp(v, "TRAIN") == 0) p->subtype = AIVEH_SUB_TRAIN;
        break;
    default: break;
    }
}

// Categories by descending priority; equal priorities keep the order air, ground, organics,
// decorations. Only vehicles (types 1 and 2) have priorities.
void aivehBuildSearchOrder(AIParams* p) {
    const bool vehicle = p->type == AIVEH_TYPE_HELO || p->type == AIVEH_TYPE_GROUND;
    int32_t order[4] = {0, 1, 2, 3};
    // The sort must be stable to keep ties in category order, and the comparison must stay strict,
    // as std::stable_sort requires. Priorities 5, 9, 5, 0 give the order 1, 0, 2, 3. For other
    // types all compare equal, leaving 0, 1, 2, 3.
    std::stable_sort(order, order + 4, [&](int32_t a, int32_t b) {
        const int32_t pa = vehicle ? p->priorities[a] : 0, pb = vehicle ? p->priorities[b] : 0;
        return pa > pb;
    });
    std::memcpy(p->searchOrder, order, sizeof order);
}

}  // namespace

// Callback for util_ReadTextFile. It returns 0 on every path, whether or not the line was used,
// and writes into the record that aiveh_LoadParams has put in g_aivehLoading; outside a load that
// is null and lines are ignored.
int32_t aiveh_ParseParamLine(const TokenLine* line, int32_t) {
    AIParams* p = g_aivehLoading;
    if (!line || !p || line->count < 1) return 0;
    const int32_t key = aivehKeys().Find(line->word[0]);
    if (key < 0) return 0;
    // The type is handled ahead of the check below, since a new record has type 0 and would
    // otherwise never accept any line.
    if (key == AK_TYPE) {
        const char* v = line->word[1];
        if (strcasecmp(v, "HELO") == 0) p->type = AIVEH_TYPE_HELO;
        else if (strcasecmp(v, "GROUND") == 0) p->type = AIVEH_TYPE_GROUND;
        else if (strcasecmp(v, "ORGANIC") == 0) p->type = AIVEH_TYPE_ORGANIC;
        return 0;
    }
    // Keys that come before the type line are dropped, not remembered, so a file must state its
    // type first. An ORGANIC file gets nothing beyond its type from here.
    if (p->type != AIVEH_TYPE_HELO && p->type != AIVEH_TYPE_GROUND) return 0;
    if (aivehCommonKey(p, key, line)) return 0;
    if (p->type == AIVEH_TYPE_HELO) aivehHeloKey(p, key, line);
    else aivehGroundKey(p, key, line);
    return 0;
}

// Returns a shared, read-only record: vehicles naming the same file, in any letter case, get the
// same pointer into the cache. The result is never null; the failure cases return the empty
// record, so callers can test its type.
const AIParams* aiveh_LoadParams(const char* name) {
    if (!name) name = "";
    AivehState& s = aiveh_State;
    // The search comes before the length and capacity checks, so files already loaded are still
    // found when the cache is full.
    for (int32_t i = 0; i < s.cacheCount; ++i)
        if (strcasecmp(s.cache[i].name, name) == 0) return &s.cache[i];
    // The stored name is the cache key and must be complete: a shortened copy would not match the
    // next request for the same file, which would then use up another slot.
    if (std::strlen(name) > static_cast<size_t>(kAivehParamNameMax)) {
        char line[120];
        str_Format(line, sizeof line, "AI parameter file name too long: %.64s...", name);
        util_ErrLog(line);
        return &g_aivehEmptyParams;
    }
    if (s.cacheCount >= kAivehParamCache) {
        char line[120];
        str_Format(line, sizeof line, "AI parameter cache full: %s gets no parameters", name);
        util_ErrLog(line);
        return &g_aivehEmptyParams;
    }
    // The slot is claimed before reading and kept whatever the file yields, so a file that
    // supplied nothing is not read again on the next request.
    AIParams* p = &s.cache[s.cacheCount++];
    *p = AIParams{};
    str_Copy(p->name, sizeof p->name, name);
    // Set after the record is zeroed, which would wipe it, and before the read, so that a
    // default_state line can replace it.
    p->defaultState = AIVEH_NULL;
    // The pointer is set only while the file is read. With a single global, loads cannot be nested
    // or run on several threads at once.
    g_aivehLoading = p;
    util_ReadTextFile(name, aiveh_ParseParamLine, kAivehParamSeed);
    g_aivehLoading = nullptr;
    // Must follow the read, because the order depends on the final type and on all the priority
    // lines, which may come in any order after the type.
    aivehBuildSearchOrder(p);
    return p;
}
