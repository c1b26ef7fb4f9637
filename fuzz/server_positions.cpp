// Position reports (0x3d offsets, 0x3e full positions) and model checksum answers (0x40) from a
// live in-game player, with the server's frames advancing between them, then the once-a-frame
// checks. Records {u8 kind, u8 frames, u8 length, bytes}. Every punt names a code of these checks,
// and nobody but the sender is ever punted.
#include "client/client.h"
#include "mp_peer.h"
#include "net/msg.h"
#include "net/net.h"
#include "server/server.h"
#include "server/server_checks.h"
#include "server/server_player.h"
#include "server/server_punt.h"
#include "world/dcb.h"
#include "world/itemdef.h"

#include <cstdint>
#include <cstdlib>

namespace {

void posCheck(bool ok) {
    if (!ok) std::abort();
}

unsigned g_posNow = 1;
ItemDef g_posDef{};
// Only the first three sums are given, so the other 57 are 0; the checksums hook hands out all 60.
const uint32_t g_posSums[60] = {1, 2, 3};

// The host is started once and then lives on across inputs, so whatever one input changes has to
// be put back at the start of the next.
void posSetUp() {
    static bool done = false;
    if (done) return;
    done = true;
    static NetApiDriver driver{};
    driver.initialise = [] { return 0; };
    driver.receive = [](int*, uint32_t*) -> const uint8_t* { return nullptr; };
    driver.sendToPlayer = [](uint32_t, const void*, int) { return 0; };
    driver.playerName = [](uint32_t) { return "fuzz"; };
    msg_SetClock([] { return g_posNow; });
    fixtures::mppeer_StartHost(&driver, 4);
    posCheck(dcb_AllocArrays() == 1);
    srvchk_State.checksums = [](const uint32_t** sums, int32_t* count) {
        *sums = g_posSums;
        *count = 60;
    };
}

// Adds the player on the first input and reuses the same record later, which is why the fields are
// reset each time. The id doubles as the index into the people array, so it must stay below the
// people count of 4.
ServerPlayer* posPlayer(uint32_t id) {
    ServerPlayer* p = server_FindPlayerByNetId(id);
    if (!p) {
        ServerAddRecord add{};
        add.networkId = id;
        p = server_PlayerAdd(&add);
    }
    posCheck(p != nullptr);
    msg_InitConnection(&p->connection);
    p->state = SPS_IN_GAME;
    p->punted = p->parked[0] = p->parked[1] = 0;
    DCB* o = &dcb_Arrays.people[id];
    o->def_index = 1;
    o->def = &g_posDef;
    o->hit_points = 100;
    o->flags = 0;
    o->pos[0] = o->pos[1] = o->pos[2] = 0;
    p->person = o;
    // With the frame count restarting at 10, the player entered 4010 frames before the first
    // record.
    p->entryFrame = -4000;
    server_ResetPlayerChecks(p, 0);
    return p;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    posSetUp();
    server_State.frameCount = 10;
    srvpunt_Reset();
    dcb_Arrays.peopleCount = 4;
    ServerPlayer* sender = posPlayer(1);
    ServerPlayer* other = posPlayer(2);
    size_t at = 0;
    while (at + 3 <= size) {
        const uint8_t kind = data[at], frames = data[at + 1], length = data[at + 2];
        at += 3;
        // A length past the end of the input is cut to what is left: 200 with 50 bytes remaining
        // gives 50.
        const size_t n = length < size - at ? length : size - at;
        server_State.frameCount += frames;
        if (kind % 3 == 0) server_OnPositionOffset(sender, data + at, int(n));
        else if (kind % 3 == 1) server_OnFullPosition(sender, data + at, int(n));
        else server_OnModelChecksums(sender, data + at, int(n));
        // The top bit works apart from the choice of handler: 0x81 is 129, which divides by 3, so
        // it sends an offset and then runs the movement check.
        if (kind & 0x80) server_CheckMovement(sender);
        at += n;
    }
    for (const PuntRecord& r : srvpunt_State.history) {
        if (!r.reason) continue;
        posCheck(r.reason == 18 || r.reason == 19 || r.reason == 30 || r.reason == 32);
    }
    // The second player sends nothing, so a punt or lost hit points here would mean a handler
    // acted on the wrong player.
    posCheck(!other->punted && other->person->hit_points == 100);
    server_CheckPositions();
    return 0;
}
