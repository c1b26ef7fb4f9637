// A transport-run save chunk of 416 bytes restored over a world of a few people and markers, then
// 256 updates: any count, index or state is refused or ends its run cleanly.
#include <cstring>

#include "ai/trun.h"
#include "gunship_flight.h"
#include "world/itemdef.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (!gsfuzz_Ready()) return 0;
    static const bool items = [] {
        for (int32_t id : {kHeliCrewItem1, kHeliCrewItem2, 900}) {
            ItemDef* d = itemdef_Grow();
            d->id = id;
            d->category = 1;
            d->hp = 100;
        }
        return true;
    }();
    (void)items;
    dcb_ClearAll();
    helievac_Reset();
    for (int32_t i = 0; i < 4; ++i) {
        DCB made{};
        made.def_index = itemdef_FindById(i < 2 ? 900 : kHeliCrewItem1);
        made.def = itemdef_Get(made.def_index);
        made.mission_id = 70 + i;
        made.pos[0] = i * 0x10000;
        if (DCB* o = dcb_CopyToPeople(&made)) o->hit_points = 100;
    }
    uint8_t chunk[kHeliRunChunk] = {};
    std::memcpy(chunk, data, size < sizeof chunk ? size : sizeof chunk);
    helievac_Restore(chunk);
    for (int32_t tick = 0; tick < 256; ++tick) {
        helievac_UpdateAll();
        ++world_State.tickCount;
    }
    return 0;
}
