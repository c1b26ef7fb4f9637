// Fired-round messages (0x03) from a live in-game player into the server's handler: any field,
// both the weapon and the ammunition path, any shooter; then 64 server frames relay the rounds to
// a second player. The recent-round ring must stay within its bounds and no round may go back to
// the player who fired it.
#include <cstdint>
#include <cstring>
#include <vector>

#include "client/client.h"
#include "engine/bytes.h"
#include "engine/math.h"
#include "mp_peer.h"
#include "net/msg.h"
#include "net/net.h"
#include "server/server_fire.h"
#include "server/server_handlers.h"
#include "server/server_player.h"
#include "server/server_send.h"
#include "weapons/ammodef.h"
#include "weapons/round.h"
#include "weapons/weapondef.h"
#include "weapons/wpnslots.h"
#include "wire/mpwire.h"
#include "world/dcb.h"
#include "world/itemdef.h"

namespace {

void shotsCheck(bool ok) {
    if (!ok) std::abort();
}

// Never set back between inputs, so the message clock only moves forward, 20 for each message.
unsigned g_shotsNow = 1000;

// The driver is static because the host is given its address, and each input starts a host with
// the same one.
const NetApiDriver* shotsDriver() {
    static NetApiDriver d = [] {
        NetApiDriver x{};
        x.initialise = [] { return 0; };
        x.receive = [](int*, uint32_t*) -> const uint8_t* { return nullptr; };
        x.sendToPlayer = [](uint32_t, const void*, int) { return 0; };
        x.playerName = [](uint32_t) -> const char* { return "shooter"; };
        return x;
    }();
    return &d;
}

// Brings a player in through the server's own join callback, with a player block in wire form,
// then moves it straight to the in-game state. The network id and the people index are separate
// numbers: id 11 uses person 1 and id 12 person 2. Returns null when the join leaves no record
// under that id.
ServerPlayer* shotsPlayer(uint32_t id, int32_t index, uint8_t team) {
    WirePlayerBlock block{};
    block.charClass = 5;
    uint8_t raw[WIRE_PLAYER_BLOCK];
    wire_WritePlayerBlock(raw, sizeof raw, block);
    msg_SetPlayerData(raw, 0, nullptr);
    int n = 0;
    const uint8_t* data = msg_PlayerData(&n);
    PlayerAddedCB(id, data, n);
    ServerPlayer* p = server_FindPlayerByNetId(id);
    if (!p) return nullptr;
    server_SetPlayerState(p, SPS_IN_GAME);
    p->team = team;
    DCB* o = &dcb_Arrays.people[index];
    o->def_index = 1;
    o->def = itemdef_Get(1);
    o->side = team;
    o->flags |= DCB_PLAYER_SLOT;
    p->person = o;
    // Weapon record 9 is the one shotsSetUp filled, and the inventory points into this player's
    // own slots, so the two players share no slot.
    wpn_InitSlot(&p->weapons.slots[25], wpn_GetRecord(9), o);
    o->inventory = &p->weapons.slots[25];
    // Pool 2 has the same number as the ammoClass given to weapon record 9.
    p->pools.pools[2] = 30;
    server_SetFireWatch(p, 1);
    return p;
}

// Builds the tables that outlast an input: definitions, ammunition and the weapon. Each input
// clears only the people, the rounds and the recent-round ring, so nothing here is built twice.
bool shotsSetUp() {
    math_InitSinTable();
    if (dcb_AllocArrays() != 1) return false;
    // The first definition is left as it comes, and the next becomes the soldier that shotsPlayer
    // fetches as number 1.
    itemdef_Grow();
    ItemDef* soldier = itemdef_Grow();
    soldier->category = 3;
    soldier->hp = 100;
    if (ammodef_AllocTable(3) != 1) return false;
    for (const char* n : {"default", "rifle", "grenade"}) {
        AmmoDef* a = ammodef_NewDef(n);
        a->velocity = 620;
        a->maxAge = 124;
    }
    WeaponDef* w = wpn_GetRecord(9);
    std::strcpy(w->name, "WPN_FUZZ_RIFLE");
    w->category = 1;
    w->clipSize = -1;
    w->roundType = 1;
    w->roundsPerShot = 1;
    w->ammoClass = 2;
    w->fireCycle = 5;
    msg_SetClock([] { return g_shotsNow; });
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) { return shotsSetUp() ? 0 : 1; }

// Input: records {u8 length, message 0x03 payload}.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // People, rounds and the ring are emptied before the host starts, so no round from an earlier
    // input can be relayed to the new players.
    dcb_ClearAll();
    round_ClearAll();
    srvfire_Reset();
    fixtures::mppeer_StartHost(shotsDriver(), 8);
    server_State.gameOn = 1;
    ServerPlayer* shooter = shotsPlayer(11, 1, 1);
    ServerPlayer* other = shotsPlayer(12, 2, 2);
    shotsCheck(shooter && other);
    const MsgHandler* h = server_State.handlerIndex[WIRE_ROUND];
    ByteReader r(data, size);
    while (r.remaining() >= 1) {
        size_t n = r.u8();
        if (n > r.remaining()) n = r.remaining();
        const uint8_t* bytes = r.take(n);
        // The message gets a heap block of exactly its own length, so the address checker can
        // catch a read past its end that would otherwise land in the next record.
        std::vector<uint8_t> payload(bytes, bytes + n);
        g_shotsNow += 20;
        h->handler(shooter, payload.data(), int(payload.size()));
    }
    for (int frame = 0; frame < 64; ++frame) {
        ++server_State.frameCount;
        round_TickAll();
        // The shooter is served as well as the other player, since its queue is what the last
        // check examines.
        server_SendRecentRounds(shooter);
        server_SendRecentRounds(other);
    }
    shotsCheck(srvfire_State.fillCount >= 0 && srvfire_State.fillCount <= kRecentRounds);
    // The write index must name a real slot, so it stays below the ring size, while the fill count
    // may equal it once the ring is full.
    shotsCheck(srvfire_State.writeIndex >= 0 && srvfire_State.writeIndex < kRecentRounds);
    // The shooter never gets its own rounds back: every round it was sent came from someone else.
    for (const MsgNode* m = shooter->connection.queue.first; m; m = m->next) {
        if (m->type != WIRE_ROUND) continue;
        WireRound w{};
        shotsCheck(wire_ReadRound(m->payload, m->length, &w) == 0);
        // The message names its shooter by people index, not by network id, so the person is
        // turned into an index for the comparison.
        shotsCheck(w.shooter != dcb_PersonIndex(shooter->person));
    }
    server_State.logLineCount = 0;
    // The shooter's queue has to be read before this teardown.
    server_Stop();
    server_Reset();
    round_ClearAll();
    return 0;
}
