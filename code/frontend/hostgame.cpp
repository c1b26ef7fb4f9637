// The host screen: four option tabs, the game type and the missions that support it, every host
// option with its range, the weapon-availability list and the start of hosting (which also writes
// "autores.bin" under "/autorestart").
#include <strings.h>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <string>

#include "engine/bytes.h"
#include "engine/loop.h"
#include "engine/util.h"
#include "frontend/cfg.h"
#include "frontend/fe.h"
#include "frontend/fe_premenu.h"
#include "frontend/menu.h"
#include "frontend/mpmenu.h"
#include "frontend/mtable.h"
#include "frontend/profile.h"
#include "frontend/spmenu.h"
#include "mission/mission.h"
#include "net/msg.h"
#include "net/netmode.h"
#include "server/server_log.h"
#include "weapons/loadout.h"
#include "world/game_type.h"

namespace {

MenuButton* hostButton(void* element) { return menu_AsButton(element); }
// Steps are read from the menu file and settings from "kqv.cfg": sums are taken in 64 bits so that
// no stored value or step can overflow them.
int64_t hostParam(const char* text) { return util_ReadInt(text).value; }

// Wraps v into lo..hi: below lo gives hi, above hi gives lo.
int32_t hostWrap(int64_t v, int32_t lo, int32_t hi) { return v < lo ? hi : v > hi ? lo : int32_t(v); }

// A menu string used as a format for one number: only its first "%d" (or "%i") is filled, so a
// string from the menu file can never make the formatter read arguments that are not there.
void hostFormatNumber(char* dst, size_t cap, const char* format, int32_t n) {
    // A "%i" is looked for only when the text holds no "%d", so a "%d" wins even if it stands
    // later. Without either, the text is copied unchanged.
    const char* at = std::strstr(format, "%d");
    if (!at) at = std::strstr(format, "%i");
    if (!at) {
        str_Copy(dst, cap, format);
        return;
    }
    char number[16];
    str_Format(number, sizeof number, "%d", n);
    std::string out(format, size_t(at - format));
    out += number;
    // Both placeholders are two characters long, so the tail starts at at + 2. In the tail "%%"
    // becomes one "%": the copy steps over the first sign and the loop over the second. With n 16,
    // "Up to %d (100%%)" gives "Up to 16 (100%)". Text before the placeholder is copied as it
    // stands.
    for (const char* p = at + 2; *p; ++p) out += (p[0] == '%' && p[1] == '%') ? *p++ : *p;
    str_Copy(dst, cap, out.c_str());
}

void hostShowOnly(const char* shown) {
    for (const char* w : {"MP_HGAME", "MP_HTEAM", "MP_HWEAP", "MP_HLARK"})
        strcasecmp(w, shown) == 0 ? menu_ShowWindow(w) : menu_HideWindow(w);
}

// The score option of the game type, with the label of "TXTHOPT_VARIABLE".
void hostScoreOption() {
    MpMenuState& s = mpmenu_State;
    GameSettings& c = cfg_Settings;
    const char* label = "HO_SCORE_DM";
    // Cleared first so that game types without a limit leave a null pointer.
    // hostgame_inc_BulletSprd tests it before stepping the score, and hostRefreshNumbers disables
    // the score buttons while it is null.
    s.scoreOption = nullptr;
    s.scoreHigh = s.scoreLow = 0;
    switch (c.mp_gametype) {
    case GAMETYPE_DEATHMATCH:
    case GAMETYPE_TEAM_DEATHMATCH:
    case GAMETYPE_FLAGBALL:
        label = c.mp_gametype == GAMETYPE_FLAGBALL ? "HO_SCORE_FLAG" : "HO_SCORE_DM";
        // The pointer leads straight into cfg_Settings, so stepping the score changes the stored
        // setting. Flag ball shares max_kills with the two deathmatch types and differs only in
        // its label.
        s.scoreOption = &c.max_kills;
        s.scoreHigh = 500;
        s.scoreLow = 1;
        break;
    case GAMETYPE_TEAM_KING_OF_THE_HILL:
    case GAMETYPE_KING_OF_THE_HILL:
        label = "HO_SCORE_KOTH";
        s.scoreOption = &c.koth_limit;
        s.scoreHigh = 60;
        s.scoreLow = 1;
        break;
    case GAMETYPE_COOP:
    case GAMETYPE_SEARCH_AND_DESTROY:
    case GAMETYPE_ATTACK_AND_DEFEND:
    case GAMETYPE_CAPTURE_THE_FLAG: label = "HO_SCORE_NA"; break;
    default: break;
    }
    str_Copy(s.scoreLabel, sizeof s.scoreLabel, fe_MenuString(label));
    menu_BindTextField("TXTHOPT_VARIABLE", s.scoreLabel, sizeof s.scoreLabel, nullptr, nullptr);
}

// Only tab 1 works out the score option again, so the pointer and its range belong to the game
// type that was set when that tab was last shown. hostSetUp opens tab 1 after a type change, which
// brings them up to date.
void hostShowTab(int32_t tab) {
    mpmenu_State.tab = tab;
    switch (tab) {
    case 1:
        hostShowOnly("MP_HGAME");
        hostScoreOption();
        break;
    case 2: hostShowOnly("MP_HTEAM"); break;
    case 3: hostShowOnly("MP_HWEAP"); break;
    default: hostShowOnly("MP_HLARK"); break;
    }
}

// The tabs 1..4 form a ring: 0 gives 4 and 5 gives 1.
int32_t hostWrapTab(int32_t tab) { return tab < 1 ? 4 : tab > 4 ? 1 : tab; }

// The fields are bound to buffers in mpmenu_State, which outlive this call; later refreshes write
// those buffers without binding them again.
void hostBindDisplays() {
    MpMenuState& s = mpmenu_State;
    menu_BindTextField("tHostPlayers", s.players, sizeof s.players, nullptr, nullptr);
    menu_BindTextField("tHostRecommended", s.recommended, sizeof s.recommended, nullptr, nullptr);
    menu_BindTextField("tHostTime", s.timeLimit, sizeof s.timeLimit, nullptr, nullptr);
    menu_BindTextField("tHostTimeout", s.timeout, sizeof s.timeout, nullptr, nullptr);
    menu_BindTextField("tHostLives", s.lives, sizeof s.lives, nullptr, nullptr);
    menu_BindTextField("tHostFF", s.friendlyKills, sizeof s.friendlyKills, nullptr, nullptr);
    menu_BindTextField("tHostScore", s.score, sizeof s.score, nullptr, nullptr);
    menu_BindTextField("tHostStatus", s.hostStatus, sizeof s.hostStatus, nullptr, nullptr);
}

// Runs on entering the screen and after a change of game type. The chosen row is dropped because
// the missions are scanned again for the new type and an old index could name another mission;
// starthosting then refuses until a row is picked. A null or empty prefix falls back to
// "bHost_Mis".
void hostSetUp(const char* prefix) {
    MpMenuState& s = mpmenu_State;
    hostShowTab(1);
    hostBindDisplays();
    s.top = 0;
    s.chosen = -1;
    const int32_t count = spmenu_ScanMissions(mpmenu_GameTypeBit(cfg_Settings.mp_gametype));
    str_Copy(s.rowPrefix, sizeof s.rowPrefix, prefix && prefix[0] ? prefix : "bHost_Mis");
    mpmenu_FillRows();
    if (s.listBar[0] && menu_FindScrollBar(s.listBar)) {
        menu_SetScrollRange(s.listBar, count);
        s.top = 0;
    }
}

// The loadout table's entries that exist, in order: the weapon-availability list's rows.
int32_t hostPresentWeapons(int32_t* indexes) {
    // The caller's array must hold kLoadoutMax entries, the limit put on the count. Entry 0, null
    // entries and empty names are passed over, so a list row is not a table index: if only entries
    // 1, 2 and 4 have names, row 2 stands for entry 4.
    int32_t n = 0;
    const int32_t count = loadout_Count() < kLoadoutMax ? loadout_Count() : kLoadoutMax;
    for (int32_t i = 1; i < count; ++i) {
        const LoadoutWeapon* w = loadout_Get(i);
        if (w && w->name[0]) indexes[n++] = i;
    }
    return n;
}

// The menu text is preferred, then the entry's name; a missing entry gives an empty string, so the
// result is never null for a null entry.
const char* hostWeaponName(int32_t index) {
    const LoadoutWeapon* w = loadout_Get(index);
    return !w ? "" : w->menuText && w->menuText[0] ? w->menuText : w->name;
}

// The value of an mpattrib toggle's button: 1 while the bit is clear for the "off by default"
// options, 1 while it is set for the others.
int32_t hostToggleValue(int32_t which) {
    // With mpattrib 0x204, option 4 gives 0 because 0x200 is set, and option 6 gives 1 because 0x4
    // is set. A result of -1 means the number is no toggle, and the refresh call then leaves the
    // button's value alone.
    const uint32_t a = uint32_t(cfg_Settings.mpattrib);
    switch (which) {
    case 4: return (a & 0x200) ? 0 : 1;
    case 5: return (a & 0x400) ? 0 : 1;
    case 6: return (a & 0x4) ? 1 : 0;
    case 7: return (a & 0x8) ? 0 : 1;
    case 10: return (a & 0x1) ? 0 : 1;
    case 11: return (a & 0x8000) ? 1 : 0;
    case 12: return (a & 0x10000) ? 1 : 0;
    default: return -1;
    }
}

// Has to list the same numbers as hostToggleValue: a press flips the bit found here and then shows
// what hostToggleValue says. 0 means the number is no toggle.
uint32_t hostToggleBit(int32_t which) {
    switch (which) {
    case 4: return 0x200;
    case 5: return 0x400;
    case 6: return 0x4;
    case 7: return 0x8;
    case 10: return 0x1;
    case 11: return 0x8000;
    case 12: return 0x10000;
    default: return 0;
    }
}

// State 3 is the disabled one. Enabling changes only a button that is in state 3, so any other
// state it may have is kept.
void hostEnable(const char* name, bool enable) {
    MenuButton* b = menu_FindButton(name);
    if (!b) return;
    if (!enable) {
        b->state = 3;
    } else if (b->state == 3) {
        b->state = 0;
    }
}

// The unlimited value differs between the settings: a time limit of 0 shows the "INFINITE" text,
// while friendly kills use -1 for it and show 0 as an ordinary number.
void hostRefreshNumbers() {
    MpMenuState& s = mpmenu_State;
    const GameSettings& c = cfg_Settings;
    const char* infinite = fe_TextOrMissing(menu_State.stringBank, "Menu", "INFINITE");
    c.time_limit == 0 ? (void)str_Copy(s.timeLimit, sizeof s.timeLimit, infinite)
                      : (void)str_Format(s.timeLimit, sizeof s.timeLimit, "%d", c.time_limit);
    str_Format(s.timeout, sizeof s.timeout, "%d", c.timeout);
    str_Format(s.lives, sizeof s.lives, "%d", c.max_team_lives);
    c.numallowablefriendlykills == -1
        ? (void)str_Copy(s.friendlyKills, sizeof s.friendlyKills, infinite)
        : (void)str_Format(s.friendlyKills, sizeof s.friendlyKills, "%d", c.numallowablefriendlykills);
    // The numbers group the game types by the limit shown: max_kills for 0, 1 and 8, koth_limit
    // for 3 and 4, an empty field for the rest. hostslcttype tests the same numbers for its two
    // score windows, so both places must change together.
    const int32_t t = c.mp_gametype;
    if (t == 0 || t == 1 || t == 8) {
        str_Format(s.score, sizeof s.score, "%d", c.max_kills);
    } else if (t == 3 || t == 4) {
        str_Format(s.score, sizeof s.score, "%d", c.koth_limit);
    } else {
        s.score[0] = '\0';
    }
    for (const char* name : {"bMPScoreR", "bMPScoreL", "bHost_MaxScore"}) hostEnable(name, s.scoreOption != nullptr);
}

}  // namespace

// The screen element's data is the name prefix of the mission rows; without an element the default
// prefix is used.
int32_t inithostgame(void* element, int32_t) {
    auto* e = menu_AsScreenElement(element);
    hostSetUp(e ? e->data : nullptr);
    return 1;
}

// Value 0 is the refresh call and only puts the current tab on the button. Any other value changes
// the tab: without a button the value is the tab number itself, with one the signed step comes
// from param1.
int32_t hostgame_OptionTab(void* element, int32_t value) {
    MpMenuState& s = mpmenu_State;
    MenuButton* b = hostButton(element);
    if (value == 0) {
        if (b) b->value = s.tab;
        return 0;
    }
    if (!b) {
        hostShowTab(hostWrapTab(value));
        return 1;
    }
    const int64_t step = hostParam(b->param1);
    const int32_t direction = step < 0 ? -1 : 1;
    // The sum is held within 0..5, so even a huge step lands just past an end and wraps: tab 4
    // with a step of 1 gives 5, which becomes tab 1.
    int32_t tab = hostWrapTab(int32_t(std::clamp<int64_t>(s.tab + step, 0, 5)));
    // Tab 2 is passed over in deathmatch and tab 4 when mp_service is 2, by one more step in the
    // same direction: going forward from 1 in deathmatch ends on 3. One extra step is enough
    // because the two tabs are not neighbours in the ring.
    if ((tab == 2 && cfg_Settings.mp_gametype == GAMETYPE_DEATHMATCH) || (tab == 4 && cfg_Settings.mp_service == 2))
        tab = hostWrapTab(tab + direction);
    hostShowTab(tab);
    b->value = tab;
    return 1;
}

int32_t hostslcttype(void* element, int32_t value) {
    MenuButton* b = hostButton(element);
    GameSettings& c = cfg_Settings;
    if (value != 0) {
        // Here value is itself the step, unlike hostgame_inc_players, which reads its step from
        // param1. Past the last type it goes to 0, and below 0 to the last one.
        c.mp_gametype += value;
        if (c.mp_gametype >= kMpHostTypes) c.mp_gametype = 0;
        if (c.mp_gametype < 0) c.mp_gametype = kMpHostTypes - 1;
        const int32_t t = c.mp_gametype;
        const bool kills = t == 0 || t == 1 || t == 8, koth = t == 3 || t == 4;
        kills ? menu_ShowWindow("MP_HGAME_SCORE") : menu_HideWindow("MP_HGAME_SCORE");
        koth ? menu_ShowWindow("MP_HGAME_KOTHTIME") : menu_HideWindow("MP_HGAME_KOTHTIME");
        // Comes after the type is stored, because both the mission scan and the score option read
        // mp_gametype. This button's param1 is the row name prefix and not a step.
        hostSetUp(b ? b->param1 : nullptr);
    }
    if (b) b->value = c.mp_gametype;
    return c.mp_gametype;
}

int32_t hostgame_SelMisson(void* element, int32_t value) { return mpmenu_MissionRow(element, value, true); }

int32_t hostgame_inc_players(void* element, int32_t value) {
    MpMenuState& s = mpmenu_State;
    MenuButton* b = hostButton(element);
    GameSettings& c = cfg_Settings;
    if (value != 0 && b) {
        // A stored value above 51 is brought down first. Otherwise 60 with a step of -1 would give
        // 59, still above 50, and wrap to 1; with the cap it becomes 50.
        if (c.maxplayers > 51) c.maxplayers = 51;
        c.maxplayers = hostWrap(c.maxplayers + hostParam(b->param1), 1, 50);
    }
    // Only the displayed number is limited here. The setting keeps its value, and that is what the
    // function returns.
    const int32_t shown = c.mp_service == 1 && c.maxplayers > 50 ? 50 : c.maxplayers;
    str_Format(s.players, sizeof s.players, "%d", shown);
    const int32_t recommended = c.mp_service == 1 ? net_RecommendedMaxPlayers(c.lkisptype, 0, c.dedicated) : 50;
    hostFormatNumber(s.recommended, sizeof s.recommended, fe_MenuString("HG_RECOMMENDED_MAXPLAYERS"), recommended);
    return c.maxplayers;
}

// One handler serves many options: value picks the option and param1 holds the step. Value 0 is
// the refresh call, where param1 is read as the number of the toggle the button stands for.
// Numbers without a case of their own are tried as toggles.
int32_t hostgame_inc_BulletSprd(void* element, int32_t value) {
    MpMenuState& s = mpmenu_State;
    MenuButton* b = hostButton(element);
    GameSettings& c = cfg_Settings;
    const int64_t step = b ? hostParam(b->param1) : 0;
    switch (value) {
    case 0: {
        hostRefreshNumbers();
        const int32_t which = b ? int32_t(hostParam(b->param1)) : 0;
        const int32_t v = hostToggleValue(which);
        if (b && v >= 0) b->value = v;
        return 0;
    }
    // hostWrap jumps to the other end and drops the remainder: 98 with a step of 5 gives 0, and 0
    // with a step of -5 gives 100.
    case 2: c.time_limit = hostWrap(c.time_limit + step, 0, 100); break;
    case 3:
        // The pointer is null for game types without a score limit, and the step then changes
        // nothing. Otherwise the ends wrap: 500 kills and a step of 1 give 1.
        if (s.scoreOption) {
            const int64_t v = *s.scoreOption + step;
            *s.scoreOption = v > s.scoreHigh ? s.scoreLow : v < s.scoreLow ? s.scoreHigh : int32_t(v);
        }
        break;
    // Lives stop at 1 instead of wrapping, and upwards only the integer range limits them.
    case 8: c.max_team_lives = int32_t(std::clamp<int64_t>(c.max_team_lives + step, 1, INT32_MAX)); break;
    // Unlimited (-1) is part of the ring: one step down from 0 reaches it, and a further step down
    // gives 50.
    case 9: c.numallowablefriendlykills = hostWrap(c.numallowablefriendlykills + step, -1, 50); break;
    case 16: c.timeout = hostWrap(c.timeout + step, 0, 120); break;
    default:
        // The exclusive or flips this option's bit and leaves the others in mpattrib alone. A
        // number without a bit changes nothing.
        if (const uint32_t bit = hostToggleBit(value)) {
            c.mpattrib = int32_t(uint32_t(c.mpattrib) ^ bit);
            if (b) b->value = hostToggleValue(value);
        }
        break;
    }
    hostRefreshNumbers();
    return 1;
}

int32_t hostgame_internet_speed(void* element, int32_t value) {
    MenuButton* b = hostButton(element);
    GameSettings& c = cfg_Settings;
    if (value != 0 && b) c.lkisptype = hostWrap(c.lkisptype + hostParam(b->param1), 0, 18);
    // For service 2 the refresh call disables the button; hostgame_inc_players takes lkisptype
    // into account only for service 1.
    if (value == 0 && b && c.mp_service == 2) b->state = 3;
    if (b) b->value = c.lkisptype;
    return c.lkisptype;
}

namespace {
// The two login-and-skins switches: ticked while on, normal while off.
int32_t hostSwitch(MenuButton* b, int32_t value, int32_t& setting) {
    // The reference leads into cfg_Settings, so the flip changes the setting itself. While the
    // setting is off a disabled button (state 3) stays disabled; while it is on the button gets
    // state 2 whatever it had before.
    if (value != 0) setting = setting ? 0 : 1;
    if (b) {
        b->value = setting;
        b->state = setting ? 2 : (b->state == 3 ? 3 : 0);
    }
    return setting;
}
}  // namespace

int32_t hostgame_lk_login(void* element, int32_t value) {
    return hostSwitch(hostButton(element), value, cfg_Settings.hostrequireslarkspanlogin);
}
int32_t hostgame_skins(void* element, int32_t value) {
    return hostSwitch(hostButton(element), value, cfg_Settings.allowcustomskins);
}

int32_t hostsrvplay(void* element, int32_t value) {
    MenuButton* b = hostButton(element);
    GameSettings& c = cfg_Settings;
    // starthosting reads this flag to decide whether the host has a local player, which in turn
    // changes the number of slots.
    if (value != 0) c.dedicated = c.dedicated ? 0 : 1;
    if (b) b->value = c.dedicated;
    return c.dedicated;
}

int32_t hostgame_diff(void* element, int32_t value) {
    MenuButton* b = hostButton(element);
    GameSettings& c = cfg_Settings;
    // The three levels are stored as -1, 0 and 1, so a step of 1 from the highest gives -1.
    if (value != 0 && b) c.mp_difficulty = hostWrap(c.mp_difficulty + hostParam(b->param1), -1, 1);
    if (b) b->value = c.mp_difficulty;
    return c.mp_difficulty;
}

int32_t set_replay(void* element, int32_t value) {
    MenuButton* b = hostButton(element);
    GameSettings& c = cfg_Settings;
    if (value != 0 && b) c.replay = hostWrap(c.replay + hostParam(b->param1), 0, 2);
    if (b) b->value = c.replay;
    return c.replay;
}

int32_t set_delay(void* element, int32_t value) {
    MenuButton* b = hostButton(element);
    GameSettings& c = cfg_Settings;
    if (value != 0 && b) {
        // The step is read as a decimal number and its fraction is cut off, so "1.5" moves by 1
        // and "0.5" by nothing. Limiting it to -3..3 before the conversion keeps large numbers
        // within the integer range.
        const double step = std::strtod(b->param1, nullptr);
        const int32_t whole = step > 3.0 ? 3 : step < -3.0 ? -3 : int32_t(step);
        c.startdelay = hostWrap(c.startdelay + whole, 0, 3);
    }
    if (b) b->value = c.startdelay;
    return c.startdelay;
}

int32_t select_team(void* element, int32_t value) {
    MenuButton* b = hostButton(element);
    GameSettings& c = cfg_Settings;
    // Without a button there is no step to read and nothing to show, so the result is 0 and not
    // the stored team. With one, the step comes from param2 and the refresh call brings a disabled
    // button back to state 0.
    if (!b) return 0;
    if (value != 0) {
        c.team_req = hostWrap(c.team_req + hostParam(b->param2), 0, 2);
    } else if (b->state == 3) {
        menu_SetTextColour(b->param2, 0);
        b->state = 0;
    }
    b->value = c.team_req;
    return c.team_req;
}

// Copies the visible part of the weapon list into weaponRows and binds each row to a text field
// named "t", the bar's thumb name and the row number. Nothing happens until hostgame_weap_scroll
// has recorded the bar's name. At most 16 rows are filled, however many items the bar asks for.
void mpmenu_FillWeaponRows() {
    MpMenuState& s = mpmenu_State;
    MenuScrollBar* bar = s.weaponBar[0] ? menu_FindScrollBar(s.weaponBar) : nullptr;
    if (!bar) return;
    int32_t present[kLoadoutMax];
    const int32_t n = hostPresentWeapons(present);
    const int32_t rows = bar->items > 16 ? 16 : bar->items;
    for (int32_t k = 0; k < rows; ++k) {
        const int32_t at = bar->position + k;
        // At position 10, row 3 shows present[13]. Rows past the end are written empty so that
        // names from an earlier position do not stay on the screen.
        str_Copy(s.weaponRows[k], sizeof s.weaponRows[k], at >= 0 && at < n ? hostWeaponName(present[at]) : "");
        char name[48];
        str_Format(name, sizeof name, "t%s%d", bar->thumbName, k);
        menu_BindTextField(name, s.weaponRows[k], sizeof s.weaponRows[k], nullptr, nullptr);
    }
}

int32_t hostgame_weap_scroll(void* element, int32_t value) {
    auto* bar = menu_AsScrollBar(element);
    if (!bar) return 0;
    // Value -1 is the set-up call: it records the bar's name, which the other weapon handlers look
    // up, goes to the top and returns the number of list entries. Other values only refill the
    // rows.
    if (value == -1) {
        str_Copy(mpmenu_State.weaponBar, sizeof mpmenu_State.weaponBar, bar->name);
        bar->position = 0;
        int32_t present[kLoadoutMax];
        return hostPresentWeapons(present);
    }
    mpmenu_FillWeaponRows();
    return 0;
}

int32_t hostgame_weapavail(void* element, int32_t value) {
    MenuButton* b = hostButton(element);
    MenuScrollBar* bar = mpmenu_State.weaponBar[0] ? menu_FindScrollBar(mpmenu_State.weaponBar) : nullptr;
    if (!b || !bar) return 0;
    int32_t present[kLoadoutMax];
    const int32_t n = hostPresentWeapons(present);
    int32_t* avail = cfg_Settings.weapon_available;
    // A button with "ALL" in param1 gives each listed weapon the value named by param2, and any
    // other word there changes nothing. Going through present leaves table entries that are not in
    // the list as they were.
    if (strcasecmp(b->param1, "ALL") == 0) {
        if (value == 0) return 0;
        const int32_t to = strcasecmp(b->param2, "ALWAYS") == 0   ? 1
                           : strcasecmp(b->param2, "NEVER") == 0  ? 0
                           : strcasecmp(b->param2, "ARMORY") == 0 ? 2
                                                                  : -1;
        if (to < 0) return 0;
        for (int32_t i = 0; i < n; ++i) avail[present[i]] = to;
        return 1;
    }
    // Here param1 is the row on the screen, and the bar's position turns it into a place in the
    // list: row 3 at position 10 is present[13]. The range check also ignores presses on the blank
    // rows after the last weapon.
    const int64_t at = hostParam(b->param1) + bar->position;
    if (at < 0 || at >= n) return 0;
    int32_t& v = avail[present[size_t(at)]];
    // Each press goes from 1 to 0, from 0 to 2 and from 2 back to 1; any other stored value also
    // becomes 1.
    if (value != 0) v = v == 1 ? 0 : v == 0 ? 2 : 1;
    b->value = v;
    return v;
}

int32_t hostgame_WeapStep(void* element, int32_t value) {
    MenuButton* b = hostButton(element);
    if (!b || value == 0 || !b->scrollBar) return 0;
    // The scroll comes first because the refill reads the bar's position.
    menu_ScrollBy(b->scrollBar, value);
    mpmenu_FillWeaponRows();
    return 0;
}

// Value 0 is the refresh call, which sets the button's state and the status line; any other value
// starts hosting. Both need to know whether a valid mission row is chosen, as hostSetUp resets the
// choice to -1.
int32_t starthosting(void* element, int32_t value) {
    MpMenuState& s = mpmenu_State;
    MenuButton* b = hostButton(element);
    GameSettings& c = cfg_Settings;
    const bool chosen = s.chosen >= 0 && s.chosen < mtable_State.count;
    if (value == 0) {
        if (b) {
            if (!chosen) {
                b->state = 3;
            } else if (b->state == 3) {
                b->state = 0;
            }
        }
        // The error number becomes part of the string key, so 3 looks up "MP_HO_ERROR_3", and an
        // empty result falls back to the unknown-error text. An error is shown in preference to
        // the request to choose a mission.
        if (s.hostError) {
            char key[32];
            str_Format(key, sizeof key, "MP_HO_ERROR_%d", s.hostError);
            const char* text = fe_MenuString(key);
            str_Copy(s.hostStatus, sizeof s.hostStatus, text[0] ? text : fe_MenuString("MP_HO_ERROR_UNK"));
        } else {
            str_Copy(s.hostStatus, sizeof s.hostStatus,
                     fe_MenuString(!chosen ? "MP_HO_SELECT_GAME" : "MP_HO_NO_ERROR"));
        }
        return 0;
    }
    if (!chosen) return 0;
    cfg_Write();
    fe_PrepareSession();
    server_SetNetworked(1);
    server_SetHost(1);
    premenu_State.hosting = 1;
    mission_SetRestartCounter(0);
    mission_SetLocalPlayer(c.dedicated ? 0 : 1);
    mission_StartServer();
    profile_SelectCurrent();
    mission_SetGameType(c.mp_gametype);
    // A host without a local player gets one slot more: 16 players need 16 slots with a local
    // player and 17 when dedicated. The local player must therefore be set before this line.
    premenu_State.slots = c.maxplayers + (mission_State.localPlayer ? 0 : 1);
    // This is a reference into the mission table, so the table must not be scanned again before
    // the last use of e below.
    const MissionEntry& e = mtable_State.missions[s.chosen];
    mission_SetMissionFile(e.fileName);
    mission_SetMissionOnDisk(e.loose);
    // The rotation receives the whole mission list in its order, not just the chosen entry. The
    // chosen file is made the current one after all of them are in.
    server_InitMissionCycle(mtable_State.count);
    for (int32_t i = 0; i < mtable_State.count; ++i)
        server_AddMissionCycle(mtable_State.missions[i].fileName, mtable_State.missions[i].loose);
    server_SetCurrentMission(e.fileName);
    fe_GameCounter = 0;
    if (fe_AutoRestart) mpmenu_WriteAutoRestart("autores.bin");
    premenu_State.screenInitialised = 0;
    // Taken before the menu changes, so the index belongs to this screen.
    fe_State.resumeHistoryIndex = loop_HistoryIndex();
    if (b && b->param1[0]) {
        // The button's param1 names the next screen. When it is empty the session is still
        // prepared and the result is still 1, but the menu does not change.
        str_Copy(s.nextScreen, sizeof s.nextScreen, b->param1);
        loop_ChangeMenu(b->param1);
    }
    return 1;
}
