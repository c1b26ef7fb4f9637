// One step of a person's movement against the objects around it: push-out of solid volumes,
// ladders, powerup and flag touches, hazard volumes and capture zones on the host, people kept
// apart, and the height above the ground at the end. The flag rules of the capture-the-flag games
// live here too.
#pragma once

#include <cstdint>

struct DCB;

// Mover flags the movement code sets or reads besides the common object flags.
constexpr uint32_t MOVER_ZONE_A = 0x1000000;
constexpr uint32_t MOVER_HAZARD_KILLED = 0x2000000;

// What the last move published (whether it touched a solid, the mover's player flag) is
// world_State's (world/world_state.h).

// Resolves the mover's step (the caller has already moved it by its velocity and lowered it by lo)
// against its neighbour list; lo and hi are 16.16 heights above the position. Returns the height
// above the ground found at the end (16.16). A resting AI person skips the work on 12 steps of 25.
int32_t world_MoveCharacter(DCB* mover, int32_t lo, int32_t hi);
// The host's flag and base rules for a person touching an object.
void world_FlagTouch(DCB* person, DCB* object);
