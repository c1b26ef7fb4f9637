// End-of-game statistics tables as the server sends them, for the overlay tests, the headless
// shots and the fuzz seeds; and the flat byte form the fuzz target reads them from.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "client/gameover.h"  // links nothing

namespace fixtures {

struct GameOverBuild {
    int32_t players = 4;
    int32_t fields = 6;  // kinds 1, 2, 3, ... in order, every other one shown on the standard page
    int32_t teams = 2;   // players take teams 1..teams in turn; 0 puts everyone in team 0
    int32_t localRow = 0;
    int32_t winner = 1;
    int32_t statsReceived = 1;
    uint32_t overTick = 0;
    // Counts written as given when not -1 (hostile tables: more than the arrays hold, negative).
    int32_t playerCount = -1, fieldCount = -1;
};

// Names "Player01".., values row * 10 + field (the first field of every third row -1), team
// totals the sums of the team's rows.
void buildGameOverTable(const GameOverBuild& build, GameOverTable* out);

// The flat form: winner, blue, red, field count, 23 x {kind u32, shown u8}, player count,
// 64 x {id u32, name 32, team u8, 23 x i32}, 5 x 23 x i32 totals, stats flag, over tick, local
// row; little-endian.
std::vector<uint8_t> gameOverBytes(const GameOverTable& table);
// Reads the flat form (a short image leaves the rest zero); false when it is shorter than the
// first four words.
bool readGameOverBytes(const uint8_t* data, size_t size, GameOverTable* out);

}  // namespace fixtures
