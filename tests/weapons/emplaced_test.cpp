// Emplaced guns: the spawn's slot, the aim limits, the barrel spin after firing, manning and
// leaving (a refused use changes nothing, a release cuts a running step), the search for the
// nearest gun, destruction and the linked guns.
#include "weapons/emplaced.h"
#include "weapons/ord.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "ammodef_writer.h"
#include "character/player.h"
#include "engine/startup.h"
#include "net/netmode.h"
#include "parts_model.h"
#include "scratch.h"
#include "textbank_writer.h"
#include "units.h"
#include "weapondef_writer.h"
#include "weapons/ammodef.h"
#include "weapons/weapondef.h"
#include "weapons/wpnslots.h"
#include "world/action.h"
#include "world/dcb.h"
#include "world/itemdef.h"
#include "world/local_person.h"

namespace {

constexpr int32_t kDegree = 0xB60B60;

struct EmplacedTest : ::testing::Test {
    testutil::ScratchDir dir;
    ItemDef* gunDef = nullptr;
    int32_t gunDefIndex = 0;
    void SetUp() override {
        main_Reset();
        ammodef_FreeAll();
        itemdef_FreeAll();
        action_ClearAll();
        wpn_ResetRun();
        wpn_InitTable();
        fixtures::writeBytes("ammo.def", fixtures::ammoDefFile({{"base", {{"velocity", "620"}}, {}}}, false));
        ammodef_LoadAll("ammo.def");
        fixtures::writeBytes("weapon.def", fixtures::weaponDefFile({},
                                                                   {{"MG",
                                                                     {{"category", "1"},
                                                                      {"rank", "2"},
                                                                      {"startrounds", "250"},
                                                                      {"targetyawrange", "45"},
                                                                      {"targetpitchmax", "20"},
                                                                      {"targetpitchmin", "10"}},
                                                                     {}}},
                                                                   false));
        wpn_LoadDefs("weapon.def");
        itemdef_Grow();  // definition 0 stays unused
        gunDef = itemdef_Grow();
        gunDefIndex = 1;
        std::strncpy(gunDef->name, "mg_nest", sizeof gunDef->name - 1);
        std::strncpy(gunDef->primary_weapon, "MG", sizeof gunDef->primary_weapon - 1);
        gunDef->attributes = ITEMATTR_EWEAP;
        ASSERT_EQ(1, dcb_AllocArrays());
        dcb_ClearAll();
        server_SetNetworked(0);
        server_SetHost(1);
        localperson_State.object = nullptr;
    }
    void TearDown() override {
        dcb_FreeArrays();
        ammodef_FreeAll();
        itemdef_FreeAll();
        action_ClearAll();
        localperson_State.object = nullptr;
    }
    DCB* gun(int32_t i, int32_t x = 0) {
        DCB* g = &dcb_Arrays.items[i];
        *g = DCB{};
        g->def_index = gunDefIndex;
        g->def = gunDef;
        g->hit_points = 10;
        g->pos[0] = x;
        dcb_Arrays.itemCount = std::max(dcb_Arrays.itemCount, i + 1);
        ord_GunSpawn(g);
        return g;
    }
    DCB* person(int32_t i) {
        DCB* p = &dcb_Arrays.people[i];
        *p = DCB{};
        p->def_index = gunDefIndex;
        p->def = gunDef;
        dcb_Arrays.peopleCount = std::max(dcb_Arrays.peopleCount, i + 1);
        return p;
    }
};

TEST_F(EmplacedTest, SpawnEmbedsTheNamedWeapon) {
    DCB* g = gun(0);
    InventorySlot* slot = ord_GetEmplacedWeapon(g);
    ASSERT_NE(nullptr, slot);
    ASSERT_NE(nullptr, slot->def);
    EXPECT_EQ(wpn_FindIndexByName("MG"), g->weapon_index);
    EXPECT_EQ(250, g->ammo_kind);
    EXPECT_EQ(-1, slot->zeroStep);
    // A definition without the armed flag embeds nothing; an unknown weapon leaves the slot empty.
    gunDef->attributes = 0;
    EXPECT_EQ(nullptr, ord_GetEmplacedWeapon(g));
    gunDef->attributes = ITEMATTR_EWEAP;
    std::strncpy(gunDef->primary_weapon, "NONE", sizeof gunDef->primary_weapon - 1);
    EXPECT_EQ(nullptr, ord_GetEmplacedWeapon(gun(1))->def);
}

// After a load the gun's slot takes up its weapon afresh: a step, a burst and the heat that were
// under way are gone, and the round type is the weapon's again; the gun's own rounds stay.
TEST_F(EmplacedTest, ALoadedGunStartsItsWeaponsStepsAfresh) {
    DCB* g = gun(0);
    InventorySlot* slot = ord_GetEmplacedWeapon(g);
    ASSERT_NE(nullptr, slot);
    const InventorySlot fresh = *slot;
    slot->state = 3;
    slot->countdown = 17;
    slot->burstCount = 2;
    slot->heat = 9;
    slot->zeroStep = 4;
    ord_GunState(g)->roundType = 77;
    ord_GunState(g)->spinCountdown = 40;
    g->ammo_kind = 31;
    ord_ResetEmplacedGun(g, g->weapon_index);
    EXPECT_EQ(fresh.state, slot->state);
    EXPECT_EQ(fresh.countdown, slot->countdown);
    EXPECT_EQ(fresh.burstCount, slot->burstCount);
    EXPECT_EQ(0, slot->heat);
    EXPECT_EQ(-1, slot->zeroStep);
    EXPECT_EQ(fresh.def, slot->def);
    EXPECT_EQ(wpn_GetDef(g->weapon_index)->roundType, ord_GunState(g)->roundType);
    EXPECT_EQ(0, ord_GunState(g)->spinCountdown);
    EXPECT_EQ(31, g->ammo_kind);
}

TEST_F(EmplacedTest, AimIsHeldWithinTheWeaponsLimits) {
    struct Case {
        int32_t userYaw, heldYaw;
    } cases[] = {{60 * kDegree, 45 * kDegree}, {-60 * kDegree, -45 * kDegree}, {30 * kDegree, 30 * kDegree}};
    for (const Case& c : cases) {
        DCB* g = gun(0);
        DCB* p = person(0);
        ASSERT_TRUE(ord_UseEmplaced(p, g, 0));
        p->yaw = c.userYaw;
        ord_GunEvent(g, 0, 0);
        EXPECT_EQ(1, g->class_state.decide_steps);
        ord_GunThink(g);
        EXPECT_NEAR(c.heldYaw, p->yaw, 0x10000) << c.userYaw / kDegree;
    }
}

TEST_F(EmplacedTest, BarrelsSpinOnForSixtyTicksAfterTheHeat) {
    DCB* g = gun(0);
    ord_GetEmplacedWeapon(g)->heat = 3;
    std::vector<uint16_t> spins;
    for (int32_t tick = 0; tick < 70; ++tick) {
        ord_GunThink(g);
        spins.push_back(ord_GunState(g)->spin);
    }
    EXPECT_EQ(0, ord_GetEmplacedWeapon(g)->heat);
    // Heat gone after 3 ticks; the barrels turn until 60 ticks after the last hot one.
    EXPECT_NE(spins[60], spins[59]);
    EXPECT_EQ(spins[62], spins[61]);
    EXPECT_EQ(spins[69], spins[61]);
}

TEST_F(EmplacedTest, ARefusedUseChangesNothingAndAReleaseCutsTheStep) {
    DCB* g = gun(0);
    DCB* first = person(0);
    DCB* me = person(1);
    localperson_State.object = me;
    InventorySlot own{};
    me->inventory = &own;
    ASSERT_TRUE(ord_UseEmplaced(first, g, 0));
    EXPECT_FALSE(ord_UseEmplaced(me, g, 0));
    EXPECT_EQ(nullptr, g->inventory);
    EXPECT_EQ(&own, me->inventory);
    EXPECT_EQ(nullptr, me->riding);
    EXPECT_EQ(first, g->rider);
    // Forced, the local player takes it and its own slot is remembered in the gun.
    EXPECT_TRUE(ord_UseEmplaced(me, g, 1));
    EXPECT_EQ(&own, g->inventory);
    EXPECT_EQ(me, g->rider);
    EXPECT_EQ(me, ord_GetEmplacedWeapon(g)->owner);

    ord_GetEmplacedWeapon(g)->countdown = 300;  // a long reload step
    EXPECT_EQ(1, ord_ReleaseEmplaced(me, g));
    EXPECT_EQ(7, ord_GetEmplacedWeapon(g)->countdown);
    EXPECT_EQ(nullptr, me->riding);
    EXPECT_EQ(nullptr, g->rider);
    EXPECT_EQ(0, ord_ReleaseEmplaced(me, nullptr));
}

TEST_F(EmplacedTest, TheNearestGunIsTakenAndALaterOneWinsATie) {
    fixtures::PartsModel model(fixtures::spreadParts(1), {{"USEGUN", {0, 0, 0}}});
    std::vector<DCB*> guns;
    for (int32_t i = 0; i < 3; ++i) {
        DCB* g = &dcb_Arrays.items[i];
        *g = DCB{};
        g->def_index = gunDefIndex, g->def = gunDef, g->hit_points = 10, g->model = &model.node;
        dcb_Arrays.itemCount = i + 1;
        ord_GunSpawn(g);
        guns.push_back(g);
    }
    guns[0]->pos[0] = 2 * U;
    guns[1]->pos[0] = -2 * U;  // as far as the first: the later one wins
    guns[2]->pos[0] = 5 * U;   // out of reach
    DCB* p = person(0);
    DCB* list[3] = {guns[0], guns[1], guns[2]};
    p->neighbours = list;
    p->neighbour_count = 3;
    EXPECT_EQ(ord_GetEmplacedWeapon(guns[1]), ord_FindNearbyEmplaced(p));
    EXPECT_EQ(guns[1], p->riding);
    EXPECT_EQ(p, guns[1]->rider);
    EXPECT_EQ(-2 * U, p->pos[0]);  // placed at the use point
    // Taken by someone else, dead or out of reach: none qualifies.
    DCB* other = person(1);
    other->neighbours = list;
    other->neighbour_count = 3;
    guns[0]->flags |= 0x4;
    EXPECT_EQ(nullptr, ord_FindNearbyEmplaced(other));
}

TEST_F(EmplacedTest, ADestroyedGunWaitsLongerAndLinkedGunsGo) {
    DCB* g = gun(0);
    g->hit_points = 0;
    ord_GunEvent(g, 0, 0);
    EXPECT_EQ(0xCu, g->flags & 0xC);
    EXPECT_EQ(31, g->class_state.decide_steps);
    ord_GunEvent(g, 0, 0);
    EXPECT_EQ(992, g->class_state.decide_steps);

    DCB* carrier = gun(1);
    carrier->link_group = 3;
    DCB* linked = gun(2);
    linked->link_group = 3;
    DCB* other = gun(3);
    other->link_group = 4;
    ord_RemoveLinkedGuns(carrier);
    EXPECT_EQ(0, linked->def_index);
    EXPECT_NE(0, other->def_index);
    EXPECT_EQ(0, carrier->link_group);
}

TEST_F(EmplacedTest, TheGunCameraFollowsWhatThePersonMans) {
    DCB* g = gun(0, 7 * U);
    DCB* p = person(0);
    p->pos[0] = U, p->pitch = 100, p->prev_pos[5] = 20, p->body_box[2] = 2 * U;
    PosRecord at{};
    ord_GunCamera(&at, p);  // nothing manned: the person's own place
    EXPECT_EQ(U, at.x);
    EXPECT_EQ(100, at.pitch);
    ASSERT_TRUE(ord_UseEmplaced(p, g, 0));
    ord_GunCamera(&at, p);  // a gun without a model: the person's eye with the kick
    EXPECT_EQ(U, at.x);
    EXPECT_EQ(2 * U, at.z);
    EXPECT_EQ(120, at.pitch);
    gunDef->attributes = 0;  // not an armed object: the object's own place
    ord_GunCamera(&at, p);
    EXPECT_EQ(7 * U, at.x);
    gunDef->attributes = ITEMATTR_EWEAP;
}

TEST(ClampAngle, HoldsWithinTheLimits) {
    struct Case {
        int32_t in, out;
        bool changed;
    } cases[] = {{0, 0, false}, {100, 50, true}, {-100, -20, true}, {50, 50, false}, {-20, -20, false}};
    for (const Case& c : cases) {
        int32_t a = c.in;
        EXPECT_EQ(c.changed, ord_ClampAngle(&a, 50, -20)) << c.in;
        EXPECT_EQ(c.out, a);
    }
}

}  // namespace
