// Collision volumes: the plane test, push-out, the ladder margin, hazards on host and in single
// player, doors and AI movers, and the interior volumes behind the indoor flag and hit words.
#include <algorithm>
#include <memory>
#include <vector>

#include "box_model.h"
#include "coll_fixture.h"
#include "gfx/model.h"
#include "model_seed.h"
#include "platform/bytes.h"
#include "units.h"
#include "world/element.h"
#include "world/local_person.h"
#include "world/volume.h"
#include "world/world_state.h"
#include "world_fixture.h"

using namespace worldtest;
using fixtures::writeBoxVolume;

namespace {

using testcoll::TestModel;

// Stands one hut in decoration slot 3 at x = 100 units and gives it an empty test model, which
// each test fills with axis-aligned boxes. A test then either sends a point through collide and
// reads the result, push vector and touch bits, or places an object, runs world_UpdateIndoorState
// and reads the flags and hit words it leaves. The base SetUp has to run first, because it
// allocates the arrays and definitions used here. The slot number matters: it comes back in the
// hit words as 3 << 20.
struct VolumeTest : WorldTest {
    std::unique_ptr<TestModel> model = std::make_unique<TestModel>();
    DCB* building = nullptr;
    void SetUp() override {
        WorldTest::SetUp();
        world_State.moverIsPlayer = 1;
        // Four records cover slots 0 to 3, so the hut in the last one is counted while the three
        // before it stay empty.
        dcb_Arrays.decorationCount = 4;
        building = &dcb_Arrays.decorations[3];
        building->def_index = kHut;
        building->def = itemdef_Get(kHut);
        building->radius = 32 * U;
        building->pos[0] = 100 * U;
        building->model = &model->node;
    }
    // Tests a single point against the hut. x is measured from the hut's position with y and z at
    // 0, so x = U lands on the +x face of a unit box.
    int32_t collide(int32_t x, int32_t pad, int32_t mode, int32_t push[4], uint32_t* touch) {
        const int32_t points[1][4] = {{100 * U + x, 0, 0, 0}};
        const int32_t pads[1] = {pad};
        return world_CollideVolumes(points, pads, 1, building, push, touch, mode);
    }
};

TEST_F(VolumeTest, PlaneTestAndPushOut) {
    model->build({{{VOL_SOLID, 0, {-U, -U, -U}, {U, U, U}}}});
    int32_t push[4];
    uint32_t touch;
    EXPECT_EQ(0, collide(U, 0, 0, push, &touch));  // on the face: outside
    // The nearest face is +x, U - U/2 = U/2 away. The push has the opposite sign to the way out,
    // hence -U/2.
    EXPECT_EQ(1, collide(U / 2, 0, 0, push, &touch));
    EXPECT_EQ(-U / 2, push[0]);
    EXPECT_EQ(0, push[1]);
    // The pad moves the face from U out to 1.5 U, which leaves the point at 1.25 U a quarter unit
    // deep.
    EXPECT_EQ(1, collide(U + U / 4, U / 2, 0, push, &touch));  // the pad reaches in
    EXPECT_EQ(-U / 4, push[0]);
    EXPECT_EQ(0, collide(5 * U, 0, 0, push, &touch));
}

TEST_F(VolumeTest, LadderMarginOnlyOnLadderOrRemoteOnHost) {
    model->build({{{VOL_LADDER, 0, {-U, -U, -U}, {U, U, U}}}});
    const struct {
        int32_t mode;
        uint32_t touch;
    } cases[] = {{0, 0}, {MOVER_ON_LADDER, TOUCH_LADDER}, {MOVER_REMOTE_ON_HOST, TOUCH_LADDER}, {MOVER_PLAYER, 0}};
    for (const auto& c : cases) {
        int32_t push[4];
        uint32_t touch;
        // With no pad the point is U/4 outside the ladder box, so only an added margin can report
        // a touch.
        collide(U + U / 4, 0, c.mode, push, &touch);
        EXPECT_EQ(c.touch, touch) << c.mode;
    }
}

TEST_F(VolumeTest, HazardsSolidInSinglePlayerTouchOnNetworkedHost) {
    const struct {
        int32_t kind;
        uint32_t touch;
    } kinds[] = {{VOL_HAZARD_HEAVY, TOUCH_HAZARD_HEAVY},
                 {VOL_HAZARD_MEDIUM, TOUCH_HAZARD_MEDIUM},
                 {VOL_HAZARD_LIGHT, TOUCH_HAZARD_LIGHT}};
    for (const auto& k : kinds) {
        model = std::make_unique<TestModel>();
        // Replacing the model frees the old node, so the hut must be pointed at the new one before
        // the next query.
        building->model = &model->node;
        model->build({{{k.kind, 0, {-U, -U, -U}, {U, U, U}}}});
        int32_t push[4];
        uint32_t touch;
        server_SetNetworked(0);
        server_SetHost(0);
        EXPECT_EQ(1, collide(0, 0, 0, push, &touch));
        EXPECT_EQ(0u, touch);
        server_SetNetworked(1);
        server_SetHost(1);
        // The same point at the box's middle now gets through: the hazard reports its kind in the
        // touch bits instead of blocking.
        EXPECT_EQ(0, collide(0, 0, 0, push, &touch));
        EXPECT_EQ(k.touch, touch);
    }
}

TEST_F(VolumeTest, OpenDoorNeverBlocksAiMovers) {
    ItemDef* hut = itemdef_Get(kHut);
    hut->kind.doors.numDoors = 1;
    // Makes the second list of boxes the door. The first list is empty, so nothing else can block
    // the mover.
    hut->kind.doors.firstDoor = 1;
    model->build({{}, {{VOL_SOLID, 0, {-U, -U, -U}, {U, U, U}}}});
    // This word ties the door to animation element 5, and the element count of 6 below covers that
    // slot.
    building->class_state.words[kDoorSlotWord] = 5;
    world_State.animElementCount = 6;
    int32_t push[4];
    uint32_t touch;
    for (int32_t state : {0, 1, 2, 3}) {
        world_State.animElements[5].state = state;
        world_State.moverIsPlayer = 0;
        // An AI mover passes in states 1 and 2 and is stopped in 0 and 3, while the player is
        // stopped in all four.
        EXPECT_EQ(state == 1 || state == 2 ? 0 : 1, collide(0, 0, 0, push, &touch)) << state;
        world_State.moverIsPlayer = 1;
        EXPECT_EQ(1, collide(0, 0, MOVER_PLAYER, push, &touch)) << state;
    }
}

TEST_F(VolumeTest, InteriorFlagsHitWordsAndTheBuildingsOwnWord) {
    // Both crate positions also lie inside the 64-unit box of the fourth list, yet that box must
    // add neither a second hit word nor the indoor flag.
    model->build({{{VOL_SOLID, 0, {10 * U, 10 * U, 10 * U}, {11 * U, 11 * U, 11 * U}}},
                  {{VOL_INTERIOR, 0, {-4 * U, -4 * U, -4 * U}, {4 * U, 4 * U, 4 * U}},
                   {VOL_INTERIOR, 2, {-8 * U, -8 * U, -8 * U}, {-5 * U, 8 * U, 8 * U}}},
                  {},
                  {{VOL_INTERIOR, 0, {-64 * U, -64 * U, -64 * U}, {64 * U, 64 * U, 64 * U}}}});
    dcb_Arrays.itemCount = 1;
    DCB* crate = &dcb_Arrays.items[0];
    crate->def_index = kBarrel;
    crate->def = itemdef_Get(kBarrel);
    crate->pos[0] = 100 * U;
    world_UpdateIndoorState(crate);
    EXPECT_TRUE(crate->flags & DCB_IN_BUILDING);
    // The hut's slot 3 starts at bit 20 and the list index 1 at bit 12. The box's place within its
    // list is not in the word, so the second box gives the same value below.
    EXPECT_EQ(3 << 20 | 1 << 12, crate->volume_hits[0]);
    EXPECT_EQ(0, crate->volume_hits[1]);
    crate->pos[0] = 94 * U;  // only the volume whose flags word has bit 1 set
    // 94 - 100 = -6 falls in the second box's -8 to -5 span. The hit is still recorded, but the
    // indoor flag left by the previous update has to go.
    world_UpdateIndoorState(crate);
    EXPECT_FALSE(crate->flags & DCB_IN_BUILDING);
    EXPECT_EQ(3 << 20 | 1 << 12, crate->volume_hits[0]);
    // A building asked for itself copies its own volume word (when another building exists) and is
    // tested against nothing.
    dcb_Arrays.decorations[0].def_index = kHut;
    dcb_Arrays.decorations[0].def = itemdef_Get(kHut);
    dcb_ObjectsChanged();  // written into the record directly
    building->class_state.words[kOwnVolumeWord] = 0x12345000;
    world_UpdateIndoorState(building);
    EXPECT_EQ(0x12345000, building->volume_hits[0]);
    EXPECT_FALSE(building->flags & DCB_IN_BUILDING);
    // The bare-point query: pad 0.5 reaches the face.
    int32_t hits[4], count = 0;
    const int32_t point[3] = {100 * U + 4 * U + U / 4, 0, 0};
    world_QueryBuildingVolumes(point, hits, &count);
    EXPECT_EQ(1, count);
    EXPECT_EQ(3 << 20 | 1 << 12, hits[0]);
    const int32_t away[3] = {0, 0, 0};
    // count still holds 1 from the query before, so 0 also shows that the query resets it. The
    // point is 100 units off, beyond the hut's radius of 32.
    world_QueryBuildingVolumes(away, hits, &count);
    EXPECT_EQ(0, count);
}

// The indoor test visits the buildings the world holds, kept as they come and go: a copy of the
// hut shelters the crate once the hut is deleted, and with both gone nothing does.
TEST_F(VolumeTest, BuildingListFollowsCopiesAndDeletions) {
    model->build({{{VOL_INTERIOR, 8, {-4 * U, -4 * U, -4 * U}, {4 * U, 4 * U, 4 * U}}}});
    dcb_Arrays.itemCount = 1;
    DCB* crate = &dcb_Arrays.items[0];
    crate->def_index = kBarrel;
    crate->def = itemdef_Get(kBarrel);
    crate->pos[0] = 100 * U;
    // SetUp wrote slot 3 directly, so the building list has to be told before it is read. The copy
    // and deletions below need no such call.
    dcb_ObjectsChanged();
    EXPECT_EQ(std::vector<int32_t>{3}, dcb_Buildings());
    DCB* copy = dcb_CopyToPool(building);
    ASSERT_NE(nullptr, copy);
    const int32_t at = int32_t(copy - dcb_Arrays.decorations);
    // The copy may land on either side of slot 3, and the list is expected in ascending slot
    // order.
    EXPECT_EQ((std::vector<int32_t>{std::min(at, 3), std::max(at, 3)}), dcb_Buildings());
    dcb_Delete(building);
    EXPECT_EQ(std::vector<int32_t>{at}, dcb_Buildings());
    world_UpdateIndoorState(crate);
    EXPECT_TRUE(crate->flags & DCB_IN_BUILDING);
    dcb_Delete(copy);
    EXPECT_TRUE(dcb_Buildings().empty());
    world_UpdateIndoorState(crate);
    EXPECT_FALSE(crate->flags & DCB_IN_BUILDING);
}

TEST_F(VolumeTest, LocalPlayerCollectsTheVolumeFlags) {
    model->build({{{VOL_INTERIOR, 8, {-4 * U, -4 * U, -4 * U}, {4 * U, 4 * U, 4 * U}}}});
    DCB* player = &dcb_Arrays.people[0];
    player->def_index = kSoldier;
    player->def = itemdef_Get(kSoldier);
    player->pos[0] = 100 * U;
    localperson_State.object = player;
    world_UpdateIndoorState(player);
    // Bits 1 and 2 of the volume's flags arrive inverted: 8 ^ 6 = 14.
    EXPECT_EQ(8u ^ 6u, dcb_State.indoorFlags);
    EXPECT_TRUE(player->flags & DCB_IN_BUILDING);
    player->pos[0] = 0;
    world_UpdateIndoorState(player);
    // Outside every volume the result is plain 0, not 0 ^ 6.
    EXPECT_EQ(0u, dcb_State.indoorFlags);
    EXPECT_FALSE(player->flags & DCB_IN_BUILDING);
}

}  // namespace

// The building location follows the object's first volume hit to the building's definition: its
// "music" value, or -1 wherever the location boxes should decide instead.
TEST_F(VolumeTest, BuildingLocationFromTheFirstVolumeHit) {
    model->build({{{VOL_INTERIOR, 0, {-4 * U, -4 * U, -4 * U}, {4 * U, 4 * U, 4 * U}}}});
    ItemDef* hut = itemdef_Get(kHut);
    const int16_t music = hut->music;
    dcb_Arrays.itemCount = 1;
    DCB* crate = &dcb_Arrays.items[0];
    crate->def_index = kBarrel;
    crate->def = itemdef_Get(kBarrel);
    struct Case {
        int32_t x;
        int16_t music;
        int32_t location;
    };
    // A hit with music 7 gives 7, music 0 counts as none, and a crate away from the hut has no hit
    // to follow.
    const Case cases[] = {{100, 7, 7}, {100, 0, -1}, {0, 7, -1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.x);
        hut->music = c.music;
        crate->pos[0] = c.x * U;
        // The location is read from the hit word, so the update has to run after each move.
        world_UpdateIndoorState(crate);
        EXPECT_EQ(c.location, world_BuildingLocation(crate));
    }
    crate->volume_hits[0] = int32_t(0xFFF00000u);  // a decoration index past the array
    EXPECT_EQ(-1, world_BuildingLocation(crate));
    // Slot 2 is below the decoration count of 4, so a range check alone would let it through.
    crate->volume_hits[0] = 2 << 20;  // an empty decoration slot
    EXPECT_EQ(-1, world_BuildingLocation(crate));
    EXPECT_EQ(-1, world_BuildingLocation(nullptr));
    hut->music = music;
}
