// The statistics a pilot collects after every mission and the pilot management screen.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "engine/text.h"
#include "frontend/cfg.h"
#include "frontend/menu.h"
#include "frontend/menu_parse.h"
#include "frontend/profile.h"
#include "world/game_type.h"

namespace {

// Runs the table's function of that name (the screen changes belong to the front-end states).
int32_t pilotRunTable(const char* name, void* element, int32_t value) {
    // The table ends at an entry with an empty name. An unknown name and an entry without a
    // function both give 0.
    for (const MenuCallbackEntry* e = menu_CallbackTable(); e->name[0]; ++e) {
        if (std::strcmp(e->name, name) != 0) continue;
        return e->fn ? e->fn(element, value) : 0;
    }
    return 0;
}

// A sum kept within an int.
int32_t pilotClampSum(int64_t v) { return v > INT32_MAX ? INT32_MAX : v < INT32_MIN ? INT32_MIN : int32_t(v); }

// The end-of-game words 17..45 without 22 and 33 go to total counter (word - 17).
void pilotAddTotals(int32_t* totals, const int32_t* words) {
    // Adding in 64 bits lets the clamp see the true sum, so a counter at its limit stays at
    // INT32_MAX instead of turning negative.
    for (int32_t k = 0; k < kPilotTotals; ++k)
        if (k != 5 && k != 16) totals[k] = pilotClampSum(int64_t(totals[k]) + words[k + kEndGameStatsWord]);
}

// A record a game can give: its winner and team name a team (or none) and no counter is negative.
bool pilotRecordUsable(const ProfileMissionStats& s) {
    const int32_t* w = s.endGame;
    if (w[ENDGAME_WINNER] < 0 || w[ENDGAME_WINNER] > 4 || w[ENDGAME_TEAM] < 0 || w[ENDGAME_TEAM] > 4) return false;
    // Only the words that feed the totals are checked for a negative value; the words before them
    // are not, apart from winner and team.
    for (int32_t i = kEndGameStatsWord; i < kEndGameWords; ++i)
        if (w[i] < 0) return false;
    return true;
}

// Finds the mission's record or takes a free one. The whole array is searched for a match first,
// so a free slot ahead of the match cannot lead to a second record for the same mission.
PilotMission* pilotMissionRecord(PilotRecord* p, int32_t campaign, int32_t mission) {
    for (PilotMission& m : p->missions)
        if (m.campaign == uint8_t(campaign) && m.mission == uint8_t(mission)) return &m;
    for (PilotMission& m : p->missions) {
        // Campaign 0 with mission 0 marks a free slot. pilotSingleMission passes only campaigns
        // from 1 up, so a used record cannot look free.
        if (m.campaign || m.mission) continue;
        // Attempts, failures and best score must start from 0, whatever the slot held before.
        std::memset(&m, 0, sizeof m);
        m.campaign = uint8_t(campaign);
        m.mission = uint8_t(mission);
        return &m;
    }
    return nullptr;  // all 128 records are used: only the totals change
}

void pilotStoreBest(PilotMission* m, const int32_t* w) {
    int64_t sum = 0;
    // The score is the sum of the twelve odd words 7, 9, ... 29, gathered in 64 bits and then
    // clamped.
    for (int32_t i = 7; i <= 29; i += 2) sum += w[i];
    const int32_t score = pilotClampSum(sum);
    // A best score of 0 counts as nothing stored, so even a negative first score is kept. With a
    // best of 300, another 300 changes nothing and 301 replaces the record.
    if (m->bestScore != 0 && m->bestScore >= score) return;
    // The record keeps the low 8 or 16 bits of each value.
    const auto pair = [w](int32_t a, int32_t b) { return int16_t(int64_t(w[a]) + w[b]); };
    // The fields are replaced together, so they describe the one best run and not the best of each
    // value.
    m->bestScore = score;
    m->b21 = uint8_t(w[1]);
    m->b20 = uint8_t(w[18]);
    m->c22 = pair(28, 16);
    m->c24 = pair(26, 14);
    m->c10 = pair(22, 10);
    m->c14 = int16_t(w[3]);
    m->c8 = pair(20, 8);
    m->c16 = int16_t(w[4]);
    m->c12 = pair(24, 12);
    m->c18 = int16_t(w[5]);
}

void pilotSingleMission(PilotRecord* p, const ProfileMissionStats& s) {
    // Both numbers must fit the record's bytes, and campaign 0 is reserved for free slots. The
    // caller still adds the totals when this returns early.
    if (s.campaign <= 0 || s.campaign > 255 || s.mission < 0 || s.mission > 255) return;
    const bool won = s.endGame[2] == 1;
    if (won) {
        // The progress arrays are indexed by campaign - 1 and used for campaigns 1..32; a higher
        // campaign still gets its win counted and a mission record.
        if (s.campaign <= 32) {
            p->progress[s.campaign - 1] = s.progress;
            // The highest mission only rises, so replaying an earlier one does not lower it. The
            // progress value above is overwritten by each win.
            if (s.mission > p->highestMission[s.campaign - 1]) p->highestMission[s.campaign - 1] = uint8_t(s.mission);
        }
        ++p->spWon;
    }
    PilotMission* m = pilotMissionRecord(p, s.campaign, s.mission);
    if (!m) return;
    // Attempts minus failures is the number of wins, which profile_FillPilotStats relies on to
    // tell a completed mission.
    ++m->attempts;
    if (!won) ++m->failed;
    // A lost run is offered as well and can set the best score.
    pilotStoreBest(m, s.spRecord);
}

// A statistics field: at most 15 characters of the text.
void pilotSetText(char* field, const char* text) {
    size_t n = 0;
    // Stops at 15 characters so that the closing zero still fits a 16-byte field.
    for (; text[n] && n < 15; ++n) field[n] = text[n];
    field[n] = 0;
}
// The longest value, -2147483648, takes 11 characters and a closing zero, so it fits the 16 bytes.
void pilotSetNumber(char* field, int32_t value) { std::snprintf(field, 16, "%d", value); }

// The no-name text as a name field holds it (15 characters).
const char* pilotNoName() {
    // One shared buffer, refilled on each call; callers compare or copy the text at once. Cutting
    // it to the name field's length lets strcmp match a stored name even when the menu text is
    // longer.
    static char name[16];
    std::snprintf(name, sizeof name, "%s", profile_MenuText("Menu", "CS_NONAME"));
    return name;
}

MenuButton* pilotButton(void* element) { return menu_AsButton(element); }

// The row's text field shows that pilot's name.
void pilotBindName(const char* field, int32_t row) {
    MenuText* t = menu_FindText(field);
    // Binds only when the field shows another buffer, so repeated refreshes do not bind it anew.
    if (t && t->text != profile_State.pilots[row].name)
        menu_BindTextField(field, profile_State.pilots[row].name, sizeof profile_State.pilots[row].name, nullptr,
                           nullptr);
}

bool pilotNameUsable(const PilotRecord* p) { return p->name[0] && std::strcmp(p->name, pilotNoName()) != 0; }

// Redraws one pilot row and the Accept button. The pass flagged MENU_IN_POST_DRAW only puts the
// current row in state 1; the other pass puts it in state 2 and does the rest. While a text has
// the focus, the row's state is left alone in both.
void pilotChangeRefresh(MenuButton* b, int32_t row) {
    if (row < 0 || row >= kPilotCount) return;
    pilotBindName(b->param2, row);
    const bool focused = menu_IsTextFocused() != 0;
    if (b->input & MENU_IN_POST_DRAW) {
        if (row == profile_Current && !focused) b->state = 1;
        return;
    }
    if (row == profile_Current && !focused) b->state = 2;
    MenuText* t = menu_FindText(b->param2);
    PilotRecord& p = profile_State.pilots[row];
    // An empty name gets the no-name text, except while its field has the focus, so the player can
    // clear the name and type a new one.
    if (!p.name[0] && !(t && t->focused)) std::snprintf(p.name, sizeof p.name, "%s", pilotNoName());
    if (MenuButton* accept = menu_FindButton("bBACPMP_Accept")) {
        // Accept stays disabled until the current pilot has a real name. Only states 0, 1 and 3
        // are changed, so a press in progress is not disturbed.
        if (pilotNameUsable(profile_State.current)) {
            if (accept->state == 3) accept->state = 0;
        } else if (accept->state == 0 || accept->state == 1) {
            accept->state = 3;
        }
    }
}

}  // namespace

// Adds one game to a pilot and returns 1 when it was taken. Networked games go to the mp totals,
// others to the mission records and the sp totals. The checks come before the first write, so a
// refused game leaves the pilot unchanged.
int32_t profile_AddMissionStatsTo(PilotRecord* p, const ProfileMissionStats& s) {
    if (!p || !pilotRecordUsable(s)) return 0;
    if (s.networked) {
        pilotAddTotals(p->mpTotals, s.endGame);
        // Without teams neither a win nor a loss is counted, though the totals above are still
        // added.
        if (gametype_HasTeams(s.gameType)) {
            if (s.endGame[5] == s.endGame[2]) ++p->mpWon;
            else ++p->mpLost;
        }
    } else {
        if (!s.missionFinished) return 0;
        pilotSingleMission(p, s);
        pilotAddTotals(p->spTotals, s.endGame);
    }
    p->sessionValue = s.sessionValue;
    return 1;
}

int32_t profile_AddMissionStats(const ProfileMissionStats& s) {
    if (!profile_State.current) profile_SelectCurrent();
    // The profile is written only after the statistics were accepted.
    if (!profile_AddMissionStatsTo(profile_State.current, s)) return 0;
    profile_Write();
    return 1;
}

void profile_FormatDuration(int32_t seconds, char* text, int32_t size) {
    if (!text || size <= 0) return;
    text[0] = 0;
    if (seconds < 0) seconds = 0;
    // Each part is what remains below the next larger unit: 90061 seconds give 1 day, 1 hour, 1
    // minute and 1 second.
    const int32_t parts[4] = {seconds / 86400, seconds / 3600 % 24, seconds / 60 % 60, seconds % 60};
    const char* const names[4] = {"TIME_DAYS", "TIME_HOURS", "TIME_MINUTES", "TIME_SECONDS"};
    bool written = false;
    for (int32_t i = 0; i < 4; ++i) {
        // Leading zero units are left out, but zeros after the first written unit stay, and
        // seconds are always considered: 3605 gives hours 1, minutes 0, seconds 5.
        if (i < 3 && !parts[i] && !written) continue;
        written = true;
        const MenuString* unit = menu_GetStringRecord(names[i]);
        // A unit without a menu text is dropped together with its number.
        if (!unit || !unit->text) continue;
        const size_t at = std::strlen(text);
        // Appends at the present end and passes only the room left, so a small buffer cuts the
        // text short. Each part ends with a space.
        std::snprintf(text + at, size_t(size) - at, "%d%s ", parts[i], unit->text);
    }
}

void profile_BindPilotStatFields() {
    char name[32];
    for (int32_t i = 1; i <= 11; ++i) {
        std::snprintf(name, sizeof name, "tPilotsStat%d", i);
        // Fields are numbered from 1 but stored from 0. A screen may lack some of them, so only
        // those found are bound.
        if (menu_FindText(name)) menu_BindTextField(name, profile_State.statFields[0][i - 1], 16, nullptr, nullptr);
        std::snprintf(name, sizeof name, "tPilotsStat%dmp", i);
        if (menu_FindText(name)) menu_BindTextField(name, profile_State.statFields[1][i - 1], 16, nullptr, nullptr);
    }
}

void profile_FillPilotStats() {
    if (!profile_State.current) profile_SelectCurrent();
    const PilotRecord* p = profile_State.current;
    auto& sp = profile_State.statFields[0];
    auto& mp = profile_State.statFields[1];
    // Only the first six single-player fields are filled below; clearing them all leaves the rest
    // blank.
    for (auto& f : sp) f[0] = 0;
    mp[0][0] = 0;
    pilotSetNumber(mp[0], p->mpTotals[2]);
    pilotSetNumber(mp[1], p->mpTotals[3]);
    char duration[64];
    profile_FormatDuration(p->mpTotals[6], duration, sizeof duration);
    // The duration is built in a larger buffer and then cut to the 15 characters a field holds.
    pilotSetText(mp[2], duration);
    // Totals 7..14 go to fields 3..10, directly after the duration in field 2.
    for (int32_t k = 7; k <= 14; ++k) pilotSetNumber(mp[k - 4], p->mpTotals[k]);
    int32_t won = 0;
    uint8_t kills = 0;
    int16_t sums[4] = {};
    for (const PilotMission& m : p->missions) {
        if (!m.campaign) continue;
        // A mission counts once however often it was won: 5 attempts with 4 failures add 1.
        // Mission 0 is not counted here, but its values still enter the sums below.
        if (m.mission > 0 && m.attempts > m.failed) ++won;
        kills = uint8_t(kills + m.b20);
        sums[0] = int16_t(sums[0] + m.c8);
        sums[1] = int16_t(sums[1] + m.c12);
        sums[2] = int16_t(sums[2] + m.c22);
        sums[3] = int16_t(sums[3] + m.c24);
    }
    pilotSetNumber(sp[0], won);
    pilotSetNumber(sp[1], kills);
    for (int32_t i = 0; i < 4; ++i) pilotSetNumber(sp[2 + i], sums[i]);
}

int32_t initChangePlayer(void* element, int32_t) {
    auto* e = menu_AsScreenElement(element);
    ProfileState& s = profile_State;
    // The backup is what pchange_screen restores on cancel. Returning from the loadout must not
    // take a new one, or the edits made before leaving would become part of it.
    if (!s.fromLoadout) {
        std::memcpy(s.backup, s.pilots, sizeof s.backup);
        s.backupIndex = cfg_Settings.player_index;
    }
    // The mark serves for one return only; the next ordinary entry takes a fresh backup.
    s.fromLoadout = 0;
    profile_SelectCurrent();
    profile_BindPilotStatFields();
    if (e) {
        char name[64];
        // The button's name is the element's data followed by the pilot's index, so the group
        // starts on the current pilot's button.
        std::snprintf(name, sizeof name, "%s%d", e->data, profile_Current);
        if (MenuButton* b = menu_FindButton(name)) menu_InitGroup(b->group, b->name);
    }
    profile_FillPilotStats();
    return 1;
}

int32_t change_player(void* element, int32_t value) {
    MenuButton* b = pilotButton(element);
    if (!b) return 0;
    const int32_t row = std::atoi(b->param1);
    if (value == 0) {
        pilotChangeRefresh(b, row);
        return row == profile_Current ? 1 : 0;
    }
    if (row < 0 || row >= kPilotCount) return 0;
    // A click on the row already selected starts editing its name. The no-name text is emptied
    // first so that typing starts from nothing.
    if (row == profile_Current) {
        if (!menu_IsTextFocused()) {
            pilotBindName(b->param2, row);
            PilotRecord& p = profile_State.pilots[row];
            if (std::strcmp(p.name, pilotNoName()) == 0) p.name[0] = 0;
            menu_FocusText(b->param2);
            b->state = 2;
        }
        return 1;
    }
    // The index is set before the pilot is selected, and the statistics are filled last because
    // they read the selected pilot.
    cfg_Settings.player_index = row;
    profile_SelectCurrent();
    profile_FillPilotStats();
    b->state = 2;
    PilotRecord& p = profile_State.pilots[row];
    // A pilot without a real name goes straight into editing; one with a name needs a second
    // click.
    if (std::strcmp(p.name, pilotNoName()) == 0) {
        p.name[0] = 0;
        pilotBindName(b->param2, row);
        menu_FocusText(b->param2);
    }
    return 1;
}

// Resets the pilot in place, so the other pilots keep their indexes. Nothing is written here;
// leaving the screen through pchange_screen writes the profile or brings the old pilot back.
int32_t delete_player(void* element, int32_t value) {
    if (!element || value == 0) return 0;
    const int32_t index = cfg_Settings.player_index;
    if (index < 0 || index >= kPilotCount) return 0;
    PilotRecord& p = profile_State.pilots[index];
    profile_SetDefaults(&p);
    std::snprintf(p.name, sizeof p.name, "%s", pilotNoName());
    profile_SelectCurrent();
    profile_FillPilotStats();
    return 1;
}

int32_t changeface(void* element, int32_t value) {
    MenuButton* b = pilotButton(element);
    if (!b) return 0;
    if (!profile_State.current) profile_SelectCurrent();
    // Starting from -1 makes the count one less than the images found: five images give 4 faces,
    // numbered 0..3.
    int32_t faces = -1;
    for (int32_t i = 0; i < 5; ++i)
        if (menu_ListImage(b->image, i)) ++faces;
    // At least one face keeps the remainders below from dividing by zero.
    if (faces < 1) faces = 1;
    int32_t& face = profile_State.current->face;
    if (value != 0) {
        const int32_t step = std::atoi(b->param1);
        // Steps wrap at both ends: with 4 faces, going back from 0 gives 3 and going on from 3
        // gives 0. Only the sign of PARAM1 matters.
        if (step < 0) face = face <= 0 ? faces - 1 : face - 1;
        else if (step > 0) face = (face + 1) % faces;
        profile_Publish();
    }
    // The double remainder brings a negative or too large stored face into range for display
    // without changing the record: -1 with 4 faces shows 3.
    b->value = ((face % faces) + faces) % faces;
    return 1;
}

int32_t profile_NextCharacterClass() {
    if (!profile_State.current) profile_SelectCurrent();
    if (!profile_State.current) return -1;
    int32_t& cls = profile_State.current->characterClass;
    ++cls;
    // Cycles through 5..8, or 5..12 with the extended classes; passing the end, or starting below
    // 5, gives 5.
    if (cls > (profile_State.extendedClasses ? 12 : 8) || cls < 5) cls = 5;
    profile_Publish();
    return cls;
}

int32_t changecharacter(void* element, int32_t value) {
    MenuButton* b = pilotButton(element);
    if (!b) return 0;
    if (value != 0) profile_NextCharacterClass();
    if (!profile_State.current) profile_SelectCurrent();
    if (!profile_State.current) return 0;
    b->value = profile_State.current->characterClass;
    return 1;
}

int32_t autoreload(void* element, int32_t value) {
    MenuButton* b = pilotButton(element);
    if (!b) return 0;
    if (!profile_State.current) profile_SelectCurrent();
    int32_t& on = profile_State.current->autoReload;
    // Only the value 1 toggles; other values just refresh the button from the stored setting.
    if (value == 1) {
        on = on ? 0 : 1;
        profile_Publish();
    }
    b->state = on ? 2 : 0;
    return on ? 1 : 0;
}

int32_t autocry(void* element, int32_t value) {
    MenuButton* b = pilotButton(element);
    if (!b) return 0;
    if (!profile_State.current) profile_SelectCurrent();
    int32_t& on = profile_State.current->autoCry;
    if (value == 1) on = on ? 0 : 1;
    // Shown inverted: the button is pressed while auto cry is off.
    b->state = on ? 0 : 2;
    return on ? 0 : 1;
}

int32_t changeloadout(void* element, int32_t value) {
    if (!element || value == 0) return 0;
    // Must be set before the screen changes, because initChangePlayer reads it on return to keep
    // the existing backup.
    profile_State.fromLoadout = 1;
    return pilotRunTable("change_screen", element, value);
}

int32_t pchange_screen(void* element, int32_t value) {
    MenuButton* b = pilotButton(element);
    if (!b || value == 0) return 0;
    ProfileState& s = profile_State;
    // PARAM2 "1" is the cancel button: all pilots and the selected index return to the backup from
    // initChangePlayer.
    if (std::strcmp(b->param2, "1") == 0) {
        std::memcpy(s.pilots, s.backup, sizeof s.pilots);
        cfg_Settings.player_index = s.backupIndex;
    } else {
        s.pilotSetup = 1;
    }
    // Selects again after a possible restore, so the current pilot matches the index. Both files
    // are then written, on cancel too, before the screen is left.
    profile_SelectCurrent();
    cfg_Write();
    profile_Write();
    return pilotRunTable("menus_Back", element, value);
}
