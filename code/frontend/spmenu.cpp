/*
 * Runs the single-player mission menus: mission lists, briefing, campaign chooser, loadout labels,
 * saved-game slots and the start of a mission. The menu calls these functions with an element and
 * a value, where 0 mostly asks for a refresh, another value is an activation, and a scroll bar
 * gets -1 to report its range. They meet in spmenu_State: showing a mission stores it in `chosen`,
 * and the start, loadout and load buttons enable themselves from that and from the saves counted
 * with it. initSP loads the mission list which the rows are looked up in.
 */
#include "frontend/spmenu.h"

#include <strings.h>

#include <array>
#include <cstring>
#include <map>
#include <string>

#include "engine/bytes.h"
#include "engine/file.h"
#include "engine/mission_clock.h"
#include "engine/text.h"
#include "engine/util.h"
#include "frontend/fe.h"
#include "frontend/fe_premenu.h"
#include "frontend/menu.h"
#include "frontend/profile.h"
#include "mission/mission.h"
#include "mission/savecheck.h"
#include "mission/savegame.h"
#include "net/netmode.h"
#include "program/loop.h"
#include "server/class_restrict.h"
#include "weapons/loadout.h"

SpMenuState spmenu_State;

namespace {

// Texts shown in TEXT elements, kept here so that the element can point at them.
std::map<std::string, std::array<char, 2048>> g_spTexts;

// A map's entries stay where they are when others are added, so a bound buffer remains valid until
// spmenu_Reset clears the map. A name with no TEXT element gets no buffer.
void spShowText(const char* name, const char* text) {
    if (!name || !name[0] || !menu_FindText(name)) return;
    std::array<char, 2048>& buf = g_spTexts[name];
    str_Copy(buf.data(), buf.size(), text ? text : "");
    menu_BindTextField(name, buf.data(), static_cast<int32_t>(buf.size()), nullptr, nullptr);
}

MenuButton* spButton(void* element) { return menu_AsButton(element); }

int32_t spParam(const char* text) { return util_ReadInt(text).value; }

// Kind 1 is the instant list and 2 the campaign list; another number lets every entry through. An
// entry can carry both bits and so appear in both lists.
bool spMatchesKind(const MissionEntry& e, int32_t kind) {
    if (kind == 1) return (e.listBits & MIS_LIST_INSTANT) != 0;
    if (kind == 2) return (e.listBits & MIS_LIST_CAMPAIGN) != 0;
    return true;
}

// The kind filter of a row's own entry: the campaign list also asks for the current campaign.
bool spRowMatches(const MissionEntry& e, int32_t kind) {
    if (!spMatchesKind(e, kind)) return false;
    // An entry that is also in the instant list passes for every campaign. Without a current
    // pilot, entries of the campaign list alone do not match.
    if (kind != 2 || (e.listBits & MIS_LIST_INSTANT)) return true;
    return profile_State.current && e.campaign == profile_State.current->campaign;
}

int32_t spCountKind(uint32_t bit) {
    int32_t n = 0;
    for (int32_t i = 0; i < mtable_State.count; ++i)
        if (mtable_State.missions[i].listBits & bit) ++n;
    return n;
}

void spSelectMissionText() { spShowText("tSP_MisBrief", fe_MenuString("SELECT_MISSION")); }

// Overwrites the pilot's stored single-player list, not just the choice on screen, so the default
// reaches the profile file with the next profile_Write. An entry without a default list leaves the
// pilot's own weapons alone.
void spApplyDefaultLoadout(const MissionEntry* e) {
    PilotRecord* p = profile_State.current;
    if (!e || !e->defaultLoadout[0] || !p) return;
    fe_CopyNameList(p->loadouts[0], e->defaultLoadout, kPilotLoadoutSize);
    loadout_ApplyList(p->loadouts[0]);
    spmenu_SetLoadoutLabels();
}

// Gives a reference, so that the scroll functions can store the new first row through it. Kinds
// other than 1 and 2 use topAll, which is also the first row of the saved-game list.
int32_t& spTop(int32_t kind) {
    return kind == 2 ? spmenu_State.topCampaign : kind == 1 ? spmenu_State.topInstant : spmenu_State.topAll;
}

int32_t spScroll(void* element, int32_t value, int32_t kind) {
    auto* bar = menu_AsScrollBar(element);
    if (!bar) return 0;
    int32_t& top = spTop(kind);
    // The range query: the bar is put back at the remembered row, and the number of entries of
    // this kind is returned.
    if (value == -1) {
        bar->position = top;
        return kind == 2   ? spCountKind(MIS_LIST_CAMPAIGN)
               : kind == 1 ? spCountKind(MIS_LIST_INSTANT)
                           : mtable_State.count;
    }
    // The rows are refilled just when the bar has moved. For these bars thumbName holds the name
    // prefix of the row buttons.
    if (bar->position != top) {
        top = bar->position;
        spmenu_FillMissionRows(top, bar->thumbName, kind);
    }
    return 0;
}

int32_t spScrollStep(void* element, int32_t value, int32_t kind) {
    MenuButton* b = spButton(element);
    if (!b || value == 0 || !b->scrollBar) return 0;
    menu_ScrollBy(b->scrollBar, value);
    // The first row is read back from the bar instead of being added up here, so list and bar
    // cannot drift apart.
    spTop(kind) = b->scrollBar->position;
    spmenu_FillMissionRows(spTop(kind), b->param1, kind);
    return 0;
}

// Disabled while no mission is chosen, enabled again when one is.
void spNeedsMission(MenuButton* b, bool need) {
    if (!b) return;
    if (!need) {
        b->state = 3;
    } else if (b->state == 3) {
        // Just the disabled state 3 is undone. Setting 0 without the test would wipe any other
        // state the button has at each refresh.
        b->state = 0;
    }
}

}  // namespace

// Clearing the texts frees the buffers that TEXT elements were pointed at, so these elements must
// not be drawn again before they are given a new text.
void spmenu_Reset() {
    spmenu_State = SpMenuState{};
    g_spTexts.clear();
}

// Hands the chosen slot over once: the next call gets -1 until a slot is chosen again.
int32_t spmenu_TakeLoadSlot() {
    const int32_t slot = spmenu_State.loadSlot;
    spmenu_State.loadSlot = -1;
    return slot;
}

// Each part is the remainder of the larger one, so 3,725 seconds of play give 1, 2 and 5. Negative
// ticks count as 0.
void spmenu_SplitTicks(int32_t ticks, int32_t* hours, int32_t* minutes, int32_t* seconds) {
    const int64_t t = ticks < 0 ? 0 : ticks;
    *hours = static_cast<int32_t>(t / kSpmenuTicksPerHour);
    *minutes = static_cast<int32_t>((t % kSpmenuTicksPerHour) / kSpmenuTicksPerMinute);
    *seconds = static_cast<int32_t>((t % kSpmenuTicksPerMinute) / kMissionTicksPerSecond);
}

// Leaves an empty string when the slot has no save that passes the check, and SetLoadGame relies
// on that to disable its button. With the built-in format, slot 2 after 1 hour, 2 minutes and 5
// seconds reads "2 - 1:02:05".
void spmenu_FormatSlotLabel(int32_t profileIndex, int32_t slot, char* out, int32_t size) {
    if (!out || size <= 0) return;
    out[0] = '\0';
    char name[300];
    save_MakeSlotName(profileIndex, mission_State.missionFile, slot, name, sizeof name);
    SaveHeader header{};
    if (!world_CheckSaveFile(name, &header)) return;
    int32_t h = 0, m = 0, s = 0;
    spmenu_SplitTicks(header.playTicks, &h, &m, &s);
    // The format comes from the menu file: only the slot and three numbers are accepted.
    text_FormatData(out, size, fe_MenuString("LOADSLOT_LABEL"), "dddd", "%d - %d:%02d:%02d", slot, h, m, s);
}

// A campaign out of range goes back to 1, not to the nearest valid one: with 3 as the highest,
// both 4 and 0 become 1.
void spmenu_ClampCampaign() {
    PilotRecord* p = profile_State.current;
    if (!p) return;
    const int32_t highest = p->highestCampaign < 1 ? 1 : p->highestCampaign;
    if (p->campaign > highest || p->campaign <= 0) p->campaign = 1;
}

// Rows count matching entries from 0, so a row number is not a table index. The result points into
// the mission table itself and is null past the last match.
MissionEntry* spmenu_RowEntry(int32_t row, int32_t kind) {
    int32_t n = 0;
    for (int32_t i = 0; i < mtable_State.count; ++i) {
        MissionEntry& e = mtable_State.missions[i];
        if (!spRowMatches(e, kind)) continue;
        if (n++ == row) return &e;
    }
    return nullptr;
}

void spmenu_FillMissionRows(int32_t first, const char* prefix, int32_t kind) {
    if (!prefix) return;
    // Both counters live across the rows, so the table is walked once for all of them. With
    // `first` 2, row 0 passes over matches 0 and 1 and takes match 2; row 1 then goes on from the
    // entry after it.
    int32_t match = 0, i = 0;
    for (int32_t k = 0; k < kSpmenuRows; ++k) {
        char name[40];
        str_Format(name, sizeof name, "%s%d", prefix, k);
        MenuButton* b = menu_FindButton(name);
        // The first missing button ends the list, so the row buttons must be numbered from 0
        // without a gap.
        if (!b) break;
        MissionEntry* found = nullptr;
        for (; i < mtable_State.count; ++i) {
            MissionEntry& e = mtable_State.missions[i];
            if (!spMatchesKind(e, kind)) continue;
            if (match++ == first + k) {
                found = &e;
                // The break skips the loop's own increment. Without this step the next row would
                // test the same entry again and show it twice.
                ++i;
                break;
            }
        }
        b->str = nullptr;
        if (found) {
            char text[256];
            str_Format(text, sizeof text, "%s%s", found->loose ? fe_MenuString("LOCALFILE_PREFIX") : "",
                       spmenu_DisplayName(found));
            str_Copy(b->display, sizeof b->display, text);
            // The index in the whole table, not the number of the row or of the match.
            b->value = static_cast<int32_t>(found - mtable_State.missions);
        } else {
            b->display[0] = '\0';
        }
    }
}

void spmenu_FillSaveRows(const char* prefix) {
    if (!prefix) return;
    for (int32_t k = 0; k < kSpmenuRows; ++k) {
        char name[40];
        str_Format(name, sizeof name, "%s%d", prefix, k);
        MenuButton* b = menu_FindButton(name);
        if (!b) break;
        const int32_t row = spmenu_State.topAll + k;
        b->str = nullptr;
        // Set for rows beyond the last save too, which show an empty text, so a reader of the
        // value has to compare it with saveCount.
        b->value = row;
        str_Copy(b->display, sizeof b->display, row < fe_State.saveCount ? fe_State.saves[row].description : "");
    }
}

void spmenu_SetLoadoutLabels() {
    SpMenuState& s = spmenu_State;
    const LoadoutScreen& screen = loadout_State.screen;
    const int32_t choices[3] = {screen.primary, screen.secondary, screen.accessory};
    static const char* const kFields[3] = {"tCOMP_SPLoadoutPrimary", "tCOMP_SPLoadoutSecondary",
                                           "tCOMP_SPLoadoutAccessory"};
    for (int32_t i = 0; i < 3; ++i) {
        // A choice of 0 or below is not looked up; like a weapon without a menu text it shows the
        // NONE text.
        const LoadoutWeapon* w = choices[i] > 0 ? loadout_Get(choices[i]) : nullptr;
        const char* name = w && w->menuText && w->menuText[0] ? w->menuText : fe_MenuString("NONE");
        str_Copy(s.loadoutLabels[i], sizeof s.loadoutLabels[i], name);
        // The label is kept in the state even when the active screen lacks this field.
        if (menu_FindText(kFields[i])) menu_SetTextFieldText(kFields[i], s.loadoutLabels[i]);
    }
}

// Mode 0 refreshes the row button, mode 1 is the hover preview and mode 2 comes from a click. A
// new mission sets off a chain: briefing, mission file, campaign, scroll range, default weapons
// and the number of saves.
int32_t spmenu_ShowMission(void* element, int32_t mode, int32_t top, int32_t kind) {
    SpMenuState& s = spmenu_State;
    MenuButton* b = spButton(element);
    if (!b) return 0;
    // param1 is the row on screen: 3 with a `top` of 5 asks for matching entry 8, counted from 0.
    MissionEntry* e = spmenu_RowEntry(spParam(b->param1) + top, kind);
    if (mode == 0) {
        if (!e || !e->fileName[0]) b->state = 3;
        return 0;
    }
    // Once a mission is confirmed by a click, moving over other rows must not replace it. Mode 2
    // passes, so another click still can.
    if (mode == 1 && s.confirmed) return 0;
    // Showing the chosen mission again does nothing; otherwise it would scroll the briefing back
    // and replace weapons picked since with the default list.
    if (!e || !e->fileName[0] || e == s.chosen) return 0;
    spShowText(b->param2, spmenu_Briefing(e));
    mission_SetMissionFile(e->fileName);
    mission_SetMissionOnDisk(e->loose);
    s.chosen = e;
    // The pilot's campaign follows the mission, so the chooser agrees with it. The clamp may still
    // turn it into 1.
    if (e->campaign > 0 && profile_State.current) {
        profile_State.current->campaign = e->campaign;
        spmenu_ClampCampaign();
    }
    // The bar's name is empty until briefing_scroll has been asked for its range. The new briefing
    // gets its own wrapped line count as range, and bar and text both return to the top, since the
    // old position belongs to another text.
    if (s.briefingBar[0]) {
        MenuText* t = menu_FindText(b->param2);
        if (t) {
            int32_t lines = 0, fitting = 0;
            menu_MeasureWrapped(spmenu_Briefing(e), t->fnt, t->width, t->height, t->scale, &lines, &fitting);
            menu_SetScrollRange(s.briefingBar, lines);
            if (MenuScrollBar* bar = menu_FindScrollBar(s.briefingBar)) bar->position = 0;
            t->linesSkipped = 0;
        }
    }
    spApplyDefaultLoadout(e);
    s.savedGames = save_CountSlots(profile_Current, e->fileName);
    return 0;
}

int32_t spmenu_ShowMissionAny(void* element, int32_t mode) {
    return spmenu_ShowMission(element, mode, spmenu_State.topInstant, 0);
}

int32_t spmenu_MissionRowRefresh(void* element, int32_t value, int32_t top, int32_t kind) {
    SpMenuState& s = spmenu_State;
    MenuButton* b = spButton(element);
    if (!b) return 0;
    MissionEntry* e = spmenu_RowEntry(spParam(b->param1) + top, kind);
    if (value != 0) {
        // Mode 2 gets past the confirmed test, so a click can replace an earlier confirmed choice.
        if (e && e != s.chosen) spmenu_ShowMission(element, 2, top, kind);
        s.confirmed = 1;
        return 0;
    }
    // spmenu_RowEntry counts locked missions as well, so one of them leaves a blank, disabled row
    // and those after it keep their places.
    if (!e || !e->fileName[0] || (e->listBits & MIS_LIST_LOCKED)) {
        b->state = 3;
        b->display[0] = '\0';
        b->str = nullptr;
        return 0;
    }
    b->str = nullptr;
    str_Copy(b->display, sizeof b->display, e->title[0] ? e->title : e->fileName);
    // The chosen mission has state 2 when confirmed and 1 while just previewed. A row that was
    // confirmed or disabled before falls back to 0, and a state 1 on another row is left alone.
    if (e == s.chosen) {
        b->state = s.confirmed ? 2 : 1;
    } else if (b->state == 2 || b->state == 3) {
        b->state = 0;
    }
    return 0;
}

int32_t initSP(void* element, int32_t) {
    SpMenuState& s = spmenu_State;
    auto* init = menu_AsScreenElement(element);
    fe_State.resumeHistoryIndex = loop_HistoryIndex();
    s.moviePlayed = 0;
    s.applyWithoutClass = 1;
    s.savedGames = 0;
    s.loadSlot = -1;
    // Everything below that scans the mission table, the completion test included, needs the list
    // loaded first.
    s.listCount = spmenu_LoadMisList(kSpExcludeMask);
    PilotRecord* p = profile_State.current;
    // The completion is recorded and saved before the credits and whether or not they are wanted,
    // so they come up once per pilot; switching play_credits on later does not bring them back.
    if (p && spmenu_AllCampaignsDone() && !p->campaignCompleted) {
        p->campaignCompleted = 1;
        profile_Write();
        if (p->play_credits) {
            loop_ChangeMenu("Credits");
            opt_PlayMovie("kqamro.BIK");
            // The credits screen is active now: the activation that called us ends here.
            menu_State.stop = 1;
            return 0;
        }
    }
    char prefixes[2][32] = {};
    if (init) {
        // The element's data is two row prefixes, campaign list first, then instant list. For
        // "rowA,rowB" the comma is at 4, so 5 bytes with the ending zero give "rowA", and the rest
        // is "rowB".
        const char* comma = std::strchr(init->data, ',');
        const size_t n = comma ? static_cast<size_t>(comma - init->data) : std::strlen(init->data);
        str_Copy(prefixes[0], n + 1 < sizeof prefixes[0] ? n + 1 : sizeof prefixes[0], init->data);
        if (comma) str_Copy(prefixes[1], sizeof prefixes[1], comma + 1);
    }
    // Back from the loadout screen the chosen mission, its confirmation and the scroll positions
    // are kept. Any other entry starts with no mission and an empty mission file.
    if (s.fromLoadout) {
        s.fromLoadout = 0;
        if (s.chosen) {
            s.savedGames = s.chosen ? save_CountSlots(profile_Current, s.chosen->fileName) : 0;
            spShowText("tSP_MisBrief", spmenu_Briefing(s.chosen));
        }
    } else {
        s.chosen = nullptr;
        s.confirmed = 0;
        spSelectMissionText();
        s.topCampaign = s.topInstant = 0;
        spmenu_FillMissionRows(0, prefixes[0], 2);
        spmenu_FillMissionRows(0, prefixes[1], 1);
        mission_SetMissionFile("");
    }
    if (p) {
        loadout_ApplyList(p->loadouts[0]);
        spmenu_SetLoadoutLabels();
        // The highest campaign holding an unlocked mission, so that the chooser can reach it.
        int32_t highest = 1;
        for (int32_t i = 0; i < mtable_State.count; ++i) {
            const MissionEntry& e = mtable_State.missions[i];
            if ((e.listBits & MIS_LIST_CAMPAIGN) && !(e.listBits & MIS_LIST_LOCKED) && e.campaign > highest)
                highest = e.campaign;
        }
        // Stored before the clamp, which reads it. The search starts from 1, so an empty or fully
        // locked list still leaves campaign 1.
        p->highestCampaign = highest;
        spmenu_ClampCampaign();
    }
    return 0;
}

int32_t uninitnewgame(void*, int32_t) {
    spmenu_ReleaseBanks();
    return 0;
}

int32_t SetCampaign_chooser(void* element, int32_t value) {
    SpMenuState& s = spmenu_State;
    MenuButton* b = spButton(element);
    PilotRecord* p = profile_State.current;
    if (!b || !p) return 0;
    if (value != 0) {
        // param1 is the step. With 3 as the highest campaign, a step of 1 from 3 gives 4, which
        // the clamp turns into 1, so the chooser wraps forwards; a step of -1 from 1 gives 0 and
        // stays at 1.
        p->campaign += spParam(b->param1);
        b->state = 0;
        // The list is about to show another campaign, so a mission chosen from the old one must
        // not stay ready to start.
        s.chosen = nullptr;
        s.confirmed = 0;
        spSelectMissionText();
    }
    spmenu_ClampCampaign();
    // The step buttons share this callback, but just this button shows the campaign's name.
    // Campaign 3 looks up "CAMPAIGN_NAME03".
    if (strcasecmp(b->name, "bCAMP_Chooser") == 0) {
        char key[32];
        str_Format(key, sizeof key, "CAMPAIGN_NAME%02d", p->campaign);
        b->str = nullptr;
        str_Copy(b->display, sizeof b->display, fe_TextOrMissing(menu_State.stringBank, "Menu", key));
    }
    return 0;
}

int32_t SetMission_camp(void* element, int32_t value) {
    return spmenu_MissionRowRefresh(element, value, spmenu_State.topCampaign, 2);
}
int32_t SetMission_ia(void* element, int32_t value) {
    return spmenu_MissionRowRefresh(element, value, spmenu_State.topInstant, 1);
}
int32_t MissionHoverIn_camp(void* element, int32_t value) {
    return spmenu_ShowMission(element, value, spmenu_State.topCampaign, 2);
}
int32_t MissionHoverIn_ia(void* element, int32_t value) {
    return spmenu_ShowMission(element, value, spmenu_State.topInstant, 1);
}

int32_t newgame_HoverOut(void* element, int32_t value) {
    MenuButton* b = spButton(element);
    if (b && value != 0) spShowText(b->param2, fe_MenuString("SELECT_MISSION"));
    return 0;
}

int32_t misScroll_camp(void* element, int32_t value) { return spScroll(element, value, 2); }
int32_t misScroll_ia(void* element, int32_t value) { return spScroll(element, value, 1); }
int32_t misScroll(void* element, int32_t value) { return spScroll(element, value, 0); }
int32_t misScrollStep_camp(void* element, int32_t value) { return spScrollStep(element, value, 2); }
int32_t misScrollStep_ia(void* element, int32_t value) { return spScrollStep(element, value, 1); }
int32_t misScrollStep(void* element, int32_t value) { return spScrollStep(element, value, 0); }

int32_t briefing_scroll(void* element, int32_t value) {
    auto* bar = menu_AsScrollBar(element);
    if (!bar) return 0;
    if (value == -1) {
        bar->position = 0;
        // Remembers the bar for spmenu_ShowMission, which sets the true range once a briefing is
        // measured; until then the range is 1.
        str_Copy(spmenu_State.briefingBar, sizeof spmenu_State.briefingBar, bar->name);
        return 1;
    }
    spmenu_State.briefingLine = bar->position;
    if (MenuText* t = menu_FindText(bar->thumbName)) t->linesSkipped = bar->position;
    return 0;
}

// Unlike the list steps, the distance comes from param1; the value just tells an activation from a
// refresh.
int32_t briefing_adjust(void* element, int32_t value) {
    MenuButton* b = spButton(element);
    if (!b || value == 0 || !b->scrollBar) return 0;
    menu_ScrollBy(b->scrollBar, spParam(b->param1));
    if (MenuText* t = menu_FindText(b->param2)) t->linesSkipped = b->scrollBar->position;
    return 0;
}

int32_t newgame_Start(void* element, int32_t value) {
    SpMenuState& s = spmenu_State;
    if (value != 1) return value;
    MissionEntry* e = s.chosen;
    if (!e) return 0;
    // This mission file is not started from here: the button's param2 names a screen to open
    // instead. Without a button nothing happens.
    if (strcasecmp(mission_State.missionFile, "Vezuv.UZI") == 0) {
        if (MenuButton* b = spButton(element)) loop_ChangeMenu(b->param2);
        return 0;
    }
    // A mission with a movie takes two calls: the first plays it and returns, the second clears
    // the flag and goes on to the start. Entries of the instant list skip the movie.
    if ((e->listBits & MIS_PLAY_BINK) && !(e->listBits & MIS_LIST_INSTANT)) {
        if (!s.moviePlayed) {
            s.moviePlayed = 1;
            opt_PlayMovie(e->param);
            return 0;
        }
        s.moviePlayed = 0;
    }
    s.fromLoadout = 0;
    // Saves the campaign and weapons picked in the menus before the session is set up.
    profile_Write();
    fe_StopMenuMusic();
    fe_PrepareSession();
    // A slot chosen on the load screen is not used here. It stays in loadSlot until
    // spmenu_TakeLoadSlot fetches it.
    premenu_State.savedGame = 0;
    // Single play runs as a local host with one slot, so these values have to stand before the
    // server is started.
    server_SetNetworked(0);
    server_SetHost(1);
    mission_SetLocalPlayer(1);
    premenu_State.slots = 1;
    premenu_State.connectionRate = 1;
    mission_SetGameType(2);
    mission_SetRestartCounter(0);
    mission_StartServer();
    if (!server_IsNetworked()) client_ApplyClassRestrictions();
    menu_DeactivateScreen(menu_ActiveScreen());
    // The next state is set before the exit request, so that the mission loop is in place when the
    // menu ends.
    loop_SetNextState(&mission_GameLoop);
    fe_State.exitRequest = 1;
    ++s.starts;
    return 0;
}

// Starts the chosen mission without a button, so the branch that opens a screen by the button's
// param2 does nothing here.
void newgame_Start() {
    ++spmenu_State.startRequests;
    newgame_Start(nullptr, 1);
}

int32_t newgame_PreStartJump(void* element, int32_t value) {
    if (value != 0) {
        loop_ChangeMenu("Loadout_SP");
        return 0;
    }
    spNeedsMission(spButton(element), spmenu_State.chosen != nullptr);
    return 0;
}

int32_t SP_changeloadout(void* element, int32_t value) {
    if (value != 0) {
        // The loadout screen offers the chosen mission's saves and default list.
        if (const MissionEntry* e = spmenu_State.chosen)
            loadout_UseMission(e->maxSaves, e->defaultLoadout, int32_t(sizeof e->defaultLoadout));
        // The screen change comes last, so that the loadout screen opens with the mission's data
        // already handed over.
        return change_screen(element, value);
    }
    spNeedsMission(spButton(element), spmenu_State.chosen != nullptr);
    return 0;
}

int32_t mis_UseDefaultLoadout(void* element, int32_t value) {
    if (value != 0) {
        spApplyDefaultLoadout(spmenu_State.chosen);
        return 0;
    }
    if (!spmenu_State.chosen)
        if (MenuButton* b = spButton(element)) b->state = 3;
    return 0;
}

int32_t menus_backloadout(void* element, int32_t value) {
    if (value == 0) return 0;
    // Going back puts the mission's default list into the pilot's record before both files are
    // written, so the default is what gets saved.
    spApplyDefaultLoadout(spmenu_State.chosen);
    cfg_Write();
    profile_Write();
    return menus_Back(element, value);
}

int32_t newgame_LoadGame(void* element, int32_t value) {
    if (value != 0) {
        loop_ChangeMenu("LoadGame_SP");
        return 0;
    }
    // The same enabling rule with another condition: savedGames is counted when a mission is
    // shown, so it is 0 until one is chosen.
    spNeedsMission(spButton(element), spmenu_State.savedGames > 0);
    return 0;
}

int32_t loadsavedgame(void* element, int32_t value) {
    MenuButton* b = spButton(element);
    if (!b) return 0;
    if (value != 0) {
        loop_ChangeMenu(b->param1);
    } else if (spmenu_State.savedGames == 0) {
        b->state = 3;
    }
    return 0;
}

int32_t initLoadGameSP(void* element, int32_t) {
    SpMenuState& s = spmenu_State;
    auto* init = menu_AsScreenElement(element);
    if (s.chosen) {
        char title[256];
        str_Copy(title, sizeof title, s.chosen->title[0] ? s.chosen->title : s.chosen->fileName);
        // The banner shows one line, so a title is cut at its first line break.
        if (char* nl = std::strpbrk(title, "\r\n")) *nl = '\0';
        spShowText("tSP_LoadGameBanner", title);
    }
    for (MenuImage*& picture : s.slotPictures) picture = nullptr;
    // Files on disk take precedence while the slot pictures are looked up. The setting is shared
    // with other file access, so the old value is put back after the loop.
    const int previous = file_SetLooseFirst(1);
    for (int32_t slot = 1; init && slot <= kSpmenuSlots; ++slot) {
        char name[48];
        // Buttons count from 0 and slots from 1: slot 1 belongs to the button whose name ends in
        // 0.
        str_Format(name, sizeof name, "%s%d", init->data, slot - 1);
        if (!menu_FindButton(name)) continue;
        char file[300];
        save_MakeSlotName(profile_Current, mission_State.missionFile, slot, file, sizeof file);
        if (!file_ExistsOnDisk(file)) continue;
        char imageName[32];
        str_Format(imageName, sizeof imageName, "LoadSlot_%d", slot);
        s.slotPictures[slot - 1] = menu_FindImage(imageName);
        if (MenuImage* image = s.slotPictures[slot - 1]) {
            // The picture lies beside the save under the same name, with just the extension
            // changed.
            util_SetExtension(file, sizeof file, "pcx");
            str_Copy(image->file, sizeof image->file, file);
            image->cells = 1;
        }
    }
    file_SetLooseFirst(previous);
    s.loadSlot = -1;
    return 0;
}

// Each pointer is cleared after the release, so a second call frees nothing twice. That matters
// because loadgame_Start calls this itself, before it leaves the screen.
int32_t exitLoadGameSP(void*, int32_t) {
    for (MenuImage*& picture : spmenu_State.slotPictures) {
        if (picture) menu_FreeImage(picture);
        picture = nullptr;
    }
    return 0;
}

// A load-slot button: its activation chooses its slot (null returned); a refresh gets the button
// and its slot.
static MenuButton* spLoadSlotButton(void* element, int32_t value, int32_t* slot) {
    MenuButton* b = spButton(element);
    if (!b) return nullptr;
    *slot = spParam(b->param1);
    if (value == 0) return b;
    spmenu_State.loadSlot = *slot;
    // Null tells the caller that the click is dealt with, so both slot callbacks go on to their
    // drawing part for a refresh alone.
    return nullptr;
}

int32_t SetLoadGame(void* element, int32_t value) {
    int32_t slot = 0;
    MenuButton* b = spLoadSlotButton(element, value, &slot);
    if (!b) return 0;
    char label[256];
    spmenu_FormatSlotLabel(profile_Current, slot, label, sizeof label);
    // The row shows just the play time: "2 - 1:02:05" becomes "1:02:05". A label without "- " is
    // shown whole.
    const char* after = std::strstr(label, "- ");
    b->str = nullptr;
    str_Copy(b->display, sizeof b->display, after ? after + 2 : label);
    // An empty label means no usable save, and the disabled state wins over the chosen one.
    if (!label[0]) {
        b->state = 3;
    } else if (spmenu_State.loadSlot == slot) {
        b->state = 2;
    }
    return 0;
}

int32_t loadgame_image(void* element, int32_t value) {
    int32_t slot = 0;
    MenuButton* b = spLoadSlotButton(element, value, &slot);
    if (!b) return 0;
    MenuImage* picture = slot >= 1 && slot <= kSpmenuSlots ? spmenu_State.slotPictures[slot - 1] : nullptr;
    if (picture && picture->picture) {
        const int previous = file_SetLooseFirst(1);
        // Position and size are in menu units and converted to pixels, so the picture scales with
        // the screen.
        menu_DrawImage(picture, menu_ToPixelX(static_cast<float>(b->x)), menu_ToPixelY(static_cast<float>(b->y)),
                       menu_ToPixelX(168.0f), menu_ToPixelY(127.0f), 0);
        file_SetLooseFirst(previous);
    }
    // The picture passes its own state on to the slot button named by param2, so the two light up
    // together. A disabled button stays disabled, and state 0 is not passed on.
    if (b->state != 0)
        if (MenuButton* target = menu_FindButton(b->param2))
            if (target->state != 3) target->state = b->state;
    return 0;
}

int32_t loadgame_Start(void* element, int32_t value) {
    MenuButton* b = spButton(element);
    if (value == 0) {
        // Disabled while no slot is chosen, enabled again once one is.
        if (b && spParam(b->param1) == 1) spNeedsMission(b, spmenu_State.loadSlot != -1);
        return 0;
    }
    // newgame_Start gets this button instead of the pressed one, because it may read a screen name
    // from its param2.
    MenuButton* accept = menu_FindButton("bBASP_Accept");
    if (spmenu_State.loadSlot == -1 || !accept) return 0;
    // The pictures are released while their pointers are known, then the load screen is left and
    // the mission starts with loadSlot still set.
    exitLoadGameSP(nullptr, 0);
    loop_BackTo("LoadGame_SP");
    return newgame_Start(accept, 1);
}
