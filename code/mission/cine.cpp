#include "mission/cine.h"

bool cine_IsRunning() { return false; }
bool cine_IsCameraActive() { return false; }
void cine_GetCameraPosition(int32_t*) {}
