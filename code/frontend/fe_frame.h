// What the frame needs of the front end: the in-game menu (a stand-in until it exists: it is
// closed) and the current pilot's camera mode (`view_mode`, copied in by profile_Publish).
#pragma once

#include <cstdint>

bool fe_IsIngameMenuOpen();
void fe_IngameMenuFrame();
extern int32_t fe_LoadoutOpen;
extern int32_t profile_CameraMode;
