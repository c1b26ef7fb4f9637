// Arbitrary seat messages through the server's and the client's message-table handlers over a world
// of three people and two guns (a mounted one and an emplaced one): each record is {direction,
// sender person, type, length, payload}; on the host side the sender is a player record playing that
// person (none for 3 and above), and the answers go out through the server's broadcast. Then every brain runs 64 steps. No index reaches past the object block and nothing is
// changed by a refused message.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "ai/seat.h"
#include "client/client_handlers.h"
#include "engine/math.h"
#include "nav_world.h"
#include "net/netmode.h"
#include "server/outgoing.h"
#include "server/seat_net.h"
#include "server/server_player.h"
#include "world/events.h"

namespace {

ItemDef* seatFuzzGunDef(uint32_t attributes) {
    ItemDef* d = itemdef_Grow();
    std::strcpy(d->name, "gun");
    d->category = 2;
    d->attributes = attributes;
    return d;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static ItemDef* defs[2] = {};
    static const bool ready = [] {
        math_InitSinTable();
        return fixtures::navFuzzWorld();
    }();
    if (!ready || size > (1u << 16) || !fixtures::navFuzzWorld()) return 0;
    if (!defs[0]) defs[0] = seatFuzzGunDef(ITEMATTR_PLAYERCONTROL), defs[1] = seatFuzzGunDef(ITEMATTR_EWEAP);
    static const MsgHandler** index = nullptr;
    static int indexLength = 0;
    if (!index && msg_BuildHandlerIndex(&index, &indexLength, client_HandlerTable()) != 0) return 0;
    static ServerPlayer sender;
    seat_Reset();
    seatnet_Install();
    server_InstallWorldEvents();
    for (int32_t i = 0; i < 2; ++i) {
        DCB* g = &dcb_Arrays.items[i];
        g->def = defs[i];
        g->def_index = itemdef_Count() - 2 + i;
        g->pos[0] = (31 + i) << 16, g->pos[1] = 30 << 16, g->pos[2] = 1 << 16;
        dcb_Arrays.itemCount = i + 1;
    }
    server_SetNetworked(1);
    for (size_t at = 0; at + 4 <= size;) {
        const uint8_t direction = data[at], person = data[at + 1], type = data[at + 2], length = data[at + 3];
        at += 4;
        const size_t n = length < size - at ? length : size - at;
        std::vector<uint8_t> payload(data + at, data + at + n);
        at += n;
        server_SetHost(direction & 1);
        sender = ServerPlayer{};
        sender.inUse = 1;
        sender.person = person < 3 ? &dcb_Arrays.people[person] : nullptr;
        const int length32 = static_cast<int>(n);
        if (direction & 1) {
            if (type == SEAT_MSG_ENTER_REQUEST) server_OnSeatEnter(&sender, payload.data(), length32);
            else if (type == SEAT_MSG_LEAVE_REQUEST) server_OnSeatLeave(&sender, payload.data(), length32);
            else server_OnSeatQuery(&sender, payload.data(), length32);
        } else if (type < indexLength && index[type]) {
            index[type]->handler(nullptr, payload.data(), length32);
        }
    }
    for (int32_t t = 0; t < 64; ++t) {
        for (int32_t i = 0; i < dcb_Arrays.peopleCount; ++i) {
            DCB* p = &dcb_Arrays.people[i];
            if (p->riding && p->riding->def && (p->riding->def->attributes & ITEMATTR_PLAYERCONTROL))
                dcb_PlaceOnGun(p, p->riding);
            if (!p->person_ext || !p->person_ext->brain) continue;
            int32_t move = 36;
            p->person_ext->brain->Update(&move);
        }
    }
    events_Clear();
    netmode_Reset();
    return 0;
}
