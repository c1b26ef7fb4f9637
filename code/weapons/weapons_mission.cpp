/*
 * Loads a mission's ammunition, weapon and powerup definitions in turn, binds what they refer to
 * and logs a check value of the weapon table.
 */
#include "weapons/weapons_mission.h"

#include <cstdio>

#include "engine/util.h"
#include "weapons/ammodef.h"
#include "weapons/powerup.h"
#include "weapons/weapondef.h"

int32_t wpn_MissionLoad(char* line) {
    ammodef_FreeAll();
    ammodef_LoadAll("ammo.def");
    wpn_InitTable();
    const int32_t result = wpn_LoadDefs("weapon.def");
    ammodef_BindSounds();
    wpn_PreloadSounds();
    wpn_BindResources();
    wpn_BuildZeroTables();
    // A powerup failure is only logged; the caller's result reflects "weapon.def" alone.
    if (powerup_AllocDefs("powerup.def") != 0) util_ErrLog("Unable to load powerup.def");
    powerup_BindAll();
    char text[64];
    std::snprintf(text, sizeof text, "Weapon Table CRC: %x", static_cast<unsigned>(wpn_GetDefChecksumNone()));
    util_ErrLog(text);
    // The text is cut to 63 characters and a zero byte, so it fits the caller's 64 bytes.
    if (line) std::snprintf(line, 64, "%s", text);
    return result;
}
