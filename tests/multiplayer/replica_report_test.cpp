// The replica report: one line per person that carries a player slot, in array order, with the
// health level and the score list's values; slot filters and a short buffer keep whole lines.
#include "client/replica_report.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "character/player.h"
#include "world/dcb.h"
#include "world/itemdef.h"

namespace {

class ReplicaReport : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(1, dcb_AllocArrays());
        def_.hp = 100;
        // {index, slot, hit points}: a player at full health, one hurt, one nearly dead; an AI
        // person without a player slot and a freed record are not reported.
        const struct {
            int index, slot, hp;
            bool playerSlot;
        } people[] = {{2, 1, 100, true}, {4, 3, 50, true}, {5, 0, 10, true}, {6, 255, 100, false}};
        for (const auto& p : people) {
            DCB& o = dcb_Arrays.people[p.index];
            o.def = &def_;
            o.def_index = 1;
            o.owner_slot = static_cast<uint8_t>(p.slot);
            o.hit_points = static_cast<int16_t>(p.hp);
            o.flags = p.playerSlot ? uint32_t{DCB_PLAYER_SLOT} : 0u;
            o.pos[0] = 65536 * p.index;
            o.pos[1] = -7;
            o.pos[2] = 3;
        }
        dcb_Arrays.peopleCount = 8;
    }
    void TearDown() override { dcb_FreeArrays(); }
    ItemDef def_{};
};

TEST_F(ReplicaReport, OneLinePerPlayerPersonWithLevelAndScore) {
    const ReplicaScore scores[] = {{3, 7, 2}, {9, 1, 1}};
    char out[1024];
    EXPECT_EQ(3, replica_FormatPeople(out, sizeof out, scores, 2, 0));
    EXPECT_STREQ(
        "person 2 slot 1 pos 131072 -7 3 level 2 score 0 0\n"
        "person 4 slot 3 pos 262144 -7 3 level 1 score 7 2\n"
        "person 5 slot 0 pos 327680 -7 3 level 0 score 0 0\n",
        out);
}

TEST_F(ReplicaReport, SlotMaskAndShortBufferKeepWholeLines) {
    char out[1024];
    EXPECT_EQ(1, replica_FormatPeople(out, sizeof out, nullptr, 0, uint64_t{1} << 3));
    EXPECT_STREQ("person 4 slot 3 pos 262144 -7 3 level 1 score 0 0\n", out);
    // Room for one line and a half: the second line is left out whole.
    const size_t one = std::strlen("person 2 slot 1 pos 131072 -7 3 level 2 score 0 0\n");
    char small[80];
    ASSERT_LT(one + 1, sizeof small);
    EXPECT_EQ(1, replica_FormatPeople(small, one + 20, nullptr, 0, 0));
    EXPECT_EQ(one, std::strlen(small));
    EXPECT_EQ(0, replica_FormatPeople(small, 1, nullptr, 0, 0));
    EXPECT_STREQ("", small);
    EXPECT_EQ(0, replica_FormatPeople(nullptr, 10, nullptr, 0, 0));
}

}  // namespace
