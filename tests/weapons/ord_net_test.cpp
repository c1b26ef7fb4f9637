// Round events between the host and a client: what the host's guided round packs, framed as message
// 0x41 and walked through the client's handlers, leaves the client's copy in the host's state; a
// decoyed seeker's broadcast turns the client's seeker too; bad records change nothing.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "charge_writer.h"
#include "engine/bytes.h"
#include "round_fixture.h"
#include "server/objnet_round.h"
#include "weapons/ord.h"
#include "weapons/ord_net.h"
#include "world/classes.h"
#include "world/events.h"

namespace {

// Plays both ends of the round event exchange in one process. A test builds or triggers a record
// as the host, switches the global server flags, puts the same Round into the state a client would
// hold and delivers the bytes to it. One object stands for both copies, so the order is fixed:
// pack, change role, reset the state, deliver. Without the reset the host's own values would
// satisfy the checks.
constexpr int32_t kNetGuided = roundtest::kAmmoRifle;

struct RoundEventTest : roundtest::RoundTest {
    void SetUp() override {
        RoundTest::SetUp();
        // The guided rounds' body is a heat seeker: its class brings the round event codec.
        class_BindItemDef("stng", itemdef_Get(roundtest::kItemTracer));
        // The log starts empty, so the events a test finds there are its own.
        events_Clear();
    }
    void TearDown() override {
        server_SetNetworked(0);
        // One test turns the local player off partway, and restoring it here keeps that from
        // reaching later tests.
        localplayer_State.hasLocalPlayer = 1;
        RoundTest::TearDown();
    }
    static void host() {
        server_SetNetworked(1);
        server_SetHost(1);
    }
    static void client() {
        server_SetNetworked(1);
        server_SetHost(0);
    }
    // Five ticks are taken off the initial age, so the round counts as in flight and not as just
    // fired.
    static Round* missile() {
        Round* r = fire(kNetGuided, nullptr, 0, 0, 10);
        EXPECT_NE(nullptr, r);
        r->remainingAge = r->initialAge - 5;
        return r;
    }
    // The target reference is kept beside the missile state in the class state block, so a locked
    // seeker needs both writes: the flags alone name no target.
    static void setState(Round* r, const MissileState& s, DCB* target) {
        ord_SetMissile(&r->obj, s);
        r->obj.class_state.refs[CLASSREF_32] = target;
    }
};

TEST_F(RoundEventTest, WhatTheHostPacksAClientApplies) {
    DCB* t = person(7, 50, 0, 10, 2);
    // Lengths are 4 bytes of head, 1 of code and the payload. Code 7 carries a phase and three aim
    // values, 4 + 1 + 16 = 21; code 8 carries the aim alone, 4 + 1 + 12 = 17. A zero in the table
    // is what the client's reset leaves behind, so code 9, with no payload, changes none of the
    // checked fields.
    const struct {
        int32_t code, length;
        bool done, locked;
        int32_t retarget, phase;
        bool aim;
    } cases[] = {
        {4, 6, true, false, 0, 0, false},  {5, 6, false, false, -1, 0, false}, {6, 9, false, true, -1, 0, false},
        {7, 21, false, false, 0, 3, true}, {8, 17, false, false, -1, 0, true}, {9, 5, false, false, 0, 0, false},
    };
    for (const auto& c : cases) {
        round_ClearAll();
        host();
        Round* r = missile();
        MissileState s{};
        // The host's state is filled in completely for each code, so a record that carried too
        // much would show. With code 8, for instance, the client's phase must stay 0 although the
        // host holds 3.
        s.flags = kMissileStarted | kMissileLocked;
        s.phase = 3;
        s.aim[0] = 11 * U, s.aim[1] = 22 * U, s.aim[2] = 33 * U;
        s.retarget = 7;
        setState(r, s, t);
        uint8_t record[kRoundEventCapacity];
        int32_t length = 0;
        ASSERT_EQ(0, objnet_BuildRoundEvent(r, record, sizeof record, c.code, &length)) << c.code;
        EXPECT_EQ(c.length, length) << c.code;
        EXPECT_EQ(r->id, get_u16le(record + 2));
        EXPECT_EQ(c.code, record[4]);
        // The client's copy of the round knows nothing yet.
        client();
        setState(r, MissileState{}, nullptr);
        // The end flag belongs to the round and not to the missile state, so clearing that state
        // does not clear it.
        r->ammoFlags &= ~kRoundEndNow;
        roundtest::deliverToClient(kRoundEventType, record, length);
        const MissileState got = ord_GetMissile(&r->obj);
        EXPECT_EQ(c.done, (got.flags & kMissileDone) != 0) << c.code;
        EXPECT_EQ(c.done, (r->ammoFlags & kRoundEndNow) != 0) << c.code;
        EXPECT_EQ(c.locked, (got.flags & kMissileLocked) != 0) << c.code;
        EXPECT_EQ(c.locked ? t : nullptr, ord_MissileTarget(&r->obj)) << c.code;
        EXPECT_EQ(c.retarget, got.retarget) << c.code;
        EXPECT_EQ(c.phase, got.phase) << c.code;
        EXPECT_EQ(c.aim ? 22 * U : 0, got.aim[1]) << c.code;
    }
    // Only a networked host builds.
    client();
    uint8_t record[kRoundEventCapacity];
    int32_t length = 0;
    EXPECT_EQ(-1, objnet_BuildRoundEvent(missile(), record, sizeof record, 6, &length));
    host();
    EXPECT_EQ(-1, objnet_BuildRoundEvent(missile(), record, sizeof record, 3, &length));         // no such code
    EXPECT_EQ(-1, objnet_BuildRoundEvent(missile(), record, kRoundEventHead + 15, 7, &length));  // does not fit
}

TEST_F(RoundEventTest, ADecoyedSeekerTurnsTheClientsSeekerToo) {
    AmmoDef* a = ammo(kNetGuided);
    // Seen from the missile at the origin, the flare at (60, 5) is about 60 units away and under 5
    // degrees off the x axis, inside both limits. Its heat of 120 beats the target's 100.
    a->heatDetectRange = 800;
    a->boresightMaxAngle = 30 * kAmmoDegree;
    host();
    DCB* target = person(3, 200, 0, 10, 2);
    target->heat_sig = 100;
    Round* r = missile();
    Round* flare = fire(kNetGuided, nullptr, 60, 5, 10);
    flare->obj.think = ord_FlareMove;
    flare->obj.heat_sig = 120;
    std::memset(flare->obj.vel, 0, sizeof flare->obj.vel);
    ord_FlareThink(&flare->obj);
    MissileState s{};
    s.flags = kMissileStarted | kMissileLocked;
    s.retarget = 1;
    setState(r, s, target);
    // Drops what the setup logged, so the broadcast found below comes from the single think.
    events_Clear();
    ord_StingerThink(&r->obj);
    const WorldEventRecord* sent = nullptr;
    for (int32_t i = 0; i < events_Count(); ++i)
        if (events_At(i)->kind == WEV_BROADCAST && events_At(i)->values[0] == kRoundEventType) sent = events_At(i);
    ASSERT_NE(nullptr, sent);
    EXPECT_EQ(8, sent->bytes[4]);
    EXPECT_EQ(16, sent->values[2]);   // lifetime
    EXPECT_EQ(0xC, sent->values[3]);  // in-game players other than the host
    client();
    // The host's think has already changed this same object. The lock is put back so that only the
    // delivered record can take it away.
    setState(r, s, target);
    roundtest::deliverToClient(kRoundEventType, sent->bytes, sent->length);
    const MissileState got = ord_GetMissile(&r->obj);
    EXPECT_EQ(nullptr, ord_MissileTarget(&r->obj));
    EXPECT_FALSE(got.flags & kMissileLocked);
    EXPECT_EQ(flare->obj.pos[0], got.aim[0]);
    EXPECT_EQ(flare->obj.pos[1], got.aim[1]);
    EXPECT_EQ(-1, got.retarget);
}

TEST_F(RoundEventTest, BadRecordsChangeNothing) {
    using fixtures::missileEventPayload;
    client();
    DCB* t = person(7, 50, 0, 10, 2);
    Round* r = missile();
    MissileState s{};
    s.flags = kMissileStarted | kMissileLocked;
    s.phase = 2;
    s.aim[0] = 5 * U;
    s.retarget = 3;
    setState(r, s, t);
    const uint16_t id = r->id;
    std::vector<int32_t> tooMany(31, 1);  // 4 + 1 + 124 bytes: one more than a round event holds
    // Each record breaks one rule. The one for id + 1 is well formed, so only the search for its
    // round can refuse it.
    const std::vector<uint8_t> bad[] = {
        fixtures::roundEventRecord(0, id, {}),  // no code
        fixtures::roundEventRecord(0, id, missileEventPayload(8, tooMany)),
        fixtures::roundEventRecord(0, static_cast<uint16_t>(id + 1), missileEventPayload(8, {1, 2, 3})),
        fixtures::roundEventRecord(0, id, missileEventPayload(3, {})),           // no such code
        fixtures::roundEventRecord(0, id, missileEventPayload(6, {})),           // short
        fixtures::roundEventRecord(0, id, missileEventPayload(6, {DCB_TOTAL})),  // outside the block
        fixtures::roundEventRecord(0, id, missileEventPayload(6, {-1})),
        fixtures::roundEventRecord(0, id, missileEventPayload(7, {5, 1, 2, 3})),  // no phase 5
        fixtures::roundEventRecord(0, id, missileEventPayload(7, {1, 1, 2})),     // short
        fixtures::roundEventRecord(0, id, missileEventPayload(8, {1, 2})),
    };
    // The raw block is compared, so a record that is refused only after part of it was written
    // still fails the test.
    uint8_t before[sizeof r->obj.class_state];
    std::memcpy(before, &r->obj.class_state, sizeof before);
    for (const std::vector<uint8_t>& b : bad) {
        EXPECT_EQ(-1, ord_ApplyRoundEvent(b.data(), static_cast<int32_t>(b.size()))) << b.size();
        roundtest::deliverToClient(kRoundEventType, b.data(), static_cast<int32_t>(b.size()));
        EXPECT_EQ(0, std::memcmp(before, &r->obj.class_state, sizeof before)) << b.size();
    }
    EXPECT_EQ(-1, ord_ApplyRoundEvent(nullptr, 9));
    // A good record for a round that has ended, or without a local player, is ignored too.
    const std::vector<uint8_t> good = fixtures::roundEventRecord(0, id, missileEventPayload(8, {1, 2, 3}));
    r->remainingAge = 0;
    EXPECT_EQ(-1, ord_ApplyRoundEvent(good.data(), static_cast<int32_t>(good.size())));
    // The round is made live again, which leaves the absent local player as the only reason for
    // the next refusal.
    r->remainingAge = 50;
    localplayer_State.hasLocalPlayer = 0;
    EXPECT_EQ(-1, ord_ApplyRoundEvent(good.data(), static_cast<int32_t>(good.size())));
    EXPECT_EQ(0, std::memcmp(before, &r->obj.class_state, sizeof before));
    localplayer_State.hasLocalPlayer = 1;
    // The same bytes are accepted once both conditions hold, so the two refusals above were not
    // caused by the record itself.
    EXPECT_EQ(0, ord_ApplyRoundEvent(good.data(), static_cast<int32_t>(good.size())));
    EXPECT_EQ(2, ord_GetMissile(&r->obj).aim[1]);
}

}  // namespace
