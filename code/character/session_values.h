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

// The faces a pilot chooses from on the pilot screen, by the pilot's face index: the face number the
// person wears, its kind (0 male, 1 female) and the team that face stands for in a team game (0: it
// asks for none, the team assignment chooses).
struct FaceEntry {
    int32_t face;
    int32_t kind;
    int32_t team;
};
constexpr int32_t kFaceCount = 5;
// The entry of a face index; an index outside the table gives entry 0.
const FaceEntry& sessionvalues_FaceEntry(int32_t index);
// The session takes the face number and kind of the entry of a face index.
void sessionvalues_SetFace(int32_t index);
