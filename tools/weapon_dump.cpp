// weapon_dump <folder> [--type N]: loads the ammunition and weapon definitions of a data folder as a
// mission start does (its pack files mounted) and prints every ammunition and weapon with their
// fields, effects, actions, delays, zero tables and check values, then the check line mission start
// logs. With a character type: the loadout chosen from that type's empty list, its weapon slots with
// their pools and clips after loading the start rounds. Indices are printed, never pointers.
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/file.h"
#include "engine/mem.h"
#include "engine/pff.h"
#include "mission_tool.h"
#include "program/main.h"
#include "weapons/ammodef.h"
#include "weapons/ammopool.h"
#include "weapons/loadout.h"
#include "weapons/powerup.h"
#include "weapons/weapondef.h"
#include "weapons/weapons_mission.h"
#include "weapons/wpnslots.h"
#include "weapons/wpnstate.h"
#include "world/action.h"
#include "world/dcb.h"
#include "world/itemdef.h"

namespace {

// Entries whose name is empty are skipped without renumbering, so the printed indices can have
// gaps and still match what ammodef_Get takes.
void printAmmo() {
    for (int32_t i = 0; i < ammodef_Count(); ++i) {
        const AmmoDef& a = *ammodef_Get(i);
        if (!a.name[0]) continue;
        std::printf(
            "ammo %d \"%s\" flags 0x%08X velocity %d max_age %d arm_age %d tracers %d/%d error %d drag %d "
            "mass %d radius %d damage %d/%d mflight %d/%d kz %d %d/%d spread %d radii %d..%d slice %d "
            "turn %d/%d boresight %d climb %d/%d det %d/%d move_particle %d scorch %d scar %d "
            "move_light %d 0x%06X impact_light %d 0x%06X %d zip %d anim %u phys %u tracer_rate %u recoil %u "
            "crc 0x%08X\n",
            i, a.name, a.flags, a.velocity, a.maxAge, a.armAge, a.friendlyTracer, a.foeTracer, a.error, a.drag, a.mass,
            a.radius, a.impactDamage, a.impactAiDamage, a.muzzleLightOn, a.muzzleLightValue, a.killZoneType,
            a.killZoneDamage, a.killZoneAiDamage, a.spreadCount, a.killZoneMinRadius, a.killZoneMaxRadius,
            a.killZoneHalfSlice, a.maxPitchTurnRate, a.maxYawTurnRate, a.boresightMaxAngle, a.climbAngle, a.climbTime,
            a.heatDetectRange, a.radarDetectRange, a.moveParticle, a.scorchId, a.scarType, a.moveLightRadius,
            a.moveLightColour, a.impactLightRadius, a.impactLightColour, a.impactLightDuration, a.zipRadius,
            a.secondaryAnim, a.killZonePhysics, a.tracerRate, a.recoil, ammodef_GetChecksum(i));
        // The pointer is tested in the loop condition, so ammunition without an effect array
        // prints no effect lines whatever its count says. Entries with tag 0 are passed over.
        for (int32_t e = 0; a.effects && e < a.effectCount; ++e)
            if (a.effects[e].tag)
                std::printf("  effect tag %d particle %u sound %s\n", a.effects[e].tag, a.effects[e].particle,
                            a.effects[e].sound ? "yes" : "none");
    }
}

// Unlike the other two tables, no entry is skipped here. A pickup or respawn action that is null
// prints as "-", which keeps the number of columns fixed.
void printPowerups() {
    for (int32_t i = 0; i < powerup_DefCount(); ++i) {
        const PowerupDef* d = powerup_GetDef(i);
        std::printf("powerup %d %s respawn %d max %d hp %d mana %d weapon %d allammo %d pickup %s respawn %s", i,
                    d->name, d->respawnTime, d->appearances, d->hp, d->mana, d->weapon, d->allAmmo,
                    d->pickup ? d->pickup->name : "-", d->respawn ? d->respawn->name : "-");
        // Class 0 is left out and classes that give nothing stay silent, so the end of the line
        // varies in length; the newline has to wait until after this loop.
        for (int32_t c = 1; c < kPowerupAmmoClasses; ++c)
            if (d->ammo[c]) std::printf(" ammo %d %d", c, d->ammo[c]);
        std::printf("\n");
    }
}

void printWeapons() {
    // Index 0 is never asked for, and an index without a definition returns null and is skipped.
    for (int32_t i = 1; i < kWeaponDefMax; ++i) {
        const WeaponDef* d = wpn_GetDef(i);
        if (!d) continue;
        std::printf(
            "weapon %d \"%s\" category %d rank %d statid %d clip %d start %d class_rounds %d/%d/%d/%d "
            "round %d flags 0x%04X filter 0x%X ammo_class %d clip_slot %d rps %d pickup %d zero %d/%d/%d "
            "mag %d class %d fire_cycle %d crc 0x%08X\n",
            i, d->name, d->category, d->rank, d->statId, d->clipSize, d->startRounds, d->classRounds[0],
            d->classRounds[1], d->classRounds[2], d->classRounds[3], d->roundType, d->flags, d->classFilter,
            d->ammoClass, d->clipSlot, d->roundsPerShot, d->pickupItemId, d->maxZeroStep, d->zeroStepLength,
            d->defaultZeroRange, d->maxMagnification, d->weaponClass, d->fireCycle, wpn_GetDefChecksum(i));
        // A state with no action is left out, so the name from wpn_StateName is what tells the
        // lines apart, not their position.
        for (int32_t s = 0; s < kWeaponStates; ++s)
            if (const ActionDef* a = d->actions[s])
                std::printf("  action %s \"%s\" delays %d/%d\n", wpn_StateName(s), a->name, a->startDelay, a->endDelay);
        std::printf("  zero");
        // The whole table is printed, not just the steps up to maxZeroStep.
        for (int32_t z : d->zeroTable) std::printf(" %d", z);
        std::printf("\n");
    }
}

// Works on the global loadout and weapon state, so the definitions must be loaded first. The type
// is set before the list is applied, and the list is rebuilt before it is read back as weapon
// names.
void printCharacter(int32_t type) {
    loadout_State.settings.characterType = type;
    // Zero filling makes this the empty list that is applied below, and leaves an empty name after
    // whatever is written, which ends the walk.
    char list[kLoadoutListBytes] = {};
    loadout_State.screen.list = list;
    loadout_ApplyList(list);
    loadout_RebuildList();
    std::printf("type %d loadout %d/%d/%d list", type, loadout_State.screen.primary, loadout_State.screen.secondary,
                loadout_State.screen.accessory);
    std::vector<WeaponListEntry> entries(kWeaponListEntries);
    size_t at = 0;
    // The list is a run of terminated names closed by an empty one: "AB" and "CDE" start at
    // offsets 0 and 3, and the walk stops at offset 7. The other two tests bound it by the entry
    // count and by the buffer when no empty name turns up.
    for (int32_t n = 0; n < kWeaponListEntries && at < sizeof list && list[at]; ++n) {
        std::printf(" %s", list + at);
        entries[static_cast<size_t>(n)].inUse = 1;
        // A name too long for the entry is cut and still terminated. The step below measures the
        // name in the list, not this copy, so a cut cannot shift the names that follow.
        std::snprintf(entries[static_cast<size_t>(n)].name, sizeof entries[0].name, "%s", list + at);
        at += std::strlen(list + at) + 1;
    }
    std::printf("\n");
    static ItemDef personDef{};
    DCB person{};
    person.def = &personDef;
    wpnslots_Clear(&wpn_State.localBlock, &person);
    wpnslots_loadall(&wpn_State.localBlock, &person, entries.data());
    int32_t start[kPoolCount];
    wpnslots_SumStartAmmo(&wpn_State.localBlock, start, type);
    // A negative sum becomes an empty pool: -1 gives 0, while 90 stays 90. Pool 0 is not written.
    for (int32_t c = 1; c < kPoolCount; ++c) wpn_State.localPools.pools[c] = start[c] > 0 ? start[c] : 0;
    // The pools must hold the start rounds before this call; the totals printed below are read
    // after it.
    wpnslots_LoadClips(nullptr, &wpn_State.localBlock, &person);
    for (int32_t s = 0; s < kBlockSlots; ++s) {
        const InventorySlot& slot = wpn_State.localBlock.slots[s];
        if (!slot.def) continue;
        int32_t pool = 0, clip = 0;
        // The cast is needed because the function takes a non-const slot; pool and clip are its
        // outputs.
        wpn_GetRoundsTotal(const_cast<InventorySlot*>(&slot), &person, &pool, &clip);
        std::printf("  slot %d weapon %d pool %d clip %d\n", s, wpn_GetIndexOfDef(slot.def), pool, clip);
    }
}

}  // namespace

int main(int argc, char** argv) {
    main_RegisterClasses();  // the item classes and models bind the game's functions
    // Only two shapes pass: the folder alone, or the folder followed by "--type" and a value.
    // Three arguments in argv, such as a "--type" without its number, end in the usage text and
    // status 2.
    if (argc != 2 && !(argc == 4 && std::string(argv[2]) == "--type")) {
        std::fprintf(stderr, "usage: weapon_dump <folder> [--type N]\n");
        return 2;
    }
    // From here the folder is the current directory, which is why the scan uses "." and the packs
    // are opened by bare name.
    if (chdir(argv[1]) != 0) {
        std::fprintf(stderr, "weapon_dump: cannot enter %s: %s\n", argv[1], std::strerror(errno));
        return 1;
    }
    if (mem_InitSys() != 0) {
        std::fprintf(stderr, "weapon_dump: no memory for the game's heaps\n");
        return 1;
    }
    file_Init();
    std::vector<std::string> packs;
    std::error_code ec;
    // The error code forms keep a failed scan from throwing: the loop just ends, and the packs
    // found so far are used.
    for (std::filesystem::directory_iterator it(".", ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        // The length test keeps the subtraction from wrapping on short names and rejects a file
        // called just ".pff". The match is case sensitive, so "a.pff" is taken and "A.PFF" is not.
        if (name.size() > 4 && name.substr(name.size() - 4) == ".pff") packs.push_back(name);
    }
    // Directory order is unspecified; sorting gives the same packs the same slots on every run.
    std::sort(packs.begin(), packs.end());
    int slot = 0;
    // The slot number advances only when a pack opens, so one that fails leaves no hole, and at
    // most 16 are mounted.
    for (const std::string& name : packs)
        if (slot < 16)
            if (PffArchive* pack = pff_Open(name.c_str())) file_MountArchive(slot++, pack);
    // Comes before the loads so that a problem met in them can be described at the end.
    fixtures::tool_WatchDefinitionErrors();
    loadout_LoadWeaponDefs();
    char line[64];
    // The result is kept, not acted on, so the tables are still printed when weapon.def has a
    // problem; only the exit status and the message at the end depend on it.
    const int32_t result = wpn_MissionLoad(line);
    printAmmo();
    printWeapons();
    printPowerups();
    for (int32_t c = 1; c < kAmmoClassCount; ++c)
        if (wpn_State.maxCarry[c]) std::printf("max_carry %d %d\n", c, wpn_State.maxCarry[c]);
    std::printf("%s\n", line);
    if (argc == 4) printCharacter(static_cast<int32_t>(std::strtol(argv[3], nullptr, 10)));
    if (result != 0) {
        std::fprintf(stderr, "weapon_dump: weapon.def: %s\n", fixtures::tool_WeaponDefProblem(result).c_str());
        return 1;
    }
    return 0;
}
