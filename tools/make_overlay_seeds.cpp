// Writes the small seed corpus of the end-of-game fuzz target: make_overlay_seeds <corpus folder>.
// A seed is the game type byte, the page-step byte and a table's flat form.
#include <cstdio>
#include <string>
#include <vector>

#include "gameover_writer.h"
#include "write_bytes.h"

namespace {

// Builds a table from the given description and puts its flat form after the two leading bytes.
// The game type isn't checked against the table, so a caller can combine them freely.
std::vector<uint8_t> overlaySeed(uint8_t gameType, uint8_t step, const fixtures::GameOverBuild& build) {
    GameOverTable table;
    fixtures::buildGameOverTable(build, &table);
    std::vector<uint8_t> out = {gameType, step};
    const std::vector<uint8_t> bytes = fixtures::gameOverBytes(table);
    out.insert(out.end(), bytes.begin(), bytes.end());
    return out;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_overlay_seeds <corpus folder>\n");
        return 2;
    }
    const std::string dir = argv[1];
    fixtures::GameOverBuild deathmatch;
    deathmatch.players = 20;
    deathmatch.fields = 8;
    deathmatch.teams = 0;
    // Only the listed fields are set; the team count isn't among them and keeps the fixture's
    // default, unlike the deathmatch table, which sets it to 0.
    fixtures::GameOverBuild teams;
    teams.players = 40;
    teams.fields = 23;
    teams.localRow = 3;
    // The table is built for 5 players, while the stated counts disagree with it: 70000 players,
    // which doesn't fit in 16 bits, -3 fields and a local row of -9.
    fixtures::GameOverBuild hostile;
    hostile.players = 5;
    hostile.playerCount = 70000;
    hostile.fieldCount = -3;
    hostile.localRow = -9;
    // Evaluation stops at the first failed write, so no later write comes between that failure and
    // the message below.
    const bool ok = fixtures::writeBytes(dir + "/deathmatch", overlaySeed(0, 0, deathmatch)) &&
                    fixtures::writeBytes(dir + "/team_pages", overlaySeed(1, 1, teams)) &&
                    fixtures::writeBytes(dir + "/hostile_counts", overlaySeed(7, 0, hostile));
    if (!ok) std::fprintf(stderr, "make_overlay_seeds: cannot write %s\n", fixtures::writeFailure().c_str());
    return ok ? 0 : 1;
}
