// Dialog lines, tag texts, map markers and the roster timer list on the client. Every reader is
// bounded by its payload; a message shorter than its layout is refused and changes nothing.
#include "client/client_words.h"

#include <cstring>

#include "character/local_player.h"
#include "client/client_handlers.h"
#include "client/client_roster.h"
#include "client/client_text.h"
#include "net/netmode.h"
#include "platform/bytes.h"
#include "server/host_link.h"
#include "wire/mpwire.h"
#include "world/dcb.h"

CliwordsState cliwords_State;

void cliwords_Reset() {
    const ClientWordHooks hooks = cliwords_State.hooks;
    cliwords_State = CliwordsState{};
    cliwords_State.hooks = hooks;
}

namespace {

// A person of the people array that is in use, by its 0-based index; else null.
DCB* cliwords_Person(int32_t index) {
    if (index < 0 || index >= DCB_PEOPLE) return nullptr;
    DCB* o = dcb_PersonFromIndex(index + 1);
    return o && o->def_index ? o : nullptr;
}

}  // namespace

void client_OnDialog(void*, const uint8_t* p, int n) {
    WireReader r = wire_Reader(p, n);
    char name[64];
    wire_GetString(&r, name, sizeof name);
    const int32_t line = static_cast<int16_t>(wire_GetU16(&r));
    if (r.failed) return client_RefuseMessage(0x24, "shorter than its layout");
    if (server_IsHost() || !cliwords_State.hooks.playDialog) return;
    cliwords_State.hooks.playDialog(server_LocalCharClass, name, line);
}

void client_OnTagText(void*, const uint8_t* p, int n) {
    WireReader r = wire_Reader(p, n);
    const int32_t index = static_cast<int16_t>(wire_GetU16(&r));
    char text[kClientTagTextMax + 1];
    wire_GetString(&r, text, sizeof text);
    if (r.failed) return client_RefuseMessage(0x2e, "shorter than its layout");
    DCB* person = cliwords_Person(index);
    if (!person || !person->person_ext) return;
    char* tag = person->person_ext->team_order_text;
    static_assert(sizeof person->person_ext->team_order_text > kClientTagTextMax);
    std::memset(tag, 0, sizeof person->person_ext->team_order_text);
    std::memcpy(tag, text, std::strlen(text));
}

void client_OnMapMarker(void*, const uint8_t* p, int n) {
    WireReader r = wire_Reader(p, n);
    char name[32];
    wire_GetString(&r, name, sizeof name);
    const auto a = static_cast<int32_t>(wire_GetU32(&r));
    const auto b = static_cast<int32_t>(wire_GetU32(&r));
    wire_GetU32(&r);  // value c is not used
    const int32_t sender = static_cast<int16_t>(wire_GetU16(&r));
    if (r.failed) return client_RefuseMessage(0x30, "shorter than its layout");
    player_AddWaypoint(a, b, name, cliwords_Person(sender));
}

void client_OnTimerList(void*, const uint8_t* p, int n) {
    if (n < 1) return client_RefuseMessage(0x49, "shorter than its layout");
    const int32_t count = p[0];
    if (1 + int64_t(count) * 3 > n) return client_RefuseMessage(0x49, "pairs past the payload");
    CliwordsState& s = cliwords_State;
    s.timerCount = 0;
    Roster* roster = client_Roster();
    if (!roster) return;  // no roster to hang the timers on
    int32_t kept = 0;
    for (int32_t i = 0; i < count && kept < kRosterMax; ++i) {
        const int32_t slot = p[1 + 3 * i];
        if (!client_RosterAdd(roster, slot)) continue;  // no roster entry can be made for it
        s.timers[kept++] = ClientTimerEntry{cliwords_Person(get_i16le(p + 2 + 3 * i)), slot};
    }
    s.timerCount = kept;
}

void client_CountDownTimers() {
    const CliwordsState& s = cliwords_State;
    Roster* roster = client_Roster();
    for (int32_t i = 0; roster && i < s.timerCount; ++i) {
        const ClientTimerEntry& t = s.timers[i];
        RosterEntry* e = client_RosterGet(roster, t.slot);
        if (e && t.person && e->timer > 0) --e->timer;
    }
}
