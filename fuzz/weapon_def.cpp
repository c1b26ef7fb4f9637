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
    const std::string text(reinterpret_cast<const char*>(data), size);
    size_t start = 0;
    int32_t number = 0;
    while (start <= text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        const std::string line = text.substr(start, end - start);
        start = end + 1;
        const TokenLine t = util_Tokenize(line.c_str());
        if (t.count > 0 && t.word[0][0] != '/' && wpn_ParseLine(&t, ++number) != 0) break;
    }
    wpn_ParseLine(nullptr, number + 1);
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
