// The view-nudge word of the game commands (camera intents), cleared every frame.
#pragma once
#include <cstdint>
extern int32_t cmd_ViewNudge;
