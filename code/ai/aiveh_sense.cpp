// AI vehicle sensing: floor heights, route following along mission paths, target choice with the
// view and radar cones, and the alarm of neighbours. Everything here writes the block's steering goal
// or target; the movement follows the goal.
#include <algorithm>
#include <cstdlib>

#include "ai/aiveh.h"
#include "character/cmd.h"
#include "character/cmdact.h"
#include "character/player.h"
#include "engine/math.h"
#include "engine/util.h"
#include "platform/bytes.h"
#include "terrain/env.h"
#include "terrain/trn.h"
#include "world/cheats.h"
#include "world/class_util.h"
#include "world/dcb.h"
#include "world/ground.h"
#include "world/local_person.h"
#include "world/mission_load.h"
#include "world/query.h"
#include "world/world_state.h"

namespace {

constexpr uint32_t kAivehAttackAnySide = 0x200;
constexpr uint32_t kAivehHighValue = 0x4000;
// Used in two places: aivehConsider drops candidates above this count, and aiveh_TargetScore gives
// 0 from this count on. A candidate with exactly 16 attackers therefore passes the first test but
// can only be picked as the commanded target.
constexpr int32_t kAivehAttackerCap = 16;

// Subtracts in 64 bits and saturates, because two coordinates at opposite ends of the world differ
// by more than 32 bits can hold: INT32_MAX against INT32_MIN gives INT32_MAX, not -1.
int32_t aivehAbsDiff(int32_t a, int32_t b) {
    return static_cast<int32_t>(std::min<int64_t>(std::llabs(static_cast<int64_t>(a) - b), INT32_MAX));
}

// Makes the vehicle hold where it is: the goal becomes its present position and attitude at zero
// speed. The followers use it whenever there is no usable route.
void aivehGoalAtSelf(AIVehicleBlock* b, const DCB* v) {
    b->goal = AIVehGoal{v->pos[0], v->pos[1], v->pos[2], v->yaw, v->pitch, v->roll};
    b->goalSpeed = 0;
}

// Ends the route: a path or marker the record names does not exist.
int32_t aivehBadRoute(AIVehRoute* r, const char* what) {
    char line[96];
    str_Format(line, sizeof line, "AI vehicle route: %s (path %d, point %d); the route ends", what, r->path, r->point);
    util_ErrLog(line);
    // With the kind no longer a path, the next update does not look the bad path up again, so a
    // broken route logs one line and not one per step.
    r->kind = AIVEH_ROUTE_NONE;
    return -1;
}

// Path numbers start at 1. Zero, negative and too large numbers give null, so callers must test
// the result before reading the point count.
const MarkerPath* aivehPath(int32_t path) {
    if (path <= 0 || path >= kMarkerPaths) return nullptr;
    return &world_State.markerPaths[path];
}

// Arrival at the current point: note it for the mission and move on; 1 when the route ended.
int32_t aivehArrive(DCB* v, AIVehicleBlock* b) {
    AIVehRoute& r = b->route;
    if (r.kind != AIVEH_ROUTE_PATH) return 0;
    // The hook must run before the increment below, so that the mission hears of the point just
    // reached and not the next one.
    if (aiveh_State.hooks.noteWaypoint) aiveh_State.hooks.noteWaypoint(v, r.path, r.point);
    const MarkerPath* path = aivehPath(r.path);
    if (!path) return 1;
    // On a path of 4 points, arriving at point 3 makes the index 4. Flag bit 0 marks a one-way
    // path: the index goes back to 3, the route ends and the vehicle holds. Without the flag the
    // path is a loop and starts again at 0.
    if (++r.point >= path->count) {
        if (path->flags & 1) {
            r.point = path->count - 1;
            r.kind = AIVEH_ROUTE_NONE;
            aivehGoalAtSelf(b, v);
            return 1;
        }
        r.point = 0;
    }
    // The waypoint, distance and bearing still belong to the point just reached; the next
    // aiveh_UpdateRoutePoint loads the new one.
    return 0;
}

// With neither a fixed point nor a waypoint, the goal keeps its earlier x and y.
void aivehRouteXY(const AIVehRoute& r, AIVehGoal* goal) {
    if (r.kind == AIVEH_ROUTE_FIXED) {
        goal->x = r.fixed[0];
        goal->y = r.fixed[1];
    } else if (r.waypoint) {
        goal->x = r.waypoint->pos[0];
        goal->y = r.waypoint->pos[1];
    }
}

// Items and people a target category searches, each with its filter.
enum AivehFilter { AF_AIR_ITEM, AF_FLYING_PERSON, AF_GROUND };

bool aivehHeloBlock(const DCB* c) { return c->vehicle_ai && aiveh_IsHelo(c->vehicle_ai); }

// An item without an AI block passes the air filter and, outside a player slot, the ground filter
// too. Player-slot objects never pass the ground filter, so people in player slots are found only
// through the air category.
bool aivehFilterPasses(const DCB* c, AivehFilter f) {
    switch (f) {
    case AF_AIR_ITEM: return !c->vehicle_ai || aiveh_IsHelo(c->vehicle_ai);
    case AF_FLYING_PERSON:
        // The switch that hides the local player from observers also hides it from the air searchers.
        if (c == localperson_State.object && (cheat_State.word & CHEAT_UNSEEN)) return false;
        return (c->flags & DCB_PLAYER_SLOT) != 0;
    default: return !(c->flags & DCB_PLAYER_SLOT) && !aivehHeloBlock(c);
    }
}

// State of one choice, carried through all the scans. It starts zeroed, and as a candidate must
// beat bestScore, one that scores 0 is never taken.
struct AivehSearch {
    DCB* self;
    const AIVehicleBlock* block;
    bool anySide;
    bool noCap;
    bool air;          // the air version: the escorted object counts as commanded
    uint32_t half[2];  // radar, view: (cone >> 24) | 1
    int32_t range[2];  // metres
    DCB* best;
    uint32_t bestScore;
    DCB* found;  // a commanded target in sight: chosen at once
};

// Applies the cheap tests first and leaves the line-of-sight query to the end, so it runs only for
// a candidate that would be chosen.
void aivehConsider(AivehSearch& s, DCB* c, AivehFilter filter) {
    DCB* v = s.self;
    if (!c->def_index || c == v) return;
    // Side 0 is passed over like the searcher's own side; with anySide set, both become valid
    // targets.
    if ((c->side == 0 || c->side == v->side) && !s.anySide) return;
    if ((c->flags & DCB_DESTROYED) || c->hit_points <= 0) return;
    if (c->attacker_count > kAivehAttackerCap && !s.noCap) return;
    if (c->flags & DCB_NOT_TARGETABLE) return;
    if (!aivehFilterPasses(c, filter)) return;
    const int32_t dx = aivehAbsDiff(c->pos[0], v->pos[0]), dy = aivehAbsDiff(c->pos[1], v->pos[1]);
    const int32_t dz = aivehAbsDiff(c->pos[2], v->pos[2]);
    const uint32_t bearing = static_cast<uint32_t>(
        class_Bearing(static_cast<int64_t>(c->pos[0]) - v->pos[0], static_cast<int64_t>(c->pos[1]) - v->pos[1]));
    // The angle off the nose in 1/256ths of a circle. The unsigned subtraction wraps, so headings
    // on both sides of zero work, and the fold maps left and right alike onto 0 to 128: a
    // difference of 240 becomes 16.
    uint32_t f = ((bearing - static_cast<uint32_t>(v->yaw)) >> 24) & 0xFF;
    if (f >= 128) f = 256 - f;
    const int32_t d = math_FastDistance(dx, dy, dz) >> 16;
    uint32_t h;
    // The cone value covers both sides of the nose, so the angle is tested against half of it. A
    // cone of 0x40000000 gives 65, the limit is 67 >> 1 = 33, and angles up to 32 pass, which is
    // 45 degrees each way. The distance must be within both the sensor's range and the target's
    // signature.
    const auto sees = [&](int32_t sensor, uint16_t signature) {
        const int32_t half = static_cast<int32_t>(s.half[sensor]);
        return half > 0 && static_cast<int32_t>(f) < ((half | 2) >> 1) && d <= s.range[sensor] && d <= signature;
    };
    // Radar is asked first, so when both sensors see the candidate its score uses the radar cone.
    if (sees(0, static_cast<uint16_t>(c->radar_sig))) h = s.half[0];
    else if (sees(1, static_cast<uint16_t>(c->heat_sig))) h = s.half[1];
    else return;
    const bool commanded = c == s.block->commandedTarget || (s.air && s.block->wingman && s.block->wingman->type == 3 &&
                                                             c == s.block->wingman->escorted);
    // A commanded target is never scored: it either wins at once or, when hidden, is left out, and
    // the search goes on among the others.
    if (commanded) {
        if (query_ObjectsSeeEachOther(v, c)) s.found = c;
        return;
    }
    const uint32_t score = aiveh_TargetScore(d, f, h, (c->flags & kAivehHighValue) != 0, c->attacker_count);
    // The strict comparison keeps the earlier candidate on a tie.
    if (score > s.bestScore && query_ObjectsSeeEachOther(v, c)) {
        s.best = c;
        s.bestScore = score;
    }
}

void aivehScan(AivehSearch& s, DCB* array, int32_t count, AivehFilter filter) {
    // A null array counts as empty, and a commanded target in sight ends the scan.
    for (int32_t i = 0; array && i < count && !s.found; ++i) aivehConsider(s, &array[i], filter);
}

DCB* aivehChoose(DCB* v, bool air) {
    AIVehicleBlock* b = v ? v->vehicle_ai : nullptr;
    if (!b) return nullptr;
    const bool anySide = v->person_ext && (v->person_ext->flags & kAivehAttackAnySide);
    if (v->side == 0 && !anySide) return nullptr;
    // A client that is stopping chooses nothing.
    if (aiveh_State.hooks.clientStopped && aiveh_State.hooks.clientStopped()) return nullptr;
    const AIParams* p = b->params;
    AivehSearch s{};
    s.self = v;
    s.block = b;
    s.anySide = anySide;
    s.noCap = (p->combatFlags & AIVEH_NO_CAP) != 0;
    s.air = air;
    // The low bit keeps a very narrow cone from becoming zero: a cone below 0x01000000 still gives
    // 1, which sees only angle 0, straight ahead.
    s.half[0] = static_cast<uint32_t>((static_cast<int32_t>(p->radarCone) >> 24) | 1);
    s.half[1] = static_cast<uint32_t>((static_cast<int32_t>(p->viewCone) >> 24) | 1);
    s.range[0] = p->radarDist >> 16;
    s.range[1] = p->viewDist >> 16;
    const DcbArrays& a = dcb_Arrays;
    // The best score carries over from one category to the next, so the search order only settles
    // ties and how early a commanded target is met. A priority of 0 drops the category; other
    // values do not weigh the score.
    for (int32_t n = 0; n < 4 && !s.found; ++n) {
        const int32_t cat = p->searchOrder[n];
        if (cat < 0 || cat > 3 || p->priorities[cat] == 0) continue;
        switch (cat) {
        case AIVEH_CAT_AIR:
            aivehScan(s, a.items, a.itemCount, AF_AIR_ITEM);
            aivehScan(s, a.people, a.peopleCount, AF_FLYING_PERSON);
            break;
        case AIVEH_CAT_GROUND: aivehScan(s, a.items, a.itemCount, AF_GROUND); break;
        case AIVEH_CAT_ORGANICS: aivehScan(s, a.people, a.peopleCount, AF_GROUND); break;
        default: aivehScan(s, a.decorations, a.decorationCount, AF_GROUND); break;
        }
    }
    return s.found ? s.found : s.best;
}

}  // namespace

// A product of 16.16 factors. At 100 metres, dead ahead, with no attackers and no high value, it
// is 0x10000; at 200 metres half that, and a high-value target counts six times. A distance of
// zero or less counts as 1 metre, which avoids dividing by zero.
uint32_t aiveh_TargetScore(int32_t metres, uint32_t angle, uint32_t half, int32_t highValue, int32_t attackers) {
    if (half == 0 || angle >= half) return 0;
    const uint64_t angleFactor = (static_cast<uint64_t>(half - angle) << 16) / half;
    const uint64_t distance = metres <= 0 ? 0x640000u : 0x640000u / static_cast<uint32_t>(metres);
    const uint64_t kind = highValue ? 6u << 16 : 1u << 16;
    // One attacker halves the score, two leave three quarters and three seven eighths, so an
    // untouched target is preferred, then one that already has several attackers. From the cap on
    // the score is 0.
    uint64_t crowd = 0x10000;
    if (attackers >= kAivehAttackerCap) crowd = 0;
    else if (attackers > 0) crowd = 0x10000 - (0x10000u >> attackers);
    uint64_t score = (distance * angleFactor) >> 16;
    score = (score * kind) >> 16;
    score = (score * crowd) >> 16;
    return static_cast<uint32_t>(std::min<uint64_t>(score, UINT32_MAX));
}

// A probe point beside a coordinate, kept within the coordinate range at the edge of the world.
static int32_t aivehSenseOffset(int32_t c, int32_t d) {
    return static_cast<int32_t>(std::clamp<int64_t>(int64_t(c) + d, INT32_MIN, INT32_MAX));
}

int32_t aiveh_FloorHeight(DCB* v, int32_t ring) {
    if (!v) return 0;
    // An installed probe replaces the whole calculation, so its result must already include water
    // and clearance.
    if (aiveh_State.floorProbe) return aiveh_State.floorProbe(v, ring);
    int32_t h;
    if (ring <= 0) {
        h = organic_FindGround(v, 0, 0, 0x20000, 0x200000, 0);
    } else {
        h = organic_FindGround(v, 0, 0, ring, static_cast<int32_t>(std::min<int64_t>(int64_t(ring) * 16, INT32_MAX)),
                               0);
        // Four terrain samples at the ring distance join the height below the vehicle, and the
        // highest wins, so rising ground nearby lifts the floor before the vehicle reaches it.
        const int32_t x = v->pos[0], y = v->pos[1];
        const auto at = aivehSenseOffset;
        h = std::max({h, trn_GetHeightSmooth(at(x, ring), y), trn_GetHeightSmooth(at(x, -ring), y),
                      trn_GetHeightSmooth(x, at(y, ring)), trn_GetHeightSmooth(x, at(y, -ring))});
    }
    h = std::max(h, env_State.waterHeight);
    if (const AIVehicleBlock* b = v->vehicle_ai) {
        const bool dead = (v->flags & DCB_DESTROYED) || v->hit_points <= 0;
        // Clearance is added after the water test, so it also applies above water. The wreck value
        // needs both a dead vehicle and a wreck model.
        h += dead && v->model_dead ? b->wreckClearance : b->intactClearance;
    }
    return h;
}

int32_t aiveh_HighFloor(DCB* v) {
    if (!v) return 0;
    // The ring of -1 tells the probe that the high floor is wanted.
    if (aiveh_State.floorProbe) return aiveh_State.floorProbe(v, -1);
    // 32 metres in 16.16 units, used for the coarse map samples and the ring of aiveh_FloorHeight
    // alike.
    constexpr int32_t r = 0x200000;
    const int32_t x = v->pos[0], y = v->pos[1];
    const auto at = aivehSenseOffset;
    return std::max({trn_SampleCoarseMap(x, y), trn_SampleCoarseMap(at(x, r), y), trn_SampleCoarseMap(at(x, -r), y),
                     trn_SampleCoarseMap(x, at(y, r)), trn_SampleCoarseMap(x, at(y, -r)), aiveh_FloorHeight(v, r),
                     env_State.waterHeight});
}

// Refreshes waypoint, radius, heading, distance and bearing from the current point. Returns -1
// when there is nothing to steer to, and the followers then hold position.
int32_t aiveh_UpdateRoutePoint(AIVehRoute* r, DCB* v) {
    if (!r || !v) return -1;
    int32_t at[3];
    if (r->kind == AIVEH_ROUTE_PATH) {
        const MarkerPath* path = aivehPath(r->path);
        // Path 0 and a path without points are refused silently and the route kind stays; the
        // faults below are logged and end the route.
        if (r->path == 0) return -1;
        if (!path) return aivehBadRoute(r, "no such path");
        if (path->count <= 0) return -1;
        if (r->point < 0 || r->point >= path->count || path->count > kMarkerPathLength)
            return aivehBadRoute(r, "point outside the path");
        DCB* marker = world_MarkerPathEntry(r->path, r->point);
        if (!marker) return aivehBadRoute(r, "no such marker");
        // Kept for aivehRouteXY and the waypoint altitude, which read the marker's position from
        // here.
        r->waypoint = marker;
        at[0] = marker->pos[0];
        at[1] = marker->pos[1];
        at[2] = marker->pos[2];
        r->radius = marker->radius;
        r->heading = marker->yaw;
    } else if (r->kind == AIVEH_ROUTE_FIXED) {
        at[0] = r->fixed[0];
        at[1] = r->fixed[1];
        at[2] = r->fixed[2];
        r->radius = r->fixed[3];
        r->heading = 0;
    } else if (r->kind == 2) {
        // This kind counts as valid but leaves distance and bearing as they were.
        return 0;
    } else {
        return -1;
    }
    const int64_t dx = std::llabs(int64_t(at[0]) - v->pos[0]), dy = std::llabs(int64_t(at[1]) - v->pos[1]);
    const int64_t dz = std::llabs(int64_t(at[2]) - v->pos[2]);
    const int64_t d = std::max(dx, dy) + (((dz + std::min(dx, dy)) * 5) >> 16);
    r->distance = static_cast<int32_t>(std::min<int64_t>(d, INT32_MAX));
    r->bearing = static_cast<uint32_t>(class_Bearing(int64_t(at[0]) - v->pos[0], int64_t(at[1]) - v->pos[1]));
    return 0;
}

void aiveh_FollowRouteAir(DCB* v, AIVehicleBlock* b) {
    if (!v || !b || !b->params) return;
    const AIParams* p = b->params;
    const bool patrol = b->state == AIVEH_HELO_FOLLOWWP;
    int32_t speed = patrol ? b->patrolSpeed : b->combatSpeed;
    const int32_t altitude = patrol ? p->helo.patrolAltitude : p->helo.combatAltitude;
    const int32_t climb = patrol ? p->helo.patrolClimb : p->helo.combatClimb;
    AIVehRoute& r = b->route;
    if (aiveh_UpdateRoutePoint(&r, v) == -1) {
        aivehGoalAtSelf(b, v);
        return;
    }
    // A return of 1 means the route has ended, usually with the holding goal already set, so
    // nothing below may overwrite it.
    if (r.distance < r.radius && aivehArrive(v, b)) return;
    if (!(p->helo.huntFlags & AIVEH_MAINTAIN_SPEED)) {
        b->goal.heading = static_cast<int32_t>(r.bearing);
        // Speed is halved once the distance left to the edge of the radius is less than the
        // vehicle covers before its next decision. At half a metre per step and 16 steps, that is
        // within 8 metres.
        const int64_t steps = b->state == AIVEH_HELO_COMBAT ? 16 : b->period;
        if (r.bearing != 0 && int64_t(r.distance) - r.radius < int64_t(speed) * steps) speed /= 2;
    }
    aivehRouteXY(r, &b->goal);
    int64_t alt;
    if (b->useWaypointZ) {
        alt = r.kind == AIVEH_ROUTE_FIXED ? r.fixed[2] : (r.waypoint ? r.waypoint->pos[2] : v->pos[2]);
        alt = std::max<int64_t>(alt, aiveh_FloorHeight(v, 5 * 65536));
    } else {
        const int64_t h = aiveh_HighFloor(v);
        // A plane's altitude is absolute, any other subtype's is counted from the high floor, and
        // both stay at least minAgl above it. With the floor at 40 metres, altitude 50 and minAgl
        // 30, a plane gets 70 and the others 90.
        alt = p->subtype == AIVEH_SUB_PLANE ? altitude : altitude + h;
        alt = std::max<int64_t>(alt, h + p->helo.minAgl);
    }
    b->goal.altitude = static_cast<int32_t>(std::clamp<int64_t>(alt, INT32_MIN, INT32_MAX));
    b->goal.pitch = 0;
    b->goal.roll = 0;
    b->goal.heading = static_cast<int32_t>(r.bearing);
    b->goalSpeed = speed;
    b->climbLimit = climb;
}

void aiveh_FollowRouteGround(DCB* v, AIVehicleBlock* b) {
    if (!v || !b || !b->params) return;
    int32_t speed = b->state == AIVEH_GROUND_FOLLOWWP ? b->patrolSpeed : b->combatSpeed;
    AIVehRoute& r = b->route;
    // The ground follower steers to waypoint objects only.
    if (r.kind != AIVEH_ROUTE_PATH || aiveh_UpdateRoutePoint(&r, v) == -1) {
        aivehGoalAtSelf(b, v);
        return;
    }
    if (r.distance < r.radius && aivehArrive(v, b)) return;
    const int64_t steps = b->state == AIVEH_GROUND_COMBAT ? 16 : b->period;
    if (int64_t(r.distance) - r.radius < int64_t(speed) * steps) speed /= 2;
    aivehRouteXY(r, &b->goal);
    b->goal.heading = static_cast<int32_t>(r.bearing);
    b->goal.pitch = 0;
    b->goal.roll = 0;
    // Altitude and climb limit are not written on this path, unlike in the air follower.
    b->goalSpeed = speed;
}

// Both versions search the same categories; the air one also treats the object its wingman record
// escorts as commanded.
DCB* aiveh_ChooseTargetAir(DCB* vehicle) { return aivehChoose(vehicle, true); }
DCB* aiveh_ChooseTargetGround(DCB* vehicle) { return aivehChoose(vehicle, false); }

// Raises the alert of the vehicle and of living items of the same side within 100 metres
// (0x640000). People are not scanned and player slots are skipped. Without a person_ext on the
// caller, no neighbour is alarmed.
void aiveh_AlarmNeighbours(DCB* v) {
    if (!v || !v->person_ext) return;
    v->person_ext->alert = 2;
    for (int32_t i = 0; i < dcb_Arrays.itemCount; ++i) {
        DCB* it = &dcb_Arrays.items[i];
        if (!it->def_index || it == v || it->side != v->side) continue;
        if ((it->flags & DCB_DESTROYED) || it->hit_points <= 0 || (it->flags & DCB_PLAYER_SLOT)) continue;
        const int32_t d = math_FastDistance(aivehAbsDiff(it->pos[0], v->pos[0]), aivehAbsDiff(it->pos[1], v->pos[1]),
                                            aivehAbsDiff(it->pos[2], v->pos[2]));
        if (d > 0x640000) continue;
        // An item may have either record or both, so each is tested and set on its own.
        if (it->person_ext) it->person_ext->alert = 2;
        if (it->vehicle_ai) it->vehicle_ai->requestedAlert = 2;
    }
}
