// The start's neighbour lists take the local player's object in: it stands free and outside every
// building while they are built (no medic on the way), and is held again afterwards. Single play's
// own server answers the start's loaded report on its next frame: from then on the player stands
// free, and the periodic gathering gives it a list of its own.
#include "../common/units.h"
#include "../world/world_fixture.h"
#include "client/client.h"
#include "mission/mission_start.h"
#include "program/mission_frame.h"
#include "server/server_frame.h"
#include "world/local_person.h"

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

TEST_F(MissionStartPlayer, AfterTheLoadedAnswerThePeriodicGatheringGivesThePlayerItsOwnList) {
    // The player comes first among the people, so a player left out of the gathering keeps a list
    // that starts where the enemy's list is now written.
    DCB* player = put(&dcb_Arrays.people[0], kSoldier, 0);
    DCB* enemy = put(&dcb_Arrays.people[1], kSoldier, 100 * U);
    dcb_Arrays.peopleCount = 2;
    DCB* ownBarrel = put(&dcb_Arrays.items[0], kBarrel, 1 * U);
    DCB* enemyBarrel = put(&dcb_Arrays.items[1], kBarrel, 101 * U);
    dcb_Arrays.itemCount = 2;
    localperson_State.object = player;
    // The program's single play runs its client over a loopback link to its own server, whose
    // handler takes no loaded report from a host's own player outside a networked game: the link
    // changes nothing here (only the report looks at it, and only at whether there is one).
    alignas(16) unsigned char linkMarker[64] = {};
    MsgConnection* const loopback = reinterpret_cast<MsgConnection*>(linkMarker);
    const struct {
        int32_t networked;
        bool link;
        bool held;  // after the frame: a networked game's answer comes over its link, not here
    } cases[] = {{0, false, false}, {0, true, false}, {1, false, true}};
    for (const auto& c : cases) {
        server_SetNetworked(c.networked);
        server_SetHost(1);
        srvframe_Reset();
        missionclock_State.paused = 1;  // the cadence of the lists runs while nothing else does
        player->flags = DCB_PLAYER_SLOT;
        mission_RebuildNeighboursWithPlayer(player);
        ASSERT_EQ(1, enemy->neighbour_count);
        ASSERT_EQ(enemyBarrel, enemy->neighbours[0]);
        client_State.connection = c.link ? loopback : nullptr;
        server_NoteOwnMissionLoaded();
        client_State.connection = nullptr;
        server_Frame();
        EXPECT_EQ(c.held, (player->flags & DCB_HELD) != 0) << c.networked << " link " << c.link;
        for (int32_t step = 0; step < 33; ++step) frame_WorldTick(step);  // one periodic gathering
        if (c.held) continue;
        ASSERT_EQ(1, player->neighbour_count);
        EXPECT_EQ(ownBarrel, player->neighbours[0]);
        ASSERT_EQ(1, enemy->neighbour_count);
        EXPECT_EQ(enemyBarrel, enemy->neighbours[0]);
    }
    missionclock_State.paused = 0;
    server_SetNetworked(0);
    server_SetHost(0);
}

}  // namespace
