// The client's console commands: unit words and WHOIS go to the server as message 0x24, the
// redundant-resend setting, the chat-history display, BAN and UNBAN of a roster entry's player
// id (games of the online service only), SERVER lines and the roster walk (GETPLAYERLIST).
// Every text shown goes to the chat area in palette colour 0.
#include <strings.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "character/console.h"
#include "client/client.h"
#include "client/client_text.h"
#include "client/mp_controls.h"
#include "net/ban.h"
#include "net/msg.h"
#include "net/netmode.h"
#include "platform/bytes.h"
#include "server/session_settings.h"
#include "wire/mpwire.h"

namespace {

constexpr int32_t kConsoleLineMessage = WIRE_C_COMMAND;
constexpr int32_t kConsoleServiceSession = 1;

// Puts the text on two paths: into the chat area for kTextShowTicks, and into clitext_State.shown,
// where the copy is bounded by that buffer's size. Every reply of the commands below goes through
// here.
void clicon_Say(const char* text) {
    console_AddChatMessage(text, kTextPalette[0], kTextShowTicks);
    str_Copy(clitext_State.shown.text, sizeof clitext_State.shown.text, text);
}

// Sends the terminating NUL along with the text, so "WHOIS" goes out as 6 bytes; the count is
// capped at 600.
void clicon_SendLine(const char* text) {
    const size_t n = std::strlen(text);
    client_Send(kConsoleLineMessage, text, static_cast<int32_t>(std::min<size_t>(n + 1, 600)), 1, -1);
}

// A whole-number word; false for anything else.
bool clicon_Number(const char* word, long* out) {
    // strtol reports trouble in three ways, all needed here: end still at the word's start means
    // no digits, a character left at end means trailing text such as "12x", and errno means the
    // value overflowed. errno is cleared first because strtol never resets it. On failure *out
    // keeps its old value.
    char* end = nullptr;
    errno = 0;
    const long v = std::strtol(word, &end, 10);
    if (end == word || *end || errno) return false;
    *out = v;
    return true;
}

// PRE and POST change only the mode and leave the count alone, so choosing a mode does not turn
// resending on. Any other word is taken as the count.
void clicon_DirtyUpstream(char** words, int count) {
    char line[96];
    if (count < 2) return clicon_Say("Usage:  DIRTYUPSTREAM [ PRE | POST | 0....5 ]");
    if (!strcasecmp(words[1], "PRE")) {
        client_State.redundantMode = CLIENT_REDUNDANT_PRE;
        return clicon_Say("DIRTYUPSTREAM set to PRE mode");
    }
    if (!strcasecmp(words[1], "POST")) {
        client_State.redundantMode = CLIENT_REDUNDANT_POST;
        return clicon_Say("DIRTYUPSTREAM set to POST mode");
    }
    long n = 0;
    // A word that is no number counts as 0, so "OFF" turns the resends off just as "0" or "-3"
    // does.
    if (!clicon_Number(words[1], &n)) n = 0;
    if (n < 1) {
        client_State.redundantCount = 0;
        return clicon_Say("DIRTYUPSTREAM turned off");
    }
    // Keeps the count within the 0..5 that client_State documents: "9" is stored as 5, and the
    // reply shows the stored value.
    client_State.redundantCount = static_cast<int32_t>(n > 5 ? 5 : n);
    std::snprintf(line, sizeof line, "DIRTYUPSTREAM set to %ld", static_cast<long>(client_State.redundantCount));
    clicon_Say(line);
}

// The checks run from session to player: session type, host, argument, roster entry, id. Each
// failure answers with its own text and leaves the ban list untouched.
void clicon_Ban(const char* line, char** words, int count, bool ban) {
    const char* word = ban ? "BAN" : "UNBAN";
    char text[160];
    if (!server_IsNetworked() || server_Settings().connectionType != kConsoleServiceSession) {
        std::snprintf(text, sizeof text, "%s only works in larkspan multiplayer games.", word);
        return clicon_Say(text);
    }
    // A host passes the whole line, command word included, to the server side and does not touch
    // the list here.
    if (server_IsHost()) return clicon_SendLine(line);
    long slot = 0;
    if (count < 2 || !clicon_Number(words[1], &slot)) {
        std::snprintf(text, sizeof text, "Usage:  %s <player number>", word);
        return clicon_Say(text);
    }
    // The range is tested while slot is still a long, so a huge number cannot wrap into a valid
    // slot when narrowed to int32_t.
    const RosterEntry* e =
        slot >= 0 && slot < kRosterMax ? client_RosterGet(client_Roster(), static_cast<int32_t>(slot)) : nullptr;
    if (!e) {
        std::snprintf(text, sizeof text, "Player #%ld not found.", slot);
        return clicon_Say(text);
    }
    // Bans are looked up by id, so an entry with an empty one cannot be matched.
    if (!e->id[0]) {
        std::snprintf(text, sizeof text, "Player #%ld's PCID is not known.", slot);
        return clicon_Say(text);
    }
    BanList* list = ban_EnsureServerList();
    BanEntry* found = list ? ban_ListFind(list, e->id) : nullptr;
    if (ban) {
        if (found) std::snprintf(text, sizeof text, "Player #%ld \"%s\" already in ban list.", slot, e->name);
        else {
            if (list && ban_ListAdd(list, e->id, e->name)) ban_WriteFile(list, 0644, kBanFileName);
            std::snprintf(text, sizeof text, "Added player #%ld \"%s\" to ban list.", slot, e->name);
        }
    } else if (found) {
        // A non-null found implies a non-null list, so this branch needs no check of its own
        // before writing the file.
        ban_ListRemove(&found);
        ban_WriteFile(list, 0644, kBanFileName);
        std::snprintf(text, sizeof text, "Removed player #%ld \"%s\" from ban list.", slot, e->name);
    } else {
        std::snprintf(text, sizeof text, "Player #%ld \"%s\" is not in the ban list.", slot, e->name);
    }
    clicon_Say(text);
}

}  // namespace

// Returns 1 when the first word is one of the commands here, even if it only produced a usage or
// error text, and 0 for a null, empty or unknown line. Command words match in any letter case.
int32_t client_ConsoleCommand(const char* line) {
    if (!line) return 0;
    char buffer[512];
    char* words[8] = {};
    const int count = net_SplitArgs(line, buffer, sizeof buffer, words, 8);
    if (count <= 0) return 0;
    static const char* const kServerWords[] = {"WHOIS",    "UNITHELP",  "SHOWUNIT",       "SHOWUNITS",  "CREATEUNIT",
                                               "JOINUNIT", "LEAVEUNIT", "GRANTUNITENTRY", "DISBANUNIT", "UNITCHAT"};
    for (const char* w : kServerWords)
        if (!strcasecmp(words[0], w)) return clicon_SendLine(line), 1;
    if (!strcasecmp(words[0], "CLIENTDEBUGMESSAGELIST")) {
        clitext_State.historyShown = !clitext_State.historyShown;
        clicon_Say(clitext_State.historyShown ? "CLIENTDEBUGMESSAGELIST:  Enabled"
                                              : "CLIENTDEBUGMESSAGELIST:  Disabled");
        return 1;
    }
    if (!strcasecmp(words[0], "DIRTYUPSTREAM")) return clicon_DirtyUpstream(words, count), 1;
    if (!strcasecmp(words[0], "BAN")) return clicon_Ban(line, words, count, true), 1;
    if (!strcasecmp(words[0], "UNBAN")) return clicon_Ban(line, words, count, false), 1;
    if (!strcasecmp(words[0], "SERVER")) {
        const char* rest = line;
        while (*rest == ' ' || *rest == '\t') ++rest;
        // The first word already matched SERVER, so its length is the same in any letter case.
        // "server  say hi" is sent as "say hi".
        rest += std::strlen("SERVER");
        while (*rest == ' ' || *rest == '\t') ++rest;
        return clicon_SendLine(rest), 1;
    }
    if (!strcasecmp(words[0], "GETPLAYERLIST")) {
        // The cursor goes back to the start before the two requests are sent, so the walk begins
        // at slot 0.
        clitext_State.rosterCursor = 0;
        const uint8_t b[2] = {0, 55};
        client_Send(WIRE_C_PLAYER_INFO, b, 2, 1, -1);
        client_Send(WIRE_C_OWN_INFO, nullptr, 0, 1, -1);
        return 1;
    }
    return 0;
}
