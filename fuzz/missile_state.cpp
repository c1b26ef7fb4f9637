// A guided round's event codec in the client's apply mode with arbitrary codes and payloads: the
// first byte picks the code, the rest is the payload; then the round builds every code back.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "ord_client.h"
#include "server/objnet.h"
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
    ordfuzz_BecomeClient();
    Round* r = ordfuzz_FireRound(nullptr);
    std::vector<uint8_t> payload(data + 1, data + size);
    ObjNetContext in =
        objnet_Context(&r->obj, OBJNET_APPLY_CLIENT, data[0], payload.data(), static_cast<int32_t>(payload.size()));
    ord_MissileState(&in);
    uint8_t out[32];
    for (int32_t code = 4; code <= 9; ++code) {
        ObjNetContext back = objnet_Context(&r->obj, OBJNET_BUILD_CLIENT, code, out, sizeof out);
        ord_MissileState(&back);
    }
    return 0;
}
