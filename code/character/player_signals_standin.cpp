/*
 * Answers the signal and waypoint calls without a list: the signal word is really stored, while
 * waypoint queries give 0 and changes do nothing.
 */
#include "character/player_signals.h"

namespace {
uint32_t g_playerSignalWord = 0;
}

uint32_t player_GetSignals() { return g_playerSignalWord; }
void player_SetSignals(uint32_t signals) { g_playerSignalWord = signals; }
int32_t player_NavCount() { return 0; }
int32_t player_NavBoundEvent(int32_t) { return 0; }
int32_t player_NavChained(int32_t) { return 0; }
int32_t player_NavDone(int32_t) { return 0; }
void player_NavSetDone(int32_t) {}
int32_t player_NavCurrent() { return 0; }
void player_NavNext() {}
