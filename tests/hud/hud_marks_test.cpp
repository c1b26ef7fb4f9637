// The direction display and the marked objects: sectors of hits, the damage rings and their ageing,
// the marker tables fed by server messages 61 and 59, and the tracked objects.
#include <gtest/gtest.h>

#include <cmath>

#include "character/player.h"
#include "hud/hud.h"
#include "hud/hud_marks.h"
#include "hud/hud_state.h"
#include "hud/incoming.h"
#include "world/dcb.h"
#include "world/local_person.h"

namespace {

class HudMarks : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dcb_AllocArrays());
        dcb_ClearAll();
        hud_ResetState();
        self = &dcb_Arrays.people[0];
        self->def_index = 1;
        dcb_Arrays.people[1].def_index = 1;
        dcb_Arrays.peopleCount = 4;
        localperson_State.object = self;
        hud_TickDamageMarkers(1);
    }
    void TearDown() override {
        localperson_State.object = nullptr;
        dcb_ClearAll();
        hud_ResetState();
    }
    // A point 10 m away at `degrees` counterclockwise from the player's heading (yaw 0: +x).
    static void At(double degrees, int32_t out[3]) {
        out[0] = int32_t(std::cos(degrees * M_PI / 180) * 10 * 65536);
        out[1] = int32_t(std::sin(degrees * M_PI / 180) * 10 * 65536);
        out[2] = 0;
    }
    int32_t LitA() const {
        int32_t n = 0;
        for (uint8_t s : hud_State.ringA) n += s & 1;
        return n;
    }
    DCB* self = nullptr;
};

}  // namespace

TEST_F(HudMarks, HitsLightTheSectorTheyCameFrom) {
    struct Case {
        double degrees;
        int32_t sector;
    } cases[] = {{0, 2}, {20, 3}, {-20, 1}, {180, 8}};
    int32_t tick = 10;
    for (const Case& c : cases) {
        int32_t pos[3];
        At(c.degrees, pos);
        hud_AddDamageIndicator(nullptr, pos, 0);
        hud_TickDamageMarkers(++tick);
        EXPECT_EQ(1, hud_State.ringA[c.sector] & 1) << c.degrees;
        EXPECT_EQ(1, LitA()) << c.degrees;
        hud_TickDamageMarkers(tick += 62);  // gone after one second
        EXPECT_EQ(0, LitA());
    }
    // The heading turns the sectors with the player: a quarter turn left puts "ahead" behind-right.
    self->yaw = 0x40000000;
    int32_t pos[3];
    At(90, pos);
    hud_AddDamageIndicator(nullptr, pos, 1);
    hud_TickDamageMarkers(++tick);
    EXPECT_EQ(1, hud_State.ringB[2]);
    EXPECT_EQ(0, LitA());
}

TEST_F(HudMarks, AnOwnHitLightsEverySectorForOneSecondAndTheTableHolds128) {
    const int32_t pos[3] = {};
    hud_AddDamageIndicator(self, pos, 255);
    hud_TickDamageMarkers(2);
    EXPECT_EQ(12, LitA());
    hud_TickDamageMarkers(62);  // 61 ticks after the report: still lit
    EXPECT_EQ(12, LitA());
    hud_TickDamageMarkers(63);
    EXPECT_EQ(0, LitA());
    for (int32_t i = 0; i < 129; ++i) hud_AddDamageIndicator(nullptr, pos, 0);
    int32_t used = 0;
    for (const HudDamageMarker& d : hud_State.damage) used += d.life > 0;
    EXPECT_EQ(128, used);
}

TEST_F(HudMarks, MarkerCodesTablesAndAgeing) {
    struct Case {
        int32_t code;
        bool taken;
        uint32_t color;
    } cases[] = {{5, true, 0xff802020u}, {35, true, 0xff208020u}, {23, true, 0x00000000u}, {45, false, 0},
                 {24, false, 0},         {31, false, 0},          {32, false, 0},          {42, false, 0}};
    for (const Case& c : cases) {
        hud_ClearMarkers();
        hud_SetMarker(1, 3, c.code, 0);
        EXPECT_EQ(c.taken ? 1 : -1, hud_MarkerAt(0)->object) << c.code;
        if (c.taken) {
            EXPECT_EQ(c.color, hud_MarkerAt(0)->color) << c.code;
        }
    }
    hud_ClearMarkers();
    dcb_Arrays.people[2].def_index = 1;
    dcb_Arrays.people[2].pos[0] = 0x50000;
    hud_SetMarker(2, 3, 5, 0x10);  // table B
    hud_SetMarker(1, 3, 5, 0);     // table A
    EXPECT_EQ(2, hud_MarkerAt(256)->object);
    EXPECT_EQ(0x50000, hud_MarkerAt(256)->pose[0]);
    EXPECT_EQ(248, hud_MarkerAt(0)->life);
    hud_TickMarkers(247);
    EXPECT_EQ(1, hud_MarkerAt(0)->object);
    hud_TickMarkers(1);
    EXPECT_EQ(-1, hud_MarkerAt(0)->object);   // table A gone 248 ticks after its update
    EXPECT_EQ(2, hud_MarkerAt(256)->object);  // table B stays
    hud_SetMarker(2, 3, 5, 0x20);
    EXPECT_EQ(-1, hud_MarkerAt(256)->object);
}

TEST_F(HudMarks, MessagesSixtyOneAndFiftyNine) {
    const uint8_t mark[5] = {1, 0, 3, 5, 0x10};
    EXPECT_EQ(1, hud_OnMarkerMessage(mark, 5));
    EXPECT_EQ(1, hud_MarkerAt(256)->object);
    EXPECT_EQ(3, hud_MarkerAt(256)->icon);
    const uint8_t shortMark[4] = {1, 0, 3, 5};
    EXPECT_EQ(0, hud_OnMarkerMessage(shortMark, 4));
    // An index beyond the block or of an unused slot changes nothing.
    const uint8_t beyond[5] = {0xff, 0xff, 3, 5, 0}, unused[5] = {3, 0, 3, 5, 0};
    EXPECT_EQ(0, hud_OnMarkerMessage(beyond, 5));
    EXPECT_EQ(0, hud_OnMarkerMessage(unused, 5));
    for (int32_t i = 0; i < 512; ++i)
        if (i != 256) {
            EXPECT_EQ(-1, hud_MarkerAt(i)->object) << i;
        }
    EXPECT_EQ(1, hud_OnClearMarkersMessage(nullptr, 0));
    EXPECT_EQ(-1, hud_MarkerAt(256)->object);
}

TEST_F(HudMarks, TrackedObjectsRefreshInPlaceAndStopAtSixtyFour) {
    DCB* m = &dcb_Arrays.items[0];
    hud_NoteIncomingMissile(m, m->pos);
    m->pos[0] = 77;
    hud_NoteIncomingMissile(m, m->pos);
    EXPECT_EQ(1, hud_State.trackedCount);
    EXPECT_EQ(77, hud_State.tracked[0].pos[0]);
    for (int32_t i = 1; i < 70; ++i) hud_NoteIncomingMissile(&dcb_Arrays.items[i], dcb_Arrays.items[i].pos);
    EXPECT_EQ(64, hud_State.trackedCount);
}

TEST_F(HudMarks, ProjectionSlidesAMarkerToTheViewEdge) {
    HudView& v = hud_State.view;
    v.cx = 320 << 16, v.cy = 240 << 16, v.focal = 320 << 16, v.nearDepth = 0x8000;
    // Left plane: points with y > x (beyond 45 degrees left) are outside: n = (1, -1, 0)/sqrt2.
    const int32_t k = int32_t(0.70710678 * (1 << 22));
    v.planeNormal[0][0] = k, v.planeNormal[0][1] = -k;
    v.eye[0] = 0x10000;  // the player a metre in front of the eye
    int32_t inside[3] = {10 << 16, 1 << 16, 0};
    EXPECT_EQ(0, hud_ProjectMarker(inside));
    EXPECT_EQ(320 - 32, inside[0]);
    EXPECT_EQ(240, inside[1]);
    int32_t left[3] = {10 << 16, 40 << 16, 0};
    EXPECT_EQ(1, hud_ProjectMarker(left));
    EXPECT_NEAR(0, left[0], 2);  // on the left edge of a 90-degree view
    int32_t behind[3] = {-5 << 16, 0, 0};
    EXPECT_EQ(1, hud_ProjectMarker(behind));
}
