// The server's handler table against a live player table: records in every state from -1 to 9, the
// in-game ones with persons, and a few items. Input records {u8 sender, u8 type, u16 length, bytes}
// go straight to the handlers as the receive pass would hand them over, then 8 server frames run.
// After each input: no object made for a player who is gone, no record skipped a state it must pass,
// no person of a player who sent nothing changed. The table is made once and reset between inputs.
#include "server/server_handlers.h"
#include "client/client.h"
#include "mp_peer.h"
#include "net/msg.h"
#include "net/net.h"
#include "net/netmode.h"
#include "server/server.h"
#include "server/server_player.h"
#include "server/server_win.h"
#include "world/dcb.h"
#include "world/itemdef.h"
#include "world/objpart.h"

#include "engine/bytes.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace {

constexpr uint32_t kFuzzPlayers = 13;

void check(bool ok) {
    if (!ok) std::abort();
}

unsigned g_now = 1;
unsigned fuzzClock() { return g_now; }
const uint8_t* fuzzReceive(int*, uint32_t*) { return nullptr; }
int fuzzSend(uint32_t, const void* data, int n) {
    check(data && n >= 8 && n <= MSG_PACKET_MAX);
    return 0;
}
const char* fuzzName(uint32_t) { return "fuzz"; }

ItemDef g_personDef{};
ItemDef g_itemDef{};

struct PersonShot {
    int32_t pos[3];
    uint32_t flags;
    uint8_t side;
    int32_t defIndex;
};

void setUpOnce() {
    static bool done = false;
    if (done) return;
    done = true;
    static NetApiDriver driver{};
    driver.initialise = [] { return 0; };
    driver.receive = fuzzReceive;
    driver.sendToPlayer = fuzzSend;
    driver.playerName = fuzzName;
    msg_SetClock(fuzzClock);
    fixtures::mppeer_StartHost(&driver, 14);
    check(dcb_AllocArrays() == 1);
    g_itemDef.id = 4091;
    for (uint32_t id = 1; id <= kFuzzPlayers; ++id) {
        ServerAddRecord add{};
        add.networkId = id;
        check(server_PlayerAdd(&add) != nullptr);
    }
    server_AddRobot();
}

// States -1..9 by sender; persons for states 8 and 9, two items beside the first person.
void resetWorld() {
    for (int32_t i = 0; i < 16; ++i) {
        DCB& o = dcb_Arrays.people[i];
        o.def_index = 0;
        o.def = nullptr;
        o.flags = 0;
        o.side = 0;
        o.pos[0] = o.pos[1] = o.pos[2] = 0;
    }
    for (int32_t i = 0; i < dcb_Arrays.itemCount; ++i) dcb_Arrays.items[i].def_index = 0;
    dcb_Arrays.itemCount = 0;
    dcb_Arrays.peopleCount = 16;
    srvmsg_Reset();
    srvwin_Reset();
    objpart_ClearAll();
    server_State.gameOn = 1;
    for (uint32_t id = 1; id <= kFuzzPlayers; ++id) {
        // A denied record leaves during the frames: it comes back for the next input.
        ServerPlayer* p = server_FindPlayerByNetId(id);
        if (!p) {
            ServerAddRecord add{};
            add.networkId = id;
            p = server_PlayerAdd(&add);
        }
        check(p != nullptr);
        msg_FreePendingLists(&p->pending);
        msg_InitPendingLists(&p->pending);
        msg_InitConnection(&p->connection);
        p->state = static_cast<int32_t>(id) - 3;
        p->team = static_cast<uint8_t>(id % 2 + 1);
        p->punted = p->parked[0] = p->parked[1] = 0;
        p->person = nullptr;
        std::memset(p->mute, 0, sizeof p->mute);
        p->lastTextTick = 0;
        if (p->state >= SPS_IN_GAME) {
            DCB* o = &dcb_Arrays.people[id];
            o->def_index = 1;
            o->def = &g_personDef;
            o->side = p->team;
            o->pos[0] = static_cast<int32_t>(id) << 20;
            p->person = o;
        }
    }
    for (int32_t i = 0; i < 2; ++i) {
        DCB* item = &dcb_Arrays.items[i];
        item->def_index = 1;
        item->def = &g_itemDef;
        item->owner_slot = 255;
        item->pos[0] = 11 << 20;
    }
    dcb_Arrays.itemCount = 2;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    setUpOnce();
    resetWorld();
    int32_t startStates[kFuzzPlayers + 1] = {};
    PersonShot before[kFuzzPlayers + 1] = {};
    bool sent[kFuzzPlayers + 1] = {};
    for (uint32_t id = 1; id <= kFuzzPlayers; ++id) {
        const ServerPlayer* p = server_FindPlayerByNetId(id);
        startStates[id] = p->state;
        const DCB& o = dcb_Arrays.people[id];
        before[id] = PersonShot{{o.pos[0], o.pos[1], o.pos[2]}, o.flags, o.side, o.def_index};
    }
    ByteReader r(data, size);
    while (r.remaining() >= 4) {
        const uint32_t id = r.u8() % kFuzzPlayers + 1;
        const int type = r.u8();
        size_t n = r.u16();
        if (n > r.remaining()) n = r.remaining();
        const uint8_t* bytes = r.take(n);
        ServerPlayer* p = server_FindPlayerByNetId(id);
        if (!p || type >= server_State.handlerIndexLength) continue;
        const MsgHandler* h = server_State.handlerIndex[type];
        if (!h || !h->handler || p->state == SPS_DENIED || server_IsParked(p)) continue;
        sent[id] = true;
        g_now += 1;
        h->handler(p, bytes, static_cast<int>(n));
    }
    for (int i = 0; i < 8; ++i) {
        g_now += 16;
        server_Frame();
    }
    for (uint32_t id = 1; id <= kFuzzPlayers; ++id) {
        const ServerPlayer* p = server_FindPlayerByNetId(id);
        if (!p) continue;
        if (startStates[id] < SPS_MEASURED) check(p->state <= SPS_MEASURED);
        if (p->state == SPS_IN_GAME && startStates[id] != SPS_IN_GAME) check(p->person != nullptr);
        const DCB& o = dcb_Arrays.people[id];
        if (!sent[id])
            check(std::memcmp(before[id].pos, o.pos, sizeof o.pos) == 0 && before[id].flags == o.flags &&
                  before[id].side == o.side && before[id].defIndex == o.def_index);
    }
    for (int32_t i = 2; i < dcb_Arrays.itemCount; ++i) {
        const DCB& item = dcb_Arrays.items[i];
        if (!item.def_index) continue;
        const ServerPlayer* owner = server_GetPlayer(item.owner_slot);
        check(owner && owner->inUse && owner->person);
    }
    return 0;
}
