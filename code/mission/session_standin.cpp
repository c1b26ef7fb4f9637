#include "mission/session.h"

int32_t mission_SessionOnDisk = 0;
MissionSession mission_Session{};

uint32_t event_GetWinLoseBits() { return 0; }
