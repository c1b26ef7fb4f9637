// Message 0x56 (a placed charge at rest) on a client with arbitrary bytes, with a resting charge
// round of a known owner waiting: whatever the message names, nothing outside the object block and
// the item definitions is touched.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "ord_client.h"
#include "weapons/ammodef.h"
#include "weapons/ord.h"
#include "weapons/round.h"
#include "world/dcb.h"
#include "world/itemdef.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static bool ready = [] {
        if (!dcb_AllocArrays()) return false;
        itemdef_FreeAll();
        for (int i = 0; i < 3; ++i) itemdef_Grow()->category = 6;
        ammodef_FreeAll();
        if (!ammodef_AllocTable(1)) return false;
        AmmoDef* a = ammodef_NewDef("claymore");
        a->friendlyTracer = a->foeTracer = 2;
        a->maxAge = 100;
        return true;
    }();
    if (!ready) return 0;
    dcb_ClearAll();
    ordfuzz_BecomeClient();
    DCB* owner = &dcb_Arrays.people[0];
    owner->def_index = 1;
    dcb_Arrays.peopleCount = 1;
    ordfuzz_FireRound(owner);
    std::vector<uint8_t> payload(data, data + size);
    ord_OnChargePlaced(payload.empty() ? nullptr : payload.data(), static_cast<int32_t>(payload.size()));
    return 0;
}
