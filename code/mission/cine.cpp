#include "mission/cine.h"

#include "mission/mission.h"

bool cine_IsRunning() { return false; }
bool cine_IsCameraActive() { return false; }
void cine_GetCameraPosition(int32_t*) {}
void cine_Clear() {}
void cine_StartVictory() { mission_State.exitCode = MISSION_TO_MENUS; }
void cine_StartDefeat() { mission_State.exitCode = MISSION_TO_MENUS; }
