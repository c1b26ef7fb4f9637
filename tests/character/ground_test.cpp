// Ground and hull probes: the ground under a person among crates, powerups, buildings with doors
// and hidden parts; the push out of solid volumes; the slope and the ladder test.
#include <gtest/gtest.h>

#include <memory>

#include "coll_fixture.h"
#include "terrain/trn.h"
#include "units.h"
#include "world/dcb.h"
#include "world/ground.h"
#include "world/volume.h"

namespace {

using Vol = testcoll::TestModel::Vol;

// A box volume of kind `kind`, `half` wide around the object and from 0 up to `top`.
Vol box(int32_t kind, int32_t top, int32_t half = U / 2) { return {kind, 0, {-half, -half, 0}, {half, half, top}}; }

// Holds a model, its item definition and the object that points at both. object.def is the address
// of this instance's own def, so a Thing must stay where it was built and outlive each probe that
// sees it. The outer vector lists the model's parts, the inner ones the volumes of each part.
struct Thing {
    std::unique_ptr<testcoll::TestModel> model = std::make_unique<testcoll::TestModel>();
    ItemDef def{};
    DCB object{};
    Thing(const std::vector<std::vector<Vol>>& parts, uint32_t attributes, int32_t x = 0) {
        model->build(parts);
        def.attributes = attributes;
        object.def_index = 1;
        object.def = &def;
        object.model = &model->node;
        object.radius = 4 * U;
        object.pos[0] = x;
    }
};

// A new fixture is built for each test, so person starts zeroed: at the origin, without
// neighbours, flags or parent.
struct GroundTest : ::testing::Test {
    DCB person{};
    std::vector<DCB*> near;
    void SetUp() override { math_InitSinTable(); }
    // person borrows near's storage, so the pointer is taken only after the last push_back, which
    // may reallocate.
    void see(std::initializer_list<Thing*> things) {
        near.clear();
        for (Thing* t : things) near.push_back(&t->object);
        person.neighbours = near.data();
        person.neighbour_count = static_cast<int32_t>(near.size());
    }
    // The two zeros are offsets from the person, not world coordinates: with the person at 3 * U
    // the terrain test expects the height at 3 * U.
    int32_t ground(int32_t includeAll = 0) { return organic_FindGround(&person, 0, 0, 2 * U, U / 4, includeAll); }
};

TEST_F(GroundTest, WithoutNeighboursTheTerrainOrZeroIndoors) {
    person.pos[0] = 3 * U;
    // A parent is set beforehand to show that finding no object underfoot clears it.
    person.parent = &person;
    EXPECT_EQ(trn_GetHeightSmooth(3 * U, 0), ground());
    EXPECT_EQ(nullptr, person.parent);
    person.flags = DCB_IN_BUILDING;
    EXPECT_EQ(0, ground());
}

TEST_F(GroundTest, CratesThatCanBeStoodOn) {
    Thing crate({{box(VOL_SOLID, U)}}, ITEMATTR_LANDABLE);
    Thing powerup({{box(VOL_SOLID, 3 * U / 2)}}, ITEMATTR_LANDABLE | ITEMATTR_POWERUP);
    Thing plain({{box(VOL_SOLID, 3 * U / 2)}}, 0);
    Thing ladder({{box(VOL_LADDER, 3 * U / 2)}}, ITEMATTR_LANDABLE);
    Thing twin({{box(VOL_SOLID, U)}}, ITEMATTR_LANDABLE);
    Thing aside({{box(VOL_SOLID, 3 * U / 2)}}, ITEMATTR_LANDABLE, 10 * U);
    // Volumes that must be ignored are 3 * U / 2 high against the crate's U, so counting one by
    // mistake would change the height. The twin has the crate's height, so only the parent tells
    // which of them won.
    const struct {
        const char* what;
        std::vector<Thing*> things;
        int32_t includeAll;
        int32_t height;
        DCB* parent;
    } cases[] = {
        {"a crate: its top", {&crate}, 0, U, &crate.object},
        {"a powerup is never ground", {&crate, &powerup}, 1, U, &crate.object},
        {"not landable", {&crate, &plain}, 0, U, &crate.object},
        {"not landable, all asked for", {&crate, &plain}, 1, 3 * U / 2, &plain.object},
        {"a ladder is not solid", {&crate, &ladder}, 0, U, &crate.object},
        {"a tie goes to the later one", {&crate, &twin}, 0, U, &twin.object},
        {"out of reach", {&aside}, 0, 0, nullptr},
    };
    for (const auto& c : cases) {
        near.assign(c.things.size(), nullptr);
        for (size_t i = 0; i < c.things.size(); ++i) near[i] = &c.things[i]->object;
        person.neighbours = near.data();
        person.neighbour_count = static_cast<int32_t>(near.size());
        EXPECT_EQ(c.height, ground(c.includeAll)) << c.what;
        EXPECT_EQ(c.parent, person.parent) << c.what;
    }
}

TEST_F(GroundTest, DoorAndHiddenPartsAreNeverGround) {
    // part 0 a door (2.0 high), part 1 a floor at 0.5, part 3 hidden (1.5)
    Thing building({{box(VOL_SOLID, 2 * U)}, {box(VOL_SOLID, U / 2)}, {}, {box(VOL_SOLID, 3 * U / 2)}}, 0);
    // The definition has no landable attribute, so the probes below pass 1 to have its parts
    // considered at all.
    building.def.category = ITEM_BUILDING;
    building.def.kind.doors.numDoors = 1;
    building.def.kind.doors.firstDoor = 0;
    // With part 0 as a door and part 3 hidden, the floor at U / 2 is the highest left. Without the
    // door count, part 0 gives 2 * U.
    see({&building});
    EXPECT_EQ(U / 2, ground(1));
    building.def.kind.doors.numDoors = 0;
    EXPECT_EQ(2 * U, ground(1));
}

TEST_F(GroundTest, HullProbeContactAndTheFirstPointInReach) {
    Thing crate({{box(VOL_SOLID, U)}}, 0);
    int32_t contact[3] = {1, 2, 3};
    // The first point is far outside the crate; the other two are inside, at heights 3 * U / 4 and
    // U / 4.
    const int32_t points[3][4] = {{40 * U, 0, 0, 0}, {U / 8, 0, 3 * U / 4, 0}, {0, 0, U / 4, 0}};
    ASSERT_EQ(1, organic_ProbeModelHulls(points, U / 4, 3, &crate.object, contact));
    EXPECT_EQ(U / 8, contact[0]);  // the highest point inside, pushed up to the top
    EXPECT_EQ(U, contact[2]);
    // Only the far point is passed, and the miss overwrites the contact left by the previous call
    // with zero.
    EXPECT_EQ(0, organic_ProbeModelHulls(points, U / 4, 1, &crate.object, contact));
    EXPECT_EQ(0, contact[2]);
    EXPECT_EQ(0, organic_ProbeModelHulls(points, U / 4, 3, nullptr, contact));
}

TEST_F(GroundTest, PushOutOfSolidVolumesOnly) {
    Thing thing({{box(VOL_SOLID, U), box(VOL_LADDER, 4 * U, 3 * U)}}, 0);
    const int32_t radii[1] = {U / 4};
    int32_t push[3] = {7, 7, 7};
    // A radius of U / 4 around 2 * U reaches down to 7 * U / 4, well clear of the solid side at U
    // / 2.
    const int32_t clear[1][4] = {{2 * U, 0, U / 2, 0}};  // inside the ladder volume only
    EXPECT_EQ(0, organic_PushOutOfModel(clear, radii, 1, &thing.object, push));
    EXPECT_EQ(0, push[0]);
    EXPECT_EQ(0, push[1]);
    EXPECT_EQ(0, push[2]);
    // The centre is at 5 * U / 8 and the radius U / 4, so the sphere reaches 3 * U / 8, which is U
    // / 8 past the side. The way out is toward +x but the result is negative: it is subtracted
    // from the position to get clear.
    const int32_t into[1][4] = {{U / 2 + U / 8, 0, U / 2, 0}};  // 1/8 into the side at +x
    EXPECT_EQ(1, organic_PushOutOfModel(into, radii, 1, &thing.object, push));
    EXPECT_EQ(-U / 8, push[0]);
    EXPECT_EQ(0, push[2]);
}

TEST_F(GroundTest, SlopeLevelOnFlatGround) {
    int32_t pitch = 1, roll = 1;
    EXPECT_EQ(trn_GetHeightSmooth(0, 0), organic_MeasureSlope(&person, &pitch, &roll, 0));
    EXPECT_EQ(0, pitch);
    EXPECT_EQ(0, roll);
    // A crate under the front probe only: the pitch is the height difference, front to back.
    Thing crate({{box(VOL_SOLID, U, U / 4)}}, ITEMATTR_LANDABLE, 0x58000);
    see({&crate});
    organic_MeasureSlope(&person, &pitch, &roll, 0);
    // The front stands on the crate at U and the back at 0, so the difference U is shifted left by
    // 10. The crate is only U / 4 to each side, too narrow to affect the roll.
    EXPECT_EQ(U << 10, pitch);
    EXPECT_EQ(0, roll);
}

TEST_F(GroundTest, LadderTouchNeedsANeighbour) {
    EXPECT_EQ(0, organic_TouchesLadder(&person, 0, 0, 0));
    // The ladder shares its box with a solid volume, which must not hide it from the test.
    Thing wall({{box(VOL_SOLID, 4 * U), box(VOL_LADDER, 4 * U)}}, 0);
    wall.object.radius = 4 * U;
    see({&wall});
    EXPECT_EQ(1, organic_TouchesLadder(&person, 0, 0, 0));
    EXPECT_EQ(0, organic_TouchesLadder(&person, 20 * U, 0, 0));
}

}  // namespace
