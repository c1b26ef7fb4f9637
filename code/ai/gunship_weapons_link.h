// What the flight model, the object class and the network state need of the gunship's weapons,
// stations and loadouts (gunship_weapons.cpp) and of the arming point (farp.cpp).
#pragma once

#include <cstdint>

struct DCB;

// The object's firing flag (its firing light is on while the cannon fires).
constexpr uint32_t kGunshipFiringFlag = 0x800;

// The point under the pilot's look and the object the aim ray hit (null when none).
void gunship_AimPoint(DCB* gunship, int32_t out[3], DCB** hit);
// The current weapon's turret limits as 16-bit angles: yaw high, yaw low, pitch high, pitch low
// (gunship_turret.cpp).
void gunship_TurretLimits(const DCB* gunship, int32_t limits[4]);
// The stub wings (model parts 12 and 13) fall off as debris (gunship_debris.cpp); the pieces
// thrown, 0 without a model.
int32_t gunship_DropStubWings(DCB* gunship);
// The cannon chosen at spawn; the local gunship's weapon and flare slots take their definitions.
void gunship_InitWeapons(DCB* gunship);
// The local gunship's weapon and flare slots step once a frame (their fire actions run here).
void gunship_TickWeapons(DCB* gunship);
// The loadout of a new local gunship (the mission's loadout file or the default one).
void gunship_ApplyLoadout(DCB* gunship);
// The server's weapon rules: cannon rounds and the stations it allows.
void gunship_ClearHardpoints(DCB* gunship);
// The arming point's reset of a new gunship, its menu check and quick service on a pad, and the
// pad marked used on take-off.
void farp_ResetGunship(DCB* gunship);
void farp_CheckLanded(DCB* gunship, int32_t quickService);
void farp_MarkPadUsed(DCB* gunship);
void farp_CloseMenu(DCB* gunship);
// The pad distance of a landed gunship (16.16); a large value when it stands on none.
int32_t farp_PadDistance(const DCB* gunship);
// Draws the arming-point menu when it is up; 1 when drawn.
int32_t farp_DrawMenu();
// Missile warning with the automatic flares, and the upkeep of a locked target (1 when it dropped).
void gunship_MissileWarning(DCB* gunship);
int32_t gunship_TargetUpkeep(DCB* gunship);
// The squad-order menu closes for the object.
void wing_CloseMenu(DCB* object);
