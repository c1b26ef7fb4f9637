// The sample mission by night: its header names the environment "samplent" (the field the mission
// start hands to the environment reader) and carries the night-vision flag, and that environment
// reads as night with its dark fog; the day mission's header names none.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "bms_writer.h"
#include "engine/bytes.h"
#include "engine/file.h"
#include "sample_night.h"
#include "scratch.h"
#include "terrain/env.h"
#include "world/mission_load.h"

TEST(SampleNight, HeaderNamesTheNightEnvironment) {
    testutil::ScratchDir dir;
    file_Init();
    const auto night = fixtures::bmsFile(fixtures::sampleNightMission());
    const auto day = fixtures::bmsFile(fixtures::sampleMission());
    ASSERT_TRUE(testutil::writeFile("night.bms", night.data(), night.size()));
    ASSERT_TRUE(testutil::writeFile("day.bms", day.data(), day.size()));
    ASSERT_TRUE(fixtures::sample_AddNightEnvironment(dir.path()));
    uint8_t header[kMissionHeaderSize];
    char environment[33] = {};
    ASSERT_EQ(1, world_ReadMissionHeaderFile("day.bms", header));
    std::memcpy(environment, header + 220, 32);
    EXPECT_STREQ("sample", environment);
    ASSERT_EQ(1, world_ReadMissionHeaderFile("night.bms", header));
    std::memcpy(environment, header + 220, 32);
    EXPECT_STREQ(fixtures::kSampleNightEnvironment, environment);
    EXPECT_NE(0u, get_u32le(header + 136) & 0x400000u);  // night vision
    env_SetDefaults();
    ASSERT_EQ(0, env_Load(nullptr, environment, nullptr));
    EXPECT_EQ(4, env_State.timeOfDay);  // night
    EXPECT_EQ(160 * 65536, env_State.fogLevel);
    env_SetDefaults();  // the tests after this one start from the default environment
}
