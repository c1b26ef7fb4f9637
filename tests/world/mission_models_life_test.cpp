// Missions played one after another in one process, as a player going back through the menus: each
// mission's end frees the model cache and every holder of a model lets go of it; the next mission
// reads its models again, so nothing it draws or reads is a model of the mission before. The same
// mission played again ends as it did the first time.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "sample_data.h"
#include "scratch.h"

namespace {

std::vector<std::string> modelLifeLines(const std::string& text, const std::string& prefix) {
    std::vector<std::string> lines;
    for (size_t at = 0; at < text.size();) {
        size_t end = text.find('\n', at);
        if (end == std::string::npos) end = text.size();
        if (text.compare(at, prefix.size(), prefix) == 0) lines.push_back(text.substr(at, end - at));
        at = end + 1;
    }
    return lines;
}

TEST(MissionModelLife, MissionsInTurnReadTheirModelsAgainAndLeaveNoneHeld) {
    testutil::ScratchDir dir;
    ASSERT_TRUE(testutil::copySampleData(dir.path()));
    const std::string out = dir.file("missions.txt");
    const std::string run = "cd " + dir.path() + " && " + testutil::buildDir() + "/tools/mission_run " + dir.path() +
                            " sample.bms --seed 3 --frames 160 --then sample_squad.bms --then sample.bms > " + out;
    ASSERT_EQ(0, std::system(run.c_str())) << "a model read after its mission ended stops the run";
    const std::string text = testutil::readText(out);
    const std::vector<std::string> ends = modelLifeLines(text, "end frame ");
    const std::vector<std::string> held = modelLifeLines(text, "models ");
    const std::vector<std::string> cleared = modelLifeLines(text, "cleared models ");
    ASSERT_EQ(3u, ends.size()) << text;
    ASSERT_EQ(3u, held.size()) << text;
    ASSERT_EQ(3u, cleared.size()) << text;
    for (size_t i = 0; i < 3; ++i) {
        int models = 0, holders = 0, stale = -1;
        ASSERT_EQ(3, std::sscanf(held[i].c_str(), "models %d held %d stale %d", &models, &holders, &stale)) << held[i];
        EXPECT_GT(models, 0) << i;
        EXPECT_GT(holders, 0) << i;
        EXPECT_EQ(0, stale) << "mission " << i << " holds models that are no longer cached";
        EXPECT_EQ("cleared models 0 held 0", cleared[i]) << "mission " << i;
    }
    EXPECT_EQ(ends[0], ends[2]) << "the sample mission played again after another ends as it did first";
    EXPECT_NE(ends[0], ends[1]);
}

}  // namespace
