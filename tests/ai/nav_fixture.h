// Shared set-up of the navigation and brain tests: a soldier and a wall definition, the object
// block, an empty graph and fresh path buffers, people with their PersonExt and brain, and walls
// (a solid box with polygons on its -x face) that block segments.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

#include "ai/ai.h"
#include "ai/brain.h"
#include "ai/nav.h"
#include "ai/team.h"
#include "ain_writer.h"
#include "box_model.h"
#include "engine/math.h"
#include "scratch.h"
#include "world/dcb.h"
#include "world/itemdef.h"
#include "world/mission_load.h"
#include "world/world_state.h"

namespace navtest {

constexpr int32_t U = 0x10000;

struct NavFixture : ::testing::Test {
    testutil::ScratchDir dir;
    std::unique_ptr<fixtures::BoxModel> box;
    ItemDef* soldier = nullptr;

    void SetUp() override {
        math_InitSinTable();
        itemdef_FreeAll();
        itemdef_Grow();  // index 0 unused
        soldier = itemdef_Grow();
        std::strcpy(soldier->name, "soldier");
        soldier->category = 3;
        soldier->hp = 100;
        ItemDef* wall = itemdef_Grow();
        std::strcpy(wall->name, "wall");
        wall->category = 5;
        wall->hp = 10;
        box = std::make_unique<fixtures::BoxModel>(
            std::vector<fixtures::BoxVolume>{{VOL_SOLID, {-U, -4 * U, -4 * U}, {U, 4 * U, 4 * U}}}, 2);
        ASSERT_EQ(1, dcb_AllocArrays());
        world_ClearAll();
        world_Reset();
        ainav_FreePaths();
        ainav_SetGraph(nullptr, 0, nullptr, 0);
        ainav_InitPaths();
        ainav_Reset();
        aiteam_Reset();
        aitask_Reset();
    }
    void TearDown() override {
        world_ClearAll();
        dcb_FreeArrays();
        ainav_FreeAll();
        ainav_FreePaths();
        ainav_Reset();
        itemdef_FreeAll();
    }

    DCB* person(int32_t slot, int32_t x, int32_t y, int32_t z = 0) {
        DCB* p = &dcb_Arrays.people[slot];
        p->def_index = 1;
        p->def = soldier;
        p->pos[0] = x, p->pos[1] = y, p->pos[2] = z;
        p->hit_points = 100;
        p->mission_id = 100 + slot;
        dcb_Arrays.peopleCount = std::max(dcb_Arrays.peopleCount, slot + 1);
        dcb_AttachPersonExt(p);
        p->person_ext->order_value1 = 126;  // driven by its brain, as an AI soldier is
        return p;
    }
    // A wall 2.0 thick and 8.0 long (along y) centred on the point.
    DCB* wall(int32_t slot, int32_t x, int32_t y) {
        DCB* o = &dcb_Arrays.decorations[slot];
        o->def_index = 2;
        o->def = itemdef_Get(2);
        o->radius = 6 * U;
        o->pos[0] = x, o->pos[1] = y, o->pos[2] = 0;
        o->model = &box->node;
        dcb_Arrays.decorationCount = std::max(dcb_Arrays.decorationCount, slot + 1);
        return o;
    }
    static fixtures::AinNode node(int32_t x, int32_t y, int32_t z = 0) {
        fixtures::AinNode n;
        n.x = x, n.y = y, n.z = z;
        return n;
    }
    static int32_t load(const fixtures::AinFile& f) {
        const std::vector<uint8_t> bytes = fixtures::ainFile(f);
        return ainav_LoadImage(bytes.data(), static_cast<int32_t>(bytes.size()));
    }
    // A chain of nodes 2.0 apart along +x joined one way (i -> i + 1).
    static fixtures::AinFile chain(int32_t count) {
        fixtures::AinFile f;
        for (int32_t i = 0; i < count; ++i) {
            f.nodes.push_back(node(i * 2 * U, 0));
            if (i + 1 < count) f.nodes.back().link(static_cast<uint16_t>(i + 1));
        }
        return f;
    }
};

}  // namespace navtest
