// Punting and kicking: a check that rejects a player names the reason (counted, logged and kept in
// the punt history here), then kicks it, which parks its connection so that it gets nothing but
// message 0x3a.
#include "server/server_punt.h"
#include "server/server.h"
#include "server/server_checks.h"
#include "server/server_player.h"
#include "server/server_send.h"
#include "wire/mpwire.h"

#include "character/console.h"
#include "engine/text.h"
#include "net/net.h"
#include "net/netmode.h"
#include "platform/bytes.h"
#include "platform/diskfile.h"

#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>

namespace {

constexpr uint32_t kPuntChatColour = 930;
constexpr int32_t kPuntChatTicks = 600;

// The reason names; codes without a name of their own are "NULL".
}  // namespace

SrvpuntState srvpunt_State;

// Clears the whole punt state, history included. The totals for codes 9 and 10 live in
// server_State and are untouched.
void srvpunt_Reset() { srvpunt_State = SrvpuntState{}; }

// Linear search; a code missing from the table, such as 8 or 26, gives "NULL" and never a null
// pointer, so the result can go straight into a %s. The strings are literals and need no freeing.
const char* server_PuntReasonName(int32_t code) {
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

namespace {

// Files the record into the first empty place of the history; when it is full the oldest goes.
void spunt_Record(const PuntRecord& r) {
    PuntRecord* h = srvpunt_State.history;
    for (int32_t i = 0; i < kPuntHistory; ++i) {
        // A reason of 0 marks an empty place, so the entries stay packed from the front, oldest
        // first.
        if (h[i].reason == 0) {
            h[i] = r;
            return;
        }
    }
    // The ranges overlap, hence memmove: entry 0 drops out, the others move down one, and the last
    // place is free for the new record.
    std::memmove(h, h + 1, sizeof h[0] * (kPuntHistory - 1));
    h[kPuntHistory - 1] = r;
}

}  // namespace

// Shows the code 9 total in place 2 and the code 10 total in place 3; the other places are fixed
// at 0. Three punts with code 9 and one with code 10 give "1:0 2:3 3:1 4:0" and so on.
void server_ShowPuntCounts() {
    char line[96];
    std::snprintf(line, sizeof line, "1:%i 2:%i 3:%i 4:%i 5:%i 6:%i 7:%i 8:%i", 0, int(server_State.puntCounts[0]),
                  int(server_State.puntCounts[1]), 0, 0, 0, 0, 0);
    console_AddChatMessage(line, kPuntChatColour, kPuntChatTicks);
}

// Appends one entry per filed punt to out, oldest first, without clearing what out already holds,
// and returns how many it added.
int32_t server_FormatPuntLog(std::string* out) {
    int32_t n = 0;
    for (const PuntRecord& r : srvpunt_State.history) {
        if (r.reason == 0) continue;
        const std::time_t when = static_cast<std::time_t>(r.time);
        std::tm t{};
        char stamp[32] = {};
        localtime_r(&when, &t);
        // asctime_r ends its text with a newline, which is why the format below runs "%s" straight
        // into "Player CRC". It needs at least 26 bytes.
        asctime_r(&t, stamp);
        char name[16], mission[40], line[512];
        server_CleanText(name, sizeof name, r.name);
        server_CleanText(mission, sizeof mission, r.mission);
        const uint32_t a = r.address;
        // The address prints lowest byte first: 0x0100007F comes out as 127.0.0.1.
        std::snprintf(line, sizeof line,
                      "Player %s(%d.%d.%d.%d) was punted from mission %s for %s on %sPlayer CRC = %X, Server CRC = %X, "
                      "Filename = %s\n\n",
                      name, int(a & 0xFF), int(a >> 8 & 0xFF), int(a >> 16 & 0xFF), int(a >> 24), mission,
                      server_PuntReasonName(r.reason), stamp, r.playerValue, r.serverValue, r.fileName);
        *out += line;
        ++n;
    }
    return n;
}

// With no punts on file the text is empty, and the write is still made.
void server_WritePuntLog() {
    std::string text;
    server_FormatPuntLog(&text);
    plat_FileWriteWhole("punt.log", text.data(), text.size(), 0600);
}

// Counts, files and logs the punt; the removal notice and the parking are left to
// server_KickPlayer, which is not called from here.
void server_PuntPlayer(int32_t slot, int32_t code, uint32_t playerValue, uint32_t serverValue) {
    ServerPlayer* p = server_GetPlayer(slot);
    if (!p || !p->inUse || p->hostOwn) return;
    uint32_t address = 0;
    int port = 0;
    net_GetPlayerAddress(p->networkId, &address, &port);
    const char* file = "";
    if (code == 9) {
        file = "Elev";
        ++server_State.puntCounts[0];
    } else if (code == 10) {
        file = "Detail";
        ++server_State.puntCounts[1];
    }
    PuntRecord r{};
    // The history keeps the code in 8 bits, while the log line below uses the full value.
    r.reason = static_cast<int8_t>(code);
    r.time = static_cast<uint32_t>(std::time(nullptr));
    str_Copy(r.name, sizeof r.name, p->name);
    r.address = address;
    r.playerValue = playerValue;
    r.serverValue = serverValue;
    str_Copy(r.fileName, sizeof r.fileName, file);
    str_Copy(r.mission, sizeof r.mission, server_State.missionFile);
    // Code 7 leaves neither a history entry nor a log line.
    if (code == 7) return;
    // A record with reason 0 would read as an empty place, so it is not filed; its log line is
    // still queued.
    if (r.reason != 0) spunt_Record(r);
    char clean[16];
    server_CleanText(clean, sizeof clean, p->name);
    char line[kServerLogLineSize];
    str_Format(line, sizeof line,
               "Player %s(%d.%d.%d.%d) (CID = %d CHID = %d) was punted from mission %s for %s\nPlayer CRC = %X, "
               "Server CRC = %X, Filename = %s",
               clean, int(address & 0xFF), int(address >> 8 & 0xFF), int(address >> 16 & 0xFF), int(address >> 24), 0,
               0, server_State.missionFile, server_PuntReasonName(code), playerValue, serverValue, file);
    server_QueueLog(line);
}

// Acts only on the host, and never on the host's own record or a free one. The record stays in use
// afterwards.
void server_KickPlayer(int32_t slot) {
    ServerPlayer* p = server_GetPlayer(slot);
    if (!server_IsHost() || !p || !p->inUse || p->hostOwn) return;
    uint8_t b[4];
    // Goes out before the parked flags are set, because a parked connection is to get nothing but
    // message 0x3a.
    server_SendTo(p, WIRE_REMOVAL_NOTICE, -1, b, wire_WriteU8Message(b, sizeof b, 1));
    char line[96];
    str_Format(line, sizeof line, "%s %s", text_GetOr("Server", "STRSRV20", "was removed from the game."), p->name);
    console_AddChatMessage(line, kPuntChatColour, kPuntChatTicks);
    // A robot has no connection to park, so it gets no flags.
    if (p->robot) return;
    p->punted = 1;
    // server_IsParked needs both flags; one alone does not count as parked.
    p->parked[0] = p->parked[1] = 1;
    p->parkedValue = 0;
}
