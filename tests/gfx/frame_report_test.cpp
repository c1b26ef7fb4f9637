/*
 * Checks that what is noted while a frame is drawn can be read once framerep_EndFrame has closed
 * that frame. The tests switch noting on, add notes with framerep_Note or framerep_NoteOnce, end
 * the frame and read it back through framerep_Find, framerep_Text or framerep_State. That state is
 * global, so the fixture resets it before and after each test.
 */
#include "gfx/frame_report.h"

#include <gtest/gtest.h>

#include <string>

namespace {

struct FrameReportTest : ::testing::Test {
    void SetUp() override { framerep_Reset(); }
    void TearDown() override { framerep_Reset(); }
};

TEST_F(FrameReportTest, APresentKeepsWhatTheFrameNotedAndStartsAnEmptyOne) {
    framerep_Note(FDRAW_PERSON, "SOLD01", "sold01.3di");  // off: nothing kept
    framerep_Enable(true);
    framerep_Note(FDRAW_PERSON, "SOLD01", "sold01.3di");
    framerep_Note(FDRAW_HUD, "ammo", "30/90", 30);
    framerep_Note(FDRAW_PERSON, "SOLD02", "");
    EXPECT_TRUE(framerep_State.last.empty());
    framerep_EndFrame();
    EXPECT_EQ(framerep_State.frames, 1);
    EXPECT_EQ(framerep_Find(FDRAW_PERSON).size(), 2u);
    ASSERT_EQ(framerep_Find(FDRAW_HUD, "ammo").size(), 1u);
    EXPECT_EQ(framerep_Find(FDRAW_HUD, "ammo")[0]->value, 30);
    // Notes keep their order, an empty text is written as "-", and a person line carries one
    // number more than the others.
    EXPECT_EQ(framerep_Text(), "person SOLD01 sold01.3di 0 0\nhud ammo 30/90 30\nperson SOLD02 - 0 0\n");
    framerep_EndFrame();  // a frame that drew nothing
    EXPECT_TRUE(framerep_Find(FDRAW_PERSON).empty());
    EXPECT_EQ(framerep_Text(), "");
}

TEST_F(FrameReportTest, AThingDrawnInSeveralPassesIsNotedOnceAFrame) {
    framerep_Enable(true);
    // Identity is the address, not the value: both are 0 and still count as two things.
    const int soldier = 0, hut = 0;
    for (int pass = 0; pass < 3; ++pass) {  // main pass, shadow, reflection: the first pass's height
        // The passes offer 57, 56 and 55, and the first one stays.
        framerep_NoteOnce(&soldier, FDRAW_PERSON, "SOLD01", "sold01.3di", 0, 57 - pass);
        framerep_NoteOnce(&hut, FDRAW_OBJECT, "HUT", "hut01.3di");
    }
    framerep_NoteOnce(nullptr, FDRAW_OBJECT, "ANON");  // no identity: every note kept
    framerep_NoteOnce(nullptr, FDRAW_OBJECT, "ANON");
    framerep_EndFrame();
    EXPECT_EQ(framerep_Text(),
              "person SOLD01 sold01.3di 0 57\nobject HUT hut01.3di 0\nobject ANON - 0\nobject ANON - 0\n");
    ASSERT_EQ(framerep_Find(FDRAW_PERSON).size(), 1u);
    EXPECT_EQ(framerep_Find(FDRAW_PERSON)[0]->who, &soldier);
    framerep_NoteOnce(&soldier, FDRAW_PERSON, "SOLD01", "sold01.3di");  // the next frame notes it again
    framerep_EndFrame();
    EXPECT_EQ(framerep_Find(FDRAW_PERSON, "SOLD01").size(), 1u);
}

TEST_F(FrameReportTest, NotesPastTheLimitAreCountedAndLongTextsCut) {
    framerep_Enable(true);
    const std::string longName(100, 'n');
    // Three notes more than fit, so exactly three are dropped, and the 100-letter name keeps 31.
    for (int32_t i = 0; i < kFrameReportMaxNotes + 3; ++i) framerep_Note(FDRAW_OBJECT, longName.c_str());
    framerep_EndFrame();
    EXPECT_EQ(int32_t(framerep_State.last.size()), kFrameReportMaxNotes);
    EXPECT_EQ(framerep_State.lastDropped, 3);
    EXPECT_EQ(std::string(framerep_State.last[0].name), longName.substr(0, 31));
    EXPECT_NE(framerep_Text().find("dropped 3\n"), std::string::npos);
    EXPECT_STREQ(framerep_KindName(FDRAW_KIND_COUNT), "?");
}

}  // namespace
