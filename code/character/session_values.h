// The session values the player profile fills in before a mission (profile_Publish): the player's
// name and face, the mission file and progress, the map icons. The people and the recordings read
// them; the front end writes them.
#pragma once

#include <cstdint>

struct FeSession {
    char playerName[16];
    int32_t face;
    int32_t faceKind;  // 0 male, 1 female
    char missionFile[36];
    int32_t progress;
    int32_t gpsIcons;  // "mp_gpsicons"
};
struct SessionValuesState {
    FeSession session{"Player", 0, 0, "", 0, 0};
};
extern SessionValuesState sessionvalues_State;
// Back to the start values: the name "Player", everything else 0.
void sessionvalues_Reset();

extern FeSession& fe_Session;
