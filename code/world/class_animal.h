// The searchlight's turning and target search, shared with the animals.
#pragma once

#include <cstdint>

struct DCB;

// Turns the yaw toward the wanted heading with an accelerating rate ("addtime" per step at most)
// and the pitch toward the wanted pitch; returns the turn applied this step (0 when it arrived).
int32_t class_TurnToward(DCB* object);
// The best person for the searchlight to follow and the chance (16.16) of picking it up; never
// one of its own side.
DCB* class_slgt_FindTarget(DCB* object, int32_t* chance);
// The diving animal's waddle: a triangle wave of +-0x4000000 over the phase's high half.
int32_t class_WaddleRoll(int32_t phase);

// The underwater predator: the best swimmer to hunt and the chance (16.16) of picking it up;
// the depth keeping toward height `a` (a band `b` above it counts as there), slow unless `fast`;
// the chase of its target.
DCB* class_prnh_FindTarget(DCB* object, int32_t* chance);
void class_prnh_SetDepth(DCB* object, int32_t a, int32_t b, int32_t fast);
void class_prnh_Chase(DCB* object);
