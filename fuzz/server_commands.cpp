// Text command lines from a client and from the host's console, one line per input line, against a
// small live table with units. A client's line never bans, unbans or parks anyone; the console's
// may park, and the table stays whole.
#include "client/client.h"
#include "client/mp_controls.h"
#include "mp_peer.h"
#include "net/msg.h"
#include "net/net.h"
#include "server/server.h"
#include "server/server_console.h"
#include "server/server_player.h"
#include "server/server_units.h"

#include <cstdint>
#include <cstdlib>
#include <string>

namespace {

constexpr uint32_t kCmdPlayers = 5;

void cmdCheck(bool ok) {
    if (!ok) std::abort();
}

unsigned g_cmdNow = 1;

void cmdSetUp() {
    static bool done = false;
    if (done) return;
    done = true;
    static NetApiDriver driver{};
    driver.initialise = [] { return 0; };
    driver.receive = [](int*, uint32_t*) -> const uint8_t* { return nullptr; };
    driver.sendToPlayer = [](uint32_t, const void*, int) { return 0; };
    driver.playerName = [](uint32_t) { return "fuzz"; };
    msg_SetClock([] { return g_cmdNow; });
    fixtures::mppeer_StartHost(&driver, 8);
}

// The player table outlives one input, so a player who is gone is added again and the rest are put
// back in game. Odd ids get team 2 and even ids team 1, so both sides have members.
void cmdReset() {
    for (uint32_t id = 1; id <= kCmdPlayers; ++id) {
        ServerPlayer* p = server_FindPlayerByNetId(id);
        if (!p) {
            ServerAddRecord add{};
            add.networkId = id;
            p = server_PlayerAdd(&add);
        }
        cmdCheck(p != nullptr);
        msg_InitConnection(&p->connection);
        p->state = SPS_IN_GAME;
        p->team = static_cast<uint8_t>(id % 2 + 1);
        // Parking left by the previous input's console line would otherwise trip the check after
        // the first client line.
        p->parked[0] = p->parked[1] = 0;
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    cmdSetUp();
    cmdReset();
    const std::string text(reinterpret_cast<const char*>(data), size > 4096 ? 4096 : size);
    size_t at = 0;
    // With <= an empty text still gives one empty line, as does a newline at the very end; at then
    // becomes size + 1 and the loop stops.
    for (int32_t n = 0; at <= text.size() && n < 64; ++n) {
        size_t end = text.find('\n', at);
        if (end == std::string::npos) end = text.size();
        const std::string line = text.substr(at, end - at);
        ServerPlayer* sender = server_FindPlayerByNetId(1 + uint32_t(n) % kCmdPlayers);
        server_PlayerCommand(sender, line.c_str());
        for (ServerPlayer* p = server_Table()->inUse.first; p; p = p->next) cmdCheck(!server_IsParked(p));
        if (n % 8 == 7) server_TickUnitInvitations();
        at = end + 1;
    }
    // Runs after the client lines because the console may park players, which the check in the
    // loop forbids. Without a newline the whole text is the command.
    server_ConsoleCommand(text.substr(0, text.find('\n')).c_str());
    int32_t units = 0;
    for (ServerUnit* u = srvunit_State.first; u; u = u->next, ++units)
        cmdCheck(u->memberCount >= 0 && u->memberCount <= 51);
    cmdCheck(units == srvunit_State.count);
    return 0;
}
