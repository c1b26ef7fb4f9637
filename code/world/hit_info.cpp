// The hit being applied (see hit_info.h).
#include "world/hit_info.h"

namespace {
HitRecord g_hit{};
}  // namespace

HitRecord* round_GetHitInfo() { return &g_hit; }
