// "ammo.def" lines from memory through the count and parse callbacks, then every tag of every loaded
// definition through the impact routine, the lookups and the check value, and one round of each
// definition flown a few ticks.
#include <cstdint>
#include <string>
#include <strings.h>

#include "engine/util.h"
#include "weapons/ammodef.h"
#include "weapons/round.h"

namespace {

// The reader writes line ends into its text, so each pass reads its own copy.
int32_t feed(const std::string& text, LineCallback callback) {
    std::string copy = text;
    return util_ReadTextBuffer(copy.data(), static_cast<int32_t>(copy.size()), callback);
}

int32_t counted = 0;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    ammodef_FreeAll();
    const std::string text(reinterpret_cast<const char*>(data), size);
    // The count pass decides the table's size, as the loader does.
    counted = 0;
    feed(text, [](const TokenLine* t, int32_t) -> int32_t {
        if (t && t->count > 0 && strcasecmp(t->word[0], "ammo") == 0) ++counted;
        return 0;
    });
    if (!ammodef_AllocTable(counted < 1 ? 1 : counted)) return 0;
    ammodef_ResetReader("ammo.def");
    feed(text, ammodef_ParseLine);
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
