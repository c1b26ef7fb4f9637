// AI vehicle movement: the steps every move function shares (the rope, the client's glide toward the
// host's network goal, the turret, the engine loop and the wakes), the rotor, and the helicopter,
// ground-vehicle, boat and plane models that turn the steering goal into motion on the host, with
// the push-off between neighbours and the ride on a parent object.
//
// Work spread over the steps is phased by the mission id (never by an address), so one seed gives
// one run on every machine. Sines come from the engine's table (10.22).
#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "ai/ai.h"
#include "ai/aiveh.h"
#include "ai/aiveh_draw_link.h"
#include "character/organic_points.h"
#include "engine/math.h"
#include "engine/wsnd.h"
#include "net/netmode.h"
#include "particles/pfx.h"
#include "terrain/env.h"
#include "terrain/trn.h"
#include "world/cam.h"
#include "world/class_util.h"
#include "world/dcb.h"
#include "world/ground.h"
#include "world/itemdef.h"
#include "world/world_state.h"

namespace {

constexpr int32_t kMoveOne = 65536;
constexpr uint32_t kMoveTurretStep = 34636833u;
constexpr uint32_t kMoveRotorFull = 214748352u;
constexpr uint32_t kMoveRotorSpinDown = 46603u;
constexpr int32_t kMoveGearStep = 1598;
constexpr uint32_t kMoveAirborneFlag = 0x2000;
constexpr int32_t kMoveTilt = 0x28000000;
constexpr int32_t kMoveBank = 0x30000000;
// The item's loop sound slots, used as the loop keys too.
constexpr int kMoveEngineLoop = 0, kMoveAttackLoop = 1;
constexpr int kMoveLoopHold = 10;
constexpr uint32_t kMoveNormalRate = 0x10000;
constexpr uint32_t kMoveRotorAudible = 42949671u;
constexpr int32_t kMoveSkidSteer = 0x071C71C0;  // 10 degrees
constexpr int32_t kMoveSkidSpeed = 6144;

int32_t moveSat(int64_t v) { return static_cast<int32_t>(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX)); }
int32_t moveAngleDiff(int32_t to, int32_t from) {
    return static_cast<int32_t>(static_cast<uint32_t>(to) - static_cast<uint32_t>(from));
}
// The turn toward a heading: (difference + bias) >> shift, worked out in 64 bits (a difference near
// half a turn would overflow), within +-limit.
int32_t moveTurnToward(int32_t to, int32_t from, int32_t bias, int32_t shift, int32_t limit) {
    const int64_t turn = (int64_t(moveAngleDiff(to, from)) + bias) >> shift;
    return static_cast<int32_t>(std::clamp<int64_t>(turn, -std::abs(int64_t(limit)), std::abs(int64_t(limit))));
}
int32_t moveSin(uint32_t a) {
    int32_t s, c;
    math_SinCos(a, &s, &c);
    return s;
}
int32_t moveCos(uint32_t a) {
    int32_t s, c;
    math_SinCos(a, &s, &c);
    return c;
}
// A 10.22 product.
int32_t moveMul(int64_t a, int32_t sine) { return moveSat((a * sine) >> 22); }

// The step counter with the vehicle's own offset, so vehicles spread their work over the steps.
uint32_t movePhase(const DCB* v) {
    return static_cast<uint32_t>(world_State.tickCount) + static_cast<uint32_t>(v->mission_id);
}

void moveSetMatrix(DCB* v) {
    const PosRecord p{v->pos[0], v->pos[1], v->pos[2], v->yaw, v->pitch, v->roll};
    math_MatrixFromPosition(&v->matrix, &p);
}

// ---- sounds and effects ----

bool moveDead(const DCB* v) { return (v->flags & DCB_DESTROYED) || v->hit_points <= 0; }

// A loop of the item's sound slot at the point half the vehicle's radius ahead, moving with it.
void moveLoop(DCB* v, int slot, uint32_t rate, int64_t volume) {
    SndTrigSet* set = v->def ? v->def->soundloopSets[slot] : nullptr;
    if (!set || !wsnd_IsEnabled()) return;
    const int64_t ahead = v->radius / 2;
    const int32_t at[3] = {moveSat(v->pos[0] + ((ahead * moveCos(static_cast<uint32_t>(v->yaw))) >> 22)),
                           moveSat(v->pos[1] + ((ahead * moveSin(static_cast<uint32_t>(v->yaw))) >> 22)), v->pos[2]};
    wsnd_AddLoopEmitter(v, set, at, slot, kMoveLoopHold, rate,
                        static_cast<uint16_t>(std::clamp<int64_t>(volume, 0, 0xFFFF)), v->vel);
}

// A ground vehicle's engine grows louder and higher with its speed; a client's never drops below
// a quarter volume and half pitch.
void moveGroundEngine(DCB* v, int32_t speed, bool client) {
    if (moveDead(v) || speed == 0) return;
    const int64_t s = std::llabs(int64_t(speed));
    int64_t volume = std::min<int64_t>(s * 8, 0xFFFF), pitch = std::min<int64_t>(s * 16, 0xFFFF);
    if (client) {
        volume = std::max<int64_t>(volume, 0x4000);
        pitch = std::max<int64_t>(pitch, 0x8000);
    }
    moveLoop(v, kMoveEngineLoop, static_cast<uint32_t>(pitch), volume);
}

// Boats and planes follow the goal speed, volume and pitch alike.
void moveGoalEngine(DCB* v, const AIVehicleBlock* b) {
    if (moveDead(v) || (b->goalSpeed == 0 && aiveh_GroundSpeed(v) == 0)) return;
    int64_t level = std::llabs(int64_t(b->goalSpeed)) * 512;
    if (level > 0xFE00) level = 0xFFFF;
    moveLoop(v, kMoveEngineLoop, static_cast<uint32_t>(level), level);
}

void moveGroundWakes(DCB* v, int32_t speed) {
    if ((movePhase(v) & 3) != 0 || std::llabs(int64_t(speed)) <= 4096) return;
    aiveh_SpawnAtUserPoints(v, v->model, "FX00", "Effect_snowmobilewake");
    aiveh_SpawnAtUserPoints(v, v->model, "FX01", "Effect_DirtWake");
}

void moveBoatWakes(DCB* v, const AIVehicleBlock* b) {
    if ((movePhase(v) & 1) != 0) return;
    if (std::llabs(int64_t(b->goalSpeed)) > 4096) aiveh_SpawnAtUserPoints(v, v->model, "FX00", "Effect_sboatwake");
    if (aiveh_GroundSpeed(v) > 2048) aiveh_SpawnAtUserPoints(v, v->model, "FX01", "Effect_sboatwakef");
}

// "TIRE_SKID" when the steering swings past 10 degrees at speed, on vehicles with tyres.
void moveSkid(DCB* v, int32_t before, int32_t after, int32_t speed) {
    if (before > kMoveSkidSteer || after <= kMoveSkidSteer || std::llabs(int64_t(speed)) <= kMoveSkidSpeed) return;
    if (!v->def || !(v->def->attributes & ITEMATTR_TIRE)) return;
    wsnd_PlayPositional(wsnd_NamedSetByName("TIRE_SKID"), v->pos, v, 255);
}

// ---- neighbours ----

// Another live object that neither carries this one nor rides on it.
bool moveCanPush(const DCB* v, const DCB* o) {
    if (!o || o == v || !o->def || moveDead(o)) return false;
    const DCB* parent = v->parent;
    const DCB* oParent = o->parent;
    return parent != o && oParent != v;
}

// Flying vehicles: every neighbour (only vehicles when `vehiclesOnly`) whose centre lies within the
// two radii, with the height difference counted four times, pushes this one away along the line
// between them by a 32nd of the overlap.
void moveAirPushOff(DCB* v, bool vehiclesOnly) {
    if (!v->neighbours) return;
    for (int32_t n = 0; n < v->neighbour_count; ++n) {
        const DCB* o = v->neighbours[n];
        if (!moveCanPush(v, o) || (vehiclesOnly && o->def->category != ITEM_VEHICLE)) continue;
        const int64_t radii = int64_t(v->radius) + o->radius;
        const int64_t dx = int64_t(v->pos[0]) - o->pos[0], dy = int64_t(v->pos[1]) - o->pos[1];
        const int64_t dz = (int64_t(v->pos[2]) - o->pos[2]) * 4;
        if (std::llabs(dx) >= radii || std::llabs(dy) >= radii || std::llabs(dz) >= radii) continue;
        const int32_t distance =
            math_FastDistance(static_cast<int32_t>(std::llabs(dx)), static_cast<int32_t>(std::llabs(dy)),
                              static_cast<int32_t>(std::llabs(dz)));
        if (distance >= radii || distance <= 0) continue;
        const int64_t push = (radii - distance) / 32;
        v->pos[0] = moveSat(v->pos[0] + dx * push / distance);
        v->pos[1] = moveSat(v->pos[1] + dy * push / distance);
        v->pos[2] = moveSat(v->pos[2] + dz / 4 * push / distance);
    }
}

// How far an object reaches toward a line at `bearing`: half its radius across, its whole radius
// lengthwise.
int64_t moveReach(const DCB* o, uint32_t bearing) {
    const int64_t half = o->radius / 2;
    return half + ((half * std::abs(moveCos(bearing - static_cast<uint32_t>(o->yaw)))) >> 22);
}

// Ground vehicles: neighbours push along the horizontal line between them by a 16th of the overlap.
void moveGroundPushOff(DCB* v) {
    if (!v->neighbours) return;
    for (int32_t n = 0; n < v->neighbour_count; ++n) {
        const DCB* o = v->neighbours[n];
        if (!moveCanPush(v, o)) continue;
        const int64_t dx = int64_t(v->pos[0]) - o->pos[0], dy = int64_t(v->pos[1]) - o->pos[1];
        const int64_t dz = (int64_t(v->pos[2]) - o->pos[2]) * 2;
        if (std::llabs(dx) > INT32_MAX || std::llabs(dy) > INT32_MAX || std::llabs(dz) > INT32_MAX) continue;
        const int32_t distance =
            math_FastDistance(static_cast<int32_t>(std::llabs(dx)), static_cast<int32_t>(std::llabs(dy)),
                              static_cast<int32_t>(std::llabs(dz)));
        const uint32_t line = static_cast<uint32_t>(class_Bearing(moveSat(dx), moveSat(dy)));
        const int64_t overlap = moveReach(v, line) + moveReach(o, line) - distance;
        if (overlap <= 0 || distance <= 0) continue;
        const int64_t flat = std::max<int64_t>(
            math_FastDistance(static_cast<int32_t>(std::llabs(dx)), static_cast<int32_t>(std::llabs(dy)), 0), 1);
        v->pos[0] = moveSat(v->pos[0] + dx * (overlap / 16) / flat);
        v->pos[1] = moveSat(v->pos[1] + dy * (overlap / 16) / flat);
    }
}

// A vehicle on a parent (a ship's deck, a carrier) moves with it and turns about it as it turns.
void moveRideParent(DCB* v) {
    const DCB* p = v->parent;
    if (!p) return;
    const uint32_t turn = static_cast<uint32_t>(p->yaw) - static_cast<uint32_t>(p->prev_pos[3]);
    const int64_t rx = int64_t(v->pos[0]) - p->prev_pos[0], ry = int64_t(v->pos[1]) - p->prev_pos[1];
    const int32_t c = moveCos(turn), s = moveSin(turn);
    v->pos[0] = moveSat(p->pos[0] + ((rx * c - ry * s) >> 22));
    v->pos[1] = moveSat(p->pos[1] + ((rx * s + ry * c) >> 22));
    v->pos[2] = moveSat(int64_t(v->pos[2]) + p->pos[2] - p->prev_pos[2]);
    v->yaw = math_AngleAdd(v->yaw, static_cast<int32_t>(turn));
}

// The host's turret: a fixed traverse per step toward the pending aim, then the aim taken whole.
void moveTurret(AIVehicleBlock* b) {
    const int32_t diff = moveAngleDiff(b->pendingAim[3], b->aim[3]);
    if (std::llabs(int64_t(diff)) > int64_t(kMoveTurretStep) - 1) {
        b->aim[3] = static_cast<int32_t>(static_cast<uint32_t>(b->aim[3]) +
                                         (diff > 0 ? kMoveTurretStep : 0u - kMoveTurretStep));
        return;
    }
    std::copy(b->pendingAim, b->pendingAim + 6, b->aim);
}

// A client glides 1/16 of the way toward the host's network goal each step, the goal itself carried
// on by the vehicle's velocity; the turret follows the pending aim the same way.
void moveClientGlide(DCB* v, AIVehicleBlock* b) {
    if (v->flags & DCB_DESTROYED) return;
    for (int a = 0; a < 3; ++a) {
        b->netGoal[a] = moveSat(int64_t(b->netGoal[a]) + v->vel[a]);
        v->pos[a] = moveSat(int64_t(v->pos[a]) + ((int64_t(b->netGoal[a]) - v->pos[a]) >> 4));
    }
    int32_t* angles[3] = {&v->yaw, &v->pitch, &v->roll};
    for (int a = 0; a < 3; ++a)
        *angles[a] = static_cast<int32_t>(static_cast<uint32_t>(*angles[a]) +
                                          static_cast<uint32_t>(moveAngleDiff(b->netGoal[3 + a], *angles[a]) >> 4));
    for (int a = 3; a < 5; ++a)
        b->aim[a] = static_cast<int32_t>(static_cast<uint32_t>(b->aim[a]) +
                                         static_cast<uint32_t>(moveAngleDiff(b->pendingAim[a], b->aim[a]) >> 4));
}

// Steps 1 and 2 of every move function: the previous position, and the rope. Null without a block.
AIVehicleBlock* moveBegin(DCB* v) {
    if (!v) return nullptr;
    std::copy(v->pos, v->pos + 3, v->prev_pos);
    v->prev_pos[3] = v->yaw;
    v->prev_pos[4] = v->pitch;
    v->prev_pos[5] = v->roll;
    if (!v->vehicle_ai) return nullptr;
    aiveh_UpdateRope(v);
    return v->vehicle_ai;
}

void moveOntoFloor(DCB* v, AIVehicleBlock* b) {
    const int32_t floor = aiveh_FloorHeight(v, 0);
    b->floorCache = floor;
    if (v->pos[2] < floor) v->pos[2] = floor;
    if (v->vel[2] < 0) v->vel[2] = 0;
}

int32_t moveClampAbs(int32_t v, int32_t limit) { return std::clamp(v, -std::abs(limit), std::abs(limit)); }

// The end of a host flight step, shared by helicopters and planes: a stop without goal speed, the
// climb limit, the move, the floor (read every eighth step), the airborne mark, resting on the floor,
// and the turret. Returns whether the vehicle is airborne.
bool moveFlyStep(DCB* v, AIVehicleBlock* b) {
    if (b->goalSpeed == 0 && aiveh_GroundSpeed(v) < 384) v->vel[0] = v->vel[1] = 0;
    v->vel[2] = moveClampAbs(v->vel[2], b->climbLimit);
    for (int a = 0; a < 3; ++a) v->pos[a] = moveSat(int64_t(v->pos[a]) + v->vel[a]);
    if ((movePhase(v) & 7) == 0) b->floorCache = aiveh_FloorHeight(v, 0);
    const bool airborne = int64_t(v->pos[2]) >= int64_t(b->floorCache) + 5 * kMoveOne;
    b->airborne = airborne ? 1 : 0;
    if (airborne) v->flags |= kMoveAirborneFlag;
    else v->flags &= ~kMoveAirborneFlag;
    if (v->pos[2] <= b->floorCache) {
        v->pos[2] = b->floorCache;
        if (v->vel[2] < 0) v->vel[2] = 0;
    }
    moveTurret(b);
    return airborne;
}

// ---- helicopter flight ----

void moveHeloFlight(DCB* v, AIVehicleBlock* b) {
    const AIParams* p = b->params;
    const int32_t turn = p->helo.turnRate;
    v->yaw = math_AngleAdd(v->yaw, moveTurnToward(b->goal.heading, v->yaw, 4, 3, turn));
    v->pitch = moveSat(int64_t(v->pitch) - int64_t(b->goalSpeed) * 256);
    if (std::abs(b->sideSpeed) < kMoveOne) v->roll = moveSat(int64_t(v->roll) - int64_t(b->sideSpeed) * 2048);
    v->vel[2] = moveSat(int64_t(v->vel[2]) + ((int64_t(b->goal.altitude) - v->pos[2] + 64) >> 7));
    // Bank into the turn by the slip between the heading and the motion; pitch back when too fast.
    const int32_t speed = std::min(aiveh_GroundSpeed(v), 4 * kMoveOne);
    const uint32_t course = static_cast<uint32_t>(class_Bearing(v->vel[0], v->vel[1]));
    const uint32_t slip = static_cast<uint32_t>(v->yaw) - course;
    v->roll = moveClampAbs(moveSat(int64_t(v->roll) - int64_t(moveMul(speed, moveSin(slip)) / 2) * 4096), kMoveBank);
    const int32_t forward = moveMul(speed, moveCos(slip));
    if (std::abs(forward) > std::abs(b->goalSpeed))
        v->pitch = moveSat(int64_t(v->pitch) + (int64_t(forward) - b->goalSpeed) * 256);
    v->pitch = moveClampAbs(v->pitch, kMoveTilt);
    const int32_t lift = moveMul(speed, moveSin(static_cast<uint32_t>(v->pitch)));
    v->vel[2] = moveSat(int64_t(v->vel[2]) + (lift > 0 ? lift / 4 : lift / 32));
    // Thrust from the tilt, turned by the heading. The bank pushes toward the inside of the turn:
    // a turn to the left (the nose left of the motion) rolls the helicopter negative, and that roll
    // pushes it to the left, so the helicopter closes on its goal instead of circling it.
    const int32_t thrust = moveMul(2505, -moveSin(static_cast<uint32_t>(v->pitch)));
    const int32_t side = -moveMul(1670, moveSin(static_cast<uint32_t>(v->roll)));
    const int32_t cy = moveCos(static_cast<uint32_t>(v->yaw)), sy = moveSin(static_cast<uint32_t>(v->yaw));
    v->vel[0] = moveSat(int64_t(v->vel[0]) + ((int64_t(thrust) * cy - int64_t(side) * sy) >> 22));
    v->vel[1] = moveSat(int64_t(v->vel[1]) + ((int64_t(thrust) * sy + int64_t(side) * cy) >> 22));
    // A small wobble that depends on where the helicopter is, then the tilt levels out.
    const int32_t k = static_cast<int32_t>(static_cast<uint32_t>(v->pos[0] + static_cast<uint32_t>(v->pos[1])) << 14);
    v->roll = static_cast<int32_t>(static_cast<uint32_t>(v->roll) + static_cast<uint32_t>((k >> 12) ^ 0x16968));
    v->pitch = static_cast<int32_t>(static_cast<uint32_t>(v->pitch) + static_cast<uint32_t>((k >> 12) ^ 0x29694));
    v->pitch -= (v->pitch + 16) >> 5;
    v->roll -= (v->roll + 16) >> 5;
    v->vel[0] = moveSat((int64_t(v->vel[0]) * 254) >> 8);
    v->vel[1] = moveSat((int64_t(v->vel[1]) * 254) >> 8);
    v->vel[2] = moveSat((int64_t(v->vel[2]) * 240 + 128) >> 8);
    const bool moving = v->vel[0] || v->vel[1] || v->vel[2];
    if ((movePhase(v) & 1) == 0 && b->airborne && moving && !moveDead(v)) moveAirPushOff(v, true);
    const bool airborne = moveFlyStep(v, b);
    b->gear = airborne ? (b->gear > 0xFFFF - kMoveGearStep ? 0xFFFF : b->gear + kMoveGearStep)
                       : std::max(b->gear - kMoveGearStep, 0);
}

// ---- ground driving ----

// The ground at the four corners (front-left, rear-left, front-right, rear-right): the vehicle
// rests on the three highest; pitch and roll come from the side and end without the lowest.
void moveGroundContact(DCB* v, AIVehicleBlock* b) {
    const int32_t cy = moveCos(static_cast<uint32_t>(v->yaw)), sy = moveSin(static_cast<uint32_t>(v->yaw));
    const int32_t f = 0x2C000, s = 0xB000;
    const int32_t along[4] = {f, -f, f, -f}, across[4] = {s, s, -s, -s};
    int32_t h[4];
    int32_t lowest = 0;
    for (int i = 0; i < 4; ++i) {
        const int32_t dx = moveSat((int64_t(along[i]) * cy - int64_t(across[i]) * sy) >> 22);
        const int32_t dy = moveSat((int64_t(along[i]) * sy + int64_t(across[i]) * cy) >> 22);
        h[i] = organic_FindGround(v, dx, dy, 2 * kMoveOne, kMoveOne, 0);
        if (h[i] < h[lowest]) lowest = i;
    }
    int64_t sum = 0;
    for (int i = 0; i < 4; ++i)
        if (i != lowest) sum += h[i];
    const int32_t height = static_cast<int32_t>(sum / 3);
    const bool lowLeft = lowest == 0 || lowest == 1, lowFront = lowest == 0 || lowest == 2;
    const int32_t pitchDiff = std::clamp(lowLeft ? h[2] - h[3] : h[0] - h[1], -5 * kMoveOne, 5 * kMoveOne);
    const int32_t rollDiff = std::clamp(lowFront ? h[1] - h[3] : h[0] - h[2], -0x14000, 0x14000);
    v->spin[1] = std::clamp(moveSat(int64_t(v->spin[1]) + ((int64_t(pitchDiff) * 2048 - v->pitch + 4) >> 2)),
                            -0x01000000, 0x01000000);
    v->spin[2] = std::clamp(moveSat(int64_t(v->spin[2]) + ((int64_t(rollDiff) * 8192 - v->roll + 4) >> 2)), -0x01000000,
                            0x01000000);
    const int32_t pull = std::max(moveSat((int64_t(height) - v->pos[2] + 2) >> 2), -2672);
    if (v->pos[2] < height && v->vel[2] < -7680) {
        // Dropped onto the ground too fast: wrecked.
        v->pos[2] = height;
        aiveh_Post(v, AIVEH_MSG_DEAD, 0.0f, 0);
    }
    v->vel[2] = std::min(moveSat(int64_t(v->vel[2]) + pull), 2004);
    v->pos[2] = std::max(v->pos[2], moveSat(int64_t(height) - 0x3000));
    b->floorCache = height;
    b->groundSpeed = moveMul(moveMul(b->groundSpeed, moveCos(static_cast<uint32_t>(v->spin[0]) * 16)),
                             moveCos(static_cast<uint32_t>(v->pitch)));
}

void moveGroundDrive(DCB* v, AIVehicleBlock* b) {
    const AIParams* p = b->params;
    const int32_t rate = b->goalSpeed == 0 ? 0 : moveTurnToward(b->goal.heading, v->yaw, 32, 6, p->ground.turnRate);
    v->spin[0] = rate;
    v->yaw = math_AngleAdd(v->yaw, rate);
    const int32_t k = static_cast<int32_t>(static_cast<uint32_t>(v->pos[0] + static_cast<uint32_t>(v->pos[1])) << 14);
    v->spin[2] = math_AngleAdd(v->spin[2], ((k >> 12) ^ 0x2D2D) >> 8);
    v->spin[1] = math_AngleAdd(v->spin[1], ((k >> 12) ^ 0x52D2) >> 8);
    const int32_t step = std::clamp(moveSat((int64_t(b->goalSpeed) - b->groundSpeed + 32) >> 6), -128, 128);
    b->groundSpeed = step == 0 ? b->goalSpeed : b->groundSpeed + step;
    if (std::abs(b->groundSpeed) < 48) b->groundSpeed = 0;
    v->vel[0] = moveMul(b->groundSpeed, moveCos(static_cast<uint32_t>(v->yaw)));
    v->vel[1] = moveMul(b->groundSpeed, moveSin(static_cast<uint32_t>(v->yaw)));
    v->pos[0] = moveSat(int64_t(v->pos[0]) + v->vel[0]);
    v->pos[1] = moveSat(int64_t(v->pos[1]) + v->vel[1]);
    b->wheelAngle += static_cast<uint32_t>(b->groundSpeed) * 8192u;
    const int32_t steering = b->steering;
    b->steering = moveSat(int64_t(rate) * -12);
    moveSkid(v, steering, b->steering, b->groundSpeed);
    moveGroundEngine(v, b->groundSpeed, false);
    moveGroundWakes(v, b->groundSpeed);
    if ((movePhase(v) & 3) == 0) moveGroundContact(v, b);
    v->pos[2] = moveSat(int64_t(v->pos[2]) + v->vel[2]);
    v->roll = moveClampAbs(moveSat(int64_t(v->roll) + v->spin[2]), kMoveTilt);
    v->pitch = moveClampAbs(moveSat(int64_t(v->pitch) + v->spin[1]), kMoveTilt);
    v->vel[2] = moveSat((int64_t(v->vel[2]) * 249) >> 8);
    v->spin[1] = moveSat((int64_t(v->spin[1]) * 242) >> 8);
    v->spin[2] = moveSat((int64_t(v->spin[2]) * 242) >> 8);
    if ((movePhase(v) & 3) == 2 && b->groundSpeed != 0) moveGroundPushOff(v);
    moveRideParent(v);
    moveTurret(b);
}

// ---- boats ----

// What sets the three boat kinds apart: the turn, how roll and pitch follow turn and speed, and the
// bobbing on the water.
struct MoveBoatKind {
    int32_t bias, shift;
    int32_t rollFromTurn;  // 0: none
    int32_t pitchShift;    // -1: none
    int32_t phaseShift, phaseFrames;
    double phaseScale;
    int32_t bobPitch, bobRoll;
};
constexpr MoveBoatKind kMoveBoat{8, 4, 512, 11, 12, 4, 1.0 / 256.0, 1 << 24, 0x230000};
constexpr MoveBoatKind kMoveRotorBoat{32, 6, 256, 8, 16, 1, 0.004761905, 0x320000, 0x60000};
constexpr MoveBoatKind kMoveFlatBoat{32, 7, 0, -1, 16, 1, 0.004761905, 0, 0};

int32_t moveSinRadians(double r) { return moveSin(math_RadiansToAngle(r)); }
int32_t moveCosRadians(double r) { return moveCos(math_RadiansToAngle(r)); }

void moveBoat(DCB* v, const MoveBoatKind& k, bool rotor) {
    AIVehicleBlock* b = moveBegin(v);
    if (!b) return;
    const bool stopped = b->state == AIVEH_GROUND_PRETTY || b->state == AIVEH_GROUND_DEAD;
    if (stopped) {
        if (b->params->subtype != AIVEH_SUB_BOAT) return;
        b->goalSpeed = 0;
    }
    if (rotor) aiveh_Rotor(v, b, AIVEH_GROUND_PRETTY, 0);
    moveGoalEngine(v, b);
    moveBoatWakes(v, b);
    if (!class_IsHost()) {
        moveClientGlide(v, b);
        return;
    }
    const int32_t rate = moveTurnToward(b->goal.heading, v->yaw, k.bias, k.shift, b->params->ground.turnRate);
    v->yaw = math_AngleAdd(v->yaw, rate);
    const int32_t cy = moveCos(static_cast<uint32_t>(v->yaw)), sy = moveSin(static_cast<uint32_t>(v->yaw));
    v->vel[0] = moveSat(((int64_t(v->vel[0]) + (moveMul(b->goalSpeed, cy) >> 6)) * 252) >> 8);
    v->vel[1] = moveSat(((int64_t(v->vel[1]) + (moveMul(b->goalSpeed, sy) >> 6)) * 252) >> 8);
    const int32_t speed = aiveh_GroundSpeed(v);
    if (b->goalSpeed == 0 && speed < 384) v->vel[0] = v->vel[1] = 0;
    const uint32_t slip = static_cast<uint32_t>(v->yaw) - static_cast<uint32_t>(class_Bearing(v->vel[0], v->vel[1]));
    v->roll = k.rollFromTurn ? moveSat(int64_t(moveMul(speed, moveSin(slip))) * k.rollFromTurn) : 0;
    v->pitch = k.pitchShift >= 0 ? moveSat(int64_t(speed) << k.pitchShift) : 0;
    v->pos[0] = moveSat(int64_t(v->pos[0]) + v->vel[0]);
    v->pos[1] = moveSat(int64_t(v->pos[1]) + v->vel[1]);
    const int32_t water = env_State.waterHeight;
    if (trn_GetHeightSmooth(v->pos[0], v->pos[1]) < water) {
        // Afloat: the boat bobs with the frame counter, even standing still.
        const int64_t along = (int64_t(v->pos[0]) + v->pos[1]) >> k.phaseShift;
        const double phase = static_cast<double>(along + int64_t(k.phaseFrames) * world_State.tickCount) * k.phaseScale;
        const int32_t z = moveSat(int64_t(water) - 1024 - moveMul(1224, moveSinRadians(3.1 * phase)));
        v->pitch = moveSat(int64_t(v->pitch) + moveMul(k.bobPitch, moveCosRadians(1.6 * phase)));
        v->roll = moveSat(int64_t(v->roll) + moveMul(k.bobRoll, moveSinRadians(2.4 * phase)));
        v->vel[2] = moveSat(int64_t(z) - v->pos[2]);
        v->pos[2] = z;
    }
    moveTurret(b);
}

// ---- planes ----

constexpr int32_t kMovePlanePitchRate = 994205;
constexpr int32_t kMovePlanePitch = 298261600;  // about 25 degrees

bool movePlaneHasRotor(const DCB* v) { return v->def && (v->def->kind.helo.rotor1 || v->def->kind.helo.rotor2); }

void movePlaneFlight(DCB* v, AIVehicleBlock* b) {
    const AIParams* p = b->params;
    v->yaw = math_AngleAdd(v->yaw, moveTurnToward(b->goal.heading, v->yaw, 4, 3, p->helo.turnRate));
    v->vel[2] = moveSat(int64_t(v->vel[2]) + ((int64_t(b->goal.altitude) - v->pos[2] + 64) >> 7));
    // Climbing pitches the nose up, within 0..25 degrees; the limits are signed, so a nose below the
    // horizon is raised to level rather than thrown to the upper limit.
    const int32_t rate = std::clamp(moveSat(-int64_t(v->vel[2]) * 32), 0, kMovePlanePitchRate);
    v->pitch = std::clamp(moveSat(int64_t(v->pitch) + rate), 0, kMovePlanePitch);
    const int32_t speed = std::min(aiveh_GroundSpeed(v), 4 * kMoveOne);
    const uint32_t slip = static_cast<uint32_t>(v->yaw) - static_cast<uint32_t>(class_Bearing(v->vel[0], v->vel[1]));
    v->roll = moveSat(int64_t(moveMul(speed, moveSin(slip))) * -8192);
    const int32_t cy = moveCos(static_cast<uint32_t>(v->yaw)), sy = moveSin(static_cast<uint32_t>(v->yaw));
    v->vel[0] = moveSat(((int64_t(v->vel[0]) + moveMul(b->goalSpeed, cy) / 128) * 254) >> 8);
    v->vel[1] = moveSat(((int64_t(v->vel[1]) + moveMul(b->goalSpeed, sy) / 128) * 254) >> 8);
    v->vel[2] = moveSat((int64_t(v->vel[2]) * 240) >> 8);
    v->roll -= v->roll >> 5;
    v->pitch -= v->pitch >> 5;
    if ((movePhase(v) & 1) == 0) moveAirPushOff(v, false);
    moveFlyStep(v, b);
}

}  // namespace

void aiveh_PlaneMove(DCB* v) {
    AIVehicleBlock* b = moveBegin(v);
    if (!b || b->state == AIVEH_HELO_DEAD) return;
    const bool rotor = movePlaneHasRotor(v);
    if (!rotor && b->state == AIVEH_HELO_PRETTY) return;
    const int32_t running = rotor ? aiveh_Rotor(v, b, AIVEH_HELO_PRETTY, 0) : 1;
    moveGoalEngine(v, b);
    if (!class_IsHost()) {
        moveClientGlide(v, b);
        return;
    }
    if (!running) return;  // held on its floor by the rotor
    movePlaneFlight(v, b);
}

void aiveh_BoatMove(DCB* v) { moveBoat(v, kMoveBoat, false); }
void aiveh_CbbtMove(DCB* v) { moveBoat(v, kMoveRotorBoat, true); }
void aiveh_CjbtMove(DCB* v) { moveBoat(v, kMoveFlatBoat, false); }

void aiveh_UpdateRope(DCB* v) {
    AIVehicleBlock* b = v ? v->vehicle_ai : nullptr;
    if (!b) return;
    for (int r = 0; r < 2; ++r) {
        if (b->ropeDir[r] > 0) {
            b->ropeExtent[r] = moveSat(int64_t(b->ropeExtent[r]) + b->ropeRate[r]);
            if (b->ropeExtent[r] > kMoveOne) {
                b->ropeExtent[r] = kMoveOne;
                b->ropeDir[r] = 0;
            }
        } else if (b->ropeDir[r] < 0) {
            b->ropeExtent[r] = moveSat(int64_t(b->ropeExtent[r]) - b->ropeRate[r]);
            if (b->ropeExtent[r] < 0) {
                b->ropeExtent[r] = 0;
                b->ropeDir[r] = 0;
            }
        }
    }
    // The first rope hangs from the model's "attach" point and sways a little at its end (about
    // 18.7 m below at full length).
    FixVec attach{v->pos[0], v->pos[1], v->pos[2]};
    organic_GetUserPoint(v, "attach", &attach, nullptr);
    b->ropeAttach[1] = b->ropeAttach[0];
    b->ropeAttach[0] = attach.z;
    const double t = double(world_State.tickCount) * 4.0 / 256.0;
    b->ropeBottom = moveSat(int64_t(attach.z) + std::llround(3224.0 * std::cos(t * 4.1 + 14.0)) -
                            28 * (2 * int64_t(b->ropeExtent[0]) / 3));
}

void aiveh_StartRope(DCB* v, int32_t rope, int32_t direction, float seconds) {
    AIVehicleBlock* b = v ? v->vehicle_ai : nullptr;
    if (!b || rope < 1 || rope > 2 || (direction != 1 && direction != -1)) return;
    const int32_t r = rope - 1;
    if (!(seconds > 0.0f)) {
        // No duration (or none that makes sense): the rope is where it goes at once.
        b->ropeExtent[r] = direction > 0 ? kMoveOne : 0;
        b->ropeDir[r] = 0;
        return;
    }
    const double rate = 0.016 * 65536.0 / static_cast<double>(seconds);
    b->ropeRate[r] = static_cast<int32_t>(std::clamp(rate, 1.0, 65536.0));
    b->ropeDir[r] = direction;
}

int32_t aiveh_SpawnAtUserPoints(DCB* v, const ModelNode* model, const char* point, const char* effect) {
    if (!v || !model || !point || !effect) return 0;
    const double reach = ((world_State.tickCount & 3) == 0 ? 600.0 : 300.0) * kMoveOne;
    const double dx = double(v->pos[0]) - cam_State.position[0], dy = double(v->pos[1]) - cam_State.position[1],
                 dz = double(v->pos[2]) - cam_State.position[2];
    if (dx * dx + dy * dy + dz * dz > reach * reach) return 0;
    return pfx_SpawnAtModelPoints(v, model, point, effect);
}

void aiveh_ReattachDownwash(DCB* vehicle) {
    AIVehicleBlock* b = vehicle ? vehicle->vehicle_ai : nullptr;
    if (!b || !b->side || !(b->side->words[6] & 0xFFFF)) return;
    // The restarted mission may have given the vehicle its volume already (a reset empties them all).
    int32_t handle = 0;
    for (int32_t i = 0; i < ENV_DOWNWASH_VOLUMES && !handle; ++i)
        if (env_State.downwash[i].owner == vehicle) handle = i | 0x8000;
    if (!handle)
        handle = env_AddDownwash(vehicle, 12 * kMoveOne, 15 * kMoveOne, static_cast<int32_t>(b->rotorSpeed / 3276));
    b->side->words[6] = (b->side->words[6] & ~0xFFFF) | (handle & 0xFFFF);
}

int32_t aiveh_Rotor(DCB* v, AIVehicleBlock* b, int32_t stopState, int32_t downwash) {
    if (!v || !b) return 0;
    if (b->rotorAccel == 0) {
        const uint32_t roll = math_Rand3() % 100;
        b->rotorAccel = roll < 34 ? 186413 : roll < 67 ? 163110 : 139809;
    }
    if (b->state == stopState)
        b->rotorSpeed = b->rotorSpeed > kMoveRotorSpinDown ? b->rotorSpeed - kMoveRotorSpinDown : 0;
    else b->rotorSpeed = std::min<uint32_t>(b->rotorSpeed + static_cast<uint32_t>(b->rotorAccel), kMoveRotorFull);
    b->rotorAngle += b->rotorSpeed;
    if (downwash) {
        moveSetMatrix(v);
        const int32_t strength = static_cast<int32_t>(b->rotorSpeed / 3276);
        int32_t handle = b->side->words[6] & 0xFFFF;
        if (!handle) {
            handle = env_AddDownwash(v, 12 * kMoveOne, 15 * kMoveOne, strength);
            b->side->words[6] = (b->side->words[6] & ~0xFFFF) | (handle & 0xFFFF);
        }
        if (handle) env_UpdateDownwash(handle, v, &v->matrix, 30 * kMoveOne, strength);
    }
    if (b->rotorSpeed > kMoveRotorAudible) moveLoop(v, kMoveEngineLoop, kMoveNormalRate, 0xFFFF);
    if (class_IsHost() && b->rotorSpeed < kMoveRotorFull) {
        moveOntoFloor(v, b);
        return 0;
    }
    return 1;
}

void aiveh_HeloMove(DCB* v) {
    AIVehicleBlock* b = moveBegin(v);
    if (!b) return;
    if (b->state == AIVEH_HELO_DEAD) {
        moveOntoFloor(v, b);
        return;
    }
    if (b->attackSwitch) moveLoop(v, kMoveAttackLoop, kMoveNormalRate, 0xFFFF);
    if ((movePhase(v) & 3) == 0 && v->hit_points == 1) {
        const int32_t smoke = pfx_FindEffect("Effect_DebrisSmokes");
        if (smoke > 0) pfx_SpawnAt(v, nullptr, v->pos, smoke);
    }
    if (!class_IsHost()) {
        aiveh_Rotor(v, b, AIVEH_HELO_PRETTY, 1);
        moveClientGlide(v, b);
        return;
    }
    if (!aiveh_Rotor(v, b, AIVEH_HELO_PRETTY, 1)) {
        b->gear = std::max(b->gear - kMoveGearStep, 0);
        return;
    }
    moveHeloFlight(v, b);
}

void aiveh_GroundMove(DCB* v) {
    AIVehicleBlock* b = moveBegin(v);
    if (!b || b->state == AIVEH_GROUND_DEAD) return;
    if (!class_IsHost()) {
        const int32_t yaw = v->yaw, steering = b->steering;
        moveClientGlide(v, b);
        // The steering shown is the turn the client sees, as the host sets it from its yaw rate.
        const int32_t speed = aiveh_GroundSpeed(v);
        moveGroundEngine(v, speed, true);
        moveGroundWakes(v, speed);
        b->steering = moveSat(int64_t(moveAngleDiff(v->yaw, yaw)) * -12);
        b->wheelAngle += static_cast<uint32_t>(speed) * 8192u;
        moveSkid(v, steering, b->steering, speed);
        return;
    }
    if (b->state == AIVEH_GROUND_PRETTY) return;
    moveGroundDrive(v, b);
}

void aiveh_TrainMove(DCB* v) { aiveh_GroundMove(v); }

int32_t aiveh_RopeExtension(const DCB* v, int32_t rope) {
    const AIVehicleBlock* b = v ? v->vehicle_ai : nullptr;
    if (!b || rope < 1 || rope > 2) return 0;
    return std::clamp(b->ropeExtent[rope - 1], 0, 0xFFFF);
}
uint32_t aiveh_HeloRotorSpeed(const DCB* v) { return v && v->vehicle_ai ? v->vehicle_ai->rotorSpeed : 0; }
uint32_t aiveh_HeloRotorAngle(const DCB* v) { return v && v->vehicle_ai ? v->vehicle_ai->rotorAngle : 0; }
int32_t aiveh_HeloGearValue(const DCB* v) { return v && v->vehicle_ai ? v->vehicle_ai->gear : 0; }
void aiveh_HeloTurretAim(const DCB* v, int32_t* yaw, int32_t* pitch) {
    const AIVehicleBlock* b = v ? v->vehicle_ai : nullptr;
    if (yaw) *yaw = b ? b->aim[3] : 0;
    if (pitch) *pitch = b ? b->aim[4] : 0;
}
