#include "mission/session.h"

// The session values live across missions: the tear-down writes the keep-weapons flag, the start
// the saved-game load in progress; the player's update writes the on-disk flag of the mission it
// links to, which the next start takes as its own.
int32_t mission_SessionOnDisk = 0;
MissionSession mission_Session{};
