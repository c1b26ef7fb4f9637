// The start's neighbour lists take the local player's object in: it stands free and outside every
// building while they are built (no medic on the way), and is held again afterwards.
#include "../world/world_fixture.h"
#include "mission/mission_start.h"

using namespace worldtest;

namespace {

struct MissionStartPlayer : WorldTest {
    DCB* put(DCB* slot, int32_t def, int32_t x) {
        *slot = DCB{};
        slot->def_index = def;
        slot->def = itemdef_Get(def);
        slot->pos[0] = x;
        return slot;
    }
};

TEST_F(MissionStartPlayer, ThePlayerGetsItsNeighboursAndIsHeldAgain) {
    DCB* player = put(&dcb_Arrays.people[0], kSoldier, 0);
    dcb_Arrays.peopleCount = 1;
    put(&dcb_Arrays.items[0], kBarrel, 1 << 16);
    dcb_Arrays.itemCount = 1;
    const struct {
        bool withPlayer;
        int32_t neighbours;  // the player's list: built (1) or left alone (-1)
    } cases[] = {{true, 1}, {false, -1}};
    for (const auto& c : cases) {
        player->flags = DCB_PLAYER_SLOT | DCB_HELD | DCB_IN_BUILDING;
        player->revive_word = 3;
        player->neighbour_count = -1;
        mission_RebuildNeighboursWithPlayer(c.withPlayer ? player : nullptr);
        EXPECT_EQ(c.neighbours, player->neighbour_count) << c.withPlayer;
        EXPECT_EQ(DCB_PLAYER_SLOT | DCB_HELD, player->flags & (DCB_PLAYER_SLOT | DCB_HELD)) << c.withPlayer;
        EXPECT_EQ(c.withPlayer ? 0u : DCB_IN_BUILDING, player->flags & DCB_IN_BUILDING);
        EXPECT_EQ(c.withPlayer ? 0 : 3, player->revive_word);
    }
}

}  // namespace
