/*
 * Keeps 38-word counter records and looks up score column names. Numbered events change a record
 * through stats_CountEvent, which also sets its STATS_CHANGED word when a counter moves; here only
 * stats_Clear sets that word back to 0. The column table is separate and constant, and its ids are
 * not word numbers: id 6 is flags captured, which is counted in word 8.
 */
#include "server/stats.h"

#include <cstring>

#include "net/msg.h"

namespace {

// Each id must equal its index, because stats_FieldName indexes the table directly, while the null
// name ends the search in stats_FieldByName.
constexpr StatsField kStatsFields[kStatsFieldCount + 1] = {
    {0, "NONE"},
    {1, "NUMSUICIDES"},
    {2, "NUMFRIENDLYKILLS"},
    {3, "NUMENEMYKILLS"},
    {4, "NUMDEATHS"},
    {5, "NUMSECONDSINZONE"},
    {6, "NUMFLAGSCAPTURED"},
    {7, "NUMFLAGSSAVED"},
    {8, "NUMTARGETSDESTROYED"},
    {9, "NUMSHOTSFIRED"},
    {10, "NUMMEDICSAVES"},
    {11, "NUMREVIVES"},
    {12, "NUMPSPATTEMPTS"},
    {13, "NUMPSPTAKEOVERS"},
    {14, "NUMFLAGCARRIERKILLS"},
    {15, "NUMDOUBLEKILLS"},
    {16, "NUMHEADSHOTKILLS"},
    {17, "NUMKNIFEKILLS"},
    {18, "NUMTHEMINZONEKILLS"},
    {19, "EXPERIENCEPOINTS"},
    {20, "ITEMPOINTS"},
    {21, "NUMSHOTSPERKILL"},
    {22, "NUMMEINZONEKILLS"},
    {23, "NUMTHEMINMYZONEKILLS"},
    {24, "NUMMEINMYZONEKILLS"},
    {25, "NUMTHEMINTHEIRZONEKILLS"},
    {26, "NUMMEINTHEIRZONEKILLS"},
    {27, "NUMVUDAVOSKILLKILLS"},
    {28, "NUMTHEMINFLAGZONEKILLS"},
    {29, "NUMMEINFLAGZONEKILLS"},
    {30, "NUMVUDAVOENEMYKILLS"},
    {-1, nullptr},
};

// The word that a counting event adds 1 to, 0 for events without such a rule. Index = event.
constexpr int32_t kStatsEventWord[28] = {0,  1, 2,  3,  4,  0,  8,  9,  10, 11, 12, 13, 14, 15,
                                         16, 0, 18, 19, 20, 21, 22, 23, 24, 25, 26, 0,  0,  29};

}  // namespace

int32_t stats_Clear(PlayerStats* stats) {
    if (!stats) return -1;
    std::memset(stats->words, 0, sizeof stats->words);
    return 0;
}

int32_t stats_CountEvent(PlayerStats* stats, int32_t event, int32_t value) {
    if (!stats || event < 1 || event > 27) return -1;
    if (event == 5) {
        stats->word(STATS_ZONE_TICKS) += 1;
        stats->word(STATS_ZONE_SECONDS) += value;
    } else if (event == 25) {
        stats->word(STATS_EXPERIENCE) += value;
        // A zero award succeeds but leaves STATS_CHANGED as it was.
        if (value == 0) return 0;
    } else if (event == 26) {
        // Summed in 64 bits so that the clamp sees the true sign: 10 points with value -25 make
        // -15, stored as 0.
        const int64_t sum = int64_t{stats->word(STATS_ITEM_POINTS)} + value;
        const int32_t next = sum < 0 ? 0 : static_cast<int32_t>(sum);
        // A deduction from 0 points changes nothing, so the record is not marked.
        if (next == stats->word(STATS_ITEM_POINTS)) return 0;
        stats->word(STATS_ITEM_POINTS) = next;
    } else if (kStatsEventWord[event] != 0) {
        // Event 6, for example, adds 1 to word 8 and ignores value.
        stats->word(kStatsEventWord[event]) += 1;
    } else {
        return -1;
    }
    stats->word(STATS_CHANGED) = 1;
    return 0;
}

int32_t stats_FieldByName(const char* name) {
    if (!name) return -1;
    for (const StatsField* f = kStatsFields; f->name; ++f)
        if (net_StrEqualNoCase(f->name, name)) return f->id;
    return -1;
}

const char* stats_FieldName(int32_t id) { return id >= 0 && id < kStatsFieldCount ? kStatsFields[id].name : nullptr; }

const StatsField* stats_FieldTable() { return kStatsFields; }
