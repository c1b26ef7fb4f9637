// A few AI vehicles for the vehicle fuzz targets (fuzz/aip_file.cpp, fuzz/aiveh_messages.cpp): the
// object arrays, a helicopter and a jeep with mounts, flare and gun points, a mounted gun, a person
// to shoot at and a two-marker path, all from memory. Nothing is launched (the launch seam counts).
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstring>

#include "ai/aiveh.h"
#include "engine/file.h"
#include "gfx/model.h"
#include "gfx/model_cache.h"
#include "world/dcb.h"
#include "world/mission_load.h"
#include "world/world_state.h"

inline void fuzz_AivehLaunch(const PosRecord*, DCB*, int32_t) {}

inline ModelNode* fuzz_AivehModel() {
    static ModelPoint points[6] = {};
    static ModelNode model{};
    const char* names[6] = {"prim_a", "prim_b", "sec", "flare1", "flare2", "agun"};
    for (int i = 0; i < 6; ++i) {
        std::snprintf(points[i].name, sizeof points[i].name, "%s", names[i]);
        points[i].pos[0] = (i - 3) * 65536;
        points[i].pos[2] = 65536;
    }
    model.points = reinterpret_cast<uint8_t*>(points);
    model.pointCount = 6;
    return &model;
}

inline DCB* fuzz_AivehObject(DCB* o, int32_t x, int32_t y, int32_t z, uint8_t side) {
    *o = DCB{};
    o->def_index = 1;
    o->pos[0] = x * 65536;
    o->pos[1] = y * 65536;
    o->pos[2] = z * 65536;
    o->hit_points = 100;
    o->side = side;
    o->heat_sig = o->radar_sig = 2000;
    o->owner_slot = 255;
    return o;
}

// Clears the world and the vehicle module and sets up the two vehicles with the named files
// (their blocks in pool slots 0 and 1). False when the arrays cannot be had.
inline bool fuzz_AivehWorld(const char* heloFile, const char* groundFile) {
    if (!dcb_Arrays.people && !dcb_AllocArrays()) return false;
    dcb_ClearAll();
    aiveh_Reset();
    aiveh_State.launch = fuzz_AivehLaunch;
    std::memset(world_State.markerPaths, 0, sizeof world_State.markerPaths);
    DCB* h = fuzz_AivehObject(&dcb_Arrays.items[0], 0, 0, 40, 1);
    DCB* g = fuzz_AivehObject(&dcb_Arrays.items[1], 30, 0, 0, 1);
    DCB* gun = fuzz_AivehObject(&dcb_Arrays.items[2], 30, 1, 1, 1);
    fuzz_AivehObject(&dcb_Arrays.people[0], 80, 5, 0, 2);
    dcb_Arrays.itemCount = 3;
    dcb_Arrays.peopleCount = 1;
    for (int i = 0; i < 2; ++i) fuzz_AivehObject(&dcb_Arrays.markers[i], 100 * i + 50, 20, 10, 0)->radius = 5 * 65536;
    dcb_Arrays.markerCount = 2;
    world_State.markerPaths[1].count = 2;
    world_State.markerPaths[1].markers[1] = 1;
    h->model = g->model = fuzz_AivehModel();
    g->link_group = gun->link_group = 3;
    for (DCB* v : {h, g}) dcb_AttachPersonExt(v);
    if (!aiveh_AllocBlock(h, heloFile) || !aiveh_AllocBlock(g, groundFile)) return false;
    aiveh_SetupGun(g);
    for (DCB* v : {h, g}) {
        v->vehicle_ai->route.kind = AIVEH_ROUTE_PATH;
        v->vehicle_ai->route.path = 1;
    }
    return true;
}

// One tick of every vehicle: the pump, the decision call, the route, a target and the firing step.
inline void fuzz_AivehTick(int32_t tick) {
    aiveh_PumpMessages();
    for (int32_t i = 0; i < 2; ++i) {
        DCB* v = &dcb_Arrays.items[i];
        AIVehicleBlock* b = v->vehicle_ai;
        if (!b) continue;
        const bool helo = aiveh_IsHelo(b) != 0;
        b->period = 1 + (tick & 15);
        if (helo) aiveh_HeloThink(v, tick % 5 == 0 ? 1 : 0, 0);
        else aiveh_GroundThink(v, tick % 7 == 0 ? 1 : 0, 0);
        if (!v->vehicle_ai) continue;
        if (helo) aiveh_FollowRouteAir(v, b);
        else aiveh_FollowRouteGround(v, b);
        if ((tick & 7) == 0) aiveh_SetTarget(v, helo ? aiveh_ChooseTargetAir(v) : aiveh_ChooseTargetGround(v));
        aiveh_CombatFire(v, [](DCB*) { return 1; });
        aiveh_WeaponCanBear(v);
        if (v->think) v->think(v);
        aiveh_IsAirborne(v);
    }
}
