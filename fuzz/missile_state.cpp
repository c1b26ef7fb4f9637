// A guided round's event codec in the client's apply mode with arbitrary codes and payloads: the
// first byte picks the code, the rest is the payload; then the round builds every code back.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "multiplayer/server.h"
#include "weapons/ammodef.h"
#include "weapons/ord.h"
#include "weapons/round.h"
#include "world/dcb.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static bool ready = [] {
        if (!dcb_AllocArrays()) return false;
        ammodef_FreeAll();
        if (!ammodef_AllocTable(1)) return false;
        ammodef_NewDef("seeker")->maxAge = 100;
        return true;
    }();
    if (!ready || size < 1) return 0;
    round_ClearAll();
    server_IsNetworked = 1;
    server_IsHost = 0;
    PosRecord at{0, 0, 0, 0, 0, 0};
    FireRecord f{};
    f.origin = &at;
    f.ammo = 0;
    f.weaponKind = FireWeapon::kNoSpread;
    Round* r = &round_GetRounds()[round_Fire(&f)];
    std::vector<uint8_t> payload(data + 1, data + size);
    ord_MissileState(&r->obj, 2, data[0], payload.empty() ? nullptr : payload.data(), static_cast<int32_t>(payload.size()));
    uint8_t out[32];
    for (int32_t code = 4; code <= 9; ++code) ord_MissileState(&r->obj, 3, code, out, sizeof out);
    return 0;
}
