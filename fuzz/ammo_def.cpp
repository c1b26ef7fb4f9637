// "ammo.def" lines from memory through the count and parse callbacks, then every tag of every loaded
// definition through the impact routine, the lookups and the check value, and one round of each
// definition flown a few ticks.
#include <cstdint>
#include <string>

#include "ammo_text.h"
#include "weapons/ammodef.h"
#include "weapons/round.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (!fuzz_LoadAmmoText(std::string(reinterpret_cast<const char*>(data), size))) return 0;
    ImpactInfo impact{};
    impact.flags = kImpactSound | kImpactVisual;
    for (int32_t i = 0; i < ammodef_Count(); ++i) {
        const AmmoDef* d = ammodef_Get(i);
        for (int32_t tag = -1; tag <= kAmmoSurfaceTags; ++tag) ammodef_PlayImpact(d, tag, &impact);
        ammodef_GetDirtSound(i);
        ammodef_GetChecksum(i);
        ammodef_FindByName(d->name);
    }
    ammodef_BindSounds();
    round_ClearAll();
    for (int32_t i = 0; i < ammodef_Count(); ++i) {
        PosRecord origin{0, 0, 10 << 16, 0, 0, 0};
        FireRecord f{};
        f.origin = &origin;
        f.ammo = i;
        round_Fire(&f);
    }
    for (int32_t t = 0; t < 8; ++t) {
        round_TickAll();
        round_ApplyBlasts();
    }
    round_ClearAll();
    ammodef_FreeAll();
    return 0;
}
