// The hit being applied: the round's hit code fills it before it sends the struck object its hit
// event, and the object's behaviour reads it while it handles events 1 to 4.
#pragma once

#include <cstdint>

struct DCB;
struct Round;

struct HitRecord {
    int32_t position[6];  // the round's position and three angle words
    int32_t velocity[6];  // velocity and the three words after it
    int32_t damage;
    int32_t part;  // bone or sub-model hit
    Round* round;
    DCB* shooter;
    DCB* object;
    uint16_t weaponId;
    int32_t killZoneType;  // set by a kill the mission orders (client_KillObject); 0 for a round's hit
};

// The one hit record.
HitRecord* round_GetHitInfo();
