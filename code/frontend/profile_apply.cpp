// What the current pilot's profile gives a mission as it starts: the settings on a first start,
// and on a restart in place the weapon names the player is equipped with again.
#include <cstring>

#include "engine/startup.h"
#include "frontend/fe.h"
#include "frontend/mtable.h"
#include "frontend/profile.h"
#include "frontend/spmenu.h"
#include "weapons/loadout.h"
#include "weapons/profile_settings.h"

namespace {

constexpr const char* kProfileFallbackWeapon = "WPN_CAR15AUTO";

}  // namespace

void profile_SetFromBrowser() {
    profile_Publish();
    // "/noreload" keeps the automatic reload off whatever the pilot chose.
    if (main_State.noReload) weaponprofile_SetAutoReload(0);
}

void profile_CopyRestartWeapons() {
    char list[kPilotLoadoutSize] = {};
    const PilotRecord* pilot = profile_State.current;
    const MissionEntry* entry = spmenu_State.chosen;
    if (pilot && pilot->loadouts[0][0]) {
        fe_CopyNameList(list, pilot->loadouts[0], kPilotLoadoutSize);
    } else if (entry && entry->defaultLoadout[0]) {
        // The entry's list is shorter than the session's: read no further than its own bytes.
        fe_CopyNameList(list, entry->defaultLoadout, int32_t(sizeof entry->defaultLoadout));
    } else {
        std::memcpy(list, kProfileFallbackWeapon, std::strlen(kProfileFallbackWeapon));
    }
    profile_UnpackWeaponNames(profile_WeaponList, list, kPilotLoadoutSize);
    loadout_SetLimits(loadout_State.settings.availability, entry ? entry->limits : nullptr, nullptr, 0);
}
