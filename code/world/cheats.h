// The cheat word the console's hidden commands toggle; the world's rays and scans and the AI read
// it. Bit 0x40000 (kCheatPolygonRays, world/query.h) turns ray hits into polygon tests.
#pragma once

#include <cstdint>

enum : uint32_t { CHEAT_FROZEN = 0x20, CHEAT_INFINITE_AMMO = 0x100, CHEAT_UNSEEN = 0x800 };

struct CheatState {
    uint32_t word = 0;
};
extern CheatState cheat_State;
// No cheat on (the command layer's reset clears them with its own record).
void cheat_Reset();
// Flips the given bits.
void cheat_Toggle(uint32_t bits);
