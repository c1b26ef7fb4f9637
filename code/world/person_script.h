// What the mission script tells the people: the action every AI person takes while it is not 0 (the
// script's "forceanim") and the face expression of each action. Both stay as their writers set
// them until the mission script runs.
#pragma once

#include <cstdint>

extern int32_t wac_ForceAnim;
// Per-action face expressions, indexed by action id.
extern uint8_t wac_FaceExpressions[256];
