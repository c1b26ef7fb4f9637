/*
 * Holds one step count, zero until set; each set replaces it.
 */
#include "mission/savegame.h"

namespace {
int32_t g_elapsedSteps = 0;
}

void save_SetElapsedSteps(int32_t steps) { g_elapsedSteps = steps; }
int32_t save_ElapsedSteps() { return g_elapsedSteps; }
