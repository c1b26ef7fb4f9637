/*
 * Keeps the server's text traces and time totals in srvlog_State and walks the mission cycle. A
 * status report is built in two steps: sreport_Head and sreport_Times write lines through a
 * SlogReport, then sreport_Send keeps a plain copy, scrambles the buffer in place and sends it.
 * server_StatusStart opens a session's totals, StatusTimes::SetKind books the time of each phase,
 * and server_StatusEnd closes them, reports and clears, so the calls must come in that order. A
 * cycle needs server_InitMissionCycle before entries can be added or walked.
 */
#include "server/server_log.h"

#include "net/msg.h"
#include "net/net.h"
#include "net/netsvc.h"
#include "net/pcid.h"
#include "platform/bytes.h"
#include "server/server.h"
#include "server/server_checks.h"

#include <strings.h>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <new>

SrvlogState srvlog_State;

void srvlog_Reset() {
    // The cycle is a heap block owned by the state; overwriting its pointer first would leak it.
    delete[] srvlog_State.cycle;
    srvlog_State = SrvlogState{};
}

namespace {

constexpr const char* kSlogPuntFile = "_PUNT.TXT";

// The local time in ctime form without its trailing non-digits (the line break).
void slog_TimeText(char* out, size_t capacity) {
    char when[32] = {};
    const std::time_t now = std::time(nullptr);
    ctime_r(&now, when);
    size_t n = std::strlen(when);
    while (n > 0 && !std::isdigit(static_cast<unsigned char>(when[n - 1]))) when[--n] = '\0';
    std::snprintf(out, capacity, "%s", when);
}

// Every queued line gets the time of this write, not of its queueing. The queue is emptied even
// when the file can't be opened, since server_QueueLogLine relies on a free slot; those lines are
// then lost.
void slog_WriteQueue() {
    SrvlogState& s = srvlog_State;
    if (s.queued == 0) return;
    FILE* f = s.svrLogOn ? std::fopen("_svrlog.txt", "a") : nullptr;
    if (f) {
        const std::time_t now = std::time(nullptr);
        std::tm t{};
        localtime_r(&now, &t);
        for (int32_t i = 0; i < s.queued; ++i)
            std::fprintf(f, "%s - %i/%i/%i, %i:%02i:%02i\n", s.queue[i], t.tm_mon + 1, t.tm_mday, t.tm_year + 1900,
                         t.tm_hour, t.tm_min, t.tm_sec);
        std::fclose(f);
    }
    s.queued = 0;
}

// Appends "fmt" with the value to the report; false once it would not fit whole.
struct SlogReport {
    char* out;
    int32_t capacity;
    int32_t length = 0;
    bool ok = true;
    void line(const char* text) {
        const auto n = static_cast<int32_t>(std::strlen(text));
        // The 2 is the CR LF and >= keeps a byte for the terminator: at capacity 100 and length 90
        // a 7-byte text fits and 8 bytes are refused. One refusal blocks the later lines too, so
        // no report goes out with a gap.
        if (!ok || length + n + 2 >= capacity) {
            ok = false;
            return;
        }
        std::memcpy(out + length, text, static_cast<size_t>(n));
        length += n;
        out[length++] = '\r';
        out[length++] = '\n';
        out[length] = '\0';
    }
    void number(const char* label, long value) {
        char b[96];
        std::snprintf(b, sizeof b, "\t%s %ld", label, value);
        line(b);
    }
    void quoted(const char* label, const char* value) {
        // The second buffer is 64 bytes larger than the cleaned text to hold the tab, the label
        // and the quotes.
        char clean[kLogLineSize], b[kLogLineSize + 64];
        server_CleanText(clean, sizeof clean, value);
        std::snprintf(b, sizeof b, "\t%s \"%s\"", label, clean);
        line(b);
    }
};

// The time totals are milliseconds cut to whole seconds, so 1999 reads as 1.
void sreport_Times(SlogReport& r, const StatusTimes& t, uint32_t now) {
    r.number("RUNNING", static_cast<long>((now - t.beginTick) / 1000u));
    r.number("LOADINGMISSION", static_cast<long>(t.loading / 1000u));
    r.number("WAITINGTOBEGIN", static_cast<long>(t.waiting / 1000u));
    r.number("PLAYING", static_cast<long>(t.playing / 1000u));
    r.number("GAMEOVERSTATS", static_cast<long>(t.statistics / 1000u));
    r.number("NUMMISSIONCOMPLETES", static_cast<long>(t.missionsCompleted));
    r.number("NUMCYCLES", static_cast<long>(t.cycles));
}

void sreport_Head(SlogReport& r, const char* block) {
    r.line("METPROTOCOL 1");
    char b[32];
    std::snprintf(b, sizeof b, "BLOCK \"%s\"", block);
    r.line(b);
    r.quoted("LABEL", netsvc_State.results.monitorLabel);
    r.quoted("LOBBY", srvlog_State.lobbyName);
    r.quoted("GAMETYPE", server_ReportGameType(server_State.settings.gameType));
}

bool sreport_Wanted() {
    return server_IsNetworked() && server_State.settings.connectionType == 1 &&
           netsvc_State.results.monitorAddress != 0 && netsvc_State.results.monitorPort != 0;
}

void sreport_Send(char* text, int32_t length) {
    SrvlogState& s = srvlog_State;
    if (length <= 0) return;
    // The plain text is copied with its terminator before the scrambling overwrites the buffer.
    // The copy fits because SlogReport keeps the length below the kReportSize its callers pass.
    std::memcpy(s.lastReport, text, static_cast<size_t>(length) + 1);
    s.lastReportLength = length;
    msg_ScrambleReport(reinterpret_cast<uint8_t*>(text), length, s.reportKey);
    if (net_SendRaw(text, length, netsvc_State.results.monitorAddress, netsvc_State.results.monitorPort) >= 0)
        ++s.reportsSent;
}

}  // namespace

void StatusTimes::SetKind(int32_t k, uint32_t now) {
    // A repeated kind leaves the start tick alone, so the running span simply goes on.
    if (k == kind) return;
    // Books the closed span under the kind that ends: kind 1 from 1000 to 6000 adds 5000 to
    // loading. Time spent in a kind outside 1 to 4 is not counted. The unsigned difference holds
    // across a wrap of the tick.
    const uint32_t spent = now - startTick;
    if (kind == 1) loading += spent;
    else if (kind == 2) waiting += spent;
    else if (kind == 3) playing += spent;
    else if (kind == 4) statistics += spent;
    // A cycle counts when statistics are followed directly by loading, a completed mission already
    // on entering the statistics.
    if (kind == 4 && k == 1) ++cycles;
    kind = k;
    startTick = now;
    if (k == 4) ++missionsCompleted;
}

void server_LogPunt(const ServerPlayer* p, const char* word, const char* extra) {
    if (!server_PuntLogOn) return;
    char when[32], name[16], w[32], x[kLogLineSize], line[kLogLineSize + 160];
    slog_TimeText(when, sizeof when);
    server_CleanText(w, sizeof w, word);
    server_CleanText(x, sizeof x, extra);
    if (p) {
        server_CleanText(name, sizeof name, p->name);
        std::snprintf(line, sizeof line, "%s : %2.2ld : \"%s\" : %s : %s", when, static_cast<long>(p->slot), name, w,
                      x);
    } else {
        std::snprintf(line, sizeof line, "%s : %s : %s", when, w, x);
    }
    net_AppendLogLine(kSlogPuntFile, line);
}

void server_StartPuntLog() {
    std::remove(kSlogPuntFile);
    // Has to be on before the START line, which server_LogPunt would otherwise drop.
    server_PuntLogOn = 1;
    server_LogPunt(nullptr, "START", "");
}

void server_QueueLogLine(const char* text) {
    SrvlogState& s = srvlog_State;
    if (!s.svrLogOn || !text) return;
    // The index stays in range because the queue is written and emptied as soon as it holds
    // kLogQueueLines lines.
    std::snprintf(s.queue[s.queued++], kLogLineSize, "%s", text);
    if (s.queued >= kLogQueueLines) slog_WriteQueue();
}

void server_FlushLogLines() { slog_WriteQueue(); }

StatusTimes* server_StatusTimes() { return &srvlog_State.serverTimes; }

void server_StatusStart() {
    SrvlogState& s = srvlog_State;
    const uint32_t now = msg_Now();
    s.serverTimes = StatusTimes{};
    s.serverTimes.beginTick = s.serverTimes.startTick = now;
    s.maxPlayers = server_State.settings.maxPlayers;
    // The high-water mark starts from the players already here, without the host's own record and
    // robots.
    int32_t n = 0;
    for (ServerPlayer* p = server_State.table ? server_State.table->inUse.first : nullptr; p; p = p->next)
        if (!p->hostOwn && !p->robot) ++n;
    server_State.playersHighWater = n;
}

void server_StatusEnd() {
    SrvlogState& s = srvlog_State;
    // The order matters: kind 0 books the phase still running, the report reads the totals and the
    // game code, and only then are they cleared.
    s.serverTimes.SetKind(0, msg_Now());
    server_BuildServerReport();
    s.serverTimes = StatusTimes{};
    s.serverTimes.beginTick = s.serverTimes.startTick = msg_Now();
    s.maxPlayers = 0;
    server_State.playersHighWater = 0;
    s.gameCode[0] = '\0';
}

const char* server_ReportGameType(int32_t gameType) {
    static constexpr const char* kWords[] = {"DM", "TDM", "COOP", "TKOTH", "KOTH", "SD", "AD", "CTF", "FB"};
    // Type 9, for which the listing has the key "FM", is reported as "NA".
    return gameType >= 0 && gameType < 9 ? kWords[gameType] : "NA";
}

int32_t server_FormatPlayerReport(const ServerPlayer* p, char* out, int32_t capacity) {
    if (!p || !out || capacity <= 0 || p->hostOwn || p->robot || !sreport_Wanted()) return 0;
    SlogReport r{out, capacity};
    // Works on a copy, so closing the open span for the report leaves the player's own totals
    // running.
    StatusTimes t = p->statusTimes;
    t.SetKind(0, msg_Now());
    sreport_Head(r, "PLAYER");
    sreport_Times(r, t, msg_Now());
    r.quoted("PCC", p->joinCode);
    r.quoted("GCC", srvlog_State.gameCode);
    r.quoted("PV", p->joinText);
    r.quoted("GV", srvlog_State.versionText);
    r.quoted("PID", p->onlineId);
    r.line("ENDBLOCK");
    // A block that did not fit whole counts as not made; sreport_Send ignores a length of 0.
    return r.ok ? r.length : 0;
}

int32_t server_FormatServerReport(char* out, int32_t capacity) {
    if (!out || capacity <= 0 || !sreport_Wanted()) return 0;
    SlogReport r{out, capacity};
    sreport_Head(r, "SERVER");
    // The totals go in as they stand. The last phase is included because server_StatusEnd sets
    // kind 0 before it asks for the report.
    sreport_Times(r, srvlog_State.serverTimes, msg_Now());
    r.quoted("GCC", srvlog_State.gameCode);
    r.quoted("GV", srvlog_State.versionText);
    r.number("MAXPLAYERS", srvlog_State.maxPlayers);
    r.number("MOSTPLAYERS", server_State.playersHighWater);
    r.line("ENDBLOCK");
    return r.ok ? r.length : 0;
}

void server_BuildStatusReport(const ServerPlayer* player) {
    // The static buffer is filled anew on each call and holds scrambled text after a send, so
    // nothing may rely on its content between calls.
    static char text[kReportSize];
    sreport_Send(text, server_FormatPlayerReport(player, text, sizeof text));
}

void server_BuildServerReport() {
    static char text[kReportSize];
    sreport_Send(text, server_FormatServerReport(text, sizeof text));
}

void server_ResetPings() {
    for (ServerPlayer* p = server_State.table ? server_State.table->inUse.first : nullptr; p; p = p->next) {
        p->lastPing = 0;
        // server_NetLoadStats averages this ring over ten entries, so the zeros lower a player's
        // mean until they are replaced.
        std::memset(p->pingRing, 0, sizeof p->pingRing);
        p->pingIndex = 0;
        p->pingLimitCounts[0] = p->pingLimitCounts[1] = 0;
    }
}

void server_InitMissionCycle(int32_t count) {
    SrvlogState& s = srvlog_State;
    delete[] s.cycle;
    if (count <= 0) count = 1;
    // The trailing () zeroes the entries, which server_SetCurrentMission needs because it compares
    // names up to the capacity, not the count. If the allocation fails, the capacity of 0 makes
    // later adds do nothing.
    s.cycle = new (std::nothrow) MissionCycleEntry[static_cast<size_t>(count)]();
    s.cycleCapacity = s.cycle ? count : 0;
    s.cycleCount = 0;
    s.cycleCurrent = -1;
}

void server_AddMissionCycle(const char* name, int32_t value) {
    SrvlogState& s = srvlog_State;
    if (!s.cycle || s.cycleCount >= s.cycleCapacity) return;
    MissionCycleEntry& e = s.cycle[s.cycleCount++];
    std::snprintf(e.name, sizeof e.name, "%s", name ? name : "");
    e.value = value;
}

void server_SetCurrentMission(const char* name) {
    SrvlogState& s = srvlog_State;
    // Stays -1 when no name matches, so the next server_NextMission begins at entry 0. Case is
    // ignored, and the first of several equal names wins.
    s.cycleCurrent = -1;
    for (int32_t i = 0; name && s.cycle && i < s.cycleCapacity; ++i) {
        if (strcasecmp(s.cycle[i].name, name) == 0) {
            s.cycleCurrent = i;
            return;
        }
    }
}

int32_t server_NextMission(char* name, int32_t* value) {
    SrvlogState& s = srvlog_State;
    if (!s.cycle || s.cycleCount <= 0) return 0;
    // Steps first and then wraps: with three entries -1 goes to 0, and 2 goes to 3 and back to 0.
    if (++s.cycleCurrent >= s.cycleCount || s.cycleCurrent < 0) s.cycleCurrent = 0;
    const MissionCycleEntry& e = s.cycle[s.cycleCurrent];
    if (name) std::snprintf(name, 32, "%s", e.name);
    if (value) *value = e.value;
    return 1;
}
