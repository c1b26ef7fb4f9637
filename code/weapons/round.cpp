#include "weapons/round.h"

namespace {
RoundHitInfo g_hit{};
}

void round_TickAll() {}
void round_ApplyBlasts() {}
RoundHitInfo* round_GetHitInfo() { return &g_hit; }
