// The session values the mission flow keeps between missions that the player update writes: the
// next mission's file name lives in fe_Session.missionFile; beside it the flag that the file
// exists on disk. (Stand-in until the mission flow reads them: a plain word.)
#pragma once

#include <cstdint>

extern int32_t mission_SessionOnDisk;
