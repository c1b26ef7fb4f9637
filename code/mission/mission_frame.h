// What the frame needs of the mission flow: the panels of a networked game and the script's speech.
#pragma once

#include <cstdint>

#include "mission/mission_panels.h"

struct DCB;

void wac_StopSpeech(int32_t unused, DCB* speaker);
