// The multiplayer start screen: connection type, the search for games, the list of found games
// (the mission table reused: one entry a game) and the join; and the list rows and scrolling the
// host screen shares.
#include "frontend/mpmenu.h"

#include <strings.h>

#include <cstring>

#include "client/client.h"
#include "engine/bytes.h"
#include "engine/loop.h"
#include "engine/text.h"
#include "engine/util.h"
#include "frontend/cfg.h"
#include "frontend/fe.h"
#include "frontend/fe_premenu.h"
#include "frontend/menu.h"
#include "frontend/mtable.h"
#include "frontend/profile.h"
#include "frontend/spmenu.h"
#include "mission/mission.h"
#include "net/net.h"
#include "net/netmode.h"
#include "server/server.h"
#include "server/server_listing.h"
#include "server/server_log.h"
#include "server/server_player.h"

// Runs the search for network games, lists what it finds and starts the join. searchgames opens
// the transport and starts the enumeration, pumpmpgamesearch then rebuilds the mission table and
// its rows from the session list, and a clicked row sets the chosen entry that
// mpmenu_JoinChosenGame uses. Most handlers take value 0 as a refresh of their element and another
// value as a click. They share this state: searching gates the pump, top is the first visible
// entry, and chosen is a table index or -1.
MpMenuState mpmenu_State;

namespace {

// A game type's string key and its bit in the mission flags. UNKNOWN_GAME_TYPE_MP and FLAGMATCH_MP
// carry the same bit, so a bit does not always lead back to one type.
struct MpGameType {
    const char* key;
    uint32_t missionBit;
};
// The position is the type number that a session carries in userWords[0], so the order must stay
// as it is.
constexpr MpGameType kMpGameTypeTable[kMpGameTypes] = {
    {"DEATHMATCH_MP", 0x02000000u},        {"TEAM_DEATHMATCH_MP", 0x20000000u},
    {"UNKNOWN_GAME_TYPE_MP", 0x01000000u}, {"TEAM_KING_OF_THE_HILL_MP", 0x40000000u},
    {"KING_OF_THE_HILL_MP", 0x04000000u},  {"SEARCH_AND_DESTROY_MP", 0x80000000u},
    {"ATTACK_AND_DEFEND_MP", 0x00800000u}, {"CAPTURE_THE_FLAG_MP", 0x10000000u},
    {"FLAGBALL_MP", 0x08000000u},          {"FLAGMATCH_MP", 0x01000000u},
};

// Session marks of the three transports (the low bits of a listed game's flag word).
constexpr uint32_t kMpMarkService = 0x400, kMpMarkLan = 0x100, kMpMarkInternet = 0x200;

MenuButton* mpButton(void* element) { return menu_AsButton(element); }
int64_t mpParam(const char* text) { return util_ReadInt(text).value; }

// Activates a button as a click would (its callback with the table's integer 1).
void mpActivate(const char* name) {
    MenuButton* b = menu_FindButton(name);
    if (b && b->activate) b->activate(b, 1);
}

// The whole table emptied: count 0 and no chosen entry.
void mpClearTable() {
    spmenu_ReleaseBanks();
    std::memset(static_cast<void*>(mtable_State.missions), 0, sizeof mtable_State.missions);
    mtable_State.count = 0;
    mpmenu_State.chosen = -1;
}

// The first mark found decides, in the order service, LAN, internet: flags 0x300 count as LAN and
// are refused for service 4. A session without any of the marks is accepted for every service.
bool mpSessionTaken(uint32_t flags, int32_t service) {
    if (flags & kMpMarkService) return service == 1;
    if (flags & kMpMarkLan) return service == 2;
    if (flags & kMpMarkInternet) return service == 4;
    return true;
}

}  // namespace

const char* mpmenu_GameTypeKey(int32_t type) {
    return type >= 0 && type < kMpGameTypes ? kMpGameTypeTable[type].key : "UNKNOWN_GAME_TYPE_MP";
}

uint32_t mpmenu_GameTypeBit(int32_t type) {
    return type >= 0 && type < kMpGameTypes ? kMpGameTypeTable[type].missionBit : 0u;
}

void mpmenu_Reset() { mpmenu_State = MpMenuState{}; }

// Writes entries top, top + 1 and so on into the buttons named rowPrefix plus row number: with top
// 3, row 2 shows entry 5. Rows past the end of the table are blanked, and missing buttons are
// skipped. mpgame_scroll supplies the prefix.
void mpmenu_FillRows() {
    MpMenuState& s = mpmenu_State;
    for (int32_t i = 0; i < kMpRows; ++i) {
        char name[48];
        str_Format(name, sizeof name, "%s%d", s.rowPrefix, i);
        MenuButton* b = menu_FindButton(name);
        if (!b) continue;
        b->str = nullptr;
        const int32_t index = s.top + i;
        const MissionEntry* e = index >= 0 && index < mtable_State.count ? &mtable_State.missions[index] : nullptr;
        str_Copy(b->display, sizeof b->display, e ? spmenu_DisplayName(e) : "");
    }
}

// Rebuilds the table from the network's session list and returns the number of games taken, at
// most kMpSearchMax.
int32_t mpmenu_CollectSessions() {
    MpMenuState& s = mpmenu_State;
    // Read before mpClearTable, which sets it to -1.
    const int32_t chosen = s.chosen;
    mpClearTable();
    const int32_t service = cfg_Settings.mp_service;
    // The list is walked under the lock because the driver's thread may change it. Names are
    // copied into the entries, so nothing from the list is needed after the unlock.
    net_LockSessions();
    int32_t n = 0;
    for (NetAPISession* g = net_State.sessionFirst; g && n < kMpSearchMax; g = g->next) {
        if (!mpSessionTaken(g->userWords[3] & 0xFFFFu, service)) continue;
        MissionEntry& e = mtable_State.missions[n];
        const int32_t type = int32_t(g->userWords[0]);
        // The file name field holds the game type's text here. It also marks the entry as used:
        // mpmenu_MissionRow treats an empty file name as an empty row.
        str_Copy(e.fileName, sizeof e.fileName,
                 fe_TextOrMissing(menu_State.stringBank, "MENU", mpmenu_GameTypeKey(type)));
        str_Copy(e.fallbackName, sizeof e.fallbackName, g->name ? g->name : "");
        str_Copy(e.title, sizeof e.title, g->name ? g->name : "");
        e.reserved[0] = g->index;
        e.reserved[1] = type;
        ++n;
    }
    net_UnlockSessions();
    mtable_State.count = n;
    // The choice is kept by position: entry 4 stays chosen while at least 5 games are listed and
    // is dropped when there are 4 or fewer.
    s.chosen = chosen < n ? chosen : -1;
    return n;
}

namespace {
// A search ends with its enumeration: the network driver's thread stops with the flag.
void mpStopSearch() {
    MpMenuState& s = mpmenu_State;
    if (s.searching) net_StopEnumSessions();
    s.searching = 0;
}
}  // namespace

// Prepares the screen: binds the name and status fields, brings the connection type into range and
// empties the list. A pilot index out of range falls back to 0.
int32_t initmp(void*, int32_t) {
    MpMenuState& s = mpmenu_State;
    GameSettings& c = cfg_Settings;
    const int32_t pilot = c.player_index >= 0 && c.player_index < kPilotCount ? c.player_index : 0;
    str_Copy(s.playerName, sizeof s.playerName, profile_State.pilots[pilot].name);
    // The capacity is that of the pilot's name field, so a typed name cannot grow longer than that
    // field holds.
    menu_BindTextField("TXTMP_PlayerName", s.playerName, sizeof profile_State.pilots[pilot].name, nullptr, nullptr);
    menu_BindTextField("TXTMP_Status", s.status, sizeof s.status, nullptr, nullptr);
    s.searching = 0;
    // Only types 1 and 2 remain after this: a stored 0 becomes 2 and a stored 4 becomes 1.
    if (c.mp_service < 1) c.mp_service = 2;
    if (c.mp_service > 2) c.mp_service = 1;
    if (c.mp_service == 1) menu_HideWindow("MP_LAN");
    mpClearTable();
    s.hostError = 0;
    return 1;
}

// Saves the settings and closes the host windows, then ends a running search by clicking the
// button named in the screen element's data.
int32_t uninitmp(void* element, int32_t) {
    MpMenuState& s = mpmenu_State;
    cfg_Write();
    profile_Write();
    menu_HideWindow("MP_HGAME");
    menu_HideWindow("MP_HWEAP");
    menu_HideWindow("MP_HTEAM");
    if (s.searching) {
        auto* e = menu_AsScreenElement(element);
        if (e) mpActivate(e->data);
    }
    // Ends the search if that click did not; when the flag is already clear, it leaves the network
    // alone.
    mpStopSearch();
    return 1;
}

// Steps the connection type by the button's param2 and wraps between 1 and 2: 2 plus 1 gives 1,
// and 1 minus 1 gives 2. A value of 0 only copies the current type to the button.
int32_t connecttype(void* element, int32_t value) {
    MenuButton* b = mpButton(element);
    GameSettings& c = cfg_Settings;
    if (b && value != 0) {
        // A running search belongs to the old type, so the button named in param1 is clicked
        // before the type changes.
        if (mpmenu_State.searching) mpActivate(b->param1);
        const int64_t service = c.mp_service + mpParam(b->param2);
        c.mp_service = service < 1 ? 2 : service > 2 ? 1 : int32_t(service);
    }
    if (b) b->value = c.mp_service;
    return c.mp_service;
}

// Works as a switch: a click starts a search, or ends the running one and keeps the games found so
// far. The return value is 0 either way; success shows in s.searching and the button's value.
int32_t searchgames(void* element, int32_t value) {
    MpMenuState& s = mpmenu_State;
    MenuButton* b = mpButton(element);
    if (value == 0) return 0;
    if (s.searching) {
        mpStopSearch();
        if (b) b->value = 0;
        return 0;
    }
    // The old games and the choice go first, and the rows are refilled at once so they do not show
    // entries that no longer exist.
    mpClearTable();
    mpmenu_FillRows();
    if (b) b->value = 1;
    const GameSettings& c = cfg_Settings;
    const int32_t port = c.mp_gameport != 0 ? c.mp_gameport : kMpDefaultPort;
    int32_t started = 0;
    switch (c.mp_service) {
    // The LAN search has no known host, so it uses the broadcast address; type 4 uses the address
    // from the settings.
    case 2: started = client_Connect(2, 0, 0, "255.255.255.255", port); break;
    case 3: started = client_Connect(3, 0, 0, nullptr, 0); break;
    case 4: started = client_Connect(4, 0, 0, c.internet_address, port); break;
    case 5: started = client_Connect(5, 0, 0, c.phone_number, 0); break;
    case 6: started = client_Connect(6, c.com_port, c.baud_rate, nullptr, 0); break;
    default: break;  // the online service lists its games in its lobby pages
    }
    ++s.transportStarts;
    s.lastConnectKind = c.mp_service;
    s.lastConnectPort = c.mp_service == 2 || c.mp_service == 4 ? port : 0;
    // Clears sessions of an earlier search, which mpmenu_CollectSessions would otherwise list
    // again.
    net_ClearSessions();
    ++s.enumerations;
    // The drivers answer 0 (or 1 while connecting) when the enumeration runs.
    s.searching = started && net_EnumSessions() >= 0 ? 1 : 0;
    // Sets the button back when no connection or enumeration came up, so the next click starts a
    // search instead of finding a button that looks active.
    if (!s.searching && b) b->value = 0;
    return 0;
}

// Answers 1 (the screen is drawn again) while a search runs: its status line counts dots as it
// is drawn; a pump with no search changes nothing.
int32_t pumpmpgamesearch(void*, int32_t) {
    MpMenuState& s = mpmenu_State;
    if (!s.searching) return 0;
    ++s.enumerations;
    // Each pump asks again and then rebuilds table and rows together, so the rows match the table.
    net_EnumSessions();
    mpmenu_CollectSessions();
    mpmenu_FillRows();
    return 1;
}

// On a refresh it writes the status line and sets the join button's state; on a click it opens the
// online service's screen for type 1 or joins the chosen game for the others.
int32_t mp_joingame(void* element, int32_t value) {
    MpMenuState& s = mpmenu_State;
    MenuButton* b = mpButton(element);
    const int32_t service = cfg_Settings.mp_service;
    // The dots advance on every 257th call and run from 0 to 7, so their speed follows how often
    // the screen is refreshed.
    if (++s.animCounter > 256) {
        s.animCounter = 0;
        if (s.searching) s.dots = (s.dots + 1) % 8;
    }
    if (s.searching) {
        str_Copy(s.status, sizeof s.status, fe_MenuString("MP_STATUS_SEARCHING"));
        for (int32_t i = 0; i < s.dots; ++i) str_Append(s.status, sizeof s.status, ".");
    } else {
        s.dots = 0;
        str_Copy(s.status, sizeof s.status, fe_MenuString("MP_STATUS_NOTHING"));
    }
    if (service == 1) str_Copy(s.status, sizeof s.status, fe_MenuString("MP_STATUS_LARK"));
    if (value != 0) {
        if (service == 1) {
            str_Copy(s.nextScreen, sizeof s.nextScreen, "Larkspan");
            loop_ChangeMenu("Larkspan");
            return 1;
        }
        // Passes the search button instead of its own element, so param1 and param2 inside the
        // join are read from that button.
        return mpmenu_JoinChosenGame(menu_FindButton("bMPSearch"), 1);
    }
    if (!b) return 0;
    if (s.searching) {
        b->value = 1;
        b->state = 3;
    } else if (b->state == 3 && (s.chosen >= 0 || service == 1)) {
        b->value = 0;
        b->state = 0;
    }
    // Comes after the release above and overrides it: with an empty table the button goes to state
    // 3, except for type 1, which needs no listed game.
    if (mtable_State.count == 0 && service != 1) b->state = 3;
    service == 1 ? menu_HideWindow("MP_LAN") : menu_ShowWindow("MP_LAN");
    return 0;
}

// On a refresh it holds the button at state 3 until a game is chosen. On a click it ends the
// search, checks the choice and sets this process up as a networked client. Returns 1 only if the
// join was started.
int32_t mpmenu_JoinChosenGame(void* element, int32_t value) {
    MpMenuState& s = mpmenu_State;
    MenuButton* b = mpButton(element);
    if (value == 0) {
        if (b) b->state = s.chosen >= 0 ? (b->state == 3 ? 0 : b->state) : 3;
        return 0;
    }
    if (s.searching && b) mpActivate(b->param1);
    s.searching = 0;
    // The search has ended by now even if no valid game is chosen; in that case the network and
    // mission settings stay untouched.
    if (s.chosen < 0 || s.chosen >= mtable_State.count) return 0;
    fe_SetJoinIndex(s.chosen);
    server_SetNetworked(1);
    server_SetHost(0);
    premenu_State.hosting = 0;
    premenu_State.options.connectionType = cfg_Settings.mp_service;
    mission_SetLocalPlayer(1);
    mission_SetRestartCounter(0);
    mission_StartServer();
    server_SetHost(0);  // the server module starts as a host; a joining process is not one
    premenu_State.screenInitialised = 0;
    if (b && b->param2[0]) {
        str_Copy(s.nextScreen, sizeof s.nextScreen, b->param2);
        loop_ChangeMenu(b->param2);
    }
    return 1;
}

// Shared row logic. A refresh sets the state: 3 for an empty row, 2 for the chosen one.
// releasePressed lets a row that is in state 2 but not chosen go back to 0. A click stores the
// index, and the next refresh shows it; clicking an empty row keeps the earlier choice.
int32_t mpmenu_MissionRow(void* element, int32_t value, bool releasePressed) {
    MpMenuState& s = mpmenu_State;
    MenuButton* b = mpButton(element);
    if (!b) return 0;
    // Added in 64 bits, so a large row parameter cannot overflow before the range check below.
    const int64_t index = mpParam(b->param1) + s.top;
    const MissionEntry* e = index >= 0 && index < kMissionEntries ? &mtable_State.missions[index] : nullptr;
    if (value == 0) {
        if (!e || !e->fileName[0]) {
            b->state = 3;
        } else if (index == s.chosen) {
            // Tested so that the mission's details are shown once, when the row becomes chosen,
            // and not at each refresh.
            if (b->state != 2) {
                b->state = 2;
                spmenu_ShowMissionAny(element, 1);
            }
        } else if (b->state == 3 || (releasePressed && b->state == 2)) {
            b->state = 0;
        }
        return 0;
    }
    if (e && e->fileName[0]) s.chosen = int32_t(index);
    return 1;
}

int32_t joingame_slct(void* element, int32_t value) {
    const MenuButton* b = mpButton(element);
    // Clicks the button named in param2 before the choice is stored, so that a search it ends no
    // longer rebuilds the table under the chosen index.
    if (value != 0 && b && mpmenu_State.searching) mpActivate(b->param2);
    return mpmenu_MissionRow(element, value, false);
}

// A value of -1 sets the bar up: it goes to the top, its name and row prefix are remembered, and
// the entry count is returned. Other calls refill the rows only when the position differs from
// s.top.
int32_t mpgame_scroll(void* element, int32_t value) {
    MpMenuState& s = mpmenu_State;
    auto* bar = menu_AsScrollBar(element);
    if (!bar) return 0;
    if (value == -1) {
        bar->position = 0;
        str_Copy(s.listBar, sizeof s.listBar, bar->name);
        str_Copy(s.rowPrefix, sizeof s.rowPrefix, bar->thumbName);
        return mtable_State.count;
    }
    if (bar->position != s.top) {
        s.top = bar->position;
        mpmenu_FillRows();
    }
    return 0;
}

int32_t ScrollListStep(void* element, int32_t value) {
    MenuButton* b = mpButton(element);
    if (!b || value == 0 || !b->scrollBar) return 0;
    menu_ScrollBy(b->scrollBar, value);
    // Read back from the bar instead of adding the step to top, so both agree; mpgame_scroll then
    // sees no difference and does not fill the rows again.
    mpmenu_State.top = b->scrollBar->position;
    mpmenu_FillRows();
    return 0;
}

int32_t menus_Backmp(void* element, int32_t value) {
    if (value == 0) return 0;
    cfg_Write();
    profile_Write();
    return menus_Back(element, value);
}

// Ends the network session and leaves a freshly started local server and client. Both are stopped
// before the session is closed and started only after the network flags are cleared.
void mpmenu_ResetNetwork() {
    // Must come first: the test reads the networked and host flags that are cleared below, and a
    // joined client sends no report.
    if (server_IsNetworked() && server_IsHost()) server_StatusEnd();  // the session's SERVER report
    server_PostListing(1);                                            // the game leaves the online listing
    server_SetNetworked(0);
    server_SetHost(0);
    premenu_State.hosting = 0;
    premenu_State.options.connectionType = cfg_Settings.mp_service;
    mission_SetLocalPlayer(0);
    premenu_State.slots = 0;
    mission_SetGameType(0);
    server_Stop();
    client_Stop();
    net_CloseSession();
    server_Start();
    client_Start();
}
