// The mission flow's session values that the local player reads and writes. The player update
// writes the next mission's file name into fe_Session.missionFile and beside it the flag that the
// file exists on disk; the player's set-up reads the keep-weapons flag set at the end of the
// previous mission, the gunship option, the mission header's radar value, the saved-game load in
// progress and the met win conditions. The mission's tear-down sets the keep-weapons flag (a
// mission link keeps the player's weapons), its start the saved-game load in progress and, after
// a link, the linked file's on-disk flag; the front end sets the gunship option.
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

// The win and lose condition bits met so far (bit n: condition n), from the mission events.
void event_GetWinLoseBits(uint32_t* win, uint32_t* lose);
