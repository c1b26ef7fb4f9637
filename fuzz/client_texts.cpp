// Server-to-client text, roster and statistics messages into a live in-game client: records of
// {u8 message choice, u16 length, payload} handed to the client's message table, then the console's
// roster walk and a timer count. The roster, score list, history, timer list and game-over buffer
// must stay within their bounds.
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "character/player.h"
#include "client/client.h"
#include "client/client_handlers.h"
#include "client/client_overlays.h"
#include "client/client_text.h"
#include "client/client_words.h"
#include "client/mp_controls.h"
#include "engine/bytes.h"
#include "net/msg.h"
#include "net/netmode.h"
#include "world/dcb.h"
#include "world/local_person.h"

namespace {

void textsCheck(bool ok) {
    if (!ok) std::abort();
}

constexpr int kTextsTypes[] = {0x0f, 0x19, 0x2f, 0x1f, 0x11, 0x43, 0x4a, 0x51,
                               0x58, 0x4c, 0x53, 0x50, 0x24, 0x2e, 0x30, 0x49};

const MsgHandler* textsHandler(int type) {
    for (const MsgHandler* h = client_HandlerTable(); h->name; ++h)
        if (h->type == type) return h;
    return nullptr;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    dcb_AllocArrays();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    clitext_Reset();
    cliwords_Reset();
    client_ClearOutgoing();
    server_SetNetworked(1);
    server_SetHost(0);
    client_State.rosterSize = 8;
    client_RosterReset();
    dcb_ClearAll();
    for (int i = 0; i < 4; ++i) {
        dcb_Arrays.people[i].def_index = 1;
        dcb_Arrays.people[i].side = uint8_t(1 + i % 2);
    }
    dcb_Arrays.peopleCount = 4;
    localperson_State.object = &dcb_Arrays.people[0];
    ByteReader r(data, size);
    while (r.remaining() >= 3) {
        const int type = kTextsTypes[r.u8() % (sizeof kTextsTypes / sizeof kTextsTypes[0])];
        size_t n = r.u16();
        if (n > r.remaining()) n = r.remaining();
        const uint8_t* bytes = r.take(n);
        std::vector<uint8_t> payload(bytes, bytes + n);
        const MsgHandler* h = textsHandler(type);
        textsCheck(h != nullptr);
        h->handler(nullptr, payload.data(), int(payload.size()));
        if (client_OutgoingCount > 48) client_ClearOutgoing();
    }
    client_ConsoleCommand("GETPLAYERLIST");
    // Every list and display the messages feed, in each game type's layout.
    for (int type = 0; type <= 9; ++type) {
        client_State.gameType = type;
        client_State.frameCount = uint32_t(type) << 7;
        client_PlayerListColumn = type & 1;
        client_DrawScoreList(nullptr);
        client_DrawKillList(nullptr);
        textsCheck(clov_State.drawnCount >= 0 && clov_State.drawnCount <= kClovDrawnMax);
    }
    client_DrawStats(nullptr);
    client_State.gameType = 0;
    client_PlayerListColumn = 0;
    client_CountDownTimers();
    textsCheck(cliwords_State.timerCount >= 0 && cliwords_State.timerCount <= kRosterMax);
    const ClitextState& s = clitext_State;
    textsCheck(s.historyCount >= 0 && s.historyCount <= kChatHistory);
    textsCheck(s.scoreCount >= 0 && s.scoreCount <= kScoreListMax);
    textsCheck(s.teamCount >= -1 && s.teamCount <= 4);
    textsCheck(s.gameOverTotal >= 0 && s.gameOverTotal <= kGameOverBuffer);
    textsCheck(s.rosterCursor == 255 || (s.rosterCursor >= 0 && s.rosterCursor <= kRosterMax));
    localperson_State.object = nullptr;
    client_State.rosterSize = 0;
    return 0;
}
