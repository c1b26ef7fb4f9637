// Emplaced guns: item objects (class "ewep") that embed one weapon slot of the weapon their
// definition names ("primary_weapon"). A person that mans the gun fires that slot; the gun turns
// with the person's aim within the weapon's yaw and pitch limits, may sit on a mount point of a
// parent object, spins its barrels while hot, gives its gunner's camera and is destroyed like
// other objects.
//
// A gun keeps its user in `rider` (and the class reference at 84 that saves write), the slot its
// user held before in `inventory`, its rounds count in `ammo_kind`, its weapon in `weapon_index`
// and the small words below in its class state; the embedded slot lives in a table beside the
// items array, one per item slot.
#pragma once

#include <cstdint>

#include "engine/math.h"

struct DCB;
struct InventorySlot;
struct RenderModel;

struct GunState {
    uint16_t yawOffset;  // the user's aim relative to the gun (high halves of angle words)
    uint16_t pitchOffset;
    uint16_t spin;  // barrel angle
    uint8_t spinCountdown;
    uint8_t cameraPoint;  // 1-based model points "CAMERA" and "USEGUN", 0 none
    uint8_t usegunPoint;
    uint8_t mountPoint;  // 1-based point of the parent's model, 0 none
    uint8_t pad[2];
    int32_t roundType;
};
// The typed class state of a gun.
GunState* ord_GunState(DCB* gun);

// The class functions.
void ord_GunSpawn(DCB* gun);
void ord_GunThink(DCB* gun);
int32_t ord_GunEvent(DCB* gun, int32_t event, int32_t param);
// Hands the renderer the yaw and pitch offsets and the barrel spin ("EWEAP_GUNYAW",
// "EWEAP_GUNPITCH", "WEAP_SPIN") before the gun's model is posed.
void ord_GunPose(DCB* gun);
void ord_GunDraw(RenderModel* level, void* rendererArg, DCB* gun, int32_t lod);

// The embedded slot when the object's definition has the armed-object flag 0x20, else null.
InventorySlot* ord_GetEmplacedWeapon(DCB* object);
// Clamps *angle to [minimum, maximum] (signed); true when it changed.
bool ord_ClampAngle(int32_t* angle, int32_t maximum, int32_t minimum);

// The person mans the gun: allowed when the gun is free or already the person's, or with
// `force`. Only when allowed does the local player's current slot change to the gun's (the
// slot held before is remembered in the gun). Returns whether it was allowed.
bool ord_UseEmplaced(DCB* person, DCB* gun, int32_t force);
// The person leaves the gun: 0 when the gun is null or has no definition. A running step of the
// gun's slot ends 7 ticks later; the local player gets back the slot held before (or the slot of
// its current weapon); the ride is undone; 1.
int32_t ord_ReleaseEmplaced(DCB* person, DCB* gun);
// The nearest free gun among the person's neighbours whose "USEGUN" point lies within 3 units
// (a later gun at an equal distance wins): the person is seated on it and its slot returned;
// null when none qualifies.
InventorySlot* ord_FindNearbyEmplaced(DCB* person);
// Puts the gunner at the gun's "USEGUN" point (its position and roll; heading and pitch kept), or
// at the gun model's base turned by the gun's heading.
void ord_PlaceGunner(DCB* person, DCB* gun);
// The camera of a person that mans a gun.
void ord_GunCamera(PosRecord* out, DCB* person);
// Deletes every other armed item of the object's link group and clears the object's link group.
void ord_RemoveLinkedGuns(DCB* object);
