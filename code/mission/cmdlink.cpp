/*
 * Holds shared save, playback and weapon state as plain globals; a quick save or load here only
 * raises its counter and ignores the name.
 */
#include "mission/cmdlink.h"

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

void dlg_Reset() {}
void world_QuickSave(const char*) { ++world_QuickSaves; }
void world_QuickLoad(const char*) { ++world_QuickLoads; }
void save_DeleteSlots() {}
void mission_RestoreCamera() {}

// Slot 3 gives "save3", cut to fit capacity and still terminated.
void save_MakeSlotName(int32_t slot, char* out, int32_t capacity) {
    if (out && capacity > 0) std::snprintf(out, size_t(capacity), "save%d", slot);
}

// Null leaves the earlier file and switch as they were; longer names are cut at 259 characters.
void mission_SetPlayback(const char* fileName) {
    if (!fileName) return;
    std::snprintf(mission_PlaybackFile, sizeof mission_PlaybackFile, "%s", fileName);
    mission_PlaybackSwitch = 1;
}
