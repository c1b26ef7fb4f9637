/*
 * Defines the same zero-initialised globals as session.cpp, so a program can link only one.
 */
#include "mission/session.h"

int32_t mission_SessionOnDisk = 0;
MissionSession mission_Session{};
