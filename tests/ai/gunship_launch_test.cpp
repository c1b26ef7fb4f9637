// Where the gunship's rounds leave and where they go: a station's point follows its bone as the
// gunship's own part controls pose it (the bay doors here), and a locked moving target is led by
// the cannon and the rockets but not by the missiles.
#include <cmath>
#include <string>
#include <vector>

#include "ai/gunship_weapons.h"
#include "ai/gunship_weapons_link.h"
#include "ammodef_writer.h"
#include "engine/math.h"
#include "gfx/model.h"
#include "gfx/model_cache.h"
#include "gunship_fixture.h"
#include "model_writer.h"
#include "scratch.h"
#include "terrain/env.h"
#include "weapons/ammodef.h"
#include "weapons/weapondef.h"
#include "write_bytes.h"

namespace {

using gunshiptest::GunshipTest;
using gunshiptest::U;

struct GunshipLaunch : GunshipTest {
    void SetUp() override {
        GunshipTest::SetUp();
        gunshipwpn_Reset();
    }
    void TearDown() override {
        gunship_SetLockedTarget(g, nullptr);
        gunshipwpn_Reset();
        GunshipTest::TearDown();
    }
};

double launchDistance(const int32_t a[3], const int32_t b[3]) {
    double d = 0;
    for (int k = 0; k < 3; ++k) d += std::pow((double(a[k]) - b[k]) / U, 2);
    return std::sqrt(d);
}

// A box whose part 1 is a leaf hinged at an edge and turned by the bay-door register, with 40 user
// points half a unit out along x (the station points are numbers 24 to 38).
TEST_F(GunshipLaunch, AStationPointFollowsItsBoneAsTheDoorsMove) {
    fixtures::MdlFile f = fixtures::mdl_SampleHingedBox("SAMPLEBOX.TGA");
    f.ctrlRegs = {"HELO_BAYDOORS"};
    for (int i = 1; i <= 40; ++i) f.points.push_back({U / 2, 0, 0, 0, "p" + std::to_string(i)});
    const std::vector<uint8_t> bytes = fixtures::mdl_Write(f);
    ModelNode node{};
    const ModelCaps caps = model_State.caps;
    model_State.caps = {1, 1, 1, 1};
    ASSERT_EQ(0, model_ReadMemory(&node, bytes.data(), bytes.size()));
    model_State.caps = caps;
    g->model = &node;
    g->pos[0] = 100 * U;

    int32_t body[3], leafShut[3], leafOpen[3], bodyOpen[3];
    st()->bay = 0;  // the register at rest: the leaf lies on the body
    gunship_ModelPoint(g, body, 0, 27);
    gunship_ModelPoint(g, leafShut, 1, 27);
    st()->bay = 0xFFFF;  // no register is set by hand: the gunship's own controls turn the leaf
    gunship_ModelPoint(g, leafOpen, 1, 27);
    gunship_ModelPoint(g, bodyOpen, 0, 27);
    EXPECT_LT(launchDistance(body, leafShut), 0.01);
    EXPECT_LT(launchDistance(body, bodyOpen), 0.01);
    EXPECT_GT(launchDistance(leafShut, leafOpen), 0.25);
    EXPECT_NEAR(0.5, launchDistance(body, g->pos), 0.01);  // the point on the gunship where it stands
    // The launch from a bay station leaves from its point on the door's bone (bone 10 is past this
    // model's parts, so the body's) and a missing point leaves from the gunship itself.
    gunship_ClearStations(g);
    st()->stations[0] = 0x15;
    PosRecord launch{};
    gunship_LaunchGeometry(g, 0, &launch, 0, nullptr);
    const int32_t from[3] = {launch.x, launch.y, launch.z};
    EXPECT_LT(launchDistance(body, from), 0.01);
    g->model = nullptr;
    gunship_LaunchGeometry(g, 0, &launch, 0, nullptr);
    EXPECT_EQ(g->pos[0], launch.x);
    model_ReleaseNode(&node);
}

// The target 100.0 ahead crossing at 1.0 a tick; the round flies 10.0 a tick (620 a second), so it
// needs 10 ticks and the cannon aims 10.0 ahead of the target; a Stinger aims at the target itself.
TEST_F(GunshipLaunch, TheCannonAndRocketsLeadALockedTargetAndTheMissilesDoNot) {
    testutil::ScratchDir dir;
    fixtures::writeBytes("ammo.def", fixtures::ammoDefFile({{"base", {{"velocity", "620"}}, {}}}, false));
    ASSERT_EQ(0, ammodef_LoadAll("ammo.def"));
    wpn_InitTable();
    wpn_GetRecord(1)->roundType = 0;
    g->weapon_index = 1;
    DCB& target = dcb_Arrays.items[1];
    target = DCB{};
    target.pos[0] = 100 * U;
    target.pos[1] = 0;
    target.pos[2] = g->pos[2];
    target.vel[1] = U;
    gunship_SetLockedTarget(g, &target);
    gunship_ClearStations(g);
    st()->stations[0] = 0x43;  // Hydras
    st()->stations[2] = 0x21;  // Stingers
    struct Case {
        int32_t station;
        double aheadY;  // where the line passes the target's range, across its path
    } cases[] = {{GSW_STATION_CANNON, 10.0}, {0, 10.0}, {2, 0.0}};
    for (const Case& c : cases) {
        PosRecord launch{};
        DCB* locked = nullptr;
        gunship_LaunchGeometry(g, c.station, &launch, 0, &locked);
        EXPECT_EQ(&target, locked);
        const int32_t from[3] = {launch.x, launch.y, launch.z};
        const int32_t to[3] = {100 * U, int32_t(c.aheadY * U), g->pos[2]};
        FixVec p{};
        math_PointAhead(&p, &launch, int32_t(launchDistance(from, to) * U));
        const int32_t along[3] = {p.x, p.y, p.z};
        EXPECT_LT(launchDistance(along, to), 0.1) << "station " << c.station << " passes y " << double(p.y) / U;
    }
    ammodef_FreeAll();
}

// The point under the pilot's look lies 750.0 along the look, or where the look meets the water.
TEST_F(GunshipLaunch, TheLookPointStopsAtTheWater) {
    env_State.waterHeight = 0;
    g->pos[2] = 50 * U;
    const struct {
        int16_t pitch;
        bool wet;
    } cases[] = {{0, false}, {0x1000, false}, {-0x1000, true}};
    for (const auto& c : cases) {
        st()->viewPitch = c.pitch;
        int32_t at[3];
        gunship_AimPoint(g, at, nullptr);
        if (c.wet) {
            EXPECT_EQ(0, at[2]);
            EXPECT_GT(at[0], 100 * U);  // about 120.7 ahead at a 22.5-degree dive
        } else {
            EXPECT_NEAR(750.0, launchDistance(at, g->pos), 0.5) << c.pitch;
        }
    }
}

}  // namespace
