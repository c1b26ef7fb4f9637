// A saved game's header as the menus and the overlays read it, without the mission being loaded.
#pragma once

#include <cstdint>

enum : int32_t { SAVE_SECTIONS = 37 };

// One directory entry: the section's file offset, its element count and element size.
struct SaveDirEntry {
    uint32_t offset, count, size, spare;
};

struct SaveHeader {
    char title[64];     // the slot title the player gave (at most 23 characters)
    int32_t playTicks;  // the mission's frame counter when it was saved
    char mission[24];   // the mission file name, terminated
    uint32_t crc;       // the mission file's CRC-32
    uint32_t winBits, loseBits, winDirectiveBits, loseDirectiveBits;
    int32_t loadParity;
    uint32_t weaponStatId;
    SaveDirEntry dir[SAVE_SECTIONS];
};

// Non-zero when the file's header reads whole with the size word 1064 and the magic "701B"; the
// header is then filled (the mission's CRC is not compared).
int32_t world_CheckSaveFile(const char* name, SaveHeader* header);
