// Object services and hit reactions: noise records on host and client, carrying and dropping,
// carried-flag resynchronisation, the claymore's cone, the underwater test, the spawn-point list,
// the person save fix-up round trip, the look keys and the knockback and attacker reactions.
#include <cstring>

#include "character/organic_player.h"
#include "character/player.h"
#include "gfx/light.h"
#include "gfx/model.h"
#include "platform/bytes.h"
#include "server/game_info.h"
#include "terrain/env.h"
#include "units.h"
#include "weapons/ammodef.h"
#include "world/class_fns.h"
#include "world/keylook.h"
#include "world/local_person.h"
#include "world/person_ai_words.h"
#include "world/services.h"
#include "world/world_env.h"
#include "world/world_state.h"
#include "world_fixture.h"

// Calls the object services straight on slots of the global dcb_Arrays, without running a world
// step. A test fills slots through person() and item() or by hand, sets the globals the service
// reads, such as host role, game options or water height, then calls it and compares fields of the
// same slots. SetUp empties the noise records and resets the look and player state because these
// globals outlive a test. The save fix-ups go through a raw record buffer, filled in the
// before-write phase and read back in the after-read phase.
void think_Fall(DCB* object);

using namespace worldtest;

namespace {

struct ServicesTest : WorldTest {
    ModelNode model{};
    void SetUp() override {
        WorldTest::SetUp();
        world_ClearNoiseList();
        world_ClearSecondNoiseList();
        world_ClearNoiseAreas();
        // Height 0 leaves the people made by person(), who stand at 2 * U, above the surface.
        // Tests in which depth matters set their own height.
        env_State.waterHeight = 0;
        keylook_Reset();
        player_Reset();
    }
    // Wipes the slot before filling it, so calling it again for the same index starts a case
    // afresh and hands back the same address. Links, flags and velocity from the earlier use are
    // gone.
    DCB* person(int32_t i, int32_t x, int32_t y, uint8_t side) {
        DCB* p = &dcb_Arrays.people[i];
        *p = DCB{};
        p->def_index = kSoldier;
        p->def = itemdef_Get(kSoldier);
        p->model = &model;
        p->pos[0] = x, p->pos[1] = y, p->pos[2] = 2 * U;
        p->side = side;
        // The count is one past the highest slot used and never shrinks here: person(3) after
        // person(0) makes it 4, with slots 1 and 2 counted though they may be free.
        dcb_Arrays.peopleCount = std::max(dcb_Arrays.peopleCount, i + 1);
        return p;
    }
    // Leaves position, side and links at zero; a test sets what it needs afterwards. As with
    // person(), a second call on a slot discards what the first case did to it.
    DCB* item(int32_t i, int32_t def) {
        DCB* o = &dcb_Arrays.items[i];
        *o = DCB{};
        o->def_index = def;
        o->def = itemdef_Get(def);
        dcb_Arrays.itemCount = std::max(dcb_Arrays.itemCount, i + 1);
        return o;
    }
};

TEST_F(ServicesTest, NoiseIsRecordedOnlyByTheHostAndFullListsIgnoreMore) {
    server_SetNetworked(1);
    server_SetHost(0);
    // On a client neither route may record: the plain call would go to a noise list, the
    // kNoiseToArea call to the areas.
    world_MakeNoise(U, 2 * U, 3 * U, U, 5, 0, 0, nullptr);
    world_MakeNoise(U, 2 * U, 3 * U, U, 5, kNoiseToArea, 0, nullptr);
    EXPECT_EQ(0, world_State.noiseA.count);
    EXPECT_EQ(0, world_State.noiseAreas[0].lifetime);

    server_SetHost(1);
    world_MakeNoise(U, 2 * U, 3 * U, U / 2, 5, 0x10, 0, nullptr);
    ASSERT_EQ(1, world_State.noiseA.count);
    const NoiseEvent& n = world_State.noiseA.records[0];
    // The box holds a low and high pair for each axis, centre minus and plus the radius. With
    // radius U / 2, x = U gives U / 2 and 3U / 2, and z = 3U gives 5U / 2 and 7U / 2.
    const int32_t box[6] = {U / 2, 3 * U / 2, 3 * U / 2, 5 * U / 2, 5 * U / 2, 7 * U / 2};
    EXPECT_EQ(0, std::memcmp(box, n.box, sizeof box));
    EXPECT_EQ(5, n.kind);
    EXPECT_EQ(0x10u, n.flags);

    // The 1 before the last argument selects the second list. It takes 255 records, so of the
    // kinds 0 to 255 the last is dropped and record 254 still holds kind 254 instead of being
    // overwritten.
    for (int i = 0; i < 256; ++i) world_MakeNoise(0, 0, 0, U, i, 0, 1, nullptr);
    EXPECT_EQ(255, world_State.noiseB.count);
    EXPECT_EQ(254, world_State.noiseB.records[254].kind);

    world_MakeNoise(0, 0, 0, U, 7, kNoiseToArea, 0, nullptr);
    EXPECT_EQ(kNoiseAreaLifetime, world_State.noiseAreas[0].lifetime);
    // One ageing call takes one from the lifetime, so this loop brings it exactly to zero. The
    // further call below shows that a finished area stays at zero and does not go negative.
    for (int i = 0; i < kNoiseAreaLifetime; ++i) world_AgeNoiseAreas();
    EXPECT_EQ(0, world_State.noiseAreas[0].lifetime);
    world_AgeNoiseAreas();
    EXPECT_EQ(0, world_State.noiseAreas[0].lifetime);
}

TEST_F(ServicesTest, FlagPickUpTakesTheReturnTimeSettingOrTheDefault) {
    itemdef_Get(kFlag)->id = 4091;
    server_SetNetworked(1);
    server_SetHost(1);
    // Settings below 5 give the default of 210 and 5 or more are used as they stand, so 4 and 5
    // are the two sides of the border.
    const struct { int32_t setting, expected; } cases[] = {{3, 210}, {4, 210}, {5, 5}, {300, 300}};
    for (const auto& c : cases) {
        // Both slots are wiped on each pass. Otherwise the flag would still have its rider from
        // the previous case and the pick-up would be refused.
        DCB* carrier = person(0, 0, 0, 1);
        DCB* flag = item(0, kFlag);
        gameinfo_State.flagReturnTime = c.setting;
        dcb_PickUpIfFree(carrier, flag);
        EXPECT_EQ(c.expected, flag->goal_ref) << c.setting;
        EXPECT_EQ(flag, carrier->carried);
        EXPECT_EQ(carrier, flag->rider);
        EXPECT_TRUE(flag->flags & DCB_HELD);
    }
    // Someone already carries it, or a client asks: nothing changes.
    DCB* other = person(1, 0, 0, 2);
    // Item 0 is still held by person 0 from the last case, which is why this second carrier gets
    // nothing.
    dcb_PickUpIfFree(other, &dcb_Arrays.items[0]);
    EXPECT_EQ(nullptr, other->carried);
    DCB* loose = item(1, kFlag);
    // The loose flag has no rider, so the refusal that follows can come only from the client role.
    server_SetHost(0);
    dcb_PickUpIfFree(other, loose);
    EXPECT_EQ(nullptr, loose->rider);
}

TEST_F(ServicesTest, DropLeavesTheItemFallingAQuarterUnitAboveTurnedAQuarter) {
    for (const bool destroyed : {false, true}) {
        DCB* carrier = person(0, 5 * U, 6 * U, 1);
        carrier->yaw = 0x10000000;
        carrier->pitch = 0;
        // The second pass drops from a destroyed carrier inside a building and expects the same
        // resting values as from a living one.
        carrier->flags = destroyed ? DCB_DESTROYED | DCB_IN_BUILDING : 0;
        DCB* barrel = item(0, kBarrel);
        // A leftover speed that the drop must replace; if it survived, the item would drift
        // sideways while falling.
        barrel->vel[0] = 77;
        dcb_PickUp(carrier, barrel);
        dcb_Drop(carrier);
        EXPECT_EQ(nullptr, carrier->carried);
        EXPECT_EQ(nullptr, barrel->rider);
        EXPECT_FALSE(barrel->flags & DCB_HELD);
        const int32_t at[3] = {5 * U, 6 * U, 2 * U + U / 4};
        EXPECT_EQ(0, std::memcmp(at, barrel->pos, sizeof at));
        // A full circle is 2^32, so a quarter turn is 0x40000000, and added to the carrier's
        // 0x10000000 it gives 0x50000000.
        EXPECT_EQ(0x50000000, barrel->yaw);
        EXPECT_EQ(0, barrel->vel[0]);
        EXPECT_EQ(0, barrel->vel[1]);
        EXPECT_EQ(16, barrel->bounce_count);
        // The drop does not place the item on the ground itself. It hands over to think_Fall,
        // which needs the velocity and bounce count set above.
        EXPECT_EQ(&think_Fall, barrel->think);
    }
}

TEST_F(ServicesTest, CarriedFlagIsPutBackOnlyWhenMovedTwoUnits) {
    const struct {
        int32_t dx, dz, result;
    } cases[] = {{0x1E666, 0, 0}, {0x21999, 0, 1}, {0, 0x21999, 1}, {0, 0x1E666, 0}};
    // With 0x10000 to the unit, 0x1E666 is about 1.9 units and 0x21999 about 2.1. The cases
    // bracket the limit of two units once along x and once in height.
    for (const auto& c : cases) {
        DCB* flag = item(0, kFlag);
        PersonExt ext{};
        flag->person_ext = &ext;
        flag->pos[0] = 10 * U, flag->pos[1] = 10 * U, flag->pos[2] = 3 * U;
        std::memcpy(ext.sync_pos, flag->pos, sizeof flag->pos);
        // Standing exactly at the stored position is no reason to act, so the result is 0 before
        // the flag is moved.
        EXPECT_EQ(0, dcb_SyncPosition(flag));
        flag->pos[0] += c.dx;
        flag->pos[2] += c.dz;
        // A heading that tells the outcomes apart: a flag put back ends with heading 0, one left
        // alone keeps the 5.
        flag->yaw = 5;
        EXPECT_EQ(c.result, dcb_SyncPosition(flag)) << c.dx << " " << c.dz;
        EXPECT_EQ(c.result ? 10 * U : 10 * U + c.dx, flag->pos[0]);
        EXPECT_EQ(c.result ? 0 : 5, flag->yaw);
    }
    EXPECT_EQ(0, dcb_SyncPosition(item(1, kFlag)));  // no extension: nothing
}

TEST_F(ServicesTest, EnemyInConeUsesTheSignedBearingDifference) {
    // Water far below the mine and the people keeps depth out of these cases.
    env_State.waterHeight = -100 * U;
    DCB* mine = item(0, kBarrel);
    mine->pos[2] = 2 * U;
    mine->side = 1;
    // The angle is measured to either side of the mine's heading, so the whole cone is 45 degrees
    // wide. The mine's yaw is 0, which looks along +x.
    const int32_t half = 0x10000000;  // 22.5 degrees
    const struct {
        int32_t x, y;
        uint8_t side;
        uint32_t options;
        int32_t expected;
    } cases[] = {
        {10 * U, 2 * U, 2, 0, 1},   // about 11 degrees to the left
        {10 * U, -2 * U, 2, 0, 1},  // about 11 degrees to the right
        {10 * U, -8 * U, 2, 0, 0},  // 39 degrees to the right
        {-10 * U, 0, 2, 0, 0},      // behind
        {30 * U, 0, 2, 0, 0},       // beyond the distance
        {10 * U, 0, 1, 0, 1},       // same side counts...
        {10 * U, 0, 1, 0x8000, 0},  // ...unless the game keeps it safe
        {10 * U, 0, 2, 0x8000, 1},
    };
    // The person at (10U, -8U) is about 12.8 units away, inside the 20 allowed, so the angle alone
    // rules that case out. A bearing just right of the heading is a small negative number; taken
    // as unsigned it would look like nearly a full circle.
    for (const auto& c : cases) {
        dcb_Arrays.peopleCount = 0;
        person(0, c.x, c.y, c.side);
        gameinfo_State.options = c.options;
        EXPECT_EQ(c.expected, world_EnemyInCone(mine, 20 * U, half)) << c.x << "," << c.y << " side " << int(c.side);
    }
    // This is the person of the last case, an enemy straight ahead who was counted a moment ago.
    // Being held is the one thing that now removes him.
    dcb_Arrays.people[0].flags |= DCB_HELD;
    gameinfo_State.options = 0;
    EXPECT_EQ(0, world_EnemyInCone(mine, 20 * U, half));
}

TEST_F(ServicesTest, UnderwaterFromHalfAUnitBelowTheSurface) {
    env_State.waterHeight = 10 * U;
    // Exactly half a unit below the surface already counts. 0x9999 is about 0.6 of a unit, which
    // leaves the next height only 0.4 below.
    EXPECT_TRUE(world_IsUnderwater(9 * U + U / 2));
    EXPECT_FALSE(world_IsUnderwater(9 * U + 0x9999));
    EXPECT_FALSE(world_IsUnderwater(11 * U));
}

TEST_F(ServicesTest, SpawnPointListStopsAtItsSizeWithALogLine) {
    // The attribute sits on the shared definition, so it makes a spawn point of any barrel, while
    // the jeep in slot 3 is passed over.
    itemdef_Get(kBarrel)->attributes |= ITEMATTR_SPAWNPOINT;
    for (int i = 0; i < 70; ++i) item(i, kBarrel)->pos[0] = i * U;
    item(3, kJeep);
    item(69, kBarrel)->pos[1] = -4 * U;
    world_BuildStaticList();
    EXPECT_EQ(kStaticListMax, world_GetStaticListCount());
    EXPECT_TRUE(world_HasStaticList());
    // With slot 3 skipped, the list runs 0, 1, 2, 4 and so on, so entry 3 is item 4. The 65th and
    // last entry is therefore item 65, at x = 65U.
    EXPECT_EQ(&dcb_Arrays.items[4], world_GetStaticListObject(3));
    // An index one past the end gives null, not a read beyond the list.
    EXPECT_EQ(nullptr, world_GetStaticListObject(kStaticListMax));
    int32_t lo[3], hi[3];
    world_GetStaticBounds(lo, hi);
    EXPECT_EQ(0, lo[0]);
    EXPECT_EQ(65 * U, hi[0]);
    EXPECT_EQ(0, lo[1]);  // the 70th never joined
    // Four more spawn points, slots 66 to 69, find no room, yet just one line is logged.
    ASSERT_EQ(1u, logLines.size());
    EXPECT_NE(std::string::npos, logLines[0].find("65"));
}

TEST_F(ServicesTest, PersonFixUpWritesIndicesAndReadsThemBack) {
    DCB* p = person(0, 0, 0, 1);
    DCB* a = person(3, 0, 0, 2);
    DCB* b = item(7, kBarrel);
    p->class_state.refs[CLASSREF_32] = a;
    p->class_state.refs[CLASSREF_88] = b;
    // A reference to the object itself must survive the round trip like one to any other slot.
    p->class_state.refs[CLASSREF_96] = p;
    uint8_t record[kSaveRecordBytes] = {};
    EXPECT_EQ(0, dcb_SaveFixOrganic(p, record, kSaveBeforeWrite));
    // References are saved as slot number plus one, counted through people and then items, which
    // leaves 0 for none. Person 3 becomes 4, and item 7 becomes DCB_PEOPLE + 8.
    EXPECT_EQ(4, get_i32le(record + 32));
    EXPECT_EQ(DCB_PEOPLE + 8, get_i32le(record + 88));
    EXPECT_EQ(0, get_i32le(record + 84));

    // The live references are cleared first, so whatever the read phase leaves in them must have
    // come from the record.
    for (DcbLink& ref : p->class_state.refs) ref = nullptr;
    p->person_ext = nullptr;
    put_i32le(record + 80, DCB_TOTAL + 1);  // outside the block
    put_i32le(record + 84, 9);              // a free people slot
    EXPECT_EQ(0, dcb_SaveFixOrganic(p, record, kSaveAfterRead));
    // The number outside the block and the one that names a free slot both come back as null; the
    // other three point to the same objects as before.
    const DCB* expected[CLASSREF_COUNT] = {a, nullptr, nullptr, b, p};
    for (int k = 0; k < CLASSREF_COUNT; ++k) EXPECT_EQ(expected[k], p->class_state.refs[k]) << k;
    EXPECT_NE(nullptr, p->person_ext);  // "Aidata" without an extension gets one
}

TEST_F(ServicesTest, LookKeysTurnAndClampThePitch) {
    DCB* p = person(0, 0, 0, 1);
    localperson_State.object = p;
    const struct {
        uint32_t keys;
        int32_t yaw, pitch;
    } cases[] = {
        {kLookLeft, 0x1FFFFFE, 0},      {kLookRight | kLookSlow, -0xFFFFFF, 0},
        {kLookLeft | kLookRight, 0, 0}, {kLookUp, 0, 0x1FFFFFE},
        {kLookDown | kLookUp, 0, 0},
    };
    // The slow key halves the step, 0x1FFFFFE to 0xFFFFFF, and opposite keys cancel. The call
    // still returns 1 when they do.
    for (const auto& c : cases) {
        p->yaw = p->pitch = 0;
        p->person_flags = c.keys;
        EXPECT_EQ(1, world_PlayerKeyLook());
        EXPECT_EQ(c.yaw, p->yaw) << c.keys;
        EXPECT_EQ(c.pitch, p->pitch) << c.keys;
    }
    // One step up would give 0x40FFFFFE. The pitch stops at 0x40000000, a quarter turn, and the
    // mirrored case below stops at the same distance on the other side.
    p->pitch = 0x3F000000;
    p->person_flags = kLookUp;
    world_PlayerKeyLook();
    EXPECT_EQ(0x40000000, p->pitch);
    p->pitch = -0x3F000000;
    p->person_flags = kLookDown;
    world_PlayerKeyLook();
    EXPECT_EQ(-0x40000000, p->pitch);
    // Under the look lock the key has no effect, so the pitch keeps the value from the previous
    // check.
    player_State.inputMode = kPlayerLookLock;
    p->person_flags = kLookUp;
    world_PlayerKeyLook();
    EXPECT_EQ(-0x40000000, p->pitch);

    // The look step uses up a pending request: slot 1 of the requests is zero afterwards, and the
    // 1 shows in modeWords[0], not in modeWords[1].
    player_State.modeRequests[1] = 1;
    world_PlayerKeyLook();
    EXPECT_EQ(1, player_State.modeWords[0]);
    EXPECT_EQ(0, player_State.modeWords[1]);
    EXPECT_EQ(0, player_State.modeRequests[1]);
}

TEST_F(ServicesTest, ViewShakeRatesByFacingAndFriendship) {
    DCB* p = person(0, 0, 0, 1);
    DCB* friendly = person(1, 0, 0, 1);
    DCB* enemy = person(2, 0, 0, 2);
    // Friend and player share both side and group; the enemy differs in both.
    friendly->group = p->group = 3;
    localperson_State.object = p;
    const struct {
        DCB* attacker;
        int32_t yaw, networked, options, rate;
    } cases[] = {
        {friendly, 0, 0, 0, 352},           // source behind: facing away
        {friendly, 0x7FFFFFFF, 0, 0, 264},  // facing the source
        {p, 0, 1, 0, 352},
        {enemy, 0, 0, 0, 105},
        {enemy, 0x7FFFFFFF, 0, 0, 105},
        {friendly, 0, 1, 0x200, 0},  // no friendly shake in this game
    };
    for (const auto& c : cases) {
        // The feedback is global and lasts beyond one call. Without the reset the last case would
        // read the shake of the case before it where it expects none.
        keylook_Reset();
        p->yaw = c.yaw;
        server_SetNetworked(c.networked);
        gameinfo_State.options = static_cast<uint32_t>(c.options);
        // The source lies at x = -5U and the player at the origin, so yaw 0 turns his back to it
        // and half a turn, 0x7FFFFFFF, faces it. For a friendly source facing it cuts 352 to three
        // quarters, 264; for an enemy the rate is 105 either way.
        world_ApplyKnockback(p, 0, kKnockViewShake, -5 * U, 0, 0, c.attacker);
        EXPECT_EQ(c.rate, keylook_State.hitFeedback.shakeRate);
        EXPECT_EQ(c.rate ? 255 : 0, keylook_State.hitFeedback.flash);
        EXPECT_EQ(c.rate ? 0xA000 : 0, keylook_State.hitFeedback.shakeAmount);
    }
}

TEST_F(ServicesTest, BlastPushesUnlessRisingOrManningButBurnsAnyway) {
    DCB* p = person(0, 0, 0, 1);
    PersonExt ext{};
    const struct {
        int32_t vz;
        uint32_t extFlags, objFlags;
        int32_t expectVx, expectVz, burnTimer;
    } cases[] = {
        {0, 0, 0, 0x2400, 0x1400, 36},            // facing away (yaw 0, pushed along +x)
        {0, 0, DCB_DESTROYED, 0x1200, 0xA00, 0},  // dead: smaller push, no burning
        {4096, 0, 0, 0, 4096, 36},
        {0, 2, 0, 0, 0, 36},
    };
    // The dead get half the push of the living, 0x1200 against 0x2400 along x. A person already
    // rising at 4096 keeps that speed, and bit 2 in the extension flags also stops the push, but
    // both still burn for 36.
    for (const auto& c : cases) {
        // Starting from rest along x and y makes the result the push alone; the vertical speed is
        // the case's own, because it decides whether there is a push.
        p->vel[0] = p->vel[1] = 0;
        p->vel[2] = c.vz;
        p->timer = 0;
        ai_BurnState(p) = 0;
        ext.flags = c.extFlags;
        p->person_ext = &ext;
        p->flags = c.objFlags;
        world_ApplyKnockback(p, 2, kKnockBlast, -U, 0, 0, nullptr);
        EXPECT_EQ(c.expectVx, p->vel[0]);
        EXPECT_EQ(c.expectVz, p->vel[2]);
        EXPECT_EQ(c.burnTimer, p->timer);
        EXPECT_EQ(c.burnTimer ? 2 : 0, ai_BurnState(p));
    }
}

// An area effect's secondary reaction starts its animation on a living person only and pushes by
// the physics kind away from the centre, without setting anyone burning.
TEST_F(ServicesTest, SecondaryReactionStartsTheAnimationAndPushesAway) {
    DCB* p = person(0, 0, 0, 1);
    const struct {
        int32_t animation, physics;
        uint32_t flags;
        int32_t action, vx, vz;
    } cases[] = {
        {37, kKnockBlast, 0, 37, 0x2400, 0x1400},
        {0, kKnockBlast, 0, 5, 0x2400, 0x1400},              // no animation: the push alone
        {37, kKnockBlast, DCB_DESTROYED, 5, 0x1200, 0xA00},  // the dead start nothing
        {37, kKnockLightPush, 0, 37, 0x0400, 0x0400},
        {37, 0, 0, 37, 0, 0},  // no physics kind: no push
    };
    const int32_t centre[3] = {-U, 0, 0};
    for (const auto& c : cases) {
        p->vel[0] = p->vel[1] = p->vel[2] = 0;
        // Action 5 marks an untouched person, so a change to 37 shows that the animation started.
        // Bit 0x400 must be set in exactly those cases.
        p->action_state = 5;
        p->flags = c.flags;
        ai_BurnState(p) = 0;
        world_SecondaryReaction(p, c.animation, c.physics, centre, nullptr);
        EXPECT_EQ(c.action, p->action_state);
        EXPECT_EQ(c.action != 5, (p->flags & 0x400) != 0);
        EXPECT_EQ(c.vx, p->vel[0]);
        EXPECT_EQ(c.vz, p->vel[2]);
        EXPECT_EQ(0, ai_BurnState(p));
    }
    // A missing person or a missing centre must be tolerated. There is no result to compare;
    // returning is the check.
    world_SecondaryReaction(nullptr, 37, kKnockBlast, centre, nullptr);
    world_SecondaryReaction(p, 37, kKnockBlast, nullptr, nullptr);
}

// The quake shakes the free-standing items by one noise step each: x and y by the low two 4-bit
// fields, the heading by the third; carried and destroyed items and free slots stay.
TEST_F(ServicesTest, QuakeShakesFreeItemsByOneNoiseStepEach) {
    // It is static because a lambda without captures, the kind that converts to a plain function
    // pointer, can change no ordinary local. It is set to zero separately so that repeated runs
    // start alike.
    static uint32_t steps;
    steps = 0;
    dcb_Arrays.itemCount = 4;
    const uint32_t flags[4] = {0, DCB_HELD, DCB_DESTROYED, 0};
    for (int32_t i = 0; i < 4; ++i) {
        DCB& o = dcb_Arrays.items[i];
        o = DCB{};
        o.def_index = i == 3 ? 0 : kBarrel;
        o.flags = flags[i];
        o.pos[0] = o.pos[1] = 10 * U;
        o.yaw = 0;
    }
    world_QuakeObjects([]() -> uint32_t {
        ++steps;
        // A field holds 0 to 15 and 8 is taken off it: the lowest is 8 and gives 0, the next is 0
        // and gives -8, the third is 15 and gives +7.
        return 0xF08;  // x +0, y -8, heading +7
    });
    // The held, destroyed and free slots must not draw a number, or the later items would be
    // shaken by different values.
    EXPECT_EQ(1u, steps);
    EXPECT_EQ(10 * U, dcb_Arrays.items[0].pos[0]);
    EXPECT_EQ(10 * U - 8 * 0x400, dcb_Arrays.items[0].pos[1]);
    EXPECT_EQ(7 * 0x200000, dcb_Arrays.items[0].yaw);
    for (int32_t i = 1; i < 4; ++i) EXPECT_EQ(10 * U, dcb_Arrays.items[i].pos[1]) << i;
    // The -8 step moves y by 0x2000, which would wrap round past the lowest int32 from here. The
    // position stops at INT32_MIN instead.
    dcb_Arrays.items[0].pos[1] = INT32_MIN + 5;  // the edge of the world holds
    world_QuakeObjects([]() -> uint32_t { return 0x000; });
    EXPECT_EQ(INT32_MIN, dcb_Arrays.items[0].pos[1]);
    world_QuakeObjects(nullptr);
    dcb_Arrays.itemCount = 0;
}

TEST_F(ServicesTest, RepeatedAttacksRaiseTheAlertUpTo34) {
    DCB* p = person(0, 0, 0, 1);
    DCB* attacker = person(1, 0, 0, 2);
    const int32_t expected[] = {10, 20, 30, 30};
    for (int32_t e : expected) {
        world_NoteAttacker(p, nullptr, attacker);
        EXPECT_EQ(e, ai_AlertPasses(p));
    }
    // Ten is added while the value is still low enough, and the sum is not clipped: 24 becomes 34,
    // whereas 30 and 34 stay as they are. That is how the count can end above 30.
    ai_AlertPasses(p) = 24;
    world_NoteAttacker(p, nullptr, attacker);
    world_NoteAttacker(p, nullptr, attacker);
    EXPECT_EQ(34, ai_AlertPasses(p));
    EXPECT_EQ(attacker, ai_NotedAttacker(p));
    EXPECT_EQ(1, ai_InCover(p));
    // Cleared so that a note wrongly taken from the person's own attack would show as a 1.
    ai_InCover(p) = 0;
    world_NoteAttacker(p, nullptr, p);  // hurting oneself notes nothing
    EXPECT_EQ(0, ai_InCover(p));
}

}  // namespace

namespace {

TEST_F(ServicesTest, HeloEmplaceAndMarkerFixUps) {
    // HELO: after reading, bytes 84..119 of the class state and the references there are cleared.
    DCB* helo = item(0, kJeep);
    // A pattern other than zero makes any cleared byte visible, and bytes 83, 84, 119 and 120
    // check both ends of the range.
    std::memset(helo->class_state.raw, 0x5A, sizeof helo->class_state.raw);
    DCB* someone = person(2, 0, 0, 1);
    for (DcbLink& ref : helo->class_state.refs) ref = someone;
    uint8_t record[kSaveRecordBytes] = {};
    dcb_SaveFixHelo(helo, record, kSaveBeforeWrite);
    // The before-write phase must leave the live object as it is, since play goes on after a save.
    EXPECT_EQ(0x5A, helo->class_state.raw[84]);
    dcb_SaveFixHelo(helo, record, kSaveAfterRead);
    EXPECT_EQ(0x5A, helo->class_state.raw[83]);
    EXPECT_EQ(0, helo->class_state.raw[84]);
    EXPECT_EQ(0, helo->class_state.raw[119]);
    EXPECT_EQ(0x5A, helo->class_state.raw[120]);
    // The references are kept apart from the raw bytes but follow the same range: the first two,
    // at offsets below 84, stay and the three from 84 up are cleared.
    const DCB* kept[CLASSREF_COUNT] = {someone, someone, nullptr, nullptr, nullptr};
    for (int k = 0; k < CLASSREF_COUNT; ++k) EXPECT_EQ(kept[k], helo->class_state.refs[k]) << k;

    // EMPLACE: the gunner's index goes out and comes back; without a rider nothing is saved.
    DCB* gun = item(1, kGun);
    DCB* gunner = person(1, 0, 0, 1);
    gun->rider = gunner;
    gun->class_state.refs[CLASSREF_84] = gunner;
    std::memset(record, 0, sizeof record);
    dcb_SaveFixEmplace(gun, record, kSaveBeforeWrite);
    EXPECT_EQ(2, get_i32le(record + 84));
    EXPECT_EQ(0, get_i32le(record + kSaveGunSlotOffset));
    // Cleared so that the pointer can only come back from the saved number 2, which is person 1
    // plus one.
    gun->class_state.refs[CLASSREF_84] = nullptr;
    dcb_SaveFixEmplace(gun, record, kSaveAfterRead);
    EXPECT_EQ(gunner, gun->class_state.refs[CLASSREF_84]);
    // The class reference still points to the gunner here, so the 0 written shows that the rider
    // decides.
    gun->rider = nullptr;
    dcb_SaveFixEmplace(gun, record, kSaveBeforeWrite);
    EXPECT_EQ(0, get_i32le(record + 84));

    // MARKER: the effect word is written as 0 or 1.
    DCB* marker = &dcb_Arrays.markers[0];
    *marker = DCB{};
    marker->def_index = kMarker;
    for (const bool running : {false, true}) {
        // Only whether an effect runs is saved; the effect itself is never touched.
        marker->effect = running ? reinterpret_cast<ParticleSystem*>(&record[0]) : nullptr;
        dcb_SaveFixMarker(marker, record, kSaveBeforeWrite);
        EXPECT_EQ(running ? 1 : 0, get_i32le(record + kSaveMarkerWordOffset));
    }
    marker->effect = nullptr;
    dcb_SaveFixMarker(marker, record, kSaveAfterRead);  // no effect of that name: nothing starts
    EXPECT_EQ(nullptr, marker->effect);
}

TEST_F(ServicesTest, ResetTargetingMakesPeopleForgetTheObject) {
    DCB* jeep = item(0, kJeep);
    jeep->orders = 4;
    jeep->goal_ref = 9;
    jeep->net_words[0] = 3;
    PersonExt a{}, b{};
    DCB* p = person(0, 0, 0, 1);
    DCB* q = person(1, 0, 0, 1);
    p->person_ext = &a;
    q->person_ext = &b;
    a.target = jeep;
    // Bit 0x40 goes together with the target while the other bit stays, so 0x41 becomes 0x01. The
    // second person aims at somebody else and keeps both target and flag.
    a.flags = 0x41;
    b.target = p;
    b.flags = 0x40;
    dcb_ResetTargeting(jeep, 77);
    EXPECT_EQ(77, jeep->goal_id);
    EXPECT_EQ(0, jeep->orders);
    EXPECT_EQ(0, jeep->goal_ref);
    EXPECT_EQ(0, jeep->net_words[0]);
    EXPECT_EQ(nullptr, a.target);
    EXPECT_EQ(0x1u, a.flags);
    EXPECT_EQ(p, b.target);
    EXPECT_EQ(0x40u, b.flags);
}

TEST_F(ServicesTest, LightingIndexFollowsThePlaceAndFrame) {
    // The first table holds its own index and the second the same plus 1000, so the values read
    // back tell which entry was used and that both tables used the same one.
    for (int i = 0; i < 256; ++i) light_State.objects.tables[0][i] = i, light_State.objects.tables[1][i] = 1000 + i;
    DCB* o = item(0, kBarrel);
    const struct {
        int32_t frame, x, y, z, index;
    } cases[] = {{0, 0, 0, 0, 0}, {3, U, U, U, 3 + 4 + 4 + 2}, {0, -U / 4, 0, 0, 255}, {250, 0, 0, 8 * U, 10}};
    // A unit of x or y adds 4 and a unit of height adds 2 to the frame number, and the sum wraps
    // at 256: 250 + 16 = 266 gives 10, and a quarter unit below zero gives -1, so 255.
    for (const auto& c : cases) {
        light_State.objects.frameLight = c.frame;
        o->pos[0] = c.x, o->pos[1] = c.y, o->pos[2] = c.z;
        util_ApplyObjectLighting(o);
        EXPECT_EQ(c.index, light_State.objects.values[0]);
        EXPECT_EQ(1000 + c.index, light_State.objects.values[1]);
    }
    // The tables are global, so the test's values must not stay for later tests.
    light_Reset();
}

}  // namespace
