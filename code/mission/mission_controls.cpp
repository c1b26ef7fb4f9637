/*
 * Keeps the mission's shared control words and the small functions that change them. The quick
 * save and load helpers count each call before passing it to the save code.
 */
#include "mission/mission_controls.h"

#include "mission/savegame.h"
#include "world/cam.h"

#include <cstdio>

int32_t cine_Hold = 0;
int32_t world_QuickSaves = 0, world_QuickLoads = 0;
int32_t save_SlotCounters[2] = {0, 0};
int32_t mission_SavingAllowed = 1;
int32_t mission_RecordSwitch = 0;
int32_t mission_PlaybackSwitch = 0;
char mission_PlaybackFile[260] = {};
int32_t mission_WeaponFired[10] = {};
int32_t mission_BlockFire[10] = {};

void world_QuickSave(const char* name) {
    ++world_QuickSaves;
    // Picks the two-argument overload, so this is no recursion.
    world_QuickSave(-1, name);
}

void world_QuickLoad(const char* name) {
    ++world_QuickLoads;
    save_RequestFileLoad(name);
}

void mission_RestoreCamera() { cam_RestoreDefault(); }

// A null name leaves the switch and the stored file untouched.
void mission_SetPlayback(const char* fileName) {
    if (!fileName) return;
    std::snprintf(mission_PlaybackFile, sizeof mission_PlaybackFile, "%s", fileName);
    mission_PlaybackSwitch = 1;
}
