#include "mission/session_standin.h"

int32_t mission_SessionOnDisk = 0;
