/*
 * Storage for the tracked rounds: every entry starts free, count zero.
 */
#include "weapons/round_tracked.h"

TrackedRound round_tracked[kTrackedRounds] = {};
int32_t round_trackedCount = 0;
