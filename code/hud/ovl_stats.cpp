// The statistics file "Stats%03d.txt" of a networked game.
//
// Text, CR LF line ends:
//   "MP Game Stats - <month>/<day>/<year>, <h>:<mm>:<ss>"  blank line
//   <game type name>                                       blank line
//   then one section (types 0, 4, 9 and others) or three (team types and co-op): all players, the
//   local player's team, the other team (red for a blue local team, else blue). A section:
//     [team name line (sections 1 and 2 when the team is not 0)]
//     rule:   per column (width - 1) '-' and a '+'
//     titles: the first line of each column title, then the second line, each padded to the column
//     rule
//     one line per listed player: the name left-aligned, each value centred in its column
//     blank line
// Column 0 is the name (width: the longest of its title and the names, + 4); every field of the
// table is a column (width: the longer of the two title lines, + 3). Names and titles are cut to
// 31 characters. The file is written to a temporary name and renamed, so a failed write leaves
// no half file.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <ctime>

#include "client/gameover.h"
#include "engine/file.h"
#include "hud/ovl.h"
#include "hud/ovl_local.h"
#include "mission/mission.h"
#include "platform/diskfile.h"
#include "world/game_type.h"

namespace {

struct OvlFileColumn {
    int32_t width;
    char first[32];
    char second[32];
    int32_t field;  // -1 for the name column
};

void ovlStatsLine(std::string* out, const char* text) {
    out->append(text);
    out->append("\r\n");
}

void ovlCopyCut(char* out, size_t size, const char* from, size_t n) {
    n = std::min(n, size - 1);
    std::memcpy(out, from, n);
    out[n] = 0;
}

// Splits a title at its first line break (a run of CR and LF), the second line ending at the next.
void ovlSplitTitle(const char* title, OvlFileColumn* c) {
    const size_t firstLen = std::strcspn(title, "\r\n");
    ovlCopyCut(c->first, sizeof c->first, title, firstLen);
    const char* rest = title + firstLen;
    rest += std::strspn(rest, "\r\n");
    ovlCopyCut(c->second, sizeof c->second, rest, std::strcspn(rest, "\r\n"));
    c->width = int32_t(std::max(std::strlen(c->first), std::strlen(c->second))) + 3;
}

// A cell padded to its width (a longer text is written whole): left-aligned, or centred with
// (width - length) / 2 spaces before it and the rest after it.
void ovlCell(std::string* out, const char* text, int32_t width, bool left) {
    const size_t length = std::strlen(text);
    const size_t pad = left || int64_t(width) <= int64_t(length) ? 0 : (size_t(width) - length) / 2;
    // One fill of the whole cell with spaces, the text copied into it: the cells are most of the
    // file, and one resize costs less than three appends.
    const size_t at = out->size();
    out->resize(at + std::max(size_t(std::max(width, 0)), pad + length), ' ');
    std::memcpy(out->data() + at + pad, text, length);
}

void ovlRule(std::string* out, const OvlFileColumn* columns, int32_t count) {
    for (int32_t i = 0; i < count; ++i) {
        out->append(size_t(std::max(columns[i].width - 1, 0)), '-');
        out->push_back('+');
    }
    out->append("\r\n");
}

// The line of every listed player (a player of an unknown team gets none); each section takes
// the lines of its players.
void ovlPlayerLines(const GameOverTable* t, const OvlFileColumn* columns, int32_t count, std::string* lines) {
    size_t lineWidth = 2;
    for (int32_t i = 0; i < count; ++i) lineWidth += size_t(std::max(columns[i].width, 0)) + 8;
    for (int32_t row = 0; row < ovlPlayers(t); ++row) {
        const GameOverRow& r = t->players[row];
        if (r.team > 4) continue;
        std::string& line = lines[row];
        line.reserve(lineWidth);
        char name[kGameOverNameSize + 1];
        ovlName(t, row, name, sizeof name);
        ovlCell(&line, name, columns[0].width, true);
        for (int32_t i = 1; i < count; ++i) {
            char value[24];
            const int32_t f = columns[i].field;
            ovl_FormatFieldValue(value, sizeof value, t->fields[f].kind, r.values[f], true);
            ovlCell(&line, value, columns[i].width, false);
        }
        line.append("\r\n");
    }
}

// One section: the players of `team` (-1 all) with an optional heading.
void ovlSection(std::string* out, const GameOverTable* t, const OvlFileColumn* columns, int32_t count,
                const std::string* lines, int32_t team, const char* heading) {
    if (heading) {
        out->append(heading);
        out->append("\r\n");
    }
    ovlRule(out, columns, count);
    for (int32_t i = 0; i < count; ++i) ovlCell(out, columns[i].first, columns[i].width, i == 0);
    out->append("\r\n");
    for (int32_t i = 0; i < count; ++i) ovlCell(out, columns[i].second, columns[i].width, i == 0);
    out->append("\r\n");
    ovlRule(out, columns, count);
    for (int32_t row = 0; row < ovlPlayers(t); ++row) {
        const GameOverRow& r = t->players[row];
        if (r.team > 4 || (team >= 0 && r.team != team)) continue;
        out->append(lines[row]);
    }
    out->append("\r\n\r\n");
}

void ovlDefaultLocalTime(OvlLocalTime* out) {
    const std::time_t now = std::time(nullptr);
    std::tm tm{};
    localtime_r(&now, &tm);
    *out = OvlLocalTime{tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec};
}

// `name` is a bare file name in the working folder that the existence check has just found free
// in any letter case, so it needs no case-matching resolution (which would read the folder again).
bool ovlWriteWhole(const char* name, const std::string& text) {
    return plat_FileWriteWhole(name, text.data(), text.size(), 0644);
}

}  // namespace

void ovl_FormatStatsText(const GameOverTable* t, int32_t gameType, const OvlLocalTime& time, std::string* out) {
    out->clear();
    if (!t) return;
    char line[256];
    std::snprintf(line, sizeof line, "MP Game Stats - %i/%i/%i, %i:%02i:%02i", time.month, time.day, time.year,
                  time.hour, time.minute, time.second);
    ovlStatsLine(out, line);
    out->append("\r\n");
    ovlStatsLine(out, ovl_GetGameTypeName(gameType));
    out->append("\r\n");

    // Every field with its small title, whatever the page shows.
    OverlayState& s = ovl_State;
    s.forceSmall = 1;
    ovlLayoutColumns(t, 0, 1000);
    s.forceSmall = 0;

    OvlFileColumn columns[kOvlColumns + 1] = {};
    OvlFileColumn& name = columns[0];
    const char* title = ovlText("VIRAVIV36", "");
    ovlCopyCut(name.first, sizeof name.first, title, std::strlen(title));
    size_t longest = std::strlen(name.first);
    for (int32_t row = 0; row < ovlPlayers(t); ++row) {
        char text[kGameOverNameSize + 1];
        ovlName(t, row, text, sizeof text);
        longest = std::max(longest, std::strlen(text));
    }
    name.width = int32_t(longest) + 4;
    name.field = -1;
    int32_t count = 1;
    for (int32_t i = 0; i < s.columnCount && count < kOvlColumns + 1; ++i) {
        if (s.columns[i].field < 0 || s.columns[i].field >= ovlFields(t)) continue;
        ovlSplitTitle(s.columns[i].title, &columns[count]);
        columns[count++].field = s.columns[i].field;
    }

    std::string lines[kGameOverPlayers];
    ovlPlayerLines(t, columns, count, lines);
    out->reserve(out->size() + 3 * size_t(ovlPlayers(t) + 8) * (lines[0].size() + 2));
    const bool three = ovlTeamGame(gameType) || gameType == GAMETYPE_COOP;
    ovlSection(out, t, columns, count, lines, -1, nullptr);
    if (!three) return;
    int32_t local = 0;
    if (t->localRow >= 0 && t->localRow < ovlPlayers(t) && t->players[t->localRow].team <= 4)
        local = t->players[t->localRow].team;
    if (local == 0) ovlSection(out, t, columns, count, lines, -1, nullptr);
    else ovlSection(out, t, columns, count, lines, local, ovlTeamName(local));
    const int32_t other = local == 1 ? 2 : 1;
    ovlSection(out, t, columns, count, lines, other, ovlTeamName(other));
}

int32_t ovl_WriteStatsFile() {
    OverlayState& s = ovl_State;
    const GameOverTable* t = ovlTable();
    if (!t) return -1;
    char name[32];
    auto nameOf = [&](int32_t n) { std::snprintf(name, sizeof name, "Stats%03d.txt", int(n)); };
    for (nameOf(s.statsCounter); s.statsCounter < 1000 && file_ExistsOnDisk(name); nameOf(s.statsCounter))
        ++s.statsCounter;
    if (s.statsCounter >= kOvlStatsFileLimit) return -1;
    OvlLocalTime time{};
    if (s.hooks.localTime) s.hooks.localTime(&time);
    else ovlDefaultLocalTime(&time);
    std::string text;
    ovl_FormatStatsText(t, mission_State.gameType, time, &text);
    nameOf(s.statsCounter);
    return ovlWriteWhole(name, text) ? s.statsCounter : -1;
}
