// The end-of-game score tables and the server information pages. Every row and field index of the
// game-over table is checked against its arrays (the table comes from the server); rows of an
// unknown team are neither drawn nor written.
#include <algorithm>
#include <charconv>
#include <cstdio>
#include <cstring>

#include "client/gameover.h"
#include "client/hud_client.h"
#include "engine/text.h"
#include "gfx/canvas.h"
#include "gfx/draw2d.h"
#include "gfx/font.h"
#include "gfx/frame_report.h"
#include "hud/ovl.h"
#include "hud/ovl_local.h"
#include "mission/mission.h"
#include "server/score.h"
#include "server/server.h"
#include "wire/team_colour.h"
#include "world/game_type.h"
#include "world/services.h"

namespace {

constexpr uint32_t kOvlWhite = 0xFFFFFFFFu;

// The end-of-game pages note what they show in the frame report: the title ("endtitle"), the team
// scores ("endteams"), and each player's or team's row as its name and values ("endrow",
// "endteam"), so that copies of one game can be compared line by line.
void ovlNoteRow(const char* kind, const char* name, const int32_t* values, int32_t count) {
    if (!framerep_State.enabled) return;
    char line[160];
    int32_t n = std::snprintf(line, sizeof line, "%s", name);
    // snprintf returns the length it wanted, not what fitted, so n can reach or pass the size of
    // line. The loop condition tests this before the next write, because line + n would otherwise
    // point outside the buffer and the remaining size would underflow. Values that no longer fit
    // are left out of the note.
    for (int32_t i = 0; i < count && n >= 0 && n < int32_t(sizeof line); ++i)
        n += std::snprintf(line + n, sizeof line - size_t(n), " %d", int(values[i]));
    framerep_Note(FDRAW_OVERLAY, kind, line);
}

// Each column title of a table's header row ("endcolumn"), its line breaks as blanks, so that a
// title the text bank lacks shows in the frame report as its default.
void ovlNoteColumn(const char* title) {
    if (!framerep_State.enabled) return;
    char line[64];
    size_t n = 0;
    // n + 1 keeps the last byte free for the terminator. A title broken with "\r\n" yields a
    // single blank, since the '\r' is dropped and only the '\n' is replaced.
    for (const char* c = title; *c && n + 1 < sizeof line; ++c)
        if (*c != '\r') line[n++] = *c == '\n' ? ' ' : *c;
    line[n] = 0;
    framerep_Note(FDRAW_OVERLAY, "endcolumn", line);
}

// Appends printf-style text to a string; formats here are the program's own.
template <typename... Args>
void ovlAppend(std::string* out, const char* format, Args... args) {
    char line[1200];
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
    // One call adds at most 1199 characters, and longer results are cut. Text of unknown length
    // therefore goes in through out->append directly, as the rules text does in
    // ovl_BuildServerInfo.
    const int n = std::snprintf(line, sizeof line, format, args...);
#pragma GCC diagnostic pop
    // The min is needed because n is the untruncated length and may exceed the buffer. A
    // formatting error gives a negative n and appends nothing.
    if (n > 0) out->append(line, size_t(std::min(n, int(sizeof line) - 1)));
}

// The title of a field kind: the standard or the small title, its default the key with "!".
void ovlFieldTitle(int32_t kind, bool small, char* out, int32_t size) {
    char key[48], fallback[56];
    // The kind is padded to two digits, so kind 5 looks up VIRAVIV_STATFIELD05 and falls back to
    // "!VIRAVIV_STATFIELD05".
    std::snprintf(key, sizeof key, small ? "VIRAVIV_STATFIELDSMALL%02d" : "VIRAVIV_STATFIELD%02d", int(kind));
    std::snprintf(fallback, sizeof fallback, "!%s", key);
    std::snprintf(out, size_t(size), "%s", ovlText(key, fallback));
}

// Gives 0 for a missing table, for a local row outside the player rows and for a team number above
// 4, so callers can use the result as a team index without another check.
int32_t ovlLocalTeam(const GameOverTable* t) {
    const int32_t row = t ? t->localRow : -1;
    if (row < 0 || row >= ovlPlayers(t)) return 0;
    return t->players[row].team <= 4 ? t->players[row].team : 0;
}

// A winner value outside 1 to 4 takes the VIRAVIV34 text, so a title is looked up whatever number
// the table carries.
const char* ovlWinnerText(const GameOverTable* t) {
    switch (t->winner) {
    case 1: return ovlText("VIRAVIV32", "");
    case 2: return ovlText("VIRAVIV33", "");
    case 3: return ovlText("VIRAVIV61", "");
    case 4: return ovlText("VIRAVIV62", "");
    default: return ovlText("VIRAVIV34", "");
    }
}

const char* ovlTeamHeading(int32_t team) {
    static const char* const keys[5] = {"TOPNEUTRAL", "TOPBLUE", "TOPRED", "TOPYELLOW", "TOPVIOLET"};
    // A team outside 0 to 4 uses the neutral heading instead of reading beyond the five keys.
    return ovlText(keys[team >= 0 && team < 5 ? team : 0], "");
}

// first and last are zero-based table rows and are shown one-based: the second player page passes
// 17 and 33 for a full page and reads 18-34. When both are 0, on a first page with one player or
// none, the heading has no range.
void ovlTopPlayersHeading(char* out, int32_t size, int32_t first, int32_t last) {
    if (first == 0 && last == 0) {
        std::snprintf(out, size_t(size), "%s", ovlText("TOPPLAYERS", "!Top Players"));
        return;
    }
    constexpr const char* kDefault = "!Top Players (%ld-%ld)";
    text_FormatData(out, size, ovlText("TOPPLAYERS_XXXTOXXX", kDefault), "dd", kDefault, first + 1, last + 1);
}

void ovlPageFooter(int32_t pageY, int32_t changeY, uint32_t colour) {
    const OverlayState& s = ovl_State;
    // lastPage is the zero-based index of the final page, so 0 means there is a single page and
    // neither the page number nor the key hint is needed. With lastPage 4 and scorePage 2 the line
    // reads page 3 of 5.
    if (s.lastPage == 0) return;
    char line[128];
    constexpr const char* kDefault = "!Page %i of %i";
    text_FormatData(line, sizeof line, ovlText("PAGE", kDefault), "dd", kDefault, s.scorePage + 1, s.lastPage + 1);
    ovlPrint(ovlTextFont(), 512, pageY, line, colour, OVL_CENTRE);
    ovlPrint(ovlTextFont(), 512, changeY, ovlText("CHANGE_SCREEN", "!PgUp and PgDn to change pages"), colour,
             OVL_CENTRE);
}

// Rows with a team number above 4 are skipped here by the drawing loops. They use up no vertical
// space, so the following rows close the gap.
bool ovlRowListed(const GameOverTable* t, int32_t row) { return t->players[row].team <= 4; }

uint32_t ovlRowColour(const GameOverTable* t, int32_t row) {
    const uint32_t c = ovl_TeamColour(t->players[row].team);
    // The viewer's own row pulses with the mission tick, starting from its team colour, while the
    // other rows keep a steady colour.
    return row == t->localRow ? ovl_PulseRow(c, mission_tick) : c;
}

// One list of the team pages: the heading, the header row and the rows of `team` (-1 any) among the
// table rows from..to - 1, at most `most`; the y after the list.
int32_t ovlDrawList(const GameOverTable* t, int32_t y, const char* heading, int32_t team, int32_t from, int32_t to,
                    int32_t most, int32_t rowHeight) {
    const uint32_t text = ovl_State.textColour;
    ovlPrint(ovlMediumFont(), 512, y, heading, text, OVL_CENTRE);
    ovl_DrawScoreHeader(y + 25, text);
    // The header's frame ends 38 units below its own y, at y + 63, so the first row starts 4 units
    // under it. With y 40 and ten rows of 20 units, rows run from 107 and the function returns
    // 307.
    int32_t rowY = y + 67, drawn = 0;
    // from and to bound the table rows looked at, while most bounds the rows drawn. Rows of
    // another team or an unlisted one therefore don't count towards most. Rows are taken in table
    // order, with no sorting here.
    for (int32_t row = std::max(from, 0); row < to && row < ovlPlayers(t) && drawn < most; ++row) {
        if (!ovlRowListed(t, row) || (team >= 0 && t->players[row].team != team)) continue;
        ovl_DrawPlayerRow(row, rowY, ovlRowColour(t, row));
        rowY += rowHeight;
        ++drawn;
    }
    return rowY;
}

void ovlDrawMissionOver(const GameOverTable* t, int32_t gameType) {
    ovl_LayoutScoreColumns(40, 984);
    const bool team = ovlTeamGame(gameType);
    const char* title = team ? ovlWinnerText(t) : ovlText("VIRAVIV_MISSIONOVER", "!Mission Over");
    ovlBox(&draw2d_State.screen, 8, 8, 1015, 760, title, 255);
    ovlPrint(ovlLargeFont(), 512, 300, title, ovl_State.textColour, OVL_CENTRE);
    framerep_Note(FDRAW_OVERLAY, "endtitle", title);
    // Games without teams stop after the title. Only team games go on to note and print the blue
    // and red scores.
    if (!team) return;
    const int32_t scores[2] = {t->blueScore, t->redScore};
    ovlNoteRow("endteams", "", scores, 2);
    char line[160];
    std::snprintf(line, sizeof line, "%.100s : %d", ovlText("VIRAVIV_BLUETEAM", "!Blue Team"), int(t->blueScore));
    ovlPrint(ovlLargeFont(), 512, 412, line, ovl_State.textColour, OVL_CENTRE);
    std::snprintf(line, sizeof line, "%.100s : %d", ovlText("VIRAVIV_REDTEAM", "!Red Team"), int(t->redScore));
    ovlPrint(ovlLargeFont(), 512, 444, line, ovl_State.textColour, OVL_CENTRE);
}

void ovlDrawPlayerPages(const GameOverTable* t) {
    OverlayState& s = ovl_State;
    ovl_LayoutScoreColumns(40, 1008);
    ovlBox(&draw2d_State.screen, 8, 8, 1015, 760, ovlText("VIRAVIV_ENDGAME", "!End Game"), 255);
    framerep_Note(FDRAW_OVERLAY, "endtitle", ovlText("VIRAVIV_ENDGAME", "!End Game"));
    const int32_t first = 17 * s.scorePage;
    // last is inclusive, with 17 rows to a page. On an empty table it becomes -1, so the loop
    // below draws nothing, and the max in the heading call keeps the range from running backwards.
    const int32_t last = std::min(first + 16, ovlPlayers(t) - 1);
    char heading[128];
    ovlTopPlayersHeading(heading, sizeof heading, first, std::max(last, first));
    ovlPrint(ovlMediumFont(), 512, 28, heading, s.textColour, OVL_CENTRE);
    ovl_DrawScoreHeader(60, s.textColour);
    int32_t y = 102;
    for (int32_t row = first; row <= last; ++row) {
        if (!ovlRowListed(t, row)) continue;
        // These pages use the plain text colour for all rows instead of team colours. The local
        // player's row is still picked out by the pulse.
        const uint32_t c = row == t->localRow ? ovl_PulseRow(s.textColour, mission_tick) : s.textColour;
        ovl_DrawPlayerRow(row, y, c);
        y += 25;
    }
    ovlPageFooter(700, 720, s.textColour);
}

void ovlDrawTeamPages(const GameOverTable* t) {
    OverlayState& s = ovl_State;
    ovl_LayoutScoreColumns(40, 984);
    ovlBox(&draw2d_State.screen, 8, 8, 1015, 768, ovlWinnerText(t), 255);
    framerep_Note(FDRAW_OVERLAY, "endtitle", ovlWinnerText(t));
    const int32_t local = ovlLocalTeam(t);
    // Only blue viewers get red as the other team. Viewers of any other team, including those
    // without one (0), get blue on page 1.
    const int32_t other = local == 1 ? 2 : 1;
    switch (s.scorePage) {
    case 0: ovlDrawList(t, 40, ovlTeamHeading(local), local, 0, 32, 32, 20); break;
    case 1: ovlDrawList(t, 40, ovlTeamHeading(other), other, 0, 32, 32, 20); break;
    // Both teams share this page, ten players each, so the second list is placed from the y the
    // first one returns. With ten rows the first list ends at 307, the blue totals go at 317, and
    // the red heading follows at 337, where the rule under the totals lies.
    case 2: {
        int32_t y = ovlDrawList(t, 40, ovlTeamHeading(1), 1, 0, kGameOverPlayers, 10, 20);
        ovl_DrawTeamRow(1, y + 10, ovl_TeamColour(1));
        y = ovlDrawList(t, y + 10 + 20, ovlTeamHeading(2), 2, 0, kGameOverPlayers, 10, 20);
        ovl_DrawTeamRow(2, y + 10, ovl_TeamColour(2));
        break;
    }
    case 3:
    case 4: {
        // Pages 3 and 4 show table rows 0 to 24 and 25 to 49 across all teams, hence team -1. The
        // tighter row height of 19 ends 25 rows at y 582, above the footer.
        const int32_t first = s.scorePage == 3 ? 0 : 25;
        const int32_t last = std::min(first + 24, ovlPlayers(t) - 1);
        char heading[128];
        ovlTopPlayersHeading(heading, sizeof heading, first, std::max(last, first));
        ovlDrawList(t, 40, heading, -1, first, first + 25, 25, 19);
        break;
    }
    default: break;
    }
    ovlPageFooter(696, 714, s.textColour);
    ovlPrint(ovlTextFont(), 512, 732, ovlText("MPSCREENKEYS", "!Press 'A' for advanced stats, 'S' to save to file"),
             s.textColour, OVL_CENTRE);
}

// The explanation lines of pages 2 and 3: the positive and then the negative values.
void ovlExplainValues(const GameInfo* info, int32_t page, std::string* out) {
    // order collects the indices of the non-zero values, positive ones first, each group in index
    // order. Its size matches the 29 values scanned, and an index can enter only once because a
    // value cannot be both positive and negative.
    int32_t order[29], n = 0;
    for (int32_t i = 0; i < 29; ++i)
        if (score_GameInfoValue(info, i) > 0) order[n++] = i;
    for (int32_t i = 0; i < 29; ++i)
        if (score_GameInfoValue(info, i) < 0) order[n++] = i;
    // Each page explains eight values: page 2 takes positions 0 to 7 of order and page 3 takes 8
    // to 15. With ten non-zero values, page 3 shows the last two.
    const int32_t from = page == 2 ? 0 : 8;
    for (int32_t k = from; k < from + 8 && k < n; ++k) {
        char key[48], fallback[56];
        std::snprintf(key, sizeof key, "VIRAVIV_STATVAR%02d", int(order[k]));
        std::snprintf(fallback, sizeof fallback, "!%s", key);
        ovlAppend(out, "<b>%s<-b>\r\n", ovlText(key, fallback));
        std::snprintf(key, sizeof key, "VIRAVIV_STATVAREXP%02d", int(order[k]));
        std::snprintf(fallback, sizeof fallback, "!%s", key);
        ovlAppend(out, "%s\r\n\r\n", ovlText(key, fallback));
    }
}

void ovlPointLines(const GameInfo* info, bool positive, std::string* out) {
    for (int32_t i = 0; i < 29; ++i) {
        // Value 8 is listed only when value 7 is non-zero, whatever its own amount.
        if (i == 8 && score_GameInfoValue(info, 7) == 0) continue;
        const int32_t v = score_GameInfoValue(info, i);
        // A zero value fails both tests, so it appears under neither the points nor the penalties.
        if (positive ? v <= 0 : v >= 0) continue;
        char key[48], fallback[56];
        std::snprintf(key, sizeof key, "VIRAVIV_STATVAR%02d", int(i));
        std::snprintf(fallback, sizeof fallback, "!%s", key);
        // Values 26 and 27 are distances, printed without a forced sign and followed by the unit.
        // The others carry an explicit plus or minus.
        if (i == 26 || i == 27)
            ovlAppend(out, "%s:\t%d %s\r\n", ovlText(key, fallback), v, ovlText("METERS", "!meters"));
        else ovlAppend(out, "%s:\t%+d\r\n", ovlText(key, fallback), v);
    }
}

// Null for a game type without a rules text, in which case page 0 of the server information simply
// leaves the rules out.
const char* ovlRulesKey(int32_t gameType) {
    switch (gameType) {
    case GAMETYPE_DEATHMATCH: return "VIRAVIV_RULES_DM";
    case GAMETYPE_TEAM_DEATHMATCH: return "VIRAVIV_RULES_TDM";
    case GAMETYPE_TEAM_KING_OF_THE_HILL: return "VIRAVIV_RULES_TKOTH";
    case GAMETYPE_KING_OF_THE_HILL: return "VIRAVIV_RULES_KOTH";
    case GAMETYPE_SEARCH_AND_DESTROY: return "VIRAVIV_RULES_SD";
    case GAMETYPE_ATTACK_AND_DEFEND: return "VIRAVIV_RULES_AD";
    case GAMETYPE_CAPTURE_THE_FLAG: return "VIRAVIV_RULES_CTF";
    case GAMETYPE_FLAGBALL: return "VIRAVIV_RULES_FB";
    default: return nullptr;
    }
}

}  // namespace

uint32_t ovl_TeamColour(int32_t team) { return mp_TeamColour(team, ovl_State.textColour); }

// Pulses a colour over 64 frames between half brightness and full white, leaving the alpha bits
// alone. The result depends only on the arguments, so rows drawn with the same tick pulse in step.
uint32_t ovl_PulseRow(uint32_t colour, int32_t frameCounter) {
    // The subtraction is done in 64 bits so that it cannot overflow near the lowest int32_t. C++
    // gives a negative remainder for a negative dividend, which the next line moves back into 0 to
    // 63.
    int32_t t = int32_t((int64_t(frameCounter) - 8) % 64);
    if (t < 0) t += 64;
    // Folds the ramp so that t rises to 32 and then falls back to 0, as at 63. The brightest point
    // comes when frameCounter is 40 within the cycle.
    if (t > 32) t = 63 - t;
    uint32_t out = colour & 0xFF000000u;
    for (int32_t shift : {16, 8, 0}) {
        const uint32_t half = ((colour >> shift) & 0xFFu) / 2;
        // Adds t/32 of the distance from the halved channel up to 255. A channel of 200 has half
        // 100, so t 0 gives 100, t 16 gives 177 and t 32 gives 255.
        out |= ((half + (255u - half) * uint32_t(t) / 32u) & 0xFFu) << shift;
    }
    return out;
}

const char* ovl_GetGameTypeName(int32_t gameType) {
    static const char* const keys[10] = {"VIRAVIV29", "VIRAVIV64", "VIRAVIV28", "VIRAVIV48", "VIRAVIV30",
                                         "VIRAVIV56", "VIRAVIV57", "VIRAVIV31", "VIRAVIV58", "VIRAVIV29"};
    // A type outside the ten keys gives an empty string, never null, so the result can go straight
    // into a format.
    return gameType >= 0 && gameType < 10 ? ovlText(keys[gameType], "") : "";
}

void ovl_FormatWinCondition(char* out, int32_t size, const GameInfoLimit* entry) {
    if (!out || size <= 0) return;
    // The text is emptied before the entry is checked, so a null entry leaves a valid empty string
    // in the caller's buffer.
    out[0] = 0;
    if (!entry) return;
    static const char* const keys[9] = {
        "VIRAVIV_ENDGAMECOND_XP",        "VIRAVIV_ENDGAMECOND_ENEMYKILLS", "VIRAVIV_ENDGAMECOND_ZONETIME",
        "VIRAVIV_ENDGAMECOND_BLUETGTS",  "VIRAVIV_ENDGAMECOND_REDTGTS",    "VIRAVIV_ENDGAMECOND_FLAGS",
        "VIRAVIV_ENDGAMECOND_BLUEFLAGS", "VIRAVIV_ENDGAMECOND_REDFLAGS",   "VIRAVIV_ENDGAMECOND_TIMELIMIT"};
    constexpr const char* kDefault = "!?? %ld";
    const char* format = entry->kind >= 0 && entry->kind < 9 ? ovlText(keys[entry->kind], kDefault) : kDefault;
    text_FormatData(out, size, format, "d", kDefault, entry->value);
}

void ovl_FormatFieldValue(char* out, int32_t size, int32_t kind, int32_t value, bool forFile) {
    if (!out || size <= 0) return;
    if (kind < 1 || kind > 30) {
        std::snprintf(out, size_t(size), "??");
    } else if (kind == 5) {
        // A time in seconds; a value that is not a time (negative) shows as not applicable.
        if (value < 0) std::snprintf(out, size_t(size), "-");
        else std::snprintf(out, size_t(size), forFile ? "%d:%02d" : "%2d:%02d", value / 60, value % 60);
    } else if (kind == 19 || value != -1) {
        // The commonest cell of the pages and the file: a plain number.
        char digits[16];
        // to_chars writes no terminator, so the code adds one after clipping to size - 1. The
        // longest int32_t, "-2147483648", takes 11 characters and fits in digits, so the result
        // needs no error check.
        const auto done = std::to_chars(digits, digits + sizeof digits, value);
        const size_t n = std::min(size_t(done.ptr - digits), size_t(size - 1));
        std::memcpy(out, digits, n);
        out[n] = 0;
    } else {
        std::snprintf(out, size_t(size), "-");
    }
}

void ovl_LayoutScoreColumns(int32_t left, int32_t right) { ovlLayoutColumns(ovlTable(), left, right); }

// Fills the column state that the header, player and team rows read, so it has to run before any
// of them. It measures names and titles, spreads spare width, then turns the widths into x
// positions.
void ovlLayoutColumns(const GameOverTable* t, int32_t left, int32_t right) {
    OverlayState& s = ovl_State;
    int32_t name = 100;
    // The file measures its names in characters: only the screen needs their font widths.
    for (int32_t row = 0; !s.forceSmall && row < ovlPlayers(t); ++row) {
        char text[kGameOverNameSize + 1];
        ovlName(t, row, text, sizeof text);
        name = std::max(name, ovlWidth(text, ovlTextFont()));
    }
    s.nameWidth = name + 10;
    // The advanced view and the file list all fields under small titles. The normal view lists
    // only the fields marked as shown.
    const bool small = s.advanced || s.forceSmall;
    s.columnCount = 0;
    int32_t sum = 0;
    for (int32_t f = 0; f < ovlFields(t) && s.columnCount < kOvlColumns; ++f) {
        if (!small && !t->fields[f].shown) continue;
        OvlColumn& c = s.columns[s.columnCount++];
        ovlFieldTitle(t->fields[f].kind, small, c.title, sizeof c.title);
        c.width = std::max(ovlWidth(c.title, ovlTextFont()), 40) + 10;
        // Columns may skip fields, so each remembers its index in the table. The row functions use
        // this index, not the column number, to find the value.
        c.field = f;
        sum += c.width;
    }
    const int32_t spare = (right - left) - sum - s.nameWidth;
    s.tableLeft = left;
    // A quarter of the spare width moves the table right and half of it is shared by the columns
    // and the name. From 40 to 984, with name 110 and five columns of 60, spare is 534: the table
    // starts at 173, each part grows by 44 and the right edge is 847. Without spare width, the
    // measured widths stand.
    if (spare > 0) {
        s.tableLeft = left + spare / 4;
        const int32_t grow = (spare / 2) / (s.columnCount + 1);
        for (int32_t i = 0; i < s.columnCount; ++i) s.columns[i].width += grow;
        s.nameWidth += grow;
    }
    int32_t x = s.tableLeft + s.nameWidth;
    for (int32_t i = 0; i < s.columnCount; ++i) {
        OvlColumn& c = s.columns[i];
        c.left = x;
        c.centre = x + c.width / 2;
        x += c.width;
    }
    s.tableRight = x;
}

void ovl_DrawScoreHeader(int32_t y, uint32_t colour) {
    const OverlayState& s = ovl_State;
    ovlPrint(ovlTextFont(), s.tableLeft, y, ovlText("VIRAVIV36", ""), colour, OVL_LEFT);
    for (int32_t i = 0; i < s.columnCount; ++i) {
        ovlPrint(ovlTextFont(), s.columns[i].centre, y, s.columns[i].title, colour, OVL_CENTRE);
        ovlNoteColumn(s.columns[i].title);
    }
    // Halves each colour channel for a darker frame. The mask removes the bit that the shift
    // carries in from the neighbouring channel, and the alpha is set to opaque: 0xFFFFFFFF becomes
    // 0xFF7F7F7F.
    const uint32_t frame = ((colour >> 1) & 0x7F7F7Fu) | 0xFF000000u;
    ovlLine(s.tableLeft, y - 3, s.tableRight, y - 3, frame);
    ovlLine(s.tableRight, y - 3, s.tableRight, y + 38, frame);
    ovlLine(s.tableRight, y + 38, s.tableLeft, y + 38, frame);
    ovlLine(s.tableLeft, y + 38, s.tableLeft, y - 3, frame);
}

void ovl_DrawPlayerRow(int32_t player, int32_t y, uint32_t colour) {
    const OverlayState& s = ovl_State;
    const GameOverTable* t = ovlTable();
    if (!t || player < 0 || player >= ovlPlayers(t)) return;
    char text[kGameOverNameSize + 1];
    ovlName(t, player, text, sizeof text);
    ovlPrint(ovlTextFont(), s.tableLeft, y, text, colour, OVL_LEFT);
    int32_t shown[kOvlColumns] = {};
    int32_t shownCount = 0;
    for (int32_t i = 0; i < s.columnCount; ++i) {
        const int32_t f = s.columns[i].field;
        // The index was stored by an earlier layout, so it is checked again against the table
        // fetched for this draw before it is used on fields and values.
        if (f < 0 || f >= ovlFields(t)) continue;
        char value[24];
        ovl_FormatFieldValue(value, sizeof value, t->fields[f].kind, t->players[player].values[f], false);
        ovlPrint(ovlTextFont(), s.columns[i].centre, y, value, colour, OVL_CENTRE);
        // The frame report gets the raw numbers, not the formatted cells, so a time of 125 is
        // noted as 125 and a missing value as -1.
        if (shownCount < kOvlColumns) shown[shownCount++] = t->players[player].values[f];
    }
    ovlNoteRow("endrow", text, shown, shownCount);
}

void ovl_DrawTeamRow(int32_t team, int32_t y, uint32_t colour) {
    const OverlayState& s = ovl_State;
    const GameOverTable* t = ovlTable();
    // team indexes teamTotals directly, so it is bounded by that array and not by the number of
    // teams in play.
    if (!t || team < 0 || team >= kGameOverTeams) return;
    ovlPrint(ovlTextFont(), s.tableLeft, y, ovlTeamName(team), colour, OVL_LEFT);
    int32_t shown[kOvlColumns] = {};
    int32_t shownCount = 0;
    for (int32_t i = 0; i < s.columnCount; ++i) {
        const int32_t f = s.columns[i].field;
        if (f < 0 || f >= ovlFields(t)) continue;
        char value[24];
        ovl_FormatFieldValue(value, sizeof value, t->fields[f].kind, t->teamTotals[team][f], false);
        ovlPrint(ovlTextFont(), s.columns[i].centre, y, value, colour, OVL_CENTRE);
        if (shownCount < kOvlColumns) shown[shownCount++] = t->teamTotals[team][f];
    }
    ovlNoteRow("endteam", ovlTeamName(team), shown, shownCount);
    // The two rules enclose the totals, 4 units above and 20 below the text position. Callers must
    // leave that room, as the two-team page does with its gap of 10.
    ovlLine(s.tableLeft, y - 4, s.tableRight, y - 4, colour);
    ovlLine(s.tableLeft, y + 20, s.tableRight, y + 20, colour);
}

void ovl_DrawEndGame() {
    const GameOverTable* t = ovlTable();
    if (!t) return;
    const int32_t gameType = mission_State.gameType;
    // The mission-over screen stays until the statistics have arrived and the minimum wait since
    // overTick has also passed. Early statistics don't shorten the wait, and late ones extend it.
    if (!t->statsReceived || ovlMilliseconds() - t->overTick < kOvlEndGameWaitMs) {
        ovlDrawMissionOver(t, gameType);
        return;
    }
    if (ovlTeamGame(gameType)) ovlDrawTeamPages(t);
    else ovlDrawPlayerPages(t);
}

void ovl_BuildServerInfo(int32_t page, std::string* out) {
    // Clearing first means that an invalid page or missing game information leaves an empty
    // string, not the text of an earlier call.
    out->clear();
    const GameInfo* info = client_GetGameInfo();
    if (!info || !info->valid || page < 0 || page > 3) return;
    if (page <= 1) {
        ovlAppend(out, "%s\t%.*s\r\n", ovlText("VIRAVIV_SERVERNAME", "!Servername:"),
                  int(strnlen(info->gameName, sizeof info->gameName)), info->gameName);
        ovlAppend(out, "%s\t%.*s\r\n", ovlText("VIRAVIV_MISSIONNAME", "!Missionname:"),
                  int(strnlen(info->mission, sizeof info->mission)), info->mission);
        // The elapsed milliseconds are read as unsigned, so a count beyond the int32_t maximum
        // still gives a positive time. 93784000 ms is 93784 seconds and prints as 1 day and
        // 02:03:04.
        const int64_t up = int64_t(uint32_t(score_GameInfoElapsed(info))) / 1000;
        ovlAppend(out, "%s\t%d %2.2d:%2.2d:%2.2d\r\n", ovlText("VIRAVIV_UPTIME", "!Uptime:"), int(up / 86400),
                  int(up / 3600 % 24), int(up / 60 % 60), int(up % 60));
        ovlAppend(out, "%s\t%s\r\n", ovlText("VIRAVIV_GAMETYPE", "!Gametype:"), ovl_GetGameTypeName(info->gameType));
        ovlAppend(out, "%s\t%d\r\n", ovlText("VIRAVIV_MAXPLAYERSALLOWED", "!Max Players:"), info->maxPlayers);
        ovlAppend(out, "%s\t%d\r\n", ovlText("VIRAVIV_NUMPLAYERS", "!Num Players:"), client_RosterCount());
        out->append("\r\n");
        for (int32_t i = 0; const GameInfoLimit* limit = score_GameInfoLimit(info, i); ++i) {
            char line[256];
            ovl_FormatWinCondition(line, sizeof line, limit);
            // Only the first condition carries the label. Later ones start with the tab alone,
            // which lines them up in the same value column.
            if (i == 0) ovlAppend(out, "%s\t%s\r\n", ovlText("VIRAVIV_ENDGAMECOND_TITLEWIN", "!Win Condition:"), line);
            else ovlAppend(out, "\t%s\r\n", line);
        }
        out->append("\r\n\r\n\r\n\r\n");
    }
    const int32_t type = info->gameType;
    if (page == 0) {
        if (const char* key = ovlRulesKey(type)) out->append(ovlText(key, "!"));
        // The additional rules text needs both one of these four team game types and a static list
        // in the world. It follows the mode's own rules after a blank line.
        if ((type == GAMETYPE_TEAM_DEATHMATCH || type == GAMETYPE_TEAM_KING_OF_THE_HILL ||
             type == GAMETYPE_SEARCH_AND_DESTROY || type == GAMETYPE_ATTACK_AND_DEFEND) &&
            world_HasStaticList()) {
            out->append("\r\n\r\n");
            out->append(ovlText("VIRAVIV_RULES_PSPGAMES", ""));
        }
    } else if (page == 1) {
        ovlAppend(out, "%s\r\n", ovlText("VIRAVIV_RULEPOINTS", "!Points:"));
        ovlPointLines(info, true, out);
        out->append("\r\n");
        ovlAppend(out, "%s\r\n", ovlText("VIRAVIV_RULEPENALTIES", "!Penalties:"));
        ovlPointLines(info, false, out);
    } else {
        ovlExplainValues(info, page, out);
    }
}

void ovl_DrawServerInfo() {
    OverlayState& s = ovl_State;
    const Canvas2D* screen = &draw2d_State.screen;
    ovlBox(screen, 170, 76, 854, 692, nullptr, 255);
    const GameInfo* info = client_GetGameInfo();
    if (!info || !info->valid) return;
    // The cursor is clamped to the four pages, so the page number handed to the builder and the
    // pageStarts index derived from it start from a valid page.
    const int32_t page = std::clamp(s.pageCursor, 0, 3);
    std::string text;
    ovl_BuildServerInfo(page, &text);
    int32_t x1 = 212, y1 = 114, x2 = 812, y2 = 644;
    draw2d_ToScreen(screen, &x1, &y1);
    draw2d_ToScreen(screen, &x2, &y2);
    text.push_back(0);
    // The labels end in a tab: the values line up at canvas x 240 from the text's left edge.
    int32_t tabX = 240, tabY = 0, zeroX = 0, zeroY = 0;
    draw2d_ToScreen(screen, &tabX, &tabY);
    draw2d_ToScreen(screen, &zeroX, &zeroY);
    // The tab stop is a distance, so the difference of two converted points is used, which cancels
    // any offset of the canvas on screen. The font is shared with the other overlays, so the old
    // stop is put back right after the drawing.
    const int32_t tabWas = font_SetTabStop(ovlTextFont(), tabX - zeroX);
    const int32_t next = font_DrawWrapped(text.data(), ovlTextFont(), x1, y1, x2, y2, 0, kOvlWhite, 0);
    font_SetTabStop(ovlTextFont(), tabWas);
    // The record takes canvas coordinates, so the original 212, 114 are passed here, not x1 and
    // y1, which by now hold screen positions.
    ovlRecordWrapped(212, 114, kOvlWhite, text.c_str());
    // Keeps the position returned by the wrapped draw as the start of the following page. The
    // bound stops the last page from writing past the array.
    if (page + 1 < kOvlPages) s.pageStarts[page + 1] = next;
    char line[128];
    constexpr const char* kDefault = "!Page %i of %i";
    text_FormatData(line, sizeof line, ovlText("PAGE", kDefault), "dd", kDefault, page + 1, 4);
    ovlPrint(ovlTextFont(), 512, 700, line, kOvlWhite, OVL_CENTRE);
    ovlPrint(ovlTextFont(), 512, 720, ovlText("CHANGE_SCREEN", "!PgUp and PgDn to change pages"), kOvlWhite,
             OVL_CENTRE);
}
