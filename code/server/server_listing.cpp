/*
 * Builds the host's online listing record as text and sends it to the gateway's post address.
 * server_PostListing, which the installed network hook also reaches, has server_FormatListing fill
 * lastRecord through an SlstText: the label first, then the fields, then the player names, so the
 * names are the first thing lost when space runs out. Values are read from the shared
 * srvlist_State, server_State, srvwin_State and srvlog_State at the moment of the call. The load
 * figures take a second path: server_NetLoadStats samples into loadRings and server_ListingLoads
 * averages those rings when a record is built.
 */
#include "server/server_listing.h"

#include "engine/text.h"
#include "net/msg.h"
#include "net/net.h"
#include "net/net_listing.h"
#include "net/netsvc.h"
#include "server/host_link.h"
#include "server/server.h"
#include "server/server_gamestate.h"
#include "server/server_log.h"
#include "server/server_player.h"
#include "server/server_send.h"
#include "server/server_win.h"
#include "world/game_type.h"

#include <strings.h>
#include <cstdio>
#include <cstring>

SrvlistState srvlist_State;

void srvlist_Reset() { srvlist_State = SrvlistState{}; }

namespace {

// Appends whole fields only: a field that does not fit leaves the record as it was, and so does
// every field after it.
struct SlstText {
    char* out;
    int32_t capacity;
    int32_t length = 0;
    bool full = false;
    void add(const char* format, const char* value) {
        if (full) return;
        // snprintf returns the length the whole field needs, so a cut field is noticed: with
        // capacity 2048 and length 2040 a 7-byte field fits, while 8 bytes would leave no room for
        // the terminator and are refused.
        const int n = std::snprintf(out + length, static_cast<size_t>(capacity - length), format, value);
        if (n < 0 || length + n >= capacity) {
            // Puts the terminator back at the old end, since snprintf has already written part of
            // the refused field.
            out[length] = '\0';
            full = true;
            return;
        }
        length += n;
    }
    // Only the value is escaped, before the format is applied, so the field's own blanks and '='
    // stay. At most 255 bytes of the value reach the record.
    void escaped(const char* format, const char* value) {
        char v[256];
        server_EscapeListingText(v, sizeof v, value);
        add(format, v);
    }
};

const char* slst_Yes(bool yes) {
    return yes ? text_GetOr("Larkspan", "STRLARK11", "Y") : text_GetOr("Larkspan", "STRLARK12", "N");
}

const char* slst_GameType(int32_t type) {
    static constexpr const char* kKeys[] = {"DM", "TDM", "COOP", "TKOTH", "KOTH", "SD", "AD", "CTF", "FB", "FM"};
    // This "?" passes through escaped() in slst_Fields and arrives as '+', while the one from
    // slst_Region is added as it is.
    if (type < 0 || type > 9) return "?";
    return text_GetOr("GateTypeAbbrev", kKeys[type], kKeys[type]);
}

const char* slst_Region(int32_t region) {
    static constexpr const char* kKeys[] = {"STRLARK07", "STRLARK08", "STRLARK09"};
    return region >= 0 && region < 3 ? text_Get("Larkspan", kKeys[region]) : "?";
}

const char* slst_TimeOfDay(int32_t t) {
    static constexpr struct {
        const char* key;
        const char* fallback;
    } kTimes[] = {{"DAWN", "Dawn"}, {"DAY", "Day"}, {"DUSK", "Dusk"}, {"NIGHT", "Night"}};
    // Times count from 1, so the table index is t - 1; 0 and anything above 4 read as unknown.
    if (t >= 1 && t <= 4) return text_GetOr("TimeOfDay", kTimes[t - 1].key, kTimes[t - 1].fallback);
    return text_GetOr("TimeOfDay", "UNKNOWN", "Unknown");
}

// Whether the record counts the player (the host's own only when a local player plays).
bool slst_Counts(const ServerPlayer* p) { return p->inUse && (!p->hostOwn || client_HasLocalPlayer); }

int32_t slst_Clamp(int32_t v, int32_t lo, int32_t hi) { return v < lo ? lo : v > hi ? hi : v; }

void slst_Fields(SlstText& t) {
    const ListingSettings& s = srvlist_State.settings;
    const ServerState& server = server_State;
    char number[32];
    t.escaped(" ServerName = %s", s.serverName);
    t.escaped(" GameType = %s", slst_GameType(server.settings.gameType));
    t.escaped(" MissionName = %s", server.settings.gameType == GAMETYPE_COOP ? s.coopTitle : s.missionTitle);
    t.add(" Region = %s", slst_Region(s.region));
    int32_t players = 0;
    for (const ServerPlayer* p = server.table ? server.table->inUse.first : nullptr; p; p = p->next)
        if (slst_Counts(p)) ++players;
    std::snprintf(number, sizeof number, "%ld", long(players));
    t.add(" Players = %s", number);
    // Without a local player the host's own record is not a place for a player, so one is taken
    // off: a table count of 17 gives 16.
    const int32_t max = (server.table ? server.table->count : 0) - (client_HasLocalPlayer ? 0 : 1);
    std::snprintf(number, sizeof number, "%ld", long(max));
    t.add(" MaxPlayers = %s", number);
    int32_t loads[3];
    server_ListingLoads(loads);
    static constexpr const char* kLoadFields[3] = {" MI1 = %s", " MI2 = %s", " MI3 = %s"};
    for (int32_t i = 0; i < 3; ++i) {
        std::snprintf(number, sizeof number, "%ld", long(loads[i]));
        t.add(kLoadFields[i], number);
    }
    t.add(" Dedicated = %s", slst_Yes(!client_HasLocalPlayer));
    t.add(" Locked = %s", slst_Yes(server.gameClosed != 0));
    t.add(" Skins = %s", slst_Yes(s.skins != 0));
    // -1 stands for no time limit and selects the placeholder text. Otherwise the whole quotient
    // is shown: 7439 gives 1 and 3719 gives 0.
    const int32_t left = srvwin_State.limits.timeLimited ? srvwin_State.limits.timeRemaining : -1;
    if (left < 0) std::snprintf(number, sizeof number, "%s", text_GetOr("Larkspan", "STRLARK10", "-"));
    else std::snprintf(number, sizeof number, "%i", left / 3720);
    t.add(" TimeLeft = %s", number);
    // Tells only whether a password is set; its text stays out of the record.
    t.add(" Password = %s", slst_Yes(s.password[0] != 0));
    t.add(" Tracers = %s", slst_Yes(!(s.tracersOff & 1)));
    // A single blank is escaped to '+', where an empty name would become "---".
    t.escaped(" Mod = %s", server_ModName[0] ? server_ModName : " ");
    // "XX" marks a closed game, so a country that is itself set to "XX" is sent as a blank ('+')
    // and can't be mistaken for that mark.
    const char* country =
        server.gameClosed ? "XX" : (!s.country[0] || strcasecmp(s.country, "XX") == 0 ? " " : s.country);
    t.escaped(" Country = %s", country);
    t.escaped(" Msg = %s", s.message);
    t.add(" Port = %s", "-1");
    t.add(" AllowPing = %s", s.allowPing ? "y" : "n");
    char age[48];
    // The age comes back already escaped, hence add() and not escaped() below.
    server_ListingAge(age, sizeof age, msg_Now() - server.startTick);
    t.add(" Age = %s", age);
    t.escaped(" TimeOfDay = %s", slst_TimeOfDay(s.timeOfDay));
    std::snprintf(number, sizeof number, "%i", server.appId);
    t.add(" AppID = %s", number);
    const int32_t key = slst_Clamp(srvlist_State.keyIndex, 0, 5);
    std::snprintf(number, sizeof number, "%ld", long(server.pcidKeys[key]));
    t.add(" PCIDKey = %s", number);
    std::snprintf(number, sizeof number, "%ld", long(server.gameServerBaffleKey));
    t.add(" GameServerBaffleKey = %s", number);
    t.add(" Stat = %s LevelRange = +", "N");
    std::snprintf(number, sizeof number, "%ld", long(s.bbMode));
    t.add(" BBMode = %s", number);
    t.escaped(" GCC = %s", srvlog_State.gameCode);
    t.escaped(" GV = %s", srvlog_State.versionText);
    t.escaped(" Version = %s", srvlog_State.versionText);
}

void slst_Players(SlstText& t) {
    bool any = false;
    for (const ServerPlayer* p = server_State.table ? server_State.table->inUse.first : nullptr; p; p = p->next) {
        if (!slst_Counts(p)) continue;
        t.escaped(" p=%s", p->name);
        any = true;
    }
    if (!any) t.add(" p=%s", "");
}

}  // namespace

void server_EscapeListingText(char* dest, int32_t capacity, const char* text) {
    if (!dest || capacity <= 0) return;
    if (!text || !text[0]) {
        std::snprintf(dest, static_cast<size_t>(capacity), "---");
        return;
    }
    int32_t n = 0;
    for (const char* s = text; *s && n < capacity - 1; ++s) {
        // Taken as unsigned, a byte of 0x80 or more does not fall under the < 0x20 test and is
        // copied unchanged.
        const auto c = static_cast<unsigned char>(*s);
        char out = static_cast<char>(c);
        // "A B=C?" becomes "A+B+C+", so a typed value can't look like a further field.
        if (c == ' ' || c == '?' || c == '@' || c == '=') out = '+';
        else if (c < 0x20 || c == 0x7f || c == '"') out = '_';
        dest[n++] = out;
    }
    dest[n] = '\0';
}

void server_ListingAge(char* dest, int32_t capacity, uint32_t milliseconds) {
    const uint32_t seconds = milliseconds / 1000u;
    char age[48];
    // 90061000 ms are 90061 s and give "1 01:01:01", which the escaping turns into "1+01:01:01".
    std::snprintf(age, sizeof age, "%ld %2.2ld:%2.2ld:%2.2ld", long(seconds / 86400u), long(seconds / 3600u % 24u),
                  long(seconds / 60u % 60u), long(seconds % 60u));
    server_EscapeListingText(dest, capacity, age);
}

int32_t server_FormatListing(char* out, int32_t capacity, int32_t deleteFlag) {
    if (!out || capacity <= 0) return 0;
    out[0] = '\0';
    SlstText t{out, capacity};
    t.add("%s", netsvc_State.results.label);
    if (deleteFlag) {
        t.add("%s", " Port = -1 DELETE");
        return t.length;
    }
    slst_Fields(t);
    if (srvlist_State.settings.listPlayers) slst_Players(t);
    return t.length;
}

int32_t server_PostListing(int32_t deleteFlag) {
    SrvlistState& s = srvlist_State;
    if (!server_IsNetworked() || server_State.settings.connectionType != 1) return 0;
    // The record is built and kept even when no post address is known and nothing can be sent.
    s.lastLength = server_FormatListing(s.lastRecord, sizeof s.lastRecord, deleteFlag);
    const GatewayResults& g = netsvc_State.results;
    int32_t sent = 0;
    // Counts the sends that net_SendRaw did not refuse, so a DELETE gives 0 to 4 and a normal post
    // 0 or 1.
    for (int32_t i = 0; i < (deleteFlag ? 4 : 1) && g.postAddress && g.postPort; ++i)
        if (net_SendRaw(s.lastRecord, s.lastLength, g.postAddress, g.postPort) >= 0) ++sent;
    s.datagramsSent += sent;
    return sent;
}

void server_InstallListingHook() {
    NetListingHooks h;
    h.post = server_PostListing;
    net_SetListingHooks(h);
}

void server_ListingLoads(int32_t out[3]) {
    for (int32_t k = 0; k < 3; ++k) {
        int32_t sum = 0;
        for (int32_t v : srvlist_State.loadRings[k]) sum += v;
        // The divisor is the full ring size, so a freshly cleared ring rises step by step: one
        // sample of 200 gives 40, two give 80.
        out[k] = srvlist_State.settings.missionLoading ? 0 : slst_Clamp(sum / 5, 0, 255);
    }
}

void server_NetLoadStats() {
    SrvlistState& s = srvlist_State;
    if (!server_IsNetworked() || !server_IsHost()) return;
    // Outside running play the rings are emptied, so the means start again from 0 and carry
    // nothing over from the mission before.
    if (s.settings.missionLoading || server_GameState == 2 || srvwin_State.gameOver || server_GetStartDelay() > 0) {
        std::memset(s.loadRings, 0, sizeof s.loadRings);
        s.sampleIndex = 0;
        return;
    }
    s.sampleIndex = (s.sampleIndex + 1) % 5;
    const int32_t rate = slst_Clamp(s.settings.drawRate, 0, 16);
    // A rate of 16 gives 0, raised to 1; 10 gives 96; 0 gives 256, lowered to 255. A slower rate
    // thus reads as a higher load.
    const int32_t frameLoad = slst_Clamp(256 - 16 * rate, 1, 255);
    uint64_t resends = 0, pings = 0;
    int32_t n = 0;
    for (ServerPlayer* p = server_State.table ? server_State.table->inUse.first : nullptr; p; p = p->next) {
        if (p->hostOwn || p->robot || uint32_t(server_State.frameCount - p->entryFrame) < 1860u ||
            p->state != SPS_IN_GAME)
            continue;
        resends += p->resendRequests;
        // Cleared once read, so a sample holds only the requests since the last sample that
        // counted this player.
        p->resendRequests = 0;
        uint64_t sum = 0;
        for (int32_t i = 0; i < 10; ++i) sum += p->pingRing[i];
        pings += sum / 10u;
        ++n;
    }
    int32_t latency = 0, resend = 0;
    // Without counted players both stay 0, which differs from the lowest measured value of 1.
    if (n > 0) {
        uint64_t a = pings / uint64_t(n);
        // Maps a mean ping of 200..1000 to 1..255: 150 gives 1, 600 gives 400 * 255 / 800 = 127,
        // 1000 and more give 255. Raising it to 201 first keeps the unsigned subtraction from
        // wrapping.
        if (a < 201) a = 201;
        a -= 200;
        if (a > 800) a = 800;
        latency = slst_Clamp(static_cast<int32_t>(a * 255u / 800u), 1, 255);
        double x = double(resends) / n;
        // Two or more requests per player reach 255; half a request gives 63 and none gives 1.
        if (x > 2.0) x = 2.0;
        resend = slst_Clamp(static_cast<int32_t>(x * 255.0 * 0.5), 1, 255);
    }
    s.loadRings[0][s.sampleIndex] = frameLoad;
    s.loadRings[1][s.sampleIndex] = latency;
    s.loadRings[2][s.sampleIndex] = resend;
}
