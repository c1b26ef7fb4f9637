// A person's reactions to an area effect near it. (Stand-in until the people's reactions exist:
// neither reaction changes anything.)
#pragma once

#include <cstdint>

struct AmmoDef;
struct DCB;

// Notes the source as the person's disturber and raises its alarm (nothing for the person itself).
void world_BlastReaction(DCB* person, const AmmoDef* ammo, DCB* source);
// Starts the reaction animation and pushes the person away from the centre by the physics kind.
void world_SecondaryReaction(DCB* person, int32_t animation, int32_t physics, const int32_t centre[3], DCB* source);
