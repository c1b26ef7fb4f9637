// Reading a saved game's header for the slot lists. (Stand-in until saved games are written: no
// file is a readable save.)
#pragma once

#include <cstdint>

struct SaveHeader {
    char title[64];     // the slot title the player gave
    int32_t playTicks;  // play time in ticks (62 a second)
};

// Non-zero when the file reads whole as a saved game; the header is then filled.
int32_t world_CheckSaveFile(const char* name, SaveHeader* header);
