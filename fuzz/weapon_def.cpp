// "weapon.def" lines from memory through the reader's line callback; every weapon that loads is
// finished, its fire cycle, zero table and check value computed, and every lookup asked of it.
#include <cstdint>
#include <string>

#include "engine/util.h"
#include "weapons/ammodef.h"
#include "weapons/weapondef.h"
#include "world/action.h"
#include "world/itemdef.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const int ammo = [] {
        ammodef_AllocTable(1);
        ammodef_NewDef("base")->velocity = 900;
        return 1;
    }();
    (void)ammo;
    action_ClearAll();
    itemdef_FreeAll();
    wpn_ResetRun();
    wpn_InitTable();
    wpn_ResetReader(true);
    std::string text(reinterpret_cast<const char*>(data), size);
    util_ReadTextBuffer(text.data(), static_cast<int32_t>(text.size()), wpn_ParseLine);
    wpn_ComputeFireCycles();
    wpn_BindResources();
    wpn_BuildZeroTables();
    for (int32_t i = -1; i <= kWeaponDefMax; ++i) {
        wpn_GetDefChecksum(i);
        wpn_GetRoundType(i);
        if (const WeaponDef* d = wpn_GetDef(i)) {
            wpn_FindIndexByName(d->name);
            wpn_FindDefByStatId(d->statId);
            wpn_ElevationForRange(d, d->defaultZeroRange, nullptr);
        }
    }
    return 0;
}
