#include "mission/session_standin.h"

int32_t mission_SessionOnDisk = 0;
MissionSession mission_Session{};

uint32_t event_GetWinLoseBits() { return 0; }
