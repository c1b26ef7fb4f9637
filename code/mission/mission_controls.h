// The mission flow's parts the game commands work (through the program's game-command record):
// quick save and load (counted), the record and playback switches (plain words) and the
// weapon-fire records kept for the script.
#pragma once

#include <cstdint>

// Offered every command before the player's handler; non-zero when the cinematic took it (the
// cinematic player, mission/cine.h).
int32_t cine_FilterCommand(int32_t command, int32_t param1, int32_t param2, int32_t param3, int32_t alternate);
// Set while a cinematic holds the player; command 21 and 13 clear / honour it.
extern int32_t cine_Hold;
void dlg_Reset();
// The key handler's quick save into the next slot with a title, and its load of a slot's file
// (both counted for tests).
void world_QuickSave(const char* title);
void world_QuickLoad(const char* name);
extern int32_t world_QuickSaves, world_QuickLoads;
// The slot's file name for the current profile and mission; deleting every slot of them.
void save_MakeSlotName(int32_t slot, char* out, int32_t capacity);
void save_DeleteSlots();
// The two slot counters compared before a quick save; saving allowed by the mission.
extern int32_t save_SlotCounters[2];
extern int32_t mission_SavingAllowed;
// Takes a screen shot.
void shot_TakeScreenshot();
// Restores the default camera.
void mission_RestoreCamera();

// Record the next mission / play back the named recording.
extern int32_t mission_RecordSwitch;
extern int32_t mission_PlaybackSwitch;
extern char mission_PlaybackFile[260];
// Switches the playback on for a file name (cut to 259 characters).
void mission_SetPlayback(const char* fileName);

// Per weapon category (0..9): fire was pressed (read by "weaponfired"), firing blocked
// ("blockfire").
extern int32_t mission_WeaponFired[10];
extern int32_t mission_BlockFire[10];
