// Server-to-client object messages into a live pure client: a world of people, items and
// decorations made by the client's own creation handlers, then the input's messages in order
// (creations, full states, removals, deaths, respawns, relayed rounds, object events, and the smaller
// messages: effects, sounds, door states, cues, weapons picked up, dropped and placed, reloads).
// Every index and count is checked by the handlers: the high-water counts stay inside the arrays,
// every used slot keeps a definition inside the table, every door element inside its table.
#include "character/player.h"
#include "client/client.h"
#include "client/client_handlers.h"
#include "engine/bytes.h"
#include "engine/math.h"
#include "net/netmode.h"
#include "objnet_seeds.h"
#include "wire/mpwire.h"
#include "world/dcb.h"
#include "world/element.h"
#include "world/itemdef.h"
#include "world/local_person.h"
#include "world/world_state.h"

#include <cstdint>
#include <cstdlib>
#include <vector>

namespace {

void check(bool ok) {
    if (!ok) std::abort();
}

MsgHandlerFn fco_Handler(int type) {
    for (const MsgHandler* h = client_HandlerTable(); h->name; ++h)
        if (h->type == type) return h->handler;
    return nullptr;
}

void fco_Deliver(const fixtures::ObjnetMessage& m) {
    if (MsgHandlerFn h = fco_Handler(m.type)) h(nullptr, m.payload.data(), static_cast<int>(m.payload.size()));
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    math_InitSinTable();
    fixtures::objnetSampleDefinitions();
    dcb_AllocArrays();
    return 0;
}

// Input: records {u8 type; u16 length; payload} to the end.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // As a mission's tear-down: every object is deleted (its person extension and brain released)
    // before the arrays are cleared.
    for (const DcbSpan& s : dcb_ObjectArrays())
        for (int32_t i = 0; i < s.count; ++i)
            if (s.array[i].def_index || s.array[i].person_ext) dcb_Delete(&s.array[i]);
    dcb_ClearAll();
    world_ClearAnimElements();
    itemdef_ResetElementSlots();
    server_SetNetworked(1);
    server_SetHost(0);
    localplayer_State.hasLocalPlayer = 1;
    for (const fixtures::ObjnetMessage& m : fixtures::objnetSampleWorld()) fco_Deliver(m);
    localperson_State.object = &dcb_Arrays.people[0];
    ByteReader r(data, size);
    while (r.remaining() >= 3) {
        const int type = r.u8();
        size_t n = r.u16();
        if (n > r.remaining()) n = r.remaining();
        const uint8_t* bytes = r.take(n);
        std::vector<uint8_t> payload(bytes, bytes + n);
        fco_Deliver({type, payload, ""});
    }
    check(dcb_Arrays.peopleCount >= 0 && dcb_Arrays.peopleCount <= DCB_PEOPLE);
    check(dcb_Arrays.itemCount >= 0 && dcb_Arrays.itemCount <= DCB_ITEMS);
    check(dcb_Arrays.decorationCount >= 0 && dcb_Arrays.decorationCount <= DCB_DECORATIONS);
    check(dcb_Arrays.markerCount >= 0 && dcb_Arrays.markerCount <= DCB_MARKERS);
    for (const DcbSpan& s : dcb_ObjectArrays())
        for (int32_t i = 0; i < s.count; ++i)
            check(s.array[i].def_index >= 0 && s.array[i].def_index < itemdef_Count());
    check(world_State.animElementCount >= 0 && world_State.animElementCount <= kAnimElementSlots);
    localperson_State.object = nullptr;
    return 0;
}
