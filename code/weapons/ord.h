// The ordnance rows of the object class tables: thrown ordnance, placed charges (ord_charge.h),
// guided ordnance and flares (ord_missile.h), minefields, and the armed objects' rounds with the
// emplaced guns' embedded slot (the guns themselves: weapons/emplaced.h).
#pragma once

#include <cstdint>

#include "weapons/ord_charge.h"
#include "weapons/ord_missile.h"

struct DCB;
struct ObjNetContext;
struct RenderModel;

// The flight of thrown and placed ordnance: gravity a tick in air and in water (16.16 per tick
// squared), the spin and speed kept a tick in water (16.16 factors: x 0.98, x 0.94), and the impact
// flags of a landing with its sound and particle effect.
constexpr int32_t kOrdGravity = 167, kOrdWaterGravity = 55;
constexpr int32_t kOrdWaterSpin = 64225, kOrdWaterDamp = 61603;
constexpr uint32_t kOrdSoundAndParticle = 0xC0000000u;

// Minefields (ord_mine.cpp): up to 14 mines from the model points "smlmarked", "small",
// "lrgmarked" and "large"; checked every 2 ticks on the host (62 on a client).
constexpr int32_t kMinesPerField = 14;
constexpr uint32_t kMinefieldPassThrough = 0x20000000;  // object flag: rounds pass through the field
void ord_MinefieldSpawn(DCB* field);
int32_t ord_MinefieldEvent(DCB* field, int32_t event, int32_t param);
// Live mask codec (server/objnet.h): mode 1 writes the u16 mask for codes 11 and 12 (other
// codes -1); mode 2 reads it for codes 11 and 12 (a short one refused, -1), clearing every mine
// whose bit is clear, and reads nothing for other codes; other modes -1.
int32_t ord_MinefieldState(ObjNetContext* context);
int32_t ord_MinefieldSaveHook(DCB* field, uint8_t* snapshot, int32_t mode);
// Draws the marked mines: small ones with the field's husk model, large ones with its destroyed
// model, each turned by its random byte; unmarked mines are never drawn.
void ord_MinefieldDraw(RenderModel* level, void* rendererArg, DCB* field, int32_t lod);
// A mine's type (0 gone, 1 small marked, 2 small, 3 large marked, 4 large) and world position.
int32_t ord_MineType(const DCB* field, int32_t mine);
void ord_MinePosition(const DCB* field, int32_t mine, int32_t out[3]);

// The lead of a moving target: v (per tick) times the whole ticks a round of the ammunition needs
// from `from` to `target`; no lead (zeros) for a round without speed or without a definition.
struct AmmoDef;
void ord_AimVector(int32_t out[3], const int32_t target[3], const int32_t v[3], const int32_t from[3],
                   const AmmoDef* ammo);

int32_t ord_LandmineEvent(DCB* object, int32_t event, int32_t param);

// Thrown ordnance (ord_nade.cpp): spin one degree a tick (a claymore none); the grenade's and the
// thrown object's flight, run by the round code each tick.
void ord_GrenadeSpawn(DCB* object);
// The impact flags of a bounce: with its sound for the first five bounces, silent from the sixth on.
uint32_t ord_BounceImpactFlags(int32_t bounceCount);
void ord_SatchelSpawn(DCB* object);
void ord_ClaymoreSpawn(DCB* object);
void ord_LandmineSpawn(DCB* object);

void ord_RocketMove(DCB* object);
void ord_StingerMove(DCB* object);
void ord_HellfireMove(DCB* object);
void ord_ArtilleryMove(DCB* object);
void ord_FlareMove(DCB* object);
void ord_GroundFlareMove(DCB* object);
void ord_GrenadeThink(DCB* object);
void ord_RockThink(DCB* object);

void ord_LandmineDraw(RenderModel* level, void* rendererArg, DCB* object, int32_t lod);
void round_TracerDrawPrep(DCB* object);

int32_t ord_LandmineSaveFixup(DCB* object, uint8_t* record, int32_t direction);
int32_t ord_ExplosiveSaveFixup(DCB* object, uint8_t* record, int32_t direction);

// An armed object's rounds count (one for every class and clip slot; -1 unlimited) and the weapon
// slot embedded in an emplaced gun (the count lives in the object's ammunition word).
struct InventorySlot;
int32_t* ord_GunRoundsField(DCB* object);
InventorySlot* ord_GunSlot(DCB* object);
// The armed object's rounds: read, take (not below 0), add and set (up to the cap); an unlimited
// count stays -1. The class is not used.
int32_t ord_GetGunAmmo(DCB* object, int32_t ammoClass);
void ord_TakeGunAmmo(int32_t n, DCB* object, int32_t ammoClass);
void ord_AddGunAmmo(DCB* object, int32_t n, int32_t ammoClass);
void ord_SetGunAmmo(DCB* object, int32_t n, int32_t ammoClass);

// The emplaced guns themselves: weapons/emplaced.h.
// After a load: the gun's embedded slot starts its weapon's steps afresh (no step under way, no
// burst, cold barrels), and its round type and barrel spin come from the weapon again.
void ord_ResetEmplacedGun(DCB* gun, int32_t weaponIndex);
