// Fired rounds on a dedicated server over an in-memory driver that acknowledges every packet at once:
// server_ClientFiredRound's rate for one player's valid requests, and, with 2, 16 and 50 players
// (50 beside the host's own record fill the 51 slots) walking circles and each firing ten rounds a
// second (send interval 1), the bytes every client receives a second with the share of the relayed
// rounds (0x03), and the whole frame's cost per player.
#include "client/client.h"
#include "mp_peer.h"
#include "net/msg.h"
#include "net/net.h"
#include "net/netmode.h"
#include "server/server.h"
#include "server/server_fire.h"
#include "server/server_frame.h"
#include "server/server_player.h"
#include "weapons/ammodef.h"
#include "weapons/round.h"
#include "weapons/weapondef.h"
#include "weapons/wpnslots.h"

#include "engine/math.h"
#include "world/dcb.h"
#include "world/itemdef.h"
#include "world/mission_load.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <map>

namespace {

constexpr int32_t kSrbRifle = 9;
constexpr int32_t kSrbRifleRounds = 1;
constexpr int32_t kSrbRifleClass = 2;
constexpr int32_t kSrbFireEvery = 6;  // frames between one player's shots: ten a second

int64_t g_srbBytes = 0;
std::map<int, int64_t> g_srbByType;
// The weapon record srbStart overwrites is held here until srbStop puts it back, so each start
// needs its stop before the next start; otherwise the bench rifle itself would be saved.
WeaponDef g_srbKept{};

// Adds each packet's whole size, head included, to g_srbBytes, then walks its messages to split
// the bytes by type. A message with a one-byte length of 5 counts 3 + 5 = 8 bytes and moves the
// walk on by 8.
int srbSend(uint32_t, const void* p, int n) {
    g_srbBytes += n;
    const auto* b = static_cast<const uint8_t*>(p);
    int pos = MSG_PACKET_HEAD;
    // Flags and type take two bytes, so a shorter rest holds no message. Each step moves at least
    // two bytes on, which ends the walk.
    while (pos + 2 <= n) {
        const uint8_t flags = b[pos], type = b[pos + 1];
        int len = 0, head = 2;
        if (flags & MSGH_LEN8) len = b[pos + 2], head = 3;
        else if (flags & MSGH_LEN16) len = b[pos + 2] | b[pos + 3] << 8, head = 4;
        g_srbByType[type] += head + len;
        pos += head + len;
    }
    return 0;
}

// Builds the tables before the players, because each person points at an item definition and each
// weapon slot at the rifle's record. srbStop undoes it.
void srbStart(int32_t players) {
    static NetApiDriver driver{};
    driver.initialise = [] { return 0; };
    driver.receive = [](int*, uint32_t*) -> const uint8_t* { return nullptr; };
    driver.sendToPlayer = srbSend;
    fixtures::mppeer_StartHost(&driver, players);
    math_InitSinTable();
    itemdef_FreeAll();
    // The second definition, index 1, is the one every player's person uses below.
    for (int i = 0; i < 2; ++i) {
        ItemDef* d = itemdef_Grow();
        d->id = i ? 10 : 0;
        d->category = i ? 3 : 6;
        d->hp = 100;
    }
    ammodef_FreeAll();
    ammodef_AllocTable(3);
    for (const char* n : {"default", "rifle", "grenade"}) {
        AmmoDef* a = ammodef_NewDef(n);
        a->velocity = 620;
        a->maxAge = 124;
    }
    round_ClearAll();
    round_Reset();
    srvfire_Reset();
    // Must come before the record is cleared below, as this copy is all that srbStop has to
    // restore from.
    g_srbKept = *wpn_GetRecord(kSrbRifle);
    WeaponDef* w = wpn_GetRecord(kSrbRifle);
    *w = WeaponDef{};
    std::strcpy(w->name, "WPN_BENCH_RIFLE");
    w->category = 1;
    w->clipSize = -1;
    w->roundType = kSrbRifleRounds;
    w->roundsPerShot = 1;
    w->ammoClass = kSrbRifleClass;
    dcb_AllocArrays();
    world_ClearAll();
    server_State.gameOn = 1;
    server_ResetFrameTimers();
    // Only ever raises the count, so that it covers the people[0] to people[players - 1] filled
    // below.
    if (dcb_Arrays.peopleCount < players) dcb_Arrays.peopleCount = players;
    for (int32_t i = 0; i < players; ++i) {
        ServerAddRecord add{};
        add.networkId = uint32_t(100 + i);
        ServerPlayer* p = server_PlayerAdd(&add);
        DCB* o = &dcb_Arrays.people[i];
        o->def_index = 1;
        o->def = itemdef_Get(1);
        // Sides alternate: player 0 gets side 1, player 1 side 2, player 2 side 1 again.
        o->side = uint8_t(1 + (i & 1));
        o->flags |= DCB_PLAYER_SLOT;
        p->person = o;
        p->team = o->side;
        server_SetPlayerState(p, SPS_IN_GAME);
        p->sendInterval = 1;
        InventorySlot* s = &p->weapons.slots[25];
        wpn_InitSlot(s, w, o);
        // The person borrows a slot that lives inside the player's record, so the slot is only
        // good while that record is.
        o->inventory = s;
        // About 1.07 billion, far more than the bench's shots could use up.
        p->pools.pools[kSrbRifleClass] = 1 << 30;
    }
}

void srbStop() {
    *wpn_GetRecord(kSrbRifle) = g_srbKept;
    srvfire_Reset();
    round_ClearAll();
    server_Stop();
    server_Reset();
    world_ClearAll();
    dcb_FreeArrays();
    ammodef_FreeAll();
    itemdef_FreeAll();
    net_RegisterDriver(NET_DRIVER_SOCKETS, nullptr);
    net_Reset();
    netmode_Reset();
    localplayer_State.hasLocalPlayer = 1;
}

// A valid local request of the player's rifle from just beside its person.
FiredRoundRequest srbShot(ServerPlayer* p, uint16_t id) {
    FiredRoundRequest q{};
    q.player = p;
    q.shooter = p->person;
    q.fireFlags = 2;
    q.index = kSrbRifle;
    std::copy_n(p->person->pos, 3, q.muzzle);
    // Positions are 16.16 fixed point, so 0x8000 is half a unit along the first axis.
    q.muzzle[0] += 0x8000;
    // The fourth value carries the heading, after the three of the position.
    q.muzzle[3] = p->person->yaw;
    q.roundId = id;
    return q;
}

int64_t g_srbAccepted = 0;

// Every person walks a circle; each fires every sixth frame (in turn); every client acknowledges.
void srbStep(int32_t frame) {
    int32_t i = 0;
    for (ServerPlayer* p = server_Table()->inUse.first; p; p = p->next) {
        DCB* o = p->person;
        if (!o) continue;
        // 0.02 radians a frame closes a circle in about 314 frames, some five seconds at 62 a
        // second. Neighbouring players are 37 frames, or 0.74 radians, apart.
        const double a = (frame + i * 37) * 0.02;
        o->pos[0] = int32_t((i * 7 + 20 * std::cos(a)) * 65536);
        o->pos[1] = int32_t((i * 5 + 20 * std::sin(a)) * 65536);
        o->yaw = int32_t(uint32_t(a * 683565275.6));
        // Adding i spreads the shots over the frames: on frame 6 players 0, 6, 12 and so on fire,
        // on frame 7 players 5, 11, 17. With 50 players eight or nine fire in any frame.
        if ((frame + i) % kSrbFireEvery == 0) {
            // The id wraps after 511; one player's successive ids lie six apart.
            const FiredRoundRequest q = srbShot(p, uint16_t(frame & 0x1FF));
            g_srbAccepted += server_ClientFiredRound(&q) == FIRED_OK;
        }
        // Counts only records with a person, so one without leaves no gap in the circles or the
        // firing turns.
        ++i;
    }
    server_Frame();
    // Acknowledges everything sent so far, so sent messages don't pile up from frame to frame.
    for (ServerPlayer* p = server_Table()->inUse.first; p; p = p->next)
        msg_ReleaseAcked(&p->connection, p->connection.lastSequenceSent);
}

void BM_ClientFiredRound(benchmark::State& state) {
    srbStart(2);
    ServerPlayer* p = server_Table()->inUse.first;
    while (p && !p->person) p = p->next;
    int64_t accepted = 0;
    uint16_t id = 0;
    for (auto _ : state) {
        // The 16-bit id wraps to 0 after 65,535.
        const FiredRoundRequest q = srbShot(p, id++);
        accepted += server_ClientFiredRound(&q) == FIRED_OK;
        // The rounds fly no further: only the request's checks and the ring are measured.
        if ((id & 0xFF) == 0) round_ClearAll();
    }
    state.SetItemsProcessed(state.iterations());
    state.counters["accepted_share"] = double(accepted) / double(state.iterations());
    srbStop();
}
BENCHMARK(BM_ClientFiredRound);

void BM_ServerBytesFiring(benchmark::State& state) {
    const int32_t players = int32_t(state.range(0));
    srbStart(players);
    int32_t frame = 0;
    // One second of frames runs first, so the bytes of the players' joining stay out of the
    // figures zeroed below.
    for (int i = 0; i < 62; ++i) srbStep(frame++);
    g_srbBytes = 0;
    g_srbByType.clear();
    g_srbAccepted = 0;
    // This counter isn't zeroed with the others, so the figure is the difference from here.
    const int64_t relayedBefore = srvfire_State.relayed;
    int64_t frames = 0;
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        srbStep(frame++);
        ++frames;
    }
    const double elapsed = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    // Game time at 62 frames a second, not measured time: the 310 iterations make 5 seconds.
    const double seconds = double(frames) / 62.0;
    state.counters["bytes_per_client_s"] = double(g_srbBytes) / players / seconds;
    state.counters["share_0x03"] = g_srbBytes ? double(g_srbByType[0x03]) / double(g_srbBytes) : 0.0;
    state.counters["rounds_accepted_s"] = double(g_srbAccepted) / seconds;
    state.counters["relayed_per_client_s"] = double(srvfire_State.relayed - relayedBefore) / players / seconds;
    // Covers the whole step: moving the players, their fire requests, the server frame and the
    // acknowledgements.
    state.counters["frame_ms_per_player"] = elapsed / double(frames) / players;
    srbStop();
}
BENCHMARK(BM_ServerBytesFiring)->Arg(2)->Arg(16)->Arg(50)->Iterations(310)->Unit(benchmark::kMillisecond);

}  // namespace
