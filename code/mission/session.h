// The mission flow's session values that the local player reads and writes. The player update
// writes the next mission's file name into fe_Session.missionFile and beside it the flag that the
// file exists on disk; the player's set-up reads the keep-weapons flag set at the end of the
// previous mission, the gunship option, the mission header's radar value, the saved-game load in
// progress and the met objective bits. (Stand-in until the session exists: plain values a test or
// tool sets; no objective is met.)
#pragma once

#include <cstdint>

extern int32_t mission_SessionOnDisk;

struct MissionSession {
    int32_t keepWeapons;
    int32_t gunshipOption;
    float radarValue;     // 0..1 of the header; 0 the full scale
    int32_t loadingSave;  // a saved game is being loaded
};
extern MissionSession mission_Session;

// The objective bits met so far (one per objective number 1..32); none.
uint32_t event_GetWinLoseBits();
