// The object flags of people and the flags of their PersonExt records: the one name each bit has.
// They live with the object records because the world's movement, scans and hit reactions and the
// weapons test them as much as the characters do.
#pragma once

#include <cstdint>

#include "world/dcb.h"

// Object flags of people.
enum : uint32_t {
    PERSON_DEAD = 0x4,
    PERSON_USE_REQUEST = 0x40,  // player only; for AI people "sitting"
    PERSON_AIRBORNE = 0x2000,
    PERSON_FIRED = 0x4000,
    PERSON_IN_WATER = 0x20000,
    PERSON_SLIDING = 0x40000,
    PERSON_TURNING = 0x100000,
    PERSON_IGNORE_TARGETS = 0x200000,
    PERSON_ON_LADDER = 0x400000,
    PERSON_UNDER_WATER = 0x800000,
};

// The person has not died (dying people and corpses carry PERSON_DEAD).
inline bool person_Alive(const DCB* p) { return !(p->flags & PERSON_DEAD); }

// PersonExt flags.
enum : uint32_t {
    EXT_PASSIVE = 0x1,
    EXT_GUARD = 0x2,          // also "stationed": at a station or manning a gun
    EXT_LADDER_LINK = 0x400,  // climbs the ladders it touches
    EXT_HOLD = 0x10000,       // holds its ground; the nearest-target scans pass over it
    EXT_FREE_VERTICAL = 0x40000,
    EXT_TARGET_LOCK = 0x1000000,  // the target is locked (a gunship's designation)
};
