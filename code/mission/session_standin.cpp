#include "mission/session_standin.h"

MissionSession mission_Session{};

uint32_t event_GetWinLoseBits() { return 0; }
