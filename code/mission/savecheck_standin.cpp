/*
 * Reports every save file as unreadable and leaves the header untouched.
 */
#include "mission/savecheck.h"

int32_t world_CheckSaveFile(const char*, SaveHeader*) { return 0; }
