// What the frame needs of the front end: the in-game menu (drawn over the mission while it is open)
// and the current pilot's camera mode (from `view_mode`, set by profile_Publish).
#pragma once

#include <cstdint>

bool fe_IsIngameMenuOpen();
// Pumps and draws the in-game menu inside a mission frame.
void fe_IngameMenuFrame();
extern int32_t fe_LoadoutOpen;
extern int32_t profile_CameraMode;
