// A small world for the AI vehicle tests: the object arrays, vehicles with blocks made from
// parameter files written by the ".aip" writer, and models with attach points.
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <string>
#include <vector>

#include "ai/aiveh.h"
#include "aip_writer.h"
#include "engine/math.h"
#include "gfx/model.h"
#include "gfx/model_cache.h"
#include "net/netmode.h"
#include "scratch.h"
#include "world/dcb.h"

namespace aivehtest {

struct AivehWorld : ::testing::Test {
    testutil::ScratchDir dir;
    std::vector<ModelPoint> points;
    ModelNode model{};
    void SetUp() override {
        math_InitSinTable();
        if (!dcb_Arrays.people) {
            ASSERT_EQ(1, dcb_AllocArrays());
        }
        dcb_ClearAll();
        aiveh_Reset();
        netmode_Reset();
        server_SetHost(1);
    }
    void TearDown() override {
        aiveh_Reset();
        dcb_ClearAll();
        netmode_Reset();
    }
    // Gives the shared model these attach points (names and positions in metres).
    void setPoints(const std::vector<std::pair<std::string, std::array<int32_t, 3>>>& list) {
        points.assign(list.size(), ModelPoint{});
        for (size_t i = 0; i < list.size(); ++i) {
            for (int k = 0; k < 3; ++k) points[i].pos[k] = list[i].second[k] * 65536;
            std::snprintf(points[i].name, sizeof points[i].name, "%s", list[i].first.c_str());
        }
        model.points = reinterpret_cast<uint8_t*>(points.data());
        model.pointCount = static_cast<int32_t>(points.size());
    }
    DCB* item(int32_t slot, int32_t x, int32_t y, int32_t z, uint8_t side = 1) {
        DCB* o = &dcb_Arrays.items[slot];
        *o = DCB{};
        o->def_index = 1;
        o->pos[0] = x * 65536;
        o->pos[1] = y * 65536;
        o->pos[2] = z * 65536;
        o->hit_points = 100;
        o->side = side;
        o->owner_slot = 255;
        dcb_Arrays.itemCount = std::max(dcb_Arrays.itemCount, slot + 1);
        return o;
    }
    DCB* person(int32_t slot, int32_t x, int32_t y, int32_t z, uint8_t side = 2) {
        DCB* o = &dcb_Arrays.people[slot];
        *o = DCB{};
        o->def_index = 1;
        o->pos[0] = x * 65536;
        o->pos[1] = y * 65536;
        o->pos[2] = z * 65536;
        o->hit_points = 100;
        o->side = side;
        o->owner_slot = 255;
        dcb_Arrays.peopleCount = std::max(dcb_Arrays.peopleCount, slot + 1);
        return o;
    }
    // A vehicle in item slot `slot` with a person extension and the block from the file.
    DCB* vehicle(int32_t slot, const std::string& file, const fixtures::AipFile& aip, bool withModel = false) {
        EXPECT_TRUE(fixtures::writeAip(file, aip));
        DCB* v = item(slot, 0, 0, 0);
        if (withModel) v->model = &model;
        dcb_AttachPersonExt(v);
        EXPECT_NE(nullptr, aiveh_AllocBlock(v, file.c_str()));
        return v;
    }
};

inline fixtures::AipFile aivehHelo() {
    fixtures::AipFile f;
    f.add("type", "HELO").add("default_state", "HELO_FOLLOWWP");
    return f;
}
inline fixtures::AipFile aivehGround() {
    fixtures::AipFile f;
    f.add("type", "GROUND").add("default_state", "GROUND_FOLLOWWP");
    return f;
}

}  // namespace aivehtest
