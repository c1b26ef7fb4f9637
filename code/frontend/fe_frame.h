// What the frame needs of the front end. (Stand-in until the in-game menu exists: it is closed,
// and the profile's camera mode is the own view.)
#pragma once

#include <cstdint>

bool fe_IsIngameMenuOpen();
void fe_IngameMenuFrame();
extern int32_t fe_LoadoutOpen;
extern int32_t profile_CameraMode;
