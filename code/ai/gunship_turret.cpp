// The chin gun's limits: the current weapon's target yaw and pitch ranges as 16-bit angles. A
// weapon that names no range (all four zero), or no weapon at all, leaves the turret free.
#include "ai/gunship_weapons_link.h"
#include "weapons/weapondef.h"
#include "world/dcb.h"

void gunship_TurretLimits(const DCB* gunship, int32_t limits[4]) {
    limits[0] = 0x7FFF;
    limits[1] = -0x8000;
    limits[2] = 0x7FFF;
    limits[3] = -0x8000;
    const WeaponDef* w = gunship ? wpn_GetDef(gunship->weapon_index) : nullptr;
    if (!w || (!w->targetYawMax && !w->targetYawMin && !w->targetPitchMax && !w->targetPitchMin)) return;
    limits[0] = w->targetYawMax >> 16;
    limits[1] = w->targetYawMin >> 16;
    limits[2] = w->targetPitchMax >> 16;
    limits[3] = w->targetPitchMin >> 16;
}
