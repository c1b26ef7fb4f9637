// A pickup placed in a mission gives what its powerup names to the player who walks onto it: the
// sample mission with an ammunition crate a few steps ahead of the start, walked onto with the
// forward key held, and the rounds the HUD shows before and after.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "bms_writer.h"
#include "program_run.h"
#include "sample_armory.h"
#include "sample_data.h"
#include "sample_player.h"
#include "scratch.h"

namespace {

// The magazines the HUD's "ammo" element showed at the report printed for the script line; -1 when
// the report has none.
int pickupMagazines(const std::string& output, int scriptLine) {
    const std::string head = "report line " + std::to_string(scriptLine) + " ";
    const size_t at = output.find(head);
    if (at == std::string::npos) return -1;
    const size_t end = output.find("script line", at);
    const size_t ammo = output.find("drew: hud ammo ", at);
    if (ammo == std::string::npos || ammo > end) return -1;
    return std::atoi(output.c_str() + ammo + 15);
}

TEST(Pickups, AnAmmunitionCrateWalkedOntoGivesItsRounds) {
    testutil::ScratchDir dir(false);
    std::filesystem::copy(testutil::sampleData(), dir.path(), std::filesystem::copy_options::recursive);
    // The sample mission with a crate on the player's line, four units ahead of him (he faces +x).
    fixtures::BmsMission m = fixtures::sampleMission();
    fixtures::BmsObject crate;
    for (const fixtures::BmsObject& p : m.people)
        if (p.itemId == fixtures::kSamplePlayerItemId && p.missionId == fixtures::kSamplePlayerMissionId) {
            crate = fixtures::bmsObjectAt(fixtures::kSampleAmmoCrateId, 900, 0, 0, 0);
            crate.pos[0] = p.pos[0] + 4 * 65536, crate.pos[1] = p.pos[1], crate.pos[2] = p.pos[2];
        }
    ASSERT_NE(0, crate.itemId);
    m.items.push_back(crate);
    const auto bytes = fixtures::bmsFile(m);
    ASSERT_TRUE(testutil::writeFile(dir.file("sample.bms"), bytes.data(), bytes.size()));
    // Into the mission past its opening, the rifle in hand; the HUD looked at; the forward key held
    // a second, over the crate; the HUD looked at again.
    const std::string script =
        "screen Startup\nframes 5\nclick 310 160\nscreen SinglePlayer\nframes 5\n"
        "click 80 125\nframes 5\nanswer\nclick 420 455\nstate Game Loop\nframes 600\nkey 49\nframes 30\n"
        "report\n"  // line 14
        "down 87\nframes 60\nup 87\nframes 30\n"
        "report\n"  // line 19
        "quit\n";
    ASSERT_TRUE(testutil::writeFile(dir.file("pickup.txt"), script));
    const testutil::ProgramRun run = testutil::runProgram(dir.path(), "/D /nulldevice /script pickup.txt");
    ASSERT_EQ(0, run.status) << run.output;
    const int before = pickupMagazines(run.output, 14), after = pickupMagazines(run.output, 19);
    ASSERT_GT(before, 0) << run.output;
    // The crate's 60 rounds are two more magazines of 30.
    EXPECT_EQ(before + 2, after) << run.output;
}

}  // namespace
