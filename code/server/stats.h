// Player and team statistics: 38 counters changed by numbered statistics events, and the field
// table that names the columns of the score pages.
#pragma once

#include <cstdint>

constexpr int32_t kStatsWords = 38;
// Word numbers (1-based, as the statistics messages and the game-over record name them).
enum : int32_t {
    STATS_SUICIDES = 1,
    STATS_FRIENDLY_KILLS = 2,
    STATS_ENEMY_KILLS = 3,
    STATS_DEATHS = 4,
    STATS_ZONE_TICKS = 5,
    STATS_ZONE_SECONDS = 7,
    STATS_FLAGS_CAPTURED = 8,
    STATS_TARGETS_DESTROYED = 10,
    STATS_SHOTS_FIRED = 11,
    STATS_DOUBLE_KILLS = 17,
    STATS_EXPERIENCE = 27,
    STATS_ITEM_POINTS = 28,
    STATS_CHANGED = 38,
};

// 38 signed words; word n lives at words[n - 1].
struct PlayerStats {
    int32_t words[kStatsWords];
    int32_t& word(int32_t n) { return words[n - 1]; }
    int32_t word(int32_t n) const { return words[n - 1]; }
};

// Sets all 38 words to 0; returns 0 (-1 for a null record).
int32_t stats_Clear(PlayerStats* stats);
// Counts statistics event 1..27 with value v (only events 5, 25 and 26 use it). Returns 0, or -1
// for an event without a rule (the record is then unchanged). Event 15 (double kill) has no rule:
// the double-kill points are scored, word 17 stays 0 and the statistics messages leave it out.
int32_t stats_CountEvent(PlayerStats* stats, int32_t event, int32_t value);

constexpr int32_t kStatsFieldCount = 31;
struct StatsField {
    int32_t id;
    const char* name;
};
// Ids 0..30 in order, then {-1, nullptr}.
const StatsField* stats_FieldTable();
// The field id with this name (any letter case), or -1.
int32_t stats_FieldByName(const char* name);
// The name of a field id, or null outside 0..30.
const char* stats_FieldName(int32_t id);
