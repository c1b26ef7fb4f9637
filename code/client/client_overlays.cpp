/*
 * Draws the text lists of a networked game from score, roster and statistics records that are
 * already filled in. A frame enters through client_DrawOverlayLists, which picks at most one list
 * by the overlay mode, and through client_DrawEventLines for statistics and history. A list starts
 * with clov_Begin, which empties the record of drawn lines, and sends its lines through clov_Text,
 * which draws, notes and records them. Two lists drawn in one frame therefore leave just the later
 * one's lines in clov_State.
 */
#include "client/client_overlays.h"

#include "character/player.h"
#include "client/client.h"
#include "client/client_roster.h"
#include "client/client_session.h"
#include "client/client_text.h"
#include "client/gameover.h"
#include "client/hud_client.h"
#include "client/mp_controls.h"
#include "client/mp_frame.h"
#include "engine/text.h"
#include "gfx/canvas.h"
#include "gfx/draw2d.h"
#include "gfx/font.h"
#include "gfx/frame_report.h"
#include "net/msg.h"
#include "net/netmode.h"
#include "platform/bytes.h"
#include "wire/team_colour.h"
#include "world/dcb.h"
#include "world/game_type.h"
#include "world/itemdef.h"
#include "world/local_person.h"

#include <cstdio>
#include <cstring>

ClovState clov_State{};

// The installed hooks are cleared too, so they have to be set again after a reset.
void clov_Reset() { clov_State = ClovState{}; }

// The hooks are copied, so the caller's struct need not outlive the call; null removes both.
void client_SetOverlayHooks(const ClientOverlayHooks* hooks) {
    clov_State.hooks = hooks ? *hooks : ClientOverlayHooks{};
}

namespace {

constexpr uint32_t kClovWhite = 0xFFFFFFFFu;
constexpr uint32_t kClovGreen = 0x0000FF00u;  // palette colour 12
constexpr int32_t kClovScoreX = 845, kClovScoreTop = 375, kClovScoreFirst = 395, kClovScoreStep = 15;
// The bottom is inclusive: 160 + 17 * 28 = 636, so rows 0 to 17 of a team column are visible. A
// page turn moves by 17 rows, which puts row 17 at the foot of the first page and again at the
// head of the second.
constexpr int32_t kClovKillTop = 160, kClovKillBottom = 636, kClovKillStep = 28, kClovKillPage = 17;
constexpr int32_t kClovStatsX = 32, kClovStatsTop = 100, kClovStatsStep = 16;
constexpr uint32_t kClovHistoryMs = 8000;

enum : int32_t { CLOV_LEFT, CLOV_CENTRE };

const FontHandle* clov_Font() { return &font_State.shared[FONT_TEXT]; }

// The name is kept as a pointer, not copied, so it must outlive the drawing; the callers here pass
// literals.
void clov_Begin(const char* list) {
    clov_State.drawnCount = 0;
    clov_State.boxes = 0;
    clov_State.list = list;
}

void clov_Text(int32_t x, int32_t y, const char* text, uint32_t colour, int32_t align = CLOV_LEFT) {
    if (align == CLOV_CENTRE) font_DrawCenterV(clov_Font(), x, y, text, colour, 0);
    else font_DrawLeftV(clov_Font(), x, y, text, colour, 0);
    ClovState& s = clov_State;
    framerep_Note(FDRAW_OVERLAY, s.list ? s.list : "", text);
    // Tested after drawing and noting, so a line past the 96th still reaches the screen and just
    // the record stops growing.
    if (s.drawnCount >= kClovDrawnMax) return;
    ClovDrawn& d = s.drawn[s.drawnCount++];
    str_Copy(d.text, sizeof d.text, text);
    d.x = x, d.y = y, d.colour = colour;
}

uint32_t clov_HudColour() { return clov_State.hooks.hudColour ? clov_State.hooks.hudColour() : kClovWhite; }

bool clov_Over() { return client_State.missionOver || clisess_State.gameOver; }

// Person indexes are 0-based in the messages' records and 1-based in dcb_PersonFromIndex: 0 here
// asks for person 1.
DCB* clov_Person(int32_t personIndex) {
    return personIndex >= 0 && personIndex < DCB_PEOPLE ? dcb_PersonFromIndex(personIndex + 1) : nullptr;
}

// The local person's 0-based index, comparable with ScoreListEntry::personIndex; -1 when there is
// no local person.
int32_t clov_LocalIndex() {
    const DCB* me = localperson_State.object;
    return me ? dcb_PersonIndex(me) - 1 : -1;
}

// "%3i %s" of value A, or "%2i:%02i %s" as minutes and seconds when the list flags have bit 1.
void clov_ScoreEntry(const ScoreListEntry& e, bool timed, int32_t y, uint32_t colour) {
    char line[96];
    // A value of 125 prints as " 2:05" before the name.
    if (timed) std::snprintf(line, sizeof line, "%2i:%02i %s", e.valueA / 60, e.valueA % 60, e.name);
    else std::snprintf(line, sizeof line, "%3i %s", e.valueA, e.name);
    clov_Text(kClovScoreX, y, line, colour);
}

// Teams count from 1, so t may equal teamCount: with 2 teams, records 0 to 2 can be read. Other
// numbers give a zeroed record, which lets callers bind the reference without a test.
const ScoreTeamRecord& clov_Team(int32_t t) {
    static const ScoreTeamRecord kNone{};
    const ClitextState& s = clitext_State;
    return t >= 0 && t <= s.teamCount && t < 5 ? s.teams[t] : kNone;
}

// The carrier of a flag item, when one is carried (its state comes with message 0x2b).
const DCB* clov_FlagCarrier() {
    // Items are scanned in array order and the first carried match wins, so one name is shown even
    // when several flags are carried. An item without a definition counts as id 0 and is passed
    // over.
    for (int32_t i = 0; dcb_Arrays.items && i < dcb_Arrays.itemCount; ++i) {
        const DCB& o = dcb_Arrays.items[i];
        const int32_t id = o.def ? o.def->id : 0;
        if ((id == 4091 || id == 4093 || id == 4095) && o.carried) return o.carried;
    }
    return nullptr;
}

// Draws four lines when the team count is exactly 4 and two otherwise; a team without a record
// shows zeros. The caller's y is moved below the last line, so more text can follow.
void clov_TeamLines(int32_t* y, uint32_t colour, bool times) {
    static const char* const kKeys[4] = {"STRCLI05", "STRCLI06", "STRCLI17", "STRCLI18"};
    const int32_t teams = clitext_State.teamCount == 4 ? 4 : 2;
    for (int32_t t = 1; t <= teams; ++t, *y += kClovScoreStep) {
        const ScoreTeamRecord& r = clov_Team(t);
        const char* name = text_Get("Client", kKeys[t - 1]);
        char line[128];
        if (!times) std::snprintf(line, sizeof line, "%3i %s", r.a, name);
        else if (r.c) std::snprintf(line, sizeof line, "%2i:%02i %s (%i)", r.a / 60, r.a % 60, name, r.c);
        else std::snprintf(line, sizeof line, "%2i:%02i %s", r.a / 60, r.a % 60, name);
        clov_Text(kClovScoreX, *y, line, colour);
    }
}

void clov_FlagLine(int32_t y, int32_t a, const char* key, int32_t d, uint32_t colour) {
    char line[128];
    std::snprintf(line, sizeof line, "%i %s %i)", a, text_Get("Client", key), d);
    clov_Text(kClovScoreX, y, line, colour);
}

// Classes 5 to 8 and 9 to 12 run through the same keys in the same order, so class 6 and class 10
// share one. Other values, including the 0 passed for a missing person, give the unknown key.
const char* clov_ClassKey(int32_t charClass) {
    switch (charClass) {
    case 6:
    case 10: return "STROVR_MEDIC";
    case 7:
    case 11: return "STROVR_VUDAVO";
    case 8:
    case 12: return "STROVR_GUNNER";
    case 5:
    case 9: return "STROVR_CQB";
    default: return "STROVR_UNKNOWN";
    }
}

// The roster decides; the person object is asked just when the slot has no roster entry. The
// answer is also 0 when neither exists.
int32_t clov_EntrySide(const ScoreListEntry& e) {
    if (const RosterEntry* r = client_RosterGet(client_Roster(), e.slot)) return r->side;
    const DCB* p = clov_Person(e.personIndex);
    return p ? p->side : 0;
}

// One kill-list line: position, slot and name; the class for the local side; the ping when known.
void clov_KillLine(int32_t position, const ScoreListEntry& e, int32_t x, int32_t y, uint32_t colour) {
    // Callers pass entries of both pages; the rows of the page not shown fall outside this range
    // and are dropped here.
    if (y < kClovKillTop || y > kClovKillBottom) return;
    char line[160];
    int32_t n = std::snprintf(line, sizeof line, "%02ld #%02ld %s", long(position + 1), long(e.slot), e.name);
    const DCB* person = clov_Person(e.personIndex);
    const DCB* me = localperson_State.object;
    // snprintf returns the length it wanted to write, which can exceed the buffer after a long
    // name. The test on n keeps the next append from starting past the end.
    if (me && clov_EntrySide(e) == me->side && n < int32_t(sizeof line))
        n += std::snprintf(line + n, sizeof line - size_t(n), " (%s)",
                           text_Get("Overlays", clov_ClassKey(person ? person->player_index : 0)));
    const RosterEntry* r = person ? client_RosterFindByPerson(client_Roster(), person) : nullptr;
    if (r && r->ping != 0 && n < int32_t(sizeof line))
        std::snprintf(line + n, sizeof line - size_t(n), " [%ld%s]", long(r->ping), text_GetOr("Client", "MS", "ms"));
    clov_Text(x, y, line, colour);
}

bool clov_TeamGame(int32_t type) { return gametype_HasTeams(type); }

}  // namespace

void client_CycleOverlayMode() {
    const int32_t before = client_PlayerListPage;
    // From 2 the next value 3 is past CLIENT_OVERLAY_NONE and becomes 0; a stored value below 0
    // also lands on the score list.
    client_PlayerListPage = before + 1 > CLIENT_OVERLAY_NONE || before < 0 ? CLIENT_OVERLAY_SCORES : before + 1;
    if (before == CLIENT_OVERLAY_SCORES && client_PlayerListPage == CLIENT_OVERLAY_KILLS) client_PlayerListColumn = 0;
}

void client_TurnKillListPage(int32_t step) {
    // Just the sign of step matters, and 0 counts as forward. From page 1 forward gives 2, which
    // wraps to 0; from page 0 back gives -1, which wraps to 1.
    client_PlayerListColumn += step < 0 ? -1 : 1;
    if (client_PlayerListColumn < 0) client_PlayerListColumn = 1;
    else if (client_PlayerListColumn > 1) client_PlayerListColumn = 0;
}

void client_DrawScoreList(Canvas2D*) {
    clov_Begin("scorelist");
    const ClitextState& s = clitext_State;
    const uint32_t colour = clov_HudColour();
    // The count is clamped before it bounds any index into scores, and the heading shows the
    // clamped number.
    const int32_t count = s.scoreCount < 0 ? 0 : s.scoreCount > kScoreListMax ? kScoreListMax : s.scoreCount;
    char line[128];
    std::snprintf(line, sizeof line, "%s %i", text_Get("Client", "STRCLI04"), count);
    clov_Text(kClovScoreX, kClovScoreTop, line, colour);
    int32_t y = kClovScoreFirst;
    const int32_t type = client_GetGameType();
    const ScoreTeamRecord &t1 = clov_Team(1), &t2 = clov_Team(2);
    switch (type) {
    case GAMETYPE_DEATHMATCH:
    case GAMETYPE_COOP:
    case GAMETYPE_KING_OF_THE_HILL:
    case GAMETYPE_FLAGMATCH: {
        // Bit 1 of the list flags turns the values into times, except in co-op, which shows plain
        // numbers whatever the flags say.
        const bool timed = type != GAMETYPE_COOP && (s.listFlags & 2);
        const int32_t local = clov_LocalIndex();
        bool localShown = false;
        for (int32_t i = 0; i < count && i < 8; ++i, y += kClovScoreStep) {
            clov_ScoreEntry(s.scores[i], timed, y, colour);
            localShown = localShown || s.scores[i].personIndex == local;
        }
        // The first eight entries are listed above; a local player further down gets one extra
        // line. With 12 entries and the local player at index 10, entries 0 to 7 are followed by
        // entry 10. Co-op has no such line.
        for (int32_t i = 8; type != GAMETYPE_COOP && !localShown && local >= 0 && i < count; ++i)
            if (s.scores[i].personIndex == local) {
                clov_ScoreEntry(s.scores[i], timed, y, colour);
                y += kClovScoreStep;
                break;
            }
        break;
    }
    case GAMETYPE_TEAM_DEATHMATCH:
    case GAMETYPE_FLAGBALL: clov_TeamLines(&y, colour, false); break;
    case GAMETYPE_TEAM_KING_OF_THE_HILL: clov_TeamLines(&y, colour, true); break;
    case GAMETYPE_SEARCH_AND_DESTROY:
    case GAMETYPE_CAPTURE_THE_FLAG:
        // Each line pairs one team's a with the other team's d, so the two records are crossed on
        // purpose.
        clov_FlagLine(y, t1.a, "STRCLI07", t2.d, colour);
        clov_FlagLine(y + kClovScoreStep, t2.a, "STRCLI08", t1.d, colour);
        y += 2 * kClovScoreStep;
        break;
    case GAMETYPE_ATTACK_AND_DEFEND:
        // One line is drawn: team 2's a with team 1's d while team 2's d is zero, otherwise team
        // 1's a with team 2's d.
        if (t2.d == 0) clov_FlagLine(y, t2.a, "STRCLI08", t1.d, colour);
        else clov_FlagLine(y, t1.a, "STRCLI07", t2.d, colour);
        y += kClovScoreStep;
        break;
    default: break;
    }
    // Both types left y just below their last line, so the carrier's name follows the list
    // directly.
    if (type != GAMETYPE_FLAGBALL && type != GAMETYPE_FLAGMATCH) return;
    if (const DCB* carrier = clov_FlagCarrier()) {
        std::snprintf(line, sizeof line, "%s  %s", text_GetOr("Overlays", "VIRAVIV_FLAGCARRIER", "!FlagCarrier:"),
                      carrier->name);
        clov_Text(kClovScoreX, y, line, colour);
    }
}

void client_DrawKillList(Canvas2D* canvas) {
    clov_Begin("killlist");
    ClovState& st = clov_State;
    const ClitextState& s = clitext_State;
    if (st.hooks.drawBox)
        st.hooks.drawBox(canvas, 100, 68, 924, 700, text_GetOr("Overlays", "VIRAVIV_KILLLIST", "!Kill List"), 255);
    // Counted with or without a drawBox hook, so a headless run also reads 1.
    ++st.boxes;
    clov_Text(512, 120, text_Get("Client", "STRCLI09"), kClovGreen, CLOV_CENTRE);
    const int32_t count = s.scoreCount < 0 ? 0 : s.scoreCount > kScoreListMax ? kScoreListMax : s.scoreCount;
    const int32_t page = client_PlayerListColumn == 1 ? 1 : 0;
    if (!clov_TeamGame(client_GetGameType())) {
        // Without teams, 16 entries fill a column and columns lie 250 apart. On the first page
        // entry 20 is row 4 of the second column: x = 250 + 130 = 380, y = 4 * 28 + 160 = 272.
        for (int32_t i = 0; i < count; ++i)
            clov_KillLine(i, s.scores[i], (i / 16) * 250 + 130,
                          ((i % 16) - page * kClovKillPage) * kClovKillStep + kClovKillTop, kClovGreen);
        return;
    }
    // Four teams alternate in pairs every 128 frames: 1 and 2, then 3 and 4.
    const bool second = s.teamCount > 2 && (client_State.frameCount & 0x80);
    // The lower team number of the pair on show; sides h and h + 1 go to columns 0 and 1, and
    // other sides are skipped.
    const int32_t h = second ? 3 : 1;
    const uint32_t colours[2] = {second ? mp_TeamColour(3, 0) : kTextPalette[3],
                                 second ? mp_TeamColour(4, 0) : kTextPalette[5]};
    const int32_t xs[2] = {130, 512};
    // Rows are counted per column, so each team's positions start at 01. The count also advances
    // for rows that are not visible, which keeps numbers steady across pages: k = 20 on the second
    // page is drawn at (20 - 17) * 28 + 160 = 244 as position 21.
    int32_t k[2] = {0, 0};
    for (int32_t i = 0; i < count; ++i) {
        const int32_t side = clov_EntrySide(s.scores[i]);
        if (side != h && side != h + 1) continue;
        const int32_t c = side - h;
        clov_KillLine(k[c], s.scores[i], xs[c], (k[c] - page * kClovKillPage) * kClovKillStep + kClovKillTop,
                      colours[c]);
        ++k[c];
    }
}

// Does not call clov_Begin, so a direct call adds its lines to the list begun last. The player and
// team blocks go in the left column and the roster in the right; a null record draws none of them,
// the roster included.
void client_DumpStats(Canvas2D*, const PlayerStatsRecord* r) {
    if (!r) return;
    static const char* const kLabels[13] = {"experience points: #%ld", "item points: #%ld",   "# suicides: #%ld",
                                            "# friendly kills: #%ld",  "# enemy kills: #%ld", "# secs in zone: #%ld",
                                            "# flags captured: #%ld",  "# flags saved: #%ld", "# shots fired: #%ld",
                                            "# medic saves: #%ld",     "# revives: #%ld",     "# psp attempts: #%ld",
                                            "# psp takeovers: #%ld"};
    // The sixth and tenth values carry no label and are not shown.
    static const int32_t kShown[13] = {0, 1, 2, 3, 4, 6, 7, 8, 10, 11, 12, 13, 14};
    char line[128];
    int32_t y = kClovStatsTop;
    // Draws whatever line holds at that moment and steps y, so each snprintf has to come right
    // before its put.
    auto put = [&](int32_t x) {
        clov_Text(x, y, line, kClovWhite);
        y += kClovStatsStep;
    };
    std::snprintf(line, sizeof line, "player #: %ld", long(r->number));
    put(kClovStatsX);
    std::snprintf(line, sizeof line, "name: \"%s\"", r->name);
    put(kClovStatsX);
    std::snprintf(line, sizeof line, "rank: \"%s\"", r->rank);
    put(kClovStatsX);
    for (int32_t i = 0; i < 13; ++i) {
        std::snprintf(line, sizeof line, kLabels[i], long(r->values[kShown[i]]));
        put(kClovStatsX);
    }
    if (r->hasTeam) {
        static const char* const kTeams[5] = {"Neutral/Green", "Blue", "Red", "Yellow", "Violet"};
        // The player block has 16 lines and its last one is at 100 + 15 * 16 = 340, so the fixed
        // 380 lies below it. Another label in kLabels uses up part of that gap.
        y = 380;
        // A team outside 0 to 4 has no entry in kTeams and is printed as its number.
        if (r->team >= 0 && r->team <= 4) std::snprintf(line, sizeof line, "Team: %s", kTeams[r->team]);
        else std::snprintf(line, sizeof line, "Team: <%ld>", long(r->team));
        put(kClovStatsX);
        y = 396;
        for (int32_t i = 0; i < 13; ++i) {
            std::snprintf(line, sizeof line, kLabels[i], long(r->teamValues[kShown[i]]));
            put(kClovStatsX);
        }
        std::snprintf(line, sizeof line, "# players in zone: #%ld", long(r->teamValues[15]));
        put(kClovStatsX);
        std::snprintf(line, sizeof line, "# secs zone is occupied: #%ld", long(r->teamValues[16]));
        put(kClovStatsX);
    }
    // Back to the top for the roster, which stands beside the two blocks at x = 512.
    y = kClovStatsTop;
    const Roster* list = client_Roster();
    for (const RosterEntry* e = list ? list->inUse.first : nullptr; e; e = e->next) {
        std::snprintf(line, sizeof line, "#%ld : %s %s (%ld)", long(e->slot), e->name, e->second, long(e->side));
        put(512);
    }
}

void client_DrawStats(Canvas2D* canvas) {
    clov_Begin("stats");
    ClitextState& s = clitext_State;
    if (s.hasStats) client_DumpStats(canvas, &s.stats);
    if (!s.historyShown || s.historyCount <= 0) return;
    // Index 0 is the entry tested for age, so the history must be kept oldest first; the move down
    // preserves that. One entry goes per call, so three expired ones take three frames. Nothing
    // expires here while the history is hidden.
    if (msg_Now() - s.history[0].tick > kClovHistoryMs) {
        std::memmove(s.history, s.history + 1, sizeof s.history[0] * size_t(kChatHistory - 1));
        --s.historyCount;
    }
    char line[160];
    for (int32_t i = 0; i < s.historyCount && i < kChatHistory; ++i) {
        std::snprintf(line, sizeof line, "%5.5ld : %s", long(s.history[i].serial), s.history[i].text);
        clov_Text(kClovStatsX, kClovStatsTop + kClovStatsStep * i, line, kClovWhite);
    }
}

// Returns 1 when a list was drawn. On 0 clov_Begin has not run, so clov_State still holds the
// lines of an earlier call.
int32_t client_DrawOverlayLists(Canvas2D* canvas) {
    if (!server_IsNetworked() || clov_Over()) return 0;
    const int32_t mode = client_PlayerListPage;
    if (mode == CLIENT_OVERLAY_SCORES) client_DrawScoreList(canvas);
    else if (mode == CLIENT_OVERLAY_KILLS) client_DrawKillList(canvas);
    else return 0;
    return 1;
}

// Draws on the shared 2D screen, without the tests for a networked game and a finished mission
// that client_DrawOverlayLists makes.
void client_DrawEventLines() { client_DrawStats(&draw2d_State.screen); }
