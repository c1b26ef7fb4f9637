// Single play's host slot takes the mission's player from the people, the person the player moves or
// the gunship the player flies, and only those.
#include "ai/gunship.h"
#include "character/organic.h"
#include "net/netmode.h"
#include "server/server.h"
#include "server/server_player.h"
#include "world/dcb.h"
#include "world/itemdef.h"

#include <gtest/gtest.h>

namespace {

void hostSlotOtherThink(DCB*) {}

class HostSlot : public ::testing::Test {
protected:
    void SetUp() override {
        netmode_Reset();
        server_SetNetworked(0);
        server_SetHost(1);
        server_Reset();
        ASSERT_EQ(1, dcb_AllocArrays());
        dcb_ClearAll();
        gunshipDef.spawn = gunship_Spawn;
        for (int32_t i = 0; i < 3; ++i) {
            DCB* p = dcb_PersonFromIndex(i + 1);
            p->def_index = 1;
            p->def = &otherDef;
        }
        dcb_Arrays.peopleCount = 3;
    }
    void TearDown() override {
        dcb_FreeArrays();
        server_Reset();
        netmode_Reset();
    }
    static int32_t chosen() {
        for (int32_t i = 0; i < dcb_Arrays.peopleCount; ++i)
            if (dcb_Arrays.people[i].flags & DCB_PLAYER_SLOT) return i;
        return -1;
    }
    ItemDef gunshipDef{}, otherDef{};
};

// A vehicle with a second think function (a turret, a rotor) ahead of the player's gunship is not the
// player; the gunship is, as is the person the player moves; with neither, the first person.
TEST_F(HostSlot, TakesThePlayersPersonOrGunshipNotAnyVehicle) {
    struct Case {
        const char* what;
        int32_t gunshipAt, playerPersonAt, otherThink2At, expected;
    } cases[] = {
        {"gunship behind a vehicle with a second think", 2, -1, 0, 2},
        {"player's person behind a vehicle with a second think", -1, 1, 0, 1},
        {"the player's person before a gunship", 2, 1, -1, 1},
        {"neither: the first person", -1, -1, 1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        for (int32_t i = 0; i < 3; ++i) {
            DCB* p = &dcb_Arrays.people[i];
            p->flags &= ~DCB_PLAYER_SLOT;
            p->def = i == c.gunshipAt ? &gunshipDef : &otherDef;
            p->think = i == c.playerPersonAt ? organic_PlayerThink : nullptr;
            p->think2 = i == c.otherThink2At ? hostSlotOtherThink : nullptr;
        }
        server_SpawnPlayers();
        EXPECT_EQ(c.expected, chosen());
    }
}

}  // namespace
