// Until the AI vehicle blocks, drawing and wrecks exist: no wreck is started (the caller has already
// marked the object destroyed), no helicopter has a rope out, every rotor stands with the gear down,
// the chin gun looks ahead, and no weapon is known.
#include "ai/aiveh_draw_link.h"

int32_t aiveh_DestroyHelicopter(DCB*, int32_t, int32_t) { return 0; }
int32_t aiveh_RopeExtension(const DCB*, int32_t) { return 0; }
uint32_t aiveh_HeloRotorSpeed(const DCB*) { return 0; }
uint32_t aiveh_HeloRotorAngle(const DCB*) { return 0; }
int32_t aiveh_HeloGearValue(const DCB*) { return 0; }
void aiveh_HeloTurretAim(const DCB*, int32_t* yaw, int32_t* pitch) {
    if (yaw) *yaw = 0;
    if (pitch) *pitch = 0;
}
bool aiveh_HeloWeaponIs(const DCB*, const char*) { return false; }
