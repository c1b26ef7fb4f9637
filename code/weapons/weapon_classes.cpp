/*
 * Hands the ordnance's functions over to the world's class tables, so that the world reaches
 * weapon code through function pointers instead of naming it. Two tables are passed, each built in
 * place from designated initialisers: first the functions that spawn, think, move, draw, handle
 * events, repair saves and run weapon actions, then the readers that look up ammunition and weapon
 * definitions. Nothing is called through the pointers here.
 */
#include "weapons/weapon_classes.h"

#include "weapons/ammodef.h"
#include "weapons/emplaced.h"
#include "weapons/ord.h"
#include "weapons/ord_charge.h"
#include "weapons/ord_missile.h"
#include "weapons/powerup.h"
#include "weapons/weapondef.h"
#include "weapons/wpnstate.h"
#include "world/class_register.h"

void weapons_RegisterClasses() {
    // The entries must stay in the order in which the table's type declares its members, since C++
    // rejects designated initialisers that are out of order. A member left out compiles without an
    // error and takes its default, so a new handler does nothing until it is named here.
    class_RegisterWeapons({
        .gunEvent = ord_GunEvent,
        .gunSpawn = ord_GunSpawn,
        .gunThink = ord_GunThink,
        .gunDraw = ord_GunDraw,
        .gunPose = ord_GunPose,
        .grenadeSpawn = ord_GrenadeSpawn,
        .grenadeThink = ord_GrenadeThink,
        .rockThink = ord_RockThink,
        .satchelEvent = ord_SatchelEvent,
        .satchelSpawn = ord_SatchelSpawn,
        .satchelThink = ord_SatchelThink,
        .claymoreEvent = ord_ClaymoreEvent,
        .claymoreSpawn = ord_ClaymoreSpawn,
        .claymoreThink = ord_ClaymoreThink,
        .landmineEvent = ord_LandmineEvent,
        .landmineSpawn = ord_LandmineSpawn,
        .minefieldState = ord_MinefieldState,
        .landmineDraw = ord_LandmineDraw,
        .missileEvent = ord_MissileEvent,
        .missileSpawn = ord_MissileSpawn,
        .stingerSpawn = ord_StingerSpawn,
        .artillerySpawn = ord_ArtillerySpawn,
        .missileState = ord_MissileState,
        .airFlareSpawn = ord_AirFlareSpawn,
        .groundFlareSpawn = ord_GroundFlareSpawn,
        .rocketMove = ord_RocketMove,
        .stingerMove = ord_StingerMove,
        .hellfireMove = ord_HellfireMove,
        .artilleryMove = ord_ArtilleryMove,
        .flareMove = ord_FlareMove,
        .groundFlareMove = ord_GroundFlareMove,
        .tracerDrawPrep = round_TracerDrawPrep,
        .powerupFixup = powerup_SaveHook,
        .landmineFixup = ord_LandmineSaveFixup,
        .explosiveFixup = ord_ExplosiveSaveFixup,
        .stdIdle = wpn_std_idle,
        .stdEmptyIdle = wpn_std_emptyidle,
        .stdFire = wpn_std_fire,
        .stdRecoil = wpn_std_recoil,
        .stdReload = wpn_std_reload,
        .stdEmpty = wpn_std_empty,
        .stdSwitchTo = wpn_std_switchto,
        .stdSwitchFrom = wpn_std_switchfrom,
        .stdSwitchRank = wpn_std_switchrank,
        .powerupPickup = powerup_pickup,
        .powerupRespawn = powerup_respawn,
    });
    // These are lookups rather than behaviour: they let the world turn names and indices into
    // definitions while the tables themselves stay in the weapons code.
    class_RegisterWeaponReaders({
        .ammoGet = ammodef_Get,
        .ammoFindByName = ammodef_FindByName,
        .ammoImpactEffect = ammodef_FindImpactEffect,
        .ammoDirtSound = ammodef_GetDirtSound,
        .weaponGet = wpn_GetDef,
        .weaponIndexByName = wpn_FindIndexByName,
    });
}
