// Message 0x41 (a round's event) on a client with arbitrary bytes, through the client's handler: a
// live heat seeker with round id 1 and a target in people slot 0 wait; whatever the record says,
// nothing outside the round table and the object block is touched.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "client/client.h"
#include "client/client_ordnance.h"
#include "ord_client.h"
#include "weapons/ammodef.h"
#include "weapons/round.h"
#include "world/classes.h"
#include "world/dcb.h"
#include "world/itemdef.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static bool ready = [] {
        if (!dcb_AllocArrays()) return false;
        itemdef_FreeAll();
        itemdef_Grow()->category = 3;
        ItemDef* body = itemdef_Grow();
        body->category = 6;
        class_BindItemDef("stng", body);
        ammodef_FreeAll();
        if (!ammodef_AllocTable(1)) return false;
        AmmoDef* a = ammodef_NewDef("seeker");
        a->maxAge = 100;
        a->friendlyTracer = 1;
        return true;
    }();
    if (!ready) return 0;
    dcb_ClearAll();
    ordfuzz_BecomeClient();
    localplayer_State.hasLocalPlayer = 1;
    DCB* target = &dcb_Arrays.people[0];
    target->def_index = 0;
    dcb_Arrays.peopleCount = 1;
    Round* r = ordfuzz_FireRound(nullptr);
    r->id = 1;
    std::vector<uint8_t> record(data, data + size);
    client_OnRoundEvent(nullptr, record.empty() ? nullptr : record.data(), static_cast<int>(record.size()));
    return 0;
}
