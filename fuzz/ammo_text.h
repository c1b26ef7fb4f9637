// The "ammo.def" loading the ammunition targets share: the count pass sizes the table as the loader
// does, then the parse pass fills it, each from its own copy of the text (the reader writes line
// ends into it). False when no table could be made.
#pragma once

#include <strings.h>
#include <string>

#include "engine/util.h"
#include "weapons/ammodef.h"

inline int32_t fuzz_AmmoCounted = 0;

inline int32_t fuzz_FeedText(const std::string& text, LineCallback callback) {
    std::string copy = text;
    return util_ReadTextBuffer(copy.data(), static_cast<int32_t>(copy.size()), callback);
}

inline bool fuzz_LoadAmmoText(const std::string& text) {
    ammodef_FreeAll();
    fuzz_AmmoCounted = 0;
    fuzz_FeedText(text, [](const TokenLine* t, int32_t) -> int32_t {
        if (t && t->count > 0 && strcasecmp(t->word[0], "ammo") == 0) ++fuzz_AmmoCounted;
        return 0;
    });
    if (!ammodef_AllocTable(fuzz_AmmoCounted < 1 ? 1 : fuzz_AmmoCounted)) return false;
    ammodef_ResetReader("ammo.def");
    fuzz_FeedText(text, ammodef_ParseLine);
    return true;
}
