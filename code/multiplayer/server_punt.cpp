// Punting and kicking: a check that rejects a player names the reason (counted and logged here),
// then kicks it, which parks its connection so that it gets nothing but message 0x3a.
#include "multiplayer/mpwire.h"
#include "multiplayer/server.h"
#include "multiplayer/server_player.h"
#include "multiplayer/server_send.h"

#include "character/console.h"
#include "engine/text.h"
#include "net/net.h"
#include "net/netmode.h"
#include "platform/bytes.h"

#include <cstring>

namespace {

// The colour and the tick count are passed unchanged to console_AddChatMessage for the removal
// line in server_KickPlayer.
constexpr uint32_t kPuntChatColour = 930;
constexpr int32_t kPuntChatTicks = 600;

// The reason names; codes without a name of their own are "NULL".
const char* punt_ReasonName(int32_t code) {
    // The codes have gaps, so the lookup scans for a match instead of indexing: 9 gives "bad
    // height map CRC", while 8 has no row and ends at "NULL".
    static constexpr struct {
        int32_t code;
        const char* name;
    } kNames[] = {
        {1, "bad weapon ammo type"},
        {2, "bad weapon fire delay"},
        {3, "bad weapon scope mag"},
        {4, "bad weapon attribs"},
        {5, "bad ammo clip size"},
        {6, "player killing"},
        {7, "player being dead too long"},
        {9, "bad height map CRC"},
        {10, "bad tilestrip CRC"},
        {16, "attrib request not received"},
        {17, "attrib received doesnt match servers"},
        {18, "bad move Z"},
        {19, "bad move XY"},
        {20, "bad ammo CRC"},
        {21, "bad weapon CRC"},
        {22, "bad Z Prolonged flight"},
        {23, "bad Z Prolonged paraglide"},
        {24, "timestamp request not received"},
        {25, "timestamp error"},
        {27, "crc mismatch"},
        {28, "need a quicker CRC response"},
        {29, "bad weapon fire rate"},
        {30, "bad game frame number"},
        {32, "skin"},
        {34, "need a quicker skin response"},
    };
    for (const auto& n : kNames)
        if (n.code == code) return n.name;
    return "NULL";
}

}  // namespace

// Only counts and logs; it sends nothing and leaves the player in place, since removal is done by
// server_KickPlayer. An empty slot and the host's own player are ignored.
void server_PuntPlayer(int32_t slot, int32_t code, uint32_t playerValue, uint32_t serverValue) {
    ServerPlayer* p = server_GetPlayer(slot);
    if (!p || !p->inUse || p->hostOwn) return;
    // Zeroed first, so the log line has defined values to print if the lookup writes nothing.
    uint32_t address = 0;
    int port = 0;
    net_GetPlayerAddress(p->networkId, &address, &port);
    const char* file = "";
    // Codes 9 and 10 each have a counter and a file label; other codes log an empty file name.
    if (code == 9) {
        file = "Elev";
        ++server_State.puntCounts[0];
    } else if (code == 10) {
        file = "Detail";
        ++server_State.puntCounts[1];
    }
    // Code 7 ends here and leaves no log line.
    if (code == 7) return;
    char line[kServerLogLineSize];
    // The address is printed from its lowest byte up: 0x0100007F reads 127.0.0.1.
    str_Format(line, sizeof line,
               "Player %s(%d.%d.%d.%d) (CID = %d CHID = %d) was punted from mission %s for %s\nPlayer CRC = %X, "
               "Server CRC = %X, Filename = %s",
               p->name, int(address & 0xFF), int(address >> 8 & 0xFF), int(address >> 16 & 0xFF), int(address >> 24), 0,
               0, server_State.missionFile, punt_ReasonName(code), playerValue, serverValue, file);
    server_QueueLog(line);
}

void server_KickPlayer(int32_t slot) {
    ServerPlayer* p = server_GetPlayer(slot);
    if (!server_IsHost() || !p || !p->inUse || p->hostOwn) return;
    uint8_t b[4];
    // The message is written into b while the arguments are evaluated, so b is filled before
    // server_SendTo runs.
    server_SendTo(p, WIRE_REMOVAL_NOTICE, -1, b, wire_WriteU8Message(b, sizeof b, 1));
    char line[96];
    str_Format(line, sizeof line, "%s %s", text_GetOr("Server", "STRSRV20", "was removed from the game."), p->name);
    console_AddChatMessage(line, kPuntChatColour, kPuntChatTicks);
    // A robot gets the notice and the chat line above but is not marked as punted or parked.
    if (p->robot) return;
    p->punted = 1;
    p->parked[0] = p->parked[1] = 1;
    p->parkedValue = 0;
}
