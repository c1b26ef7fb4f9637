/*
 * Answers whether a hostile person or moving vehicle is inside a cone in front of an object and
 * visible from it. People are scanned before items, and the scan ends at the first hit, so the
 * caller learns that something tripped but not what. Cheap slot and side checks run first; the
 * sight line comes last.
 */
#include "world/trip.h"

#include <cmath>
#include <cstdlib>

#include "engine/math.h"
#include "world/dcb.h"
#include "world/game_info.h"
#include "world/itemdef.h"
#include "world/query.h"

namespace {

constexpr int32_t kEyeHeight = 19660;     // 0.3 unit
constexpr int32_t kVehicleAim = 0x10000;  // 1.0 above a vehicle's position
constexpr int32_t kMovingSpeed = 6552;
constexpr uint32_t kFriendlyFireOption = 0x8000;

// Works on 64-bit differences because two 32-bit coordinates can lie further apart than an int32
// holds; larger values saturate.
int32_t absClamp(int64_t v) {
    v = v < 0 ? -v : v;
    return static_cast<int32_t>(v > INT32_MAX ? INT32_MAX : v);
}

// Within the radius, inside the cone and in sight from the eye.
bool watched(DCB* object, DCB* other, const int32_t eye[3], int32_t aimZ, int32_t radius, int32_t halfAngle) {
    const int64_t dx = int64_t(other->pos[0]) - object->pos[0], dy = int64_t(other->pos[1]) - object->pos[1];
    const int64_t dz = int64_t(other->pos[2]) - object->pos[2];
    if (math_FastDistance(absClamp(dx), absClamp(dy), absClamp(dz)) > radius) return false;
    // The bearing is horizontal, so height counts toward the distance and the sight line but not
    // toward the cone.
    const uint32_t bearing = math_RadiansToAngle(std::atan2(double(dy), double(dx)));
    // Unsigned subtraction wraps at a full turn: bearing 0x10000000 against yaw 0xF0000000 gives
    // 0x20000000, 45 degrees, not -315.
    const int32_t off = static_cast<int32_t>(bearing - static_cast<uint32_t>(object->yaw));
    if (std::llabs(int64_t(off)) > int64_t(halfAngle)) return false;
    const int32_t to[3] = {other->pos[0], other->pos[1], aimZ};
    const int32_t seen = query_SegmentVsTerrainAndObjects(object, eye, other, to);
    return seen == 1 || seen == 2;
}

bool hostile(const DCB* object, const DCB* other) {
    return other->side != object->side || !(server_GameInfo.mpattrib & kFriendlyFireOption);
}

}  // namespace

int32_t dcb_TripTest(DCB* object, int32_t radius, int32_t halfAngle) {
    if (!object) return 0;
    const int32_t eye[3] = {object->pos[0], object->pos[1], object->pos[2] + kEyeHeight};
    for (int32_t i = 0; dcb_Arrays.people && i < dcb_Arrays.peopleCount && i < DCB_PEOPLE; ++i) {
        DCB* p = &dcb_Arrays.people[i];
        if (!p->def_index || !p->def || !p->model || (p->flags & DCB_HELD) || p->riding || !hostile(object, p))
            continue;
        if (watched(object, p, eye, p->pos[2], radius, halfAngle)) return 1;
    }
    for (int32_t i = 0; dcb_Arrays.items && i < dcb_Arrays.itemCount && i < DCB_ITEMS; ++i) {
        DCB* v = &dcb_Arrays.items[i];
        if (v == object || !v->def_index || !v->def || v->def->category != 1 || !v->model) continue;
        if ((v->flags & (DCB_HELD | DCB_DESTROYED)) || !hostile(object, v)) continue;
        // 6552 is about 0.1 in 16.16, so a parked or creeping vehicle does not trip.
        if (math_FastDistance(absClamp(v->vel[0]), absClamp(v->vel[1]), absClamp(v->vel[2])) <= kMovingSpeed) continue;
        if (watched(object, v, eye, v->pos[2] + kVehicleAim, radius, halfAngle)) return 1;
    }
    return 0;
}
