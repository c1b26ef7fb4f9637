// The AI words of the 1460-byte object save record: written from a vehicle's block and read back.
//
// Object references travel as 1-based indices in the whole object block (0 none) and the current
// manoeuvre as its id, never as an address. A record is checked whole before anything of the block
// changes: a state outside the table, an index outside the object block, an unknown manoeuvre or a
// negative decision period refuses the record with a log line, and the block keeps what it had.
#include <cstring>

#include "ai/aiveh.h"
#include "engine/util.h"
#include "platform/bytes.h"
#include "world/dcb.h"

namespace {

enum : int32_t {
    kSaveState = 476,
    kSaveRoute = 516,
    kSaveReservedA = 564,
    kSaveCommanded = 612,
    kSaveTimers = 624,
    kSaveRounds = 676,
    kSaveMotion = 684,  // the motion words below, up to kSaveLastWeapon
    kSaveLastWeapon = 888,
    kSaveRope = 900,
    kSaveAim = 924,
    kSavePendingAim = 948,
    kSaveGoal = 972,
    kSaveReservedB = 1008,
    kSaveAttackSwitch = 1249,
    kSaveWeaponPitch = 1252,
    kSaveSide = 1260,
    kSaveManoeuvreLow = 1284,
    kSaveManoeuvreHigh = 1286,
};
static_assert(kSaveManoeuvreHigh + 2 <= kAivehSaveRecord, "the AI words fit the record");
static_assert(kSaveMotion + 152 <= kSaveLastWeapon, "the motion words end before the last weapon");

int32_t aivehSaveIndex(const DCB* o) { return o ? dcb_PersonIndex(o) : 0; }

// The object of a 1-based index; false for an index outside the object block.
bool aivehSaveObject(int32_t index, DCB** out) {
    *out = nullptr;
    if (index == 0) return true;
    if (index < 0 || index > DCB_TOTAL) return false;
    *out = dcb_PersonFromIndex(index);
    return *out != nullptr;
}

// The words of the block in record order, shared by the writer and the reader so both walk one list.
struct AivehSaveWords {
    int32_t* at;
    int32_t offset;
    int32_t count;
};

template <typename F>
void aivehSaveWalk(AIVehicleBlock& b, F&& each) {
    const AivehSaveWords words[] = {
        {&b.state, kSaveState, 1},
        {&b.nextState, kSaveState + 4, 1},
        {&b.homeState, kSaveState + 8, 1},
        {&b.period, kSaveState + 12, 1},
        {&b.stepAccum, kSaveState + 16, 1},
        {&b.flareCountdown, kSaveState + 20, 1},
        {&b.nextFlare, kSaveState + 24, 1},
        {&b.intactClearance, kSaveState + 32, 1},
        {&b.wreckClearance, kSaveState + 36, 1},
        {&b.route.kind, kSaveRoute, 3},  // kind, path, point
        {b.route.fixed, kSaveRoute + 16, 4},
        {reinterpret_cast<int32_t*>(&b.route.bearing), kSaveRoute + 32, 1},
        {&b.route.distance, kSaveRoute + 36, 3},  // distance, radius, heading
        {b.saveReserved, kSaveReservedA, 12},
        {&b.blindTime, kSaveTimers, 3},            // blind time, reaction countdown, review timer
        {&b.aimSkill, kSaveTimers + 12, 3},        // aim skill, drive skill, circling direction
        {&b.requestedAlert, kSaveTimers + 24, 3},  // requested alert, alert, unarmed
        {&b.combatSpeed, kSaveTimers + 36, 3},     // combat speed, patrol speed, altitude offset
        {reinterpret_cast<int32_t*>(&b.readiness), kSaveTimers + 48, 1},
        {b.rounds, kSaveRounds, 2},
        {&b.lastWeapon, kSaveLastWeapon, 1},
        {reinterpret_cast<int32_t*>(&b.mountCycle), kSaveLastWeapon + 4, 1},
        {&b.useWaypointZ, kSaveLastWeapon + 8, 1},
        {b.ropeDir, kSaveRope, 2},
        {b.ropeRate, kSaveRope + 8, 2},
        {b.ropeExtent, kSaveRope + 16, 2},
        {b.aim, kSaveAim, 6},
        {b.pendingAim, kSavePendingAim, 6},
        {&b.goal.x, kSaveGoal, 6},
        {&b.sideSpeed, kSaveGoal + 24, 3},  // sideways speed, goal speed, climb limit
        {b.saveReserved + 12, kSaveReservedB, 1},
        {reinterpret_cast<int32_t*>(&b.weaponPitch), kSaveWeaponPitch, 1},
        // The motion the vehicle's own step carries from one tick to the next (rotor, gear, wheels,
        // ropes, the network goal, the lead solutions, the last impact), so a restored vehicle
        // drives on at the speed it had.
        {reinterpret_cast<int32_t*>(&b.rotorSpeed), kSaveMotion, 2},  // rotor speed, rotor angle
        {&b.rotorAccel, kSaveMotion + 8, 5},  // rotor acceleration, gear, floor cache, airborne, ground speed
        {reinterpret_cast<int32_t*>(&b.wheelAngle), kSaveMotion + 28, 1},
        {&b.steering, kSaveMotion + 32, 1},
        {b.ropeAttach, kSaveMotion + 36, 2},
        {b.netGoal, kSaveMotion + 44, 6},
        {&b.lead[0][0], kSaveMotion + 68, 12},
        {&b.pendingOffset, kSaveMotion + 116, 1},
        {b.lastImpact, kSaveMotion + 120, 6},
        {&b.ropeBottom, kSaveMotion + 144, 2},  // rope bottom, lowest rider
    };
    for (const AivehSaveWords& w : words) each(w);
}

bool aivehSaveState(int32_t s) { return s >= 0 && s < AIVEH_STATE_COUNT; }

// Decision period, step count, countdowns and timers: never negative and far below the ends of their
// words (a day of ticks is under 2^23), so the steps that add to them cannot wrap.
bool aivehSaveTimers(const AIVehicleBlock& b) {
    constexpr int32_t kMax = 1 << 24;
    for (int32_t t :
         {b.period, b.stepAccum, b.flareCountdown, b.nextFlare, b.blindTime, b.reactCountdown, b.reviewTimer})
        if (t < 0 || t > kMax) return false;
    return b.circleDir >= -1 && b.circleDir <= 1;
}

// The motion words the steps add to in 32 bits: the gear a 16-bit fraction, the flag 0 or 1 and the
// speeds and offsets far from the ends of their words.
bool aivehSaveMotion(const AIVehicleBlock& b) {
    constexpr int32_t kMax = 1 << 28;
    for (int32_t v : {b.groundSpeed, b.steering, b.pendingOffset, b.rotorAccel})
        if (v < -kMax || v > kMax) return false;
    return b.gear >= 0 && b.gear <= 0xFFFF && (b.airborne == 0 || b.airborne == 1);
}

// The manoeuvre id as the record's two halves name it: ids 0-4 counted from the table's first entry,
// the others from the entry 0x10000. -1 for an entry the table does not have.
int32_t aivehSaveManoeuvre(uint16_t low, uint16_t high) {
    const int32_t id = high ? 0x10000 + low : low;
    return aiveh_FindManoeuvre(id) ? id : -1;
}

}  // namespace

int32_t aiveh_SaveBlocks(uint8_t* record, DCB* vehicle) {
    AIVehicleBlock* b = vehicle ? vehicle->vehicle_ai : nullptr;
    if (!record || !b) return -1;
    aivehSaveWalk(*b, [&](const AivehSaveWords& w) {
        for (int32_t i = 0; i < w.count; ++i) put_i32le(record + w.offset + 4 * i, w.at[i]);
    });
    put_i32le(record + kSaveRoute + 12, aivehSaveIndex(b->route.waypoint));
    put_i32le(record + kSaveCommanded, aivehSaveIndex(b->commandedTarget));
    put_i32le(record + kSaveCommanded + 4, aivehSaveIndex(b->target));
    put_i32le(record + kSaveCommanded + 8, aivehSaveIndex(b->lastAttacker));
    record[kSaveAttackSwitch] = b->attackSwitch;
    std::memcpy(record + kSaveSide, b->side->words, sizeof b->side->words);
    if (aiveh_IsHelo(b)) {
        const uint32_t id = static_cast<uint32_t>(b->side->words[0]);
        put_u16le(record + kSaveManoeuvreLow, static_cast<uint16_t>(id & 0xFFFF));
        put_u16le(record + kSaveManoeuvreHigh, static_cast<uint16_t>(id >> 16));
    }
    return 0;
}

int32_t aiveh_LoadBlocks(const uint8_t* record, DCB* vehicle) {
    AIVehicleBlock* b = vehicle ? vehicle->vehicle_ai : nullptr;
    if (!record || !b) return -1;
    AIVehicleBlock copy = *b;
    AIVehSideRecord side = *b->side;
    aivehSaveWalk(copy, [&](const AivehSaveWords& w) {
        for (int32_t i = 0; i < w.count; ++i) w.at[i] = get_i32le(record + w.offset + 4 * i);
    });
    std::memcpy(side.words, record + kSaveSide, sizeof side.words);
    const char* fault = nullptr;
    DCB* waypoint = nullptr;
    DCB* refs[3] = {};
    if (!aivehSaveState(copy.state) || !aivehSaveState(copy.nextState) || !aivehSaveState(copy.homeState))
        fault = "state outside the table";
    else if (!aivehSaveTimers(copy)) fault = "timer or circling direction outside its range";
    else if (!aivehSaveMotion(copy)) fault = "motion word outside its range";
    else if (!aivehSaveObject(get_i32le(record + kSaveRoute + 12), &waypoint))
        fault = "waypoint outside the object block";
    for (int32_t i = 0; i < 3 && !fault; ++i)
        if (!aivehSaveObject(get_i32le(record + kSaveCommanded + 4 * i), &refs[i]))
            fault = "object reference outside the object block";
    if (!fault && aiveh_IsHelo(b)) {
        const int32_t id =
            aivehSaveManoeuvre(get_u16le(record + kSaveManoeuvreLow), get_u16le(record + kSaveManoeuvreHigh));
        if (id < 0) fault = "unknown manoeuvre";
        side.words[0] = id;
    }
    if (fault) {
        char line[96];
        str_Format(line, sizeof line, "AI vehicle save record refused: %s", fault);
        util_ErrLog(line);
        return -1;
    }
    for (int32_t r = 0; r < 2; ++r) {
        if (copy.ropeDir[r] < -1 || copy.ropeDir[r] > 1) copy.ropeDir[r] = 0;
        if (copy.ropeExtent[r] < 0) copy.ropeExtent[r] = 0;
        if (copy.ropeExtent[r] > 65536) copy.ropeExtent[r] = 65536;
    }
    if (copy.lastWeapon < 0 || copy.lastWeapon > 2) copy.lastWeapon = 0;
    copy.route.waypoint = waypoint;
    copy.commandedTarget = refs[0];
    copy.lastAttacker = refs[2];
    copy.attackSwitch = record[kSaveAttackSwitch];
    // The target goes through the usual call, so the attacker counts stay true.
    DCB* target = refs[1];
    copy.target = b->target;
    *b = copy;
    *b->side = side;
    aiveh_SetTarget(vehicle, target);
    return 0;
}
