// Shared set-up of the round, hit and weapon-machine tests: an ammunition table made in memory, an
// item table with a soldier and a tracer, the object block with people placed in it, and the
// options and recorders put back to their defaults.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "character/combat.h"
#include "character/player.h"
#include "client/client.h"
#include "client/client_handlers.h"
#include "client/fire.h"
#include "gfx/model.h"
#include "hud/hud.h"
#include "mission/hitnotes.h"
#include "model_writer.h"
#include "server/game_info.h"
#include "server/objnet.h"
#include "server/server.h"
#include "terrain/env.h"
#include "units.h"
#include "weapons/ammodef.h"
#include "weapons/ammopool.h"
#include "weapons/round.h"
#include "weapons/round_hit.h"
#include "weapons/round_trace.h"
#include "weapons/round_tracked.h"
#include "weapons/wpnslots.h"
#include "world/dcb.h"
#include "world/itemdef.h"
#include "world/local_person.h"
#include "world/services.h"
#include "world/tick.h"
#include "world/world_state.h"

namespace roundtest {

// Runs a class codec over `size` bytes: the bytes it wrote or read, or -1 when it refused.
inline int32_t runCodec(ObjNetStateFn codec, DCB* object, int32_t mode, int32_t code, uint8_t* data, int32_t size) {
    ObjNetContext c = objnet_Context(object, mode, code, data, size);
    return codec(&c) < 0 ? -1 : objnet_Used(&c);
}

// Frames one message and walks it through the client's message table as the receive path does.
inline void deliverToClient(int32_t type, const uint8_t* payload, int32_t length) {
    const MsgHandler** index = nullptr;
    int indexLength = 0;
    ASSERT_EQ(0, msg_BuildHandlerIndex(&index, &indexLength, client_HandlerTable()));
    std::vector<uint8_t> framed(MSG_MAX_HEADER + static_cast<size_t>(length));
    const int written = msg_PackHeader(framed.data(), MSGF_DEFAULT, type, payload, length);
    EXPECT_EQ(0, msg_Dispatch(nullptr, index, indexLength, nullptr, nullptr, framed.data(), written, MSGP_NETWORK));
    msg_BuildHandlerIndex(&index, &indexLength, nullptr);
}

// Item definitions and ammunitions of the table below.
enum Item { kItemUnused, kItemSoldier, kItemTracer, kItemBuilding, kItemCount };
enum Ammo { kAmmoDefault, kAmmoRifle, kAmmoGrenade, kAmmoShot, kAmmoClaymoreFan, kAmmoKnife, kAmmoBlast, kAmmoCount };

struct RoundTest : ::testing::Test {
    ModelNode tracerModel{};
    // The soldiers' body: the sample person rig, whose posed parts are the bones rounds hit.
    static inline ModelNode* g_person = nullptr;
    ModelNode personModel{};
    void SetUp() override {
        math_InitSinTable();
        model_ReleaseNode(&personModel);  // a test may set up again without tearing down
        const ModelCaps caps = model_State.caps;
        model_State.caps = {1, 1, 1, 1};
        const std::vector<uint8_t> bytes = fixtures::mdl_Write(fixtures::mdl_SamplePerson("PERSON.TGA"));
        ASSERT_EQ(0, model_ReadMemory(&personModel, bytes.data(), bytes.size()));
        model_State.caps = caps;
        g_person = &personModel;
        itemdef_FreeAll();
        const struct {
            const char* name;
            int32_t category;
        } items[kItemCount] = {{"unused", 6}, {"soldier", 3}, {"tracer", 6}, {"building", 5}};
        for (const auto& it : items) {
            ItemDef* d = itemdef_Grow();
            std::strncpy(d->name, it.name, sizeof d->name - 1);
            d->category = it.category;
            d->hp = 100;
        }
        itemdef_Get(kItemTracer)->models[0] = &tracerModel;
        ASSERT_EQ(1, dcb_AllocArrays());
        dcb_ClearAll();
        ammodef_FreeAll();
        ASSERT_EQ(1, ammodef_AllocTable(kAmmoCount));
        const char* names[kAmmoCount] = {"default", "rifle", "grenade", "shot", "claymore", "knife", "blast"};
        for (const char* n : names) {
            AmmoDef* a = ammodef_NewDef(n);
            a->velocity = 620;
            a->maxAge = 124;
            a->mass = U / 100;
            a->impactDamage = 30;
            a->impactAiDamage = 10;
            a->friendlyTracer = kItemTracer;
            a->zipRadius = 10 * U;
        }
        AmmoDef* grenade = ammo(kAmmoGrenade);
        grenade->flags = kAmmoTGrenade;
        grenade->killZoneType = 2;
        grenade->killZoneDamage = 200;
        grenade->killZoneMaxRadius = 8 * U;
        grenade->killZoneMinRadius = 2 * U;
        grenade->armAge = 10;
        ammo(kAmmoShot)->flags = kAmmoShotgun | kAmmoMuzzle1;
        ammo(kAmmoShot)->killZoneHalfSlice = 5 * kAmmoDegree;
        ammo(kAmmoClaymoreFan)->flags = kAmmoClaymore;
        ammo(kAmmoClaymoreFan)->killZoneHalfSlice = 30 * kAmmoDegree;
        AmmoDef* knife = ammo(kAmmoKnife);
        knife->killZoneType = 1;
        knife->killZoneDamage = 150;
        knife->killZoneMaxRadius = 2 * U;
        AmmoDef* blast = ammo(kAmmoBlast);
        blast->killZoneType = 2;
        blast->killZoneDamage = 100;
        blast->killZoneMaxRadius = 10 * U;
        blast->killZoneMinRadius = 2 * U;
        round_ClearAll();
        round_Reset();
        server_SetNetworked(0);
        server_SetHost(1);
        gameinfo_State = GameInfo{};
        localplayer_State.hasLocalPlayer = 1;
        player_Reset();
        world_State.listenerOverride = nullptr;
        dcb_State.listenerObject = nullptr;
        env_State.waterHeight = 0;
        mp_FireCalls = FireCalls{};
        hud_DamageIndicatorCalls = 0;
        event_ClearHitNotes();
    }
    void TearDown() override {
        model_ReleaseNode(&personModel);
        g_person = nullptr;
        round_ClearAll();
        dcb_FreeArrays();
        ammodef_FreeAll();
        itemdef_FreeAll();
        localperson_State.object = nullptr;
        dcb_State.listenerObject = nullptr;
        server_SetHost(0);
    }
    static AmmoDef* ammo(int32_t i) { return ammodef_Get(i); }

    // A soldier in people slot `slot`, standing on (x, y, z) whole units: its feet there, its
    // hips 1.0 and its head 1.6 above.
    static DCB* person(int32_t slot, int32_t x, int32_t y, int32_t z, uint8_t side = 1) {
        DCB* p = &dcb_Arrays.people[slot];
        p->def_index = kItemSoldier;
        p->def = itemdef_Get(kItemSoldier);
        p->model = g_person;
        p->pos[0] = x * U;
        p->pos[1] = y * U;
        p->pos[2] = z * U;
        p->radius = U / 2;
        p->hit_points = 100;
        p->side = side;
        dcb_Arrays.peopleCount = std::max(dcb_Arrays.peopleCount, slot + 1);
        return p;
    }

    // A soldier whose bounding radius reaches its head, 1.6 above its feet, as a loaded person's
    // does: rounds at any height of its body reach its bones.
    static DCB* tallPerson(int32_t slot, int32_t x, int32_t y, int32_t z) {
        DCB* p = person(slot, x, y, z);
        p->radius = 7 * U / 4;
        return p;
    }

    // Fires one round of the ammunition from (x, y, z) along heading 0, pitch 0.
    static Round* fire(int32_t ammoIndex, DCB* shooter, int32_t x, int32_t y, int32_t z, int32_t heading = 0) {
        PosRecord at{x * U, y * U, z * U, heading, 0, 0};
        FireRecord f{};
        f.origin = &at;
        f.shooter = shooter;
        f.ammo = ammoIndex;
        f.weaponKind = FireWeapon::kNoSpread;
        const int32_t index = round_Fire(&f);
        return index > 0 || round_InUse()[0] ? &round_GetRounds()[index] : nullptr;
    }

    static int32_t liveRounds() {
        int32_t n = 0;
        for (int32_t i = 0; i < kRoundSlots; ++i) n += round_InUse()[i];
        return n;
    }
};

}  // namespace roundtest
