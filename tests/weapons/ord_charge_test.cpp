// Placed charges: a resting charge becomes an item announced by message 0x56, the owner's limit
// removes only the oldest armed charge, the detonator sets off only satchels, a grenade's and a
// satchel's blast reach as far as their ammunition says, the area condition, and a client's handling
// of 0x56 with hostile payloads.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "charge_writer.h"
#include "engine/bytes.h"
#include "platform/bytes.h"
#include "round_fixture.h"
#include "weapons/ord.h"
#include "weapons/weapondef.h"
#include "weapons/wpnstate.h"
#include "world/events.h"
#include "world/mission_load.h"
#include "world/world_state.h"

namespace {

using roundtest::RoundTest;

constexpr int32_t kSatchelAmmo = roundtest::kAmmoRifle;
constexpr int32_t kClaymoreAmmo = roundtest::kAmmoKnife;

struct ChargeTest : RoundTest {
    SpecialAmmo savedSpecial{};
    void SetUp() override {
        RoundTest::SetUp();
        savedSpecial = wpn_State.specialAmmo;
        for (int32_t a : {kSatchelAmmo, kClaymoreAmmo}) {
            ammo(a)->flags |= kAmmoUseOwnMove;
            ammo(a)->drag = U;
            ammo(a)->foeTracer = roundtest::kItemTracer;
        }
        wpn_State.specialAmmo.satchel = ammo(kSatchelAmmo);
        wpn_State.specialAmmo.claymore = ammo(kClaymoreAmmo);
        events_Clear();
    }
    void TearDown() override {
        wpn_State.specialAmmo = savedSpecial;
        world_State.areas = nullptr;
        world_State.areaCount = 0;
        RoundTest::TearDown();
    }
    // A charge dropped from 1 unit up at (x, 0); ticks until it lies placed. The item, or null.
    DCB* drop(int32_t ammoIndex, DCB* owner, int32_t x) {
        Round* r = fire(ammoIndex, owner, x, 0, 1);
        if (!r) return nullptr;
        r->obj.think = ammoIndex == kSatchelAmmo ? ord_SatchelThink : ord_ClaymoreThink;
        if (ammoIndex == kSatchelAmmo) ord_SatchelSpawn(&r->obj);
        else ord_ClaymoreSpawn(&r->obj);
        std::memset(r->obj.vel, 0, sizeof r->obj.vel);
        r->remainingAge = 200;
        for (int32_t t = 0; t < 60 && ord_ChargeMark(&r->obj); ++t) round_TickAll();
        for (int32_t i = dcb_Arrays.itemCount - 1; i >= 0; --i) {
            DCB* o = &dcb_Arrays.items[i];
            if (o->def_index && ord_ChargeOwner(o) == owner && o->pos[0] == x * U) return o;
        }
        return nullptr;
    }
    int32_t placedBy(const DCB* owner) {
        int32_t n = 0;
        for (int32_t i = 0; i < dcb_Arrays.itemCount; ++i)
            n += dcb_Arrays.items[i].def_index && ord_ChargeOwner(&dcb_Arrays.items[i]) == owner;
        return n;
    }
};

TEST_F(ChargeTest, AClaymoreAtRestBecomesAnItemAnnouncedByMessage0x56) {
    DCB* owner = person(3, 0, 0, 0);
    DCB* item = drop(kClaymoreAmmo, owner, 5);
    ASSERT_NE(nullptr, item);
    EXPECT_EQ(kFixOne / 16, item->pos[2]);  // settled on the terrain, 1/16 up
    EXPECT_EQ(kClaymoreAmmo, ord_ChargeAmmo(item));
    EXPECT_EQ(0, ord_ChargeMark(item));
    EXPECT_EQ(nullptr, item->think);
    ASSERT_EQ(1, events_Count());
    const WorldEventRecord* m = events_At(0);
    EXPECT_EQ(kChargePlacedType, m->values[0]);
    EXPECT_EQ(0xC, m->values[3]);
    ASSERT_EQ(kChargePlacedSize, m->length);
    const uint8_t* p = m->bytes;
    EXPECT_EQ(roundtest::kItemTracer, get_u16le(p + 0));
    EXPECT_EQ(dcb_PersonIndex(owner), get_u16le(p + 2));
    EXPECT_EQ(roundtest::kItemTracer, get_u16le(p + 4));
    EXPECT_EQ(roundtest::kItemTracer, get_u16le(p + 6));
    EXPECT_EQ(dcb_PersonIndex(item), get_u16le(p + 8));
    EXPECT_EQ(0, get_u16le(p + 10));
    EXPECT_EQ(5 * U, get_i32le(p + 12));
    EXPECT_EQ(kFixOne / 16, get_i32le(p + 20));
    EXPECT_EQ(0, get_u16le(p + 30));
    // The round itself ends within two ticks.
    round_TickAll();
    round_TickAll();
    EXPECT_EQ(0, liveRounds());
}

// What the host announces, framed as message 0x56 and walked through the client's handlers, puts the
// charge in the same item slot on a client whose own round has gone; a cut message puts nothing.
TEST_F(ChargeTest, AChargeTheHostAnnouncesAppearsOnAClient) {
    DCB* owner = person(3, 0, 0, 0);
    DCB* placed = drop(kSatchelAmmo, owner, 5);
    ASSERT_NE(nullptr, placed);
    ASSERT_EQ(1, events_Count());
    const WorldEventRecord sent = *events_At(0);
    const int32_t slot = static_cast<int32_t>(placed - dcb_Arrays.items);
    const DCB host = *placed;
    round_TickAll();
    round_TickAll();
    ASSERT_EQ(0, liveRounds());
    // The client: the same people, no items yet.
    *placed = DCB{};
    dcb_Arrays.itemCount = 0;
    server_SetNetworked(1);
    server_SetHost(0);
    roundtest::deliverToClient(kChargePlacedType, sent.bytes, sent.length - 1);
    EXPECT_EQ(0, dcb_Arrays.itemCount);
    roundtest::deliverToClient(kChargePlacedType, sent.bytes, sent.length);
    server_SetNetworked(0);
    server_SetHost(1);
    ASSERT_EQ(slot + 1, dcb_Arrays.itemCount);
    const DCB& item = dcb_Arrays.items[slot];
    EXPECT_EQ(roundtest::kItemTracer, item.def_index);
    EXPECT_EQ(owner, ord_ChargeOwner(&item));
    for (int k = 0; k < 3; ++k) EXPECT_EQ(host.pos[k], item.pos[k]) << k;
    EXPECT_EQ(host.yaw & ~0xFFFF, item.yaw);
}

TEST_F(ChargeTest, AfterSixBouncesAChargeStopsDeadWhereItIsAndSettles) {
    DCB* owner = person(3, 0, 0, 0);
    for (int32_t ammoIndex : {kClaymoreAmmo, kSatchelAmmo}) {
        Round* r = fire(ammoIndex, owner, 8, 0, 3);
        ASSERT_NE(nullptr, r);
        r->obj.think = ammoIndex == kSatchelAmmo ? ord_SatchelThink : ord_ClaymoreThink;
        r->obj.vel[0] = U / 8;
        r->obj.vel[2] = 0;
        r->obj.bounce_count = 6;
        r->remainingAge = 200;
        ord_SetChargeMark(&r->obj, 1);
        r->obj.think(&r->obj);
        EXPECT_EQ(0, r->obj.vel[0]);
        EXPECT_EQ(0, r->obj.vel[2]);
        EXPECT_EQ(nullptr, r->obj.think);
        // In the air, 1/16 above where the tick's fall left it, and placed.
        EXPECT_EQ(3 * U - 167 + U / 16, r->obj.pos[2]);
        EXPECT_EQ(0, ord_ChargeMark(&r->obj));
        EXPECT_EQ(1, r->remainingAge);
    }
}

TEST_F(ChargeTest, TheOwnersLimitRemovesOnlyTheOldestArmedCharge) {
    const struct {
        int32_t ammo, limit;
        bool armed;
        int32_t left;
    } cases[] = {
        {kClaymoreAmmo, 2, true, 2},   // the third claymore removes the oldest armed one
        {kClaymoreAmmo, 2, false, 3},  // none armed: all three stay
        {kSatchelAmmo, 8, true, 8},    // the ninth satchel removes the oldest armed one
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.limit);
        SetUp();
        DCB* owner = person(2, 0, 0, 0);
        std::vector<DCB*> items;
        for (int32_t i = 0; i < c.limit; ++i) {
            items.push_back(drop(c.ammo, owner, 10 + i));
            ASSERT_NE(nullptr, items.back());
            if (c.armed) items.back()->class_state.decide_steps = -100 + i;  // the first is the oldest
        }
        DCB* first = items.front();
        ASSERT_NE(nullptr, drop(c.ammo, owner, 30));
        EXPECT_EQ(c.left, placedBy(owner));
        EXPECT_EQ(c.armed, first->def_index == 0);
        TearDown();
    }
    SetUp();
}

TEST_F(ChargeTest, TheDetonatorSetsOffSatchelsOnlyAndRemovalTakesBoth) {
    DCB* owner = person(1, 0, 0, 0);
    DCB* other = person(4, 0, 0, 0);
    DCB* satchel = drop(kSatchelAmmo, owner, 5);
    DCB* claymore = drop(kClaymoreAmmo, owner, 6);
    DCB* foreign = drop(kSatchelAmmo, other, 7);
    ASSERT_TRUE(satchel && claymore && foreign);
    ord_TriggerSatchels(owner);
    EXPECT_EQ(-1, satchel->hit_points);
    EXPECT_GT(claymore->hit_points, 0);
    EXPECT_GT(foreign->hit_points, 0);
    // The hit points gone, its next event explodes it: a round of the blast and the object gone.
    const int32_t before = liveRounds();
    ord_SatchelEvent(satchel, 0, 0);
    EXPECT_EQ(0, satchel->def_index);
    EXPECT_EQ(before + 1, liveRounds());
    // Removing the owner's charges takes the claymore quietly and leaves the other owner's.
    ord_DetonateSatchels(owner);
    EXPECT_EQ(0, claymore->def_index);
    EXPECT_NE(0, foreign->def_index);
}

// A round's radius blast is as wide as its ammunition says: a grenade is not shrunk to its thrower's
// size, nor a satchel's blast to nothing when its placer has no model (and so no radius).
TEST_F(ChargeTest, AGrenadeAndASatchelBlastReachATargetSixUnitsAway) {
    const struct {
        const char* what;
        int32_t placerRadius;
        bool placerModel;
    } cases[] = {{"grenade", 9 * U / 4, true}, {"satchel", 0, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        SetUp();
        AmmoDef* boom = ammo(roundtest::kAmmoBlast);  // what a placed satchel fires when it goes off
        str_Copy(boom->name, sizeof boom->name, "satchelboom");
        AmmoDef* grenade = ammo(roundtest::kAmmoGrenade);
        for (AmmoDef* a : {boom, grenade}) {
            a->killZoneType = 4;  // radius blast
            a->killZoneMaxRadius = 8 * U;
            a->killZoneMinRadius = 2 * U;
            a->killZoneDamage = a->killZoneAiDamage = 100;
        }
        grenade->flags |= kAmmoUseOwnMove;
        grenade->armAge = 0;
        DCB* placer = person(3, 0, 0, 0);
        placer->radius = c.placerRadius;
        if (!c.placerModel) placer->model = nullptr;
        DCB* target = person(5, 6, 0, 0, 2);
        if (c.placerModel) {
            // Thrown from 1 unit up with its fuse nearly out: it goes off where it falls.
            Round* r = fire(roundtest::kAmmoGrenade, placer, 0, 0, 1);
            ASSERT_NE(nullptr, r);
            r->obj.think = ord_GrenadeThink;
            ord_GrenadeSpawn(&r->obj);
            std::memset(r->obj.vel, 0, sizeof r->obj.vel);
            r->remainingAge = 3;
        } else {
            DCB* satchel = drop(kSatchelAmmo, placer, 0);
            ASSERT_NE(nullptr, satchel);
            ord_TriggerSatchels(placer);
            ord_SatchelEvent(satchel, 0, 0);
            ASSERT_EQ(0, satchel->def_index);
        }
        int32_t blasts = 0;
        for (int32_t t = 0; t < 10 && liveRounds(); ++t) {
            round_TickAll();
            blasts += round_BlastCount();
            round_ApplyBlasts();
        }
        EXPECT_EQ(1, blasts);
        EXPECT_LT(target->hit_points, 100);
        EXPECT_GT(target->hit_points, 0);  // 6 units out, past the full-damage radius
        TearDown();
    }
    SetUp();
}

TEST_F(ChargeTest, SatchelInAreaHonoursTheZRangeFlagAndTheAreaIndex) {
    DCB* owner = person(1, 0, 0, 0);
    DCB* satchel = drop(kSatchelAmmo, owner, 5);
    ASSERT_NE(nullptr, satchel);
    MissionArea areas[1]{};
    auto setArea = [&](int32_t zmin, int32_t zmax, int32_t flags) {
        const int32_t words[8] = {1, 0, 10 * U, -U, U, zmin, zmax, flags};
        for (int k = 0; k < 8; ++k) put_i32le(areas[0].raw + 4 * k, words[k]);
    };
    world_State.areas = areas;
    world_State.areaCount = 1;
    const struct {
        int32_t z, zmin, zmax, flags, inside;
    } cases[] = {
        {16384 * U, 0, 0, 0, 1},  // no z range: up to 16384 inclusive
        {16384 * U + 1, 0, 0, 0, 0}, {-16384 * U, 0, 0, 0, 1},
        {5 * U, 0, 4 * U, 0x2, 0},  // with the flag its own range counts
        {4 * U, 0, 4 * U, 0x2, 1},
    };
    for (const auto& c : cases) {
        satchel->pos[2] = c.z;
        setArea(c.zmin, c.zmax, c.flags);
        EXPECT_EQ(c.inside, ord_SatchelInArea(0)) << c.z;
    }
    EXPECT_EQ(0, ord_SatchelInArea(1));
    EXPECT_EQ(0, ord_SatchelInArea(-1));
}

// A client's handling of message 0x56.
struct ChargeClientTest : ChargeTest {
    uint8_t msg[kChargePlacedSize]{};
    void SetUp() override {
        ChargeTest::SetUp();
        server_SetNetworked(1);
        server_SetHost(0);
    }
    void build(int32_t item, int32_t owner, int32_t parent, int32_t friendly, int32_t foe) {
        fixtures::ChargePlacedRecord r;
        r.owner = static_cast<uint16_t>(owner);
        r.friendly = static_cast<uint16_t>(friendly);
        r.foe = static_cast<uint16_t>(foe);
        r.item = static_cast<uint16_t>(item);
        r.parent = static_cast<uint16_t>(parent);
        r.pos[0] = 7 * U;
        r.angles[0] = 0x4000;
        const std::vector<uint8_t> bytes = fixtures::chargePlacedMessage(r);
        std::memcpy(msg, bytes.data(), sizeof msg);
    }
};

TEST_F(ChargeClientTest, HostileIndicesAreDroppedAndChangeNothing) {
    DCB* owner = person(1, 0, 0, 0);
    const int32_t ownerIndex = dcb_PersonIndex(owner);
    const int32_t firstItem = DCB_PEOPLE + 1, tracer = roundtest::kItemTracer;
    const struct {
        int32_t item, owner, parent, friendly, foe, size;
    } bad[] = {
        {firstItem, ownerIndex, 0, tracer, tracer, kChargePlacedSize - 1},  // short
        {ownerIndex, ownerIndex, 0, tracer, tracer, kChargePlacedSize},     // a person's slot
        {0, ownerIndex, 0, tracer, tracer, kChargePlacedSize},
        {DCB_PEOPLE + DCB_ITEMS + 1, ownerIndex, 0, tracer, tracer, kChargePlacedSize},
        {firstItem, 0xFFFF, 0, tracer, tracer, kChargePlacedSize},           // owner outside the block
        {firstItem, ownerIndex, 0xFFFF, tracer, tracer, kChargePlacedSize},  // parent outside
        {firstItem, ownerIndex, 0, 999, tracer, kChargePlacedSize},          // no item definition
        {firstItem, ownerIndex, 0, tracer, 999, kChargePlacedSize},
    };
    for (const auto& b : bad) {
        build(b.item, b.owner, b.parent, b.friendly, b.foe);
        EXPECT_EQ(-1, ord_OnChargePlaced(msg, b.size));
    }
    EXPECT_EQ(0, dcb_Arrays.itemCount);
    EXPECT_EQ(-1, ord_OnChargePlaced(nullptr, kChargePlacedSize));
}

TEST_F(ChargeClientTest, TheOwnersRestingRoundBecomesTheItemElseANewOne) {
    DCB* owner = person(1, 0, 0, 0);
    DCB* stranger = person(2, 0, 0, 0);
    // A resting round of another shooter is left alone; with none of the owner's a new item is made.
    Round* foreign = fire(kClaymoreAmmo, stranger, 3, 0, 0);
    ASSERT_NE(nullptr, foreign);
    foreign->remainingAge = 100;
    build(DCB_PEOPLE + 4, dcb_PersonIndex(owner), 0, roundtest::kItemTracer, roundtest::kItemTracer);
    ASSERT_EQ(0, ord_OnChargePlaced(msg, kChargePlacedSize));
    EXPECT_EQ(100, foreign->remainingAge);
    DCB* item = &dcb_Arrays.items[3];
    EXPECT_EQ(4, dcb_Arrays.itemCount);
    EXPECT_EQ(roundtest::kItemTracer, item->def_index);
    EXPECT_EQ(7 * U, item->pos[0]);
    EXPECT_EQ(0x40000000, item->yaw);
    EXPECT_EQ(owner, ord_ChargeOwner(item));
    // The owner's own resting round is taken over and ends.
    Round* own = fire(kClaymoreAmmo, owner, 3, 0, 0);
    ASSERT_NE(nullptr, own);
    own->remainingAge = 100;
    build(DCB_PEOPLE + 6, dcb_PersonIndex(owner), 0, roundtest::kItemTracer, roundtest::kItemTracer);
    ASSERT_EQ(0, ord_OnChargePlaced(msg, kChargePlacedSize));
    EXPECT_EQ(1, own->remainingAge);
    EXPECT_EQ(kClaymoreAmmo, ord_ChargeAmmo(&dcb_Arrays.items[5]));
    EXPECT_EQ(7 * U, dcb_Arrays.items[5].pos[0]);
}

}  // namespace
