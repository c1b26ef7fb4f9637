// "score.ini": the operator's columns and point values per game type, read over the defaults.
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "engine/mem.h"
#include "net/ban.h"
#include "net/msg.h"
#include "platform/diskfile.h"
#include "server/score.h"

namespace {

// A file whose VERSION line holds any other number is not applied; score_ReadIni sets it aside and
// writes a new one from the table.
constexpr int32_t kScoreIniVersion = 20;
constexpr int32_t kScoreIniLine = 2048;
constexpr const char* kScoreDashes = "//---------------------------------------------------";

// The standard string-to-integer conversion, kept within 32 bits.
int32_t scoreIniNumber(const char* text) {
    // Text with no leading digits gives 0. Where long has 64 bits the clamp does the limiting, and
    // where it has 32 strtol already saturates, so "3000000000" becomes 2147483647 on both.
    const long v = std::strtol(text, nullptr, 10);
    return static_cast<int32_t>(v < INT32_MIN ? INT32_MIN : (v > INT32_MAX ? INT32_MAX : v));
}

// A slash in either of the first two characters is enough, so one leading space before the slashes
// is still a comment but two are not. The test of line[0] keeps an empty line from being read past
// its terminator.
bool scoreIniComment(const char* line) { return line[0] == '/' || (line[0] && line[1] == '/'); }

// Calls visit(words, count) for every non-comment line; returns the number of lines.
template <typename Visit>
int32_t scoreIniLines(const char* text, Visit visit) {
    // Both buffers are overwritten by the next line, so a visitor must copy any word it needs
    // after its call returns.
    static thread_local char line[kScoreIniLine];
    static thread_local char buffer[kScoreIniLine + 8];
    const char* next = text;
    int32_t lines = 0;
    while (score_ReadLine(text, &next, line, kScoreIniLine) >= 0) {
        text = next;
        // Counted before the comment test, so a file of comments alone still has lines; the result
        // is 0 only when no line could be read.
        ++lines;
        if (scoreIniComment(line)) continue;
        // Words the line lacks stay null, which is why a visitor must test count before it uses
        // them.
        const char* words[3] = {};
        const int32_t count = ban_SplitWords(line, buffer, sizeof buffer, words, 3);
        visit(words, count);
    }
    return lines;
}

void scoreIniAppend(std::string& out, const char* line) {
    out += line;
    out += "\r\n";
}

std::string scoreIniText(const ScoreRule* table) {
    std::string out;
    char line[256];
    scoreIniAppend(out, kScoreDashes);
    scoreIniAppend(out, "// Quorvex Score INI file");
    scoreIniAppend(out, kScoreDashes);
    scoreIniAppend(out, "");
    // VERSION 20 and VERSION2 1 are the values score_ReadIni looks for, so a file written here is
    // read back whole, without another rewrite.
    std::snprintf(line, sizeof line, "VERSION %ld", static_cast<long>(kScoreIniVersion));
    scoreIniAppend(out, line);
    std::snprintf(line, sizeof line, "VERSION2 %ld", 1L);
    scoreIniAppend(out, line);
    scoreIniAppend(out, "");
    // The field names go out as comment lines: a list for the operator to pick from, which the
    // reader skips. Id 0 is left out.
    for (int32_t id = 1; id < kStatsFieldCount; ++id) {
        std::snprintf(line, sizeof line, "// FIELD \"%s\"", stats_FieldName(id));
        scoreIniAppend(out, line);
    }
    scoreIniAppend(out, "");
    for (int32_t t = 0; t < kScoreRuleCount; ++t) {
        const ScoreRule& r = table[t];
        scoreIniAppend(out, "");
        scoreIniAppend(out, "");
        // Reading finds the block by comparing this name with the name in the table's rule,
        // ignoring case, so the two must agree for the block to take effect.
        std::snprintf(line, sizeof line, "GAMETYPE \"%s\"", score_TypeName(t));
        scoreIniAppend(out, line);
        scoreIniAppend(out, "");
        // Keeps the loop inside columns[]: a negative count writes no columns, and one above
        // kScoreMaxColumns writes just that many.
        const int32_t n = r.columnCount < 0 ? 0 : (r.columnCount > kScoreMaxColumns ? kScoreMaxColumns : r.columnCount);
        for (int32_t c = 0; c < n; ++c) {
            const char* name = stats_FieldName(r.columns[c].field);
            std::snprintf(line, sizeof line, "FIELD \"%s\" %ld", name ? name : "NONE",
                          static_cast<long>(r.columns[c].shown));
            scoreIniAppend(out, line);
        }
        scoreIniAppend(out, "");
        for (int32_t i = 0; i < kScorePointCount; ++i) {
            std::snprintf(line, sizeof line, "VAR \"%s\" %ld", score_PointName(i), static_cast<long>(r.points[i]));
            scoreIniAppend(out, line);
        }
    }
    return out;
}

int32_t scorePointByName(const char* name) {
    for (int32_t i = 0; i < kScorePointCount; ++i)
        if (net_StrEqualNoCase(score_PointName(i), name)) return i;
    return -1;
}

// Null for an unknown game type makes score_ReadIni pass over the FIELD and VAR lines that follow,
// up to the next known GAMETYPE.
ScoreRule* scoreRuleByName(ScoreRule* table, const char* name) {
    for (int32_t t = 0; t < kScoreRuleCount; ++t)
        if (net_StrEqualNoCase(table[t].name, name)) return &table[t];
    return nullptr;
}

// Copies the file aside as "<name>.bak" (replacing an older copy) so an operator's file is never lost.
void scoreIniKeepOld(const char* fileName) {
    if (!net_FileExists(fileName)) return;
    const std::string bak = std::string(fileName) + ".bak";
    // Binary mode on both sides keeps the copy identical byte for byte, line ends included.
    std::FILE* in = std::fopen(fileName, "rb");
    if (!in) return;
    std::FILE* out = std::fopen(bak.c_str(), "wb");
    if (out) {
        char buf[4096];
        size_t n;
        while ((n = std::fread(buf, 1, sizeof buf, in)) > 0) std::fwrite(buf, 1, n, out);
        std::fclose(out);
    }
    std::fclose(in);
}

}  // namespace

int32_t score_ReadLine(const char* text, const char** next, char* line, int32_t capacity) {
    return ban_ReadLine(text, next, line, capacity);
}

// Returns the full length of the text even when out is too small and the copy is cut. A caller can
// pass null to learn the size, then allocate one byte more for the terminator.
size_t score_FormatIni(const ScoreRule* table, char* out, size_t capacity) {
    if (!table) return 0;
    const std::string text = scoreIniText(table);
    if (out && capacity > 0) {
        const size_t n = text.size() < capacity - 1 ? text.size() : capacity - 1;
        std::memcpy(out, text.data(), n);
        out[n] = '\0';
    }
    return text.size();
}

int32_t score_WriteIni(const ScoreRule* table, const char* fileName) {
    if (!table || !fileName || !*fileName) return -1;
    const std::string text = scoreIniText(table);
    return plat_FileWriteWhole(fileName, text.data(), text.size(), 0644) ? 0 : -1;
}

// Reads in two passes over the loaded text. The result is -1 only for a null argument or a file
// that cannot be loaded, with the table left as it was; a file of the wrong version still gives 0.
int32_t score_ReadIni(ScoreRule* table, const char* fileName) {
    if (!table || !fileName) return -1;
    char* text = net_LoadTextFile(fileName, INT32_MAX);
    if (!text) return -1;
    int32_t version = 0, version2 = 0;
    // The versions are gathered first because they decide whether the other lines count, wherever
    // in the file they stand. If one is repeated, the last wins.
    const int32_t lines = scoreIniLines(text, [&](const char** w, int32_t n) {
        if (n < 2) return;
        if (net_StrEqualNoCase(w[0], "VERSION")) version = scoreIniNumber(w[1]);
        if (net_StrEqualNoCase(w[0], "VERSION2")) version2 = scoreIniNumber(w[1]);
    });
    // Nothing has been applied to the table yet, so the new file holds the values the caller
    // passed in.
    if (lines == 0 || version != kScoreIniVersion) {
        mem_Free(text);
        // The operator's file is kept beside the new one rather than lost.
        scoreIniKeepOld("score.ini");
        score_WriteIni(table, "score.ini");
        return 0;
    }
    ScoreRule* rule = nullptr;
    bool replaced = false, rewrite = false;
    scoreIniLines(text, [&](const char** w, int32_t n) {
        if (n >= 2 && net_StrEqualNoCase(w[0], "GAMETYPE")) {
            rule = scoreRuleByName(table, w[1]);
            replaced = false;
        } else if (n >= 3 && rule && net_StrEqualNoCase(w[0], "FIELD")) {
            const int32_t id = stats_FieldByName(w[1]);
            if (id < 0) return;
            // The first known FIELD of a block empties the default columns and later ones add to
            // it. A block with only VAR lines therefore keeps its default columns, and a second
            // block for the same type starts them over.
            if (!replaced) {
                replaced = true;
                rule->columnCount = 0;
            }
            // Only the low 8 bits are kept, so 257 is stored as 1.
            score_AddColumn(rule, id, static_cast<uint8_t>(scoreIniNumber(w[2]) & 0xff));
        } else if (n >= 3 && rule && net_StrEqualNoCase(w[0], "VAR")) {
            const int32_t index = scorePointByName(w[1]);
            if (index < 0) return;
            // These points are taken only from a file that says VERSION2 1. From another file the
            // default stays in place and the file is marked for rewriting.
            if (score_PointIsVersion2(index) && version2 != 1) {
                rewrite = true;
                return;
            }
            rule->points[index] = scoreIniNumber(w[2]);
        }
    });
    mem_Free(text);
    // Done after the last line is applied, so the new file carries the operator's accepted values
    // along with the defaults for the points that were refused.
    if (rewrite) {
        scoreIniKeepOld(fileName);
        score_WriteIni(table, fileName);
    }
    return 0;
}
