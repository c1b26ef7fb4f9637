// The gunship flight settings file: conversions, first-match keys, refused spin times, re-reads.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ai/gunship.h"
#include "engine/util.h"
#include "gunship_ctrl_writer.h"
#include "scratch.h"

namespace {

// The log hook is a plain function pointer with no context argument, so captured lines go to this
// file-level vector. It outlives each test, which is why SetUp empties it.
std::vector<std::string> g_ctrlLog;
int ctrlTestLog(const char* line) {
    g_ctrlLog.emplace_back(line);
    return 0;
}

class GunshipCtrl : public ::testing::Test {
protected:
    void SetUp() override {
        gunship_Reset();
        g_ctrlLog.clear();
        gunship_State.log = ctrlTestLog;
    }
    void TearDown() override { gunship_Reset(); }
    // The ASSERT returns only from this helper: if the write fails, nothing is loaded and the
    // calling test still runs on to its own checks.
    void load(const std::vector<fixtures::GunshipCtrlLine>& lines) {
        ASSERT_TRUE(fixtures::writeGunshipCtrl(dir.file("t4ctrl.cfg"), lines));
        gunship_LoadCtrl();
    }
    // Built anew with the fixture for each test, so a settings file written by one test is not
    // there for the next.
    testutil::ScratchDir dir;
};

TEST_F(GunshipCtrl, MissingFileKeepsEverything) {
    // 5 differs from the built-in 7, so a load that fell back to defaults would show.
    gunship_State.ctrl.spinUpTime = 5;
    gunship_LoadCtrl();
    EXPECT_EQ(gunship_State.ctrl.spinUpTime, 5);
    EXPECT_EQ(gunship_State.ctrl.lowAlt, 983040);
    EXPECT_TRUE(g_ctrlLog.empty());
}

TEST_F(GunshipCtrl, LowerCaseSpinUpTruncatesAndLeavesTheRest) {
    load({{"rotorspinuptime", "3.9"}});
    GunshipCtrlSettings expected;
    expected.spinUpTime = 3;
    const GunshipCtrlSettings& s = gunship_State.ctrl;
    EXPECT_EQ(s.spinUpTime, 3);
    EXPECT_EQ(s.spinDnTime, expected.spinDnTime);
    EXPECT_EQ(s.medPitchEndP, expected.medPitchEndP);
    EXPECT_EQ(s.maxSideLeft, -46800);
    EXPECT_FLOAT_EQ(s.fdragConst, 0.98f);
}

TEST_F(GunshipCtrl, Conversions) {
    load({{"// a comment", ""},
          {"crslooppitchendp", "100.7"},
          {"medloopfadeinstart", "20.9"},
          {"TAVO_MAX_SIDE", "50"},
          {"TAVO_ALT_TIME", "abc"},
          {"TAVO_LOW_ALT", "10.5"},
          {"TAVO_MAX_VERT_SPEED", "-100"},
          {"TAVO_MAX_FORWARD", "1e300"},
          {"TAVO_LDRAG_CONST", "0.5"},
          {"unknownkey", "3"}});
    const GunshipCtrlSettings& s = gunship_State.ctrl;
    // These two percentages lose their fraction before scaling: 100.7 becomes 100, times 655 is
    // 65500, and 20.9 becomes 20, giving 13100.
    EXPECT_EQ(s.crsPitchEndP, 65500);
    EXPECT_EQ(s.medFadeInStart, 13100);
    // One key sets both limits, the left one as the negative of the right.
    EXPECT_EQ(s.maxSideRight, 29265);
    EXPECT_EQ(s.maxSideLeft, -29265);
    EXPECT_EQ(s.altTime, 1);
    // Altitudes keep their fraction, unlike the percentages: 10.5 x 65536 = 688128.
    EXPECT_EQ(s.lowAlt, 688128);
    EXPECT_EQ(s.maxVertSpeed, -577);     // -100 x 21501 / 3720 = -577.98, toward zero
    EXPECT_EQ(s.maxForward, INT32_MAX);  // saturates instead of overflowing
    EXPECT_FLOAT_EQ(s.ldragConst, 0.5f);
}

TEST_F(GunshipCtrl, RefusesSpinTimesAtOrBelowZero) {
    load({{"RotorSpinUpTime", "0"}, {"RotorSpinDnTime", "-3"}});
    // A refused value leaves the setting as it was, here the built-in 7 and 16, and logs one line
    // per key.
    EXPECT_EQ(gunship_State.ctrl.spinUpTime, 7);
    EXPECT_EQ(gunship_State.ctrl.spinDnTime, 16);
    ASSERT_EQ(g_ctrlLog.size(), 2u);
    EXPECT_NE(g_ctrlLog[0].find("RotorSpinUpTime 0 refused"), std::string::npos) << g_ctrlLog[0];
}

TEST_F(GunshipCtrl, ReReadChangesOnlyTheKeysPresent) {
    load(fixtures::sampleGunshipCtrl());
    EXPECT_EQ(gunship_State.ctrl.spinUpTime, 4);
    EXPECT_EQ(gunship_State.ctrl.medAlt, 18 * 65536);
    // This writes the same file name again with a single key. Loading does not go back to defaults
    // first, so the 4 and 18.0 from the first read must survive.
    load({{"RotorSpinDnTime", "9"}});
    EXPECT_EQ(gunship_State.ctrl.spinUpTime, 4);
    EXPECT_EQ(gunship_State.ctrl.medAlt, 18 * 65536);
    EXPECT_EQ(gunship_State.ctrl.spinDnTime, 9);
}

TEST_F(GunshipCtrl, TheWrittenDefaultsStoreTheBuiltInValues) {
    gunship_State.ctrl = GunshipCtrlSettings{};
    // Moved off the built-in 7 so that the spinUpTime check passes only if the file was really
    // read.
    gunship_State.ctrl.spinUpTime = 1;
    load(fixtures::gunshipCtrlDefaults());
    const GunshipCtrlSettings d;
    const GunshipCtrlSettings& s = gunship_State.ctrl;
    EXPECT_EQ(s.lowAlt, d.lowAlt);
    EXPECT_EQ(s.highAlt, d.highAlt);
    EXPECT_EQ(s.spinUpTime, d.spinUpTime);
    EXPECT_EQ(s.medFadeOutEnd, d.medFadeOutEnd);
    EXPECT_EQ(s.crsPitchStartP, d.crsPitchStartP);
    EXPECT_EQ(s.maxVertSpeed, d.maxVertSpeed);
    EXPECT_EQ(s.minVertSpeed, d.minVertSpeed);
    EXPECT_EQ(s.maxVertAccel, d.maxVertAccel);
    EXPECT_EQ(s.altTime, d.altTime);
}

TEST_F(GunshipCtrl, NullLineAndEmptyLineReturnZero) {
    // Null has to be caught before the line is read; the zeroed line below covers one with no
    // content.
    EXPECT_EQ(gunship_ParseCtrlLine(nullptr, 3), 0);
    TokenLine empty{};
    EXPECT_EQ(gunship_ParseCtrlLine(&empty, 1), 0);
}

}  // namespace
