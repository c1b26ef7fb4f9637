// Hit and death events of people (the "org0"/"org1" AI classes and the "plyr" player class), the
// step counters of the person extension, the nearest marker of a path, the team-order light of a
// squad member, and a vector copy.
#pragma once

#include <cstdint>

struct DCB;

int32_t class_organic_event(DCB* object, int32_t event, int32_t param);
int32_t class_plyr_event(DCB* object, int32_t event, int32_t param);
// decide_steps = n; the extension's counters advance by n steps.
void class_AdvanceExtCounters(DCB* person, int32_t n);
// Index within marker path `path` of the marker nearest the object (the later one of equals); 0
// without a person extension, for an empty path or a path number outside the table.
int32_t dcb_FindNearestMarker(const DCB* object, int32_t path);
// Lights 0..3; other values change nothing.
void class_SetTeamOrderLight(DCB* person, int32_t light);
void world_CopyVec3(int32_t* destination, const int32_t* source);

// The side (quadrant 0..3) a round came from, relative to the person's yaw.
uint32_t class_HitQuadrant(const DCB* person, const DCB* round);
// How a killed rider leaves what it rides: 2 an emplaced weapon, 1 a mounted gun, 0 a vehicle seat.
int32_t class_SeatLeaveKind(const DCB* ridden);
// The body-part mask a severing hit of that kind removes.
uint32_t class_SeverMask(int32_t kind);
