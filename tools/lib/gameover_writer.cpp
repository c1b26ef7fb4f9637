/*
 * Makes statistics tables with predictable contents and converts them to and from a flat byte
 * image. gameOverBytes and readGameOverBytes visit the members in the same order, with no tags
 * between them, so a change to one needs the same change in the other. The image holds every array
 * slot whatever the counts say, which lets counts outside the array sizes survive the round trip.
 */
#include "gameover_writer.h"

#include <cstdio>
#include <cstring>

namespace fixtures {

void buildGameOverTable(const GameOverBuild& b, GameOverTable* out) {
    *out = GameOverTable{};
    out->winner = b.winner;
    out->blueScore = 12;
    out->redScore = 9;
    // The clamped number bounds the loops here, while the count stored in the table may be
    // overridden further down.
    const int32_t fields = b.fields < 0 ? 0 : b.fields > kGameOverFields ? kGameOverFields : b.fields;
    for (int32_t f = 0; f < fields; ++f) out->fields[f] = GameOverField{f + 1, uint8_t(f % 2 == 0)};
    const int32_t players = b.players < 0 ? 0 : b.players > kGameOverPlayers ? kGameOverPlayers : b.players;
    for (int32_t r = 0; r < players; ++r) {
        GameOverRow& row = out->players[r];
        row.id = 100 + r;
        std::snprintf(row.name, sizeof row.name, "Player%02d", int(r + 1));
        // With two teams, rows 0, 1, 2 get teams 1, 2, 1.
        row.team = uint8_t(b.teams > 0 ? 1 + r % b.teams : 0);
        for (int32_t f = 0; f < fields; ++f) row.values[f] = (f == 0 && r % 3 == 2) ? -1 : r * 10 + f;
        // Values of -1 stay out of the totals: with four players in two teams, team 1 has rows 0
        // and 2, so field 0 sums to 0 and field 1 to 1 + 21 = 22. The team test keeps a large
        // `teams` from indexing past the totals.
        for (int32_t f = 0; f < fields; ++f)
            if (row.team < kGameOverTeams && row.values[f] > 0) out->teamTotals[row.team][f] += row.values[f];
    }
    // As -1 selects the clamped number, another negative such as -2 is needed to store a negative
    // count.
    out->fieldCount = b.fieldCount != -1 ? b.fieldCount : fields;
    out->playerCount = b.playerCount != -1 ? b.playerCount : players;
    out->statsReceived = b.statsReceived;
    out->overTick = b.overTick;
    out->localRow = b.localRow;
}

namespace {

void goPut32(std::vector<uint8_t>& v, uint32_t x) {
    for (int i = 0; i < 4; ++i) v.push_back(uint8_t(x >> (8 * i)));
}

// Cursor over the image that yields zeros once the bytes run out. A word cut short also drops its
// leftover bytes, so a later u8() cannot pick them up as another member.
struct GoReader {
    const uint8_t* p;
    size_t left;
    uint32_t u32() {
        if (left < 4) {
            left = 0;
            return 0;
        }
        const uint32_t x = uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
        p += 4;
        left -= 4;
        return x;
    }
    uint8_t u8() {
        if (!left) return 0;
        --left;
        return *p++;
    }
};

}  // namespace

std::vector<uint8_t> gameOverBytes(const GameOverTable& t) {
    std::vector<uint8_t> v;
    goPut32(v, uint32_t(t.winner));
    goPut32(v, uint32_t(t.blueScore));
    goPut32(v, uint32_t(t.redScore));
    goPut32(v, uint32_t(t.fieldCount));
    for (const GameOverField& f : t.fields) {
        goPut32(v, uint32_t(f.kind));
        v.push_back(f.shown);
    }
    goPut32(v, uint32_t(t.playerCount));
    for (const GameOverRow& r : t.players) {
        goPut32(v, uint32_t(r.id));
        // The whole array is written, not just the text, so that each row has the same length.
        v.insert(v.end(), r.name, r.name + sizeof r.name);
        v.push_back(r.team);
        for (int32_t x : r.values) goPut32(v, uint32_t(x));
    }
    for (const auto& team : t.teamTotals)
        for (int32_t x : team) goPut32(v, uint32_t(x));
    goPut32(v, uint32_t(t.statsReceived));
    goPut32(v, t.overTick);
    goPut32(v, uint32_t(t.localRow));
    return v;
}

bool readGameOverBytes(const uint8_t* data, size_t size, GameOverTable* out) {
    *out = GameOverTable{};
    // The table is already cleared here, so a refused image leaves an empty one.
    if (!data || size < 16) return false;
    GoReader r{data, size};
    out->winner = int32_t(r.u32());
    out->blueScore = int32_t(r.u32());
    out->redScore = int32_t(r.u32());
    out->fieldCount = int32_t(r.u32());
    // The loops run over the arrays and not over the counts just read, so a wild count cannot
    // steer them.
    for (GameOverField& f : out->fields) {
        f.kind = int32_t(r.u32());
        f.shown = r.u8();
    }
    out->playerCount = int32_t(r.u32());
    for (GameOverRow& row : out->players) {
        row.id = int32_t(r.u32());
        for (char& c : row.name) c = char(r.u8());
        row.team = r.u8();
        for (int32_t& x : row.values) x = int32_t(r.u32());
    }
    for (auto& team : out->teamTotals)
        for (int32_t& x : team) x = int32_t(r.u32());
    out->statsReceived = int32_t(r.u32());
    out->overTick = r.u32();
    out->localRow = int32_t(r.u32());
    return true;
}

}  // namespace fixtures
