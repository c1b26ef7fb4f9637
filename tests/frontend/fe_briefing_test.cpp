// The command map's mission page takes its briefing from the front end: section "MBBRIEF" of the
// mission-list bank under the mission's six-character key, tokens dropped, and nothing for a loose
// mission file or a key the bank lacks.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>

#include "engine/mem.h"
#include "engine/text.h"
#include "frontend/fe_briefing.h"
#include "gfx/canvas.h"
#include "gfx/draw2d.h"
#include "hud/cmap.h"
#include "mission/mission.h"
#include "scratch.h"
#include "textbank_writer.h"

TEST(FeBriefing, TheMissionPageShowsTheListBanksBriefingOfAChosenMission) {
    testutil::ScratchDir dir;
    ASSERT_TRUE(fixtures::writeTextBank(
        dir.file("brief.bin"), {{"Info", {{"TITLE", "!Hut"}}}, {"MBBRIEF", {{"sample", "Clear the hut, {PLAYER}."}}}}));
    TextBank* saved = text_State.missionBank;
    text_State.missionBank = text_LoadBank(dir.file("brief.bin").c_str(), 0x3000);
    ASSERT_NE(nullptr, text_State.missionBank);
    char savedFile[sizeof mission_State.missionFile];
    std::memcpy(savedFile, mission_State.missionFile, sizeof savedFile);
    std::snprintf(mission_State.missionFile, sizeof mission_State.missionFile, "%s", "sample.bms");
    cmapscr_Reset();
    fe_InstallCmapBriefing();
    Canvas2D canvas{640, 480, 0, 0, 639, 479};
    const struct {
        int32_t onDisk;
        const char* file;
        const char* briefing;
    } cases[] = {{0, "sample.bms", "Clear the hut, ."}, {1, "sample.bms", ""}, {0, "other.bms", ""}};
    for (const auto& c : cases) {
        mission_State.missionOnDisk = c.onDisk;
        std::snprintf(mission_State.missionFile, sizeof mission_State.missionFile, "%s", c.file);
        cmap_TabMissionDraw(&canvas);
        EXPECT_STREQ(c.briefing, cmapscr_State.briefing) << c.onDisk << " " << c.file;
    }
    EXPECT_EQ(nullptr, fe_CmapBriefingText(nullptr));
    mission_State.missionOnDisk = 0;
    std::memcpy(mission_State.missionFile, savedFile, sizeof savedFile);
    mem_Free(text_State.missionBank);
    text_State.missionBank = saved;
    cmapscr_Reset();
    draw2d_Reset();
}
