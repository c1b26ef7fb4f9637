/*
 * Keeps the in-game menu reported as closed and both shared integers initially zero.
 */
#include "frontend/fe_frame.h"

bool fe_IsIngameMenuOpen() { return false; }
void fe_IngameMenuFrame() {}
int32_t fe_LoadoutOpen = 0;
int32_t profile_CameraMode = 0;
