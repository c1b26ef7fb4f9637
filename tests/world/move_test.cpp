// Character movement against objects: the resting AI short cut, heads under volumes, ladder grabs,
// hazard damage on a networked host, people pushed apart, and the flag and base rules.
#include <algorithm>
#include <cstdlib>
#include <memory>
#include <utility>
#include <vector>

#include "box_model.h"
#include "character/person_state.h"
#include "server/flagrules.h"
#include "server/game_info.h"
#include "units.h"
#include "world/fall.h"
#include "world/move.h"
#include "world/places.h"
#include "world/world_state.h"
#include "world_fixture.h"

using namespace worldtest;
using namespace fixtures;

namespace {

constexpr int32_t kLo = U / 4, kHi = 7 * U / 4;
constexpr uint32_t kDegree = 0xB60B61;

struct MoveTest : WorldTest {
    std::unique_ptr<BoxModel> model;
    DCB* neighbour = nullptr;
    DCB* list[1] = {};
    DCB* mover = nullptr;

    void SetUp() override {
        WorldTest::SetUp();
        BoxModel::partPitch = 0;
        dcb_Arrays.peopleCount = 4;
        dcb_Arrays.decorationCount = 1;
        mover = placeObject(&dcb_Arrays.people[0], kSoldier, nullptr, 0, 0, 0, U);
        mover->hit_points = 100;
    }
    void TearDown() override {
        BoxModel::partPitch = 0;
        WorldTest::TearDown();
    }
    // One decoration of a single volume in the mover's neighbour list.
    void volume(int32_t kind, const int32_t lo[3], const int32_t hi[3], int32_t x = 0) {
        model =
            std::make_unique<BoxModel>(std::vector<BoxVolume>{{kind, {lo[0], lo[1], lo[2]}, {hi[0], hi[1], hi[2]}}});
        neighbour = placeObject(&dcb_Arrays.decorations[0], kHut, model.get(), x, 0, 0, 20 * U);
        list[0] = neighbour;
        mover->neighbours = list;
        mover->neighbour_count = 1;
    }
};

TEST_F(MoveTest, RestingAiPersonSkipsTwelveStepsOfTwentyFive) {
    const int32_t lo[3] = {50 * U, 50 * U, 0}, hi[3] = {51 * U, 51 * U, U};  // never touched
    volume(VOL_SOLID, lo, hi);
    mover->goal_id = 1;  // "anim_idle"
    int skipped = 0, pattern[26];
    for (int step = 0; step < 26; ++step) {
        mover->vel[2] = 1;
        mover->pos[2] = 10;
        world_MoveCharacter(mover, kLo, kHi);
        pattern[step] = mover->vel[2] == 0;
        skipped += pattern[step];
        if (pattern[step]) {
            EXPECT_EQ(9, mover->pos[2]);  // the vertical step is undone
        }
    }
    EXPECT_EQ(12, skipped);
    for (int step = 0; step < 13; ++step) EXPECT_EQ(0, pattern[step]) << step;
    for (int step = 13; step < 25; ++step) EXPECT_EQ(1, pattern[step]) << step;
    EXPECT_EQ(0, pattern[25]);  // the cycle starts again

    // A moving person in another action always does the full step and resets the counter.
    mover->move_contact = 20;
    mover->goal_id = 36;
    mover->prev_pos[0] = U;
    mover->vel[2] = 1;
    world_MoveCharacter(mover, kLo, kHi);
    EXPECT_EQ(1, mover->vel[2]);
    EXPECT_EQ(0, mover->move_contact);
}

TEST_F(MoveTest, HeadUnderAVolumeDropsAnAirbornePerson) {
    // The volume hangs over the upper probe (1.0625 above the feet, pad 0.766): its underside lies
    // 0.45 above the probe, so the probe reaches 0.316 into it. Tilted by 60 degrees, the underside
    // pushes more sideways than down.
    const int32_t lo[3] = {-2 * U, -2 * U, 0x7333}, hi[3] = {2 * U, 2 * U, 3 * U};
    const int32_t probe[2][4] = {{0, 0, kLo + 0x1000, 0}, {0, 0, 0x11000, 0}};
    const int32_t pads[2] = {0x2000, 0xC400};
    const struct {
        uint32_t pitch;
        uint32_t flags;
        int32_t velocity;
        bool drop;  // set to -167, else 83 off per touching pass
    } cases[] = {
        {0, PERSON_AIRBORNE | uint32_t{DCB_PLAYER_SLOT}, 100, true},
        {0, PERSON_AIRBORNE | uint32_t{DCB_PLAYER_SLOT}, -200, false},  // already falling faster: unchanged
        {0, DCB_PLAYER_SLOT, 100, false},                               // on the ground: unchanged
        {60 * kDegree, PERSON_AIRBORNE | uint32_t{DCB_PLAYER_SLOT}, 100, false},
    };
    for (const auto& c : cases) {
        BoxModel::partPitch = c.pitch;
        volume(VOL_SOLID, lo, hi);
        neighbour->pos[2] = 0x11000;
        int32_t push[4];
        uint32_t touch;
        ASSERT_EQ(1, world_CollideVolumes(probe, pads, 2, neighbour, push, &touch, MOVER_PLAYER)) << c.pitch;
        ASSERT_GT(push[2], 0) << c.pitch;
        ASSERT_EQ(c.pitch == 0, push[2] > std::abs(push[0])) << c.pitch;
        mover->pos[0] = mover->pos[1] = mover->pos[2] = 0;
        mover->flags = c.flags;
        mover->vel[2] = c.velocity;
        world_MoveCharacter(mover, kLo, kHi);
        EXPECT_EQ(1, world_State.moveContact);
        if (c.drop) {
            EXPECT_EQ(-167, mover->vel[2]);
        } else if (!(c.flags & PERSON_AIRBORNE) || c.velocity <= -167) {
            EXPECT_EQ(c.velocity, mover->vel[2]);
        } else {
            // Once for the first pass, and again when the second pass still touches.
            EXPECT_TRUE(mover->vel[2] == c.velocity - 83 || mover->vel[2] == c.velocity - 166) << mover->vel[2];
        }
    }
}

TEST_F(MoveTest, CornerAveragesTheTwoPassesSideways) {
    // A corridor 0.9 wide: the walls reach 0.466 and 0.166 into the upper probe (pad 0.766). The
    // first pass alone would leave the person 0.3 toward the far wall; the second pass, from there,
    // pushes back as far, and the average keeps it in the middle.
    BoxModel right({{VOL_SOLID, {3 * U / 10, -4 * U, 0}, {4 * U, 4 * U, 3 * U}}});
    BoxModel left({{VOL_SOLID, {-4 * U, -4 * U, 0}, {-3 * U / 5, 4 * U, 3 * U}}});
    DCB* walls[2] = {placeObject(&dcb_Arrays.decorations[0], kHut, &right, 0, 0, 0, 20 * U),
                     placeObject(&dcb_Arrays.decorations[1], kHut, &left, 0, 0, 0, 20 * U)};
    dcb_Arrays.decorationCount = 2;
    mover->neighbours = walls;
    mover->neighbour_count = 2;
    mover->flags = DCB_PLAYER_SLOT;
    mover->pos[2] = U;
    world_MoveCharacter(mover, kLo, kHi);
    EXPECT_EQ(1, world_State.moveContact);
    EXPECT_NEAR(0, mover->pos[0], 64);
    EXPECT_EQ(U, mover->pos[2]);
    mover->neighbour_count = 1;  // one wall: pushed out by its whole reach
    mover->pos[0] = 0;
    world_MoveCharacter(mover, kLo, kHi);
    EXPECT_NEAR(-0x774C, mover->pos[0], 64);
}

TEST_F(MoveTest, PlayerGrabsALadderOnlyFacingItOrFromAbove) {
    // The ladder's first face looks along +x, so its yaw is 180 degrees; its grip is 1.0 below the top.
    const int32_t lo[3] = {-U, -U, 0}, hi[3] = {U, U, 10 * U};
    const struct {
        int32_t z;
        uint32_t yaw;
        int32_t pitch;
        bool grabs;
    } cases[] = {
        {U, 0x80000000u + 59 * kDegree, 1, true},
        {U, 0x80000000u - 59 * kDegree, 1, true},
        {U, 0x80000000u + 61 * kDegree, 1, false},
        {U, 0x80000000u - 61 * kDegree, 1, false},
        {U, 0x80000000u, -1, false},  // from below the pitch must point up
        {19 * U / 2, 0, -1, true},    // from above the facing does not matter
        {19 * U / 2, 0, 1, false},
    };
    for (const auto& c : cases) {
        volume(VOL_LADDER, lo, hi);
        mover->flags = DCB_PLAYER_SLOT;
        mover->pos[0] = U / 2;
        mover->pos[1] = 0;
        mover->pos[2] = c.z;
        mover->yaw = static_cast<int32_t>(c.yaw);
        mover->pitch = c.pitch;
        world_MoveCharacter(mover, kLo, kHi);
        EXPECT_EQ(c.grabs, (mover->flags & PERSON_ON_LADDER) != 0) << c.z << " " << c.yaw;
        // A grab from below lifts the person 0.3125, one from above lowers it 1.0.
        const int32_t z = c.grabs ? (c.z < 9 * U ? c.z + 0x5000 : c.z - U) : c.z;
        EXPECT_EQ(z, mover->pos[2]) << c.z << " " << c.yaw;
    }
}

TEST_F(MoveTest, GrabbedLadderHoldsThePersonAtItsGrip) {
    // A ladder standing at (20, 5): the grip lies 0.375 out from its face; the first step on it
    // moves 1/16 in toward the ladder.
    const int32_t lo[3] = {-U, -U, 0}, hi[3] = {U, U, 10 * U};
    volume(VOL_LADDER, lo, hi, 20 * U);
    neighbour->pos[1] = 5 * U;
    mover->flags = DCB_PLAYER_SLOT;
    mover->pos[0] = 20 * U + U / 2;
    mover->pos[1] = 5 * U;
    mover->pos[2] = U;
    mover->yaw = static_cast<int32_t>(0x80000000u);
    mover->pitch = 1;
    world_MoveCharacter(mover, kLo, kHi);
    ASSERT_TRUE(mover->flags & PERSON_ON_LADDER);
    EXPECT_NEAR(20 * U + 0x6000 - 0x1000, mover->pos[0], 64);
    EXPECT_NEAR(5 * U, mover->pos[1], 64);
    EXPECT_EQ(9 * U, world_State.volumeState.ladderPoint[2]);  // 1.0 below the top
}

TEST_F(MoveTest, HazardOnNetworkedHostTakesFiftyAStepAndMarksTheKill) {
    const int32_t lo[3] = {-2 * U, -2 * U, 0}, hi[3] = {2 * U, 2 * U, 3 * U};
    volume(VOL_HAZARD_HEAVY, lo, hi);
    server_SetNetworked(1);
    server_SetHost(1);
    mover->hit_points = 120;
    mover->goal_id = 36;
    const int32_t expected[] = {70, 20, -30, -30};
    for (int32_t hp : expected) {
        mover->prev_pos[0] = 1;  // moving
        world_MoveCharacter(mover, kLo, kHi);
        EXPECT_EQ(hp, mover->hit_points);
        EXPECT_EQ(hp <= 0, (mover->flags & MOVER_HAZARD_KILLED) != 0) << hp;
    }
    EXPECT_EQ(mover, mover->last_attacker);
    // A client leaves damage to the host.
    server_SetHost(0);
    mover->hit_points = 120;
    mover->prev_pos[0] = 1;
    world_MoveCharacter(mover, kLo, kHi);
    EXPECT_EQ(120, mover->hit_points);
}

TEST_F(MoveTest, CaptureZoneTouchIsNotedOnlyInTeamGamesOnceStarted) {
    const int32_t lo[3] = {-2 * U, -2 * U, 0}, hi[3] = {2 * U, 2 * U, 3 * U};
    volume(VOL_CAPTURE, lo, hi);
    itemdef_Get(kHut)->attributes |= ITEMATTR_CHANGETEAM;
    mover->side = 3;
    mover->goal_id = 36;
    const struct {
        int32_t gameType, countdown, hp;
        bool noted;
    } cases[] = {{1, 0, 10, true},  {0, 0, 10, false}, {4, 0, 10, false},
                 {9, 0, 10, false}, {1, 5, 10, false}, {1, 0, 0, false}};
    for (const auto& c : cases) {
        server_LastFlagEvent = FlagEvent{};
        gameinfo_State.gameType = c.gameType;
        server_StartCountdown = c.countdown;
        mover->hit_points = static_cast<int16_t>(c.hp);
        mover->prev_pos[0] = 1;
        world_MoveCharacter(mover, kLo, kHi);
        EXPECT_EQ(c.noted ? FLAGEVENT_TEAM_TOUCH : FLAGEVENT_NONE, server_LastFlagEvent.kind)
            << c.gameType << " " << c.countdown;
        if (c.noted) {
            EXPECT_EQ(neighbour, server_LastFlagEvent.object);
            EXPECT_EQ(3, server_LastFlagEvent.side);
        }
    }
    server_StartCountdown = 0;
}

TEST_F(MoveTest, PeopleCloserThanThirtyPercentArePushedApartByAQuarter) {
    DCB* other = placeObject(&dcb_Arrays.people[1], kSoldier, nullptr, 0, 0, kLo, U);
    other->hit_points = 10;
    // limit = (1.0 + 1.0) x 30 / 100 = 39321 raw
    const struct {
        int32_t x, y, action, otherHp, otherRadius;
        int32_t ex, ey;
    } cases[] = {
        {U / 5, 0, 36, 10, U, U / 5 + (39321 - U / 5) / 4, 0},
        {0, U / 4, 36, 10, U, 0, U / 4 + (39321 - U / 4) / 4},
        {7 * U / 10, 0, 36, 10, U, 7 * U / 10, 0},      // beyond the limit
        {U / 5, 0, 110, 10, U, U / 5, 0},               // being dragged
        {U / 5, 0, 36, 0, U, U / 5, 0},                 // the other one is dead
        {U, 0, 36, 10, 3 * U, U + (78643 - U) / 4, 0},  // a wide other one: limit 1.2
    };
    // The same pushes from the people's records and from the tick's packed copy of their places.
    for (bool copy : {false, true}) {
        for (const auto& c : cases) {
            mover->pos[0] = c.x;
            mover->pos[1] = c.y;
            mover->pos[2] = 0;
            mover->goal_id = c.action;
            mover->prev_pos[0] = -1;
            other->hit_points = static_cast<int16_t>(c.otherHp);
            other->radius = c.otherRadius;
            if (copy) world_TakePeoplePlaces();
            world_MoveCharacter(mover, kLo, kHi);
            world_DropPeoplePlaces();
            EXPECT_EQ(c.ex, mover->pos[0]) << c.x << " " << c.y << " " << c.action << " " << copy;
            EXPECT_EQ(c.ey, mover->pos[1]) << c.x << " " << c.y << " " << c.action << " " << copy;
        }
    }
}

TEST_F(MoveTest, CrowdPushesMatchBetweenRecordsAndCopyAlsoWhenTheyCarryTheMoverFar) {
    // Fifteen people packed around the mover, then a chain of wide people whose pushes carry the
    // mover well beyond the cells its near query read; the copy must then read every later entry
    // and push the mover off the wide person waiting in slot 15, as the records do.
    dcb_Arrays.peopleCount = 16;
    struct Layout {
        int32_t place[16][2];
        int32_t radius[16];
    };
    // Where the mover ends from a layout, read from the records (copy false) or from the copy.
    auto moverEnd = [&](const Layout& l, bool copy) {
        for (int i = 1; i < 16; ++i)
            placeObject(&dcb_Arrays.people[i], kSoldier, nullptr, l.place[i][0], l.place[i][1], 0, l.radius[i])
                ->hit_points = 10;
        mover->pos[0] = mover->pos[1] = mover->pos[2] = 0;
        mover->prev_pos[0] = -1;
        mover->goal_id = 36;
        if (copy) world_TakePeoplePlaces();
        world_MoveCharacter(mover, kLo, kHi);
        world_DropPeoplePlaces();
        return std::make_pair(mover->pos[0], mover->pos[1]);
    };
    std::vector<Layout> layouts;
    uint32_t lcg = 77;
    auto next = [&lcg](int32_t range) {
        lcg = lcg * 1664525u + 1013904223u;
        return static_cast<int32_t>((lcg >> 8) % static_cast<uint32_t>(range)) - range / 2;
    };
    for (int n = 0; n < 24; ++n) {
        Layout l{};
        for (int i = 1; i < 16; ++i) {
            l.place[i][0] = next(U) + (n & 1 ? U / 4 : 0);  // odd layouts lean to one side
            l.place[i][1] = next(U);
            l.radius[i] = U;
        }
        layouts.push_back(l);
    }
    Layout chain{};
    for (int i = 1; i < 16; ++i) {
        chain.place[i][0] = i < 7 ? U / 10 : 40 * U;  // six wide pushers beside the mover, the rest far
        chain.radius[i] = 10 * U;
    }
    chain.place[15][0] = -9 * U / 2;  // outside the cells around the mover's start
    layouts.push_back(chain);
    for (size_t n = 0; n < layouts.size(); ++n) EXPECT_EQ(moverEnd(layouts[n], false), moverEnd(layouts[n], true)) << n;
    EXPECT_LT(moverEnd(chain, false).first, -2 * U);
}

struct FlagTest : MoveTest {
    int32_t defs[7];
    void SetUp() override {
        MoveTest::SetUp();
        const int32_t ids[7] = {kFlagSide1,     kFlagSide2,     kFlagNeutral,  kFlagBaseSide1,
                                kFlagBaseSide2, kFlagBaseSide4, kFlagBaseSide3};
        for (int i = 0; i < 7; ++i) {
            ItemDef* d = itemdef_Grow();
            d->id = ids[i];
            d->category = ITEM_OBJECT;
            d->attributes = ITEMATTR_MOVECB;
            defs[i] = itemdef_Count() - 1;
        }
        mover->flags = DCB_PLAYER_SLOT;
        mover->person_flags = 0x80000;
        server_LastFlagEvent = FlagEvent{};
    }
    DCB* object(int slot, int32_t id) {
        for (int i = 0; i < 7; ++i)
            if (itemdef_Get(defs[i])->id == id)
                return placeObject(&dcb_Arrays.items[slot], defs[i], nullptr, 0, 0, 0, U);
        return nullptr;
    }
};

TEST_F(FlagTest, BasesScoreOnlyTheirSidesFlags) {
    const struct {
        int32_t base, side, gameType, carried;
        bool captures;
    } cases[] = {
        {kFlagBaseSide1, 1, 7, kFlagSide2, true},    {kFlagBaseSide1, 1, 7, kFlagNeutral, true},
        {kFlagBaseSide1, 1, 7, kFlagSide1, false},   {kFlagBaseSide1, 3, 7, kFlagNeutral, false},
        {kFlagBaseSide1, 3, 9, kFlagNeutral, true},  {kFlagBaseSide1, 4, 9, kFlagSide2, true},
        {kFlagBaseSide2, 2, 7, kFlagSide1, true},    {kFlagBaseSide2, 1, 9, kFlagSide1, false},
        {kFlagBaseSide3, 3, 7, kFlagNeutral, true},  {kFlagBaseSide3, 3, 7, kFlagSide1, false},
        {kFlagBaseSide4, 4, 7, kFlagNeutral, true},  {kFlagBaseSide4, 4, 7, kFlagSide2, false},
        {kFlagBaseSide4, 3, 7, kFlagNeutral, false},
    };
    for (const auto& c : cases) {
        server_LastFlagEvent = FlagEvent{};
        gameinfo_State.gameType = c.gameType;
        mover->side = static_cast<uint8_t>(c.side);
        mover->carried = object(1, c.carried);
        world_FlagTouch(mover, object(0, c.base));
        EXPECT_EQ(c.captures ? FLAGEVENT_CAPTURED : FLAGEVENT_NONE, server_LastFlagEvent.kind)
            << c.base << " side " << c.side << " type " << c.gameType << " flag " << c.carried;
        if (c.captures) {
            EXPECT_EQ(mover->carried, server_LastFlagEvent.object);
        }
    }
}

TEST_F(FlagTest, FlagsAreTakenByOthersAndNeedThePersonFlags) {
    const struct {
        int32_t flag, side;
        uint32_t personFlags, flags;
        int32_t event;
    } cases[] = {
        {kFlagSide1, 2, 0x80000, DCB_PLAYER_SLOT, FLAGEVENT_TAKEN},
        {kFlagSide1, 1, 0x80000, DCB_PLAYER_SLOT, FLAGEVENT_NONE},  // own flag at home: nothing to return
        {kFlagNeutral, 1, 0x100000, DCB_PLAYER_SLOT, FLAGEVENT_TAKEN},
        {kFlagNeutral, 1, 0, DCB_PLAYER_SLOT, FLAGEVENT_NONE},
        {kFlagNeutral, 1, 0x80000, 0, FLAGEVENT_NONE},  // AI people take no flags
        {kFlagNeutral, 1, 0x80000, DCB_PLAYER_SLOT | DCB_DESTROYED, FLAGEVENT_NONE},
    };
    for (const auto& c : cases) {
        server_LastFlagEvent = FlagEvent{};
        mover->carried = nullptr;
        mover->side = static_cast<uint8_t>(c.side);
        mover->person_flags = c.personFlags;
        mover->flags = c.flags;
        mover->spawn_protection = 100;
        DCB* flag = object(0, c.flag);
        flag->rider = nullptr;
        world_FlagTouch(mover, flag);
        EXPECT_EQ(c.event, server_LastFlagEvent.kind) << c.flag << " " << c.side;
        if (c.event == FLAGEVENT_TAKEN) {
            EXPECT_EQ(flag, mover->carried);
            EXPECT_EQ(0, mover->spawn_protection);
        }
    }
}

}  // namespace
