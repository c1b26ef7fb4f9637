// The server's text commands: a client's command line (message 0x24) or a line of the host's own
// console. Anyone may look players up and use the unit commands; only the host (its own record or
// its console) may ban, unban and park. Command words are compared without regard to case.
#include "server/server_console.h"

#include "character/console.h"
#include "net/ban.h"
#include "net/msg.h"
#include "server/server.h"
#include "server/server_controls.h"
#include "server/server_frame.h"
#include "server/server_player.h"
#include "server/server_send.h"
#include "server/server_status.h"
#include "server/server_units.h"

#include <strings.h>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

constexpr int32_t kSconLookupKind = 3;
constexpr uint32_t kSconColour = 930;
constexpr int32_t kSconTicks = 600;
constexpr int32_t kSconMaxWords = 8;

struct SconCall {
    ServerPlayer* sender;  // null for the host's console
    int32_t words;
    char** word;
    const char* line;
    bool host() const { return !sender || sender->hostOwn; }
};

bool scon_Is(const char* word, const char* command) { return strcasecmp(word, command) == 0; }

// atoi's reading without its overflow: a number that is not a number reads as 0, and one out of
// the int range reads as a value no table reaches.
long scon_Number(const char* text) {
    char* end = nullptr;
    const long v = std::strtol(text, &end, 10);
    if (v > 1000000L) return 1000000L;
    if (v < -1000000L) return -1000000L;
    return v;
}

// A reply: to the sender (kind 3), or a chat line on the host's console unless it is quiet.
void scon_Reply(const SconCall& c, const char* text, bool quietOnConsole = false) {
    if (!server_IsHost()) return;
    if (c.sender) server_SendTextTo(c.sender, kSconLookupKind, text);
    else if (!quietOnConsole) console_AddChatMessage(text, kSconColour, kSconTicks);
}

// A unit reply: text kind 8 to the sender (units have no console side).
void scon_UnitReply(const SconCall& c, const char* text) {
    if (c.sender && server_IsHost()) server_SendText(c.sender, text);
}

int32_t scon_TableSize() { return server_State.table ? server_State.table->count : 0; }

void scon_Whois(const SconCall& c) {
    char line[160];
    const ServerPlayer* p = nullptr;
    if (c.words < 2) {
        if (!c.sender) return;
        p = c.sender;
    } else {
        const long n = scon_Number(c.word[1]);
        if (n < 0 || n > scon_TableSize()) {
            std::snprintf(line, sizeof line, "Player number %ld out of range.", n);
            return scon_Reply(c, line);
        }
        if (n == scon_TableSize()) {
            std::snprintf(line, sizeof line, "Player number %ld doesn't exist.", n);
            return scon_Reply(c, line);
        }
        p = server_GetPlayer(static_cast<int32_t>(n));
        if (!p || !p->inUse) {
            std::snprintf(line, sizeof line, "Player number %ld not used.", n);
            return scon_Reply(c, line);
        }
    }
    int at = std::snprintf(line, sizeof line, "Player #%ld = \"%s\"", long(p->slot), p->name);
    // The online id is the host's to see.
    if (p->onlineId[0] && c.host())
        at += std::snprintf(line + at, sizeof line - size_t(at), ", pcid=\"%s\"", p->onlineId);
    std::snprintf(line + at, sizeof line - size_t(at), ".");
    scon_Reply(c, line);
}

void scon_JoinUnit(const SconCall& c) {
    ServerPlayer* p = c.sender;
    ServerUnit* granted = srvunit_State.granted[p->slot];
    char line[160];
    if (c.words < 2) {
        if (granted) server_JoinUnit(p, granted);
        else scon_UnitReply(c, "Nobody has requested you to join their unit yet.");
        return;
    }
    const long n = scon_Number(c.word[1]);
    ServerUnit* u = server_FindUnit(static_cast<int32_t>(n));
    if (!u) {
        std::snprintf(line, sizeof line, "Unit #%ld doesn't exist.", n);
        return scon_UnitReply(c, line);
    }
    if (u == granted) server_JoinUnit(p, u);
    else server_RequestUnit(p, u);
}

// The rest of the line after the command word and its blanks.
const char* scon_Rest(const char* line) {
    const char* s = line;
    while (*s == ' ' || *s == '\t') ++s;
    if (*s == '"') {
        const char* close = std::strchr(s + 1, '"');
        s = close ? close + 1 : s + std::strlen(s);
    } else {
        while (*s && *s != ' ' && *s != '\t') ++s;
    }
    while (*s == ' ' || *s == '\t') ++s;
    return s;
}

// True when the command was a unit command (handled).
bool scon_Unit(const SconCall& c) {
    if (!c.sender || !srvunit_State.listExists || c.sender->slot < 0 || c.sender->slot >= 51) return false;
    ServerPlayer* p = c.sender;
    const char* w = c.word[0];
    char line[600];
    if (scon_Is(w, "UNITHELP")) {
        scon_UnitReply(c, "Unit commands:");
        scon_UnitReply(c, "  UNITHELP, SHOWUNIT, SHOWUNITS, CREATEUNIT <name>, JOINUNIT, JOINUNIT <unit #>");
        scon_UnitReply(c, "  LEAVEUNIT, GRANTEUNITENTRY, GRANTUNITENTRY <player #>");
        scon_UnitReply(c, "  DISBANUNIT, UNITCHAT <chat msg>");
    } else if (scon_Is(w, "SHOWUNIT")) {
        if (p->unit) server_ShowUnit(p, p->unit);
        else scon_UnitReply(c, "You do not belong to a unit.");
    } else if (scon_Is(w, "SHOWUNITS")) {
        server_ShowUnits(p);
    } else if (scon_Is(w, "CREATEUNIT")) {
        if (c.words == 2) server_CreateUnit(p, c.word[1]);
        else scon_UnitReply(c, "Usage:  CREATEUNIT <name>");
    } else if (scon_Is(w, "JOINUNIT")) {
        scon_JoinUnit(c);
    } else if (scon_Is(w, "LEAVEUNIT")) {
        if (p->unit) server_LeaveUnit(p);
        else scon_UnitReply(c, "You do not belong to a unit.");
    } else if (scon_Is(w, "GRANTUNITENTRY")) {
        if (!p->unit) {
            scon_UnitReply(c, "You do not belong to a unit.");
        } else if (c.words >= 2) {
            server_GrantUnitEntry(p, static_cast<int32_t>(scon_Number(c.word[1])));
        } else {
            ServerPlayerTable* t = server_State.table;
            for (int32_t i = 0; t && i < t->count && i < 51; ++i) {
                ServerPlayer* q = &t->players[i];
                if (q->inUse && q->unit != p->unit && srvunit_State.requested[i] == p->unit)
                    server_JoinUnit(q, p->unit);
            }
        }
    } else if (scon_Is(w, "DISBANUNIT")) {
        if (p->unit) server_DisbandUnit(p->unit);
        else scon_UnitReply(c, "You do not belong to a unit.");
    } else if (scon_Is(w, "UNITCHAT")) {
        if (!p->unit) {
            scon_Reply(c, "You do not belong to a unit.");
            return true;
        }
        std::snprintf(line, sizeof line, "%s: %s", p->name, scon_Rest(c.line));
        server_SendUnitText(p->unit, line);
    } else {
        return false;
    }
    return true;
}

// The target of BAN / UNBAN; null after the range and record answers.
const ServerPlayer* scon_BanTarget(const SconCall& c, const char* verb, bool unban) {
    char line[160];
    const long n = scon_Number(c.word[1]);
    const ServerPlayer* p = n >= 0 && n < scon_TableSize() ? server_GetPlayer(static_cast<int32_t>(n)) : nullptr;
    if (n < 0 || n > scon_TableSize())
        std::snprintf(line, sizeof line, unban ? "Player #%ld out of range." : "Player number %ld out of range.", n);
    else if (n == scon_TableSize()) std::snprintf(line, sizeof line, "Player #%ld doesn't exist.", n);
    else if (!p || !p->inUse) std::snprintf(line, sizeof line, "Player #%ld not used.", n);
    else if (p->hostOwn) std::snprintf(line, sizeof line, "Cannot %s the host player.", verb);
    else if (!p->onlineId[0]) std::snprintf(line, sizeof line, "Player #%ld \"%s\" doesn't have a PCID.", n, p->name);
    else return p;
    scon_Reply(c, line, true);
    return nullptr;
}

void scon_Ban(const SconCall& c, bool unban) {
    const ServerPlayer* p = scon_BanTarget(c, unban ? "UNBAN" : "BAN", unban);
    if (!p) return;
    BanList* list = ban_State.serverList;
    char line[200];
    if (!unban) {
        if (!ban_ListAdd(list, p->onlineId, p->name)) return;
        ban_WriteFile(list, 0600, kBanFileName);
        std::snprintf(line, sizeof line, "Banned Player #%ld \"%s\".", long(p->slot), p->name);
        return scon_Reply(c, line, true);
    }
    BanEntry* e = ban_ListFind(list, p->onlineId);
    if (!e) {
        std::snprintf(line, sizeof line, "Player #%ld \"%s\" with PCID of \"%s\" doesn't appear in your banned list.",
                      long(p->slot), p->name, p->onlineId);
        return scon_Reply(c, line, true);
    }
    ban_ListRemove(&e);
    ban_WriteFile(list, 0600, kBanFileName);
    std::snprintf(line, sizeof line, "Unbanned Player #%ld \"%s\".", long(p->slot), p->name);
    scon_Reply(c, line, true);
}

void scon_Park(ServerPlayer* p) {
    if (!p || !p->inUse || p->hostOwn) return;
    p->parked[0] = p->parked[1] = 1;
    p->parkedValue = 0;
}

void scon_Punt(const SconCall& c) {
    ServerPlayerTable* t = server_State.table;
    if (!t) return;
    if (scon_Is(c.word[1], "ALL")) {
        for (ServerPlayer* p = t->inUse.first; p; p = p->next) scon_Park(p);
        return;
    }
    const long n = scon_Number(c.word[1]);
    if (n >= 0 && n < t->count) scon_Park(server_GetPlayer(static_cast<int32_t>(n)));
}

// The operator's two switches of the hosted game: "STOPCYCLE" ends the mission cycle after the
// current mission (the program then leaves the game instead of starting the next one), and
// "CLOSEGAME" closes the game to newcomers; the same word again undoes it. Each answers its new
// state on the console.
int32_t scon_HostSwitch(const char* line) {
    char buffer[64];
    char* words[2] = {};
    if (!line || net_SplitArgs(line, buffer, sizeof buffer, words, 2) != 1) return 0;
    if (scon_Is(words[0], "STOPCYCLE")) {
        srvframe_State.stopCycle ^= 1;
        console_AddChatMessage(
            srvframe_State.stopCycle ? "Mission cycle stops after this mission" : "Mission cycle continues",
            kSconColour, kSconTicks);
        return 1;
    }
    if (scon_Is(words[0], "CLOSEGAME")) {
        server_State.gameClosed ^= 1;
        console_AddChatMessage(server_State.gameClosed ? "Game closed to new players" : "Game open to new players",
                               kSconColour, kSconTicks);
        return 1;
    }
    return 0;
}

}  // namespace

int32_t server_PlayerCommand(ServerPlayer* sender, const char* line) {
    if (!line) return 0;
    char buffer[512];
    char* words[kSconMaxWords] = {};
    const int n = net_SplitArgs(line, buffer, sizeof buffer, words, kSconMaxWords);
    if (n <= 0) return 0;
    const SconCall c{sender, n, words, line};
    const char* w = words[0];
    if (scon_Is(w, "WHOIS")) {
        scon_Whois(c);
        return 1;
    }
    if (scon_Unit(c)) return 1;
    const bool listExists = ban_State.serverList != nullptr;
    if ((scon_Is(w, "BAN") || scon_Is(w, "UNBAN")) && listExists && n == 2) {
        if (c.host()) scon_Ban(c, scon_Is(w, "UNBAN"));
        return 1;
    }
    if (scon_Is(w, "PUNT") && n == 2) {
        if (!c.host()) return 0;
        scon_Punt(c);
        return 1;
    }
    return 0;
}

// The host's console also switches the status display's views and the hosted game's switches (no
// client reaches those words).
int32_t server_ConsoleCommand(const char* line) {
    return server_PlayerCommand(nullptr, line) || server_StatusCommand(line) || scon_HostSwitch(line) ? 1 : 0;
}
