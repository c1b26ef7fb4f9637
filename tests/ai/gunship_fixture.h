// A gunship on flat ground at height 0 (no terrain loaded), water far below, no model (gear height
// 2.0): the definition "tvrk" with 1000 hit points in item slot 0, spawned as the local player's
// on a host unless a test says otherwise. The definition has AI data, so the gunship has a person
// extension (where it keeps its locked target), as a mission gives one.
#pragma once

#include <gtest/gtest.h>

#include <cstring>

#include "ai/gunship.h"
#include "client/gunship_net.h"
#include "engine/math.h"
#include "net/netmode.h"
#include "terrain/env.h"
#include "world/cam.h"
#include "world/dcb.h"
#include "world/gunship_shake.h"
#include "world/itemdef.h"
#include "world/world_state.h"

namespace gunshiptest {

constexpr int32_t U = 0x10000;

struct GunshipTest : ::testing::Test {
    DCB* g = nullptr;
    void SetUp() override {
        math_InitSinTable();
        gunship_Reset();
        gunshipnet_Reset();
        netmode_Reset();
        server_SetHost(1);
        cam_State.mode = kCamChase;
        env_State.waterHeight = -1000 * U;
        world_State.tickCount = 0;
        world_State.stepCount = 0;
        itemdef_FreeAll();
        ItemDef* d = itemdef_Grow();
        std::strncpy(d->name, "tvrk", sizeof d->name - 1);
        d->category = 2;
        d->hp = 1000;
        d->attributes |= ITEMATTR_AIDATA;
        ASSERT_EQ(1, dcb_AllocArrays());
        dcb_ClearAll();
        g = spawnAt(0, 0, 2 * U, true);
    }
    void TearDown() override {
        gunship_Reset();
        gunshipnet_Reset();
        netmode_Reset();
        dcb_FreeArrays();
        itemdef_FreeAll();
    }
    DCB* spawnAt(int32_t slot, int32_t x, int32_t z, bool local) {
        DCB* o = &dcb_Arrays.items[slot];
        *o = DCB{};
        o->def_index = 1;
        o->def = itemdef_Get(0);
        o->pos[0] = x;
        o->pos[2] = z;
        if (dcb_Arrays.itemCount <= slot) dcb_Arrays.itemCount = slot + 1;
        if (local) gunship_State.localGunship = o;
        if (o->def->attributes & ITEMATTR_AIDATA) dcb_AttachPersonExt(o);
        gunship_Spawn(o);
        return o;
    }
    GunshipState* st(DCB* o = nullptr) { return gunship_StateOf(o ? o : g); }
    // One frame of the local gunship with these controls (inputs cleared afterwards).
    void frame(uint32_t controlBits = 0, uint32_t toggles = 0) {
        gunship_State.pilot.controlBits = controlBits;
        gunship_State.pilot.toggleBits = toggles;
        for (int step = 0; step < 4; ++step) {
            gunship_Move(g);
            ++world_State.stepCount;
        }
        ++world_State.tickCount;
        gunship_State.pilot = PilotControls{};
    }
};

}  // namespace gunshiptest
