// Shared set-up of the mission, tick and volume tests: a small definition table, the object
// block, and the error boxes and log lines captured instead of shown.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "character/player.h"
#include "mission/event.h"
#include "mission/mission.h"
#include "server/game_info.h"
#include "server/server.h"
#include "world/dcb.h"
#include "world/local_person.h"
#include "world/mission_load.h"
#include "world/tick.h"
#include "world/world_state.h"

namespace worldtest {

// Gives each test a small known world and empties it afterwards. SetUp fills the definition table,
// allocates the object arrays, points the error box and mission log hooks at functions that append
// to these two lists, and puts the server, clock and local player globals into an unpaused
// single-player state. The lists are inline variables, so all sources including this header share
// them, and SetUp clears them so that no test sees another's messages.
inline std::vector<std::string> boxes, logLines;

// Joins both parts with a bar, so a test can compare one string such as "caption|text".
inline void captureBox(const char* caption, const char* text) { boxes.push_back(std::string(caption) + "|" + text); }
inline int captureLog(const char* line) {
    logLines.push_back(line);
    return 0;
}

// Definition indices of the table below.
enum Def { kUnused, kSoldier, kJeep, kHut, kMarker, kWaypoint, kArea, kBarrel, kFlag, kCarrier, kGun, kDefCount };

struct WorldTest : ::testing::Test {
    void SetUp() override {
        itemdef_FreeAll();
        struct Row {
            const char* name;
            int32_t id, category;
            uint32_t attributes;
        };
        // The rows must stay in the order of Def, because tests pass its values to itemdef_Get as
        // table indices.
        const Row rows[kDefCount] = {{"unused", 0, 6, 0},
                                     {"soldier", 10, 3, ITEMATTR_AIDATA},
                                     {"jeep", 1200, 1, 0},
                                     {"hut", 2300, 5, ITEMATTR_DOOR},
                                     {"marker", 4000, 4, 0},
                                     {"waypoint", 6005, 4, 0},
                                     {"area", 6006, 4, 0},
                                     {"barrel", 3100, 6, 0},
                                     {"flag", 3200, 6, ITEMATTR_4TEAM},
                                     {"carrier", 1300, 1, 0},
                                     {"gun", 1301, 6, 0}};
        for (const Row& r : rows) {
            ItemDef* d = itemdef_Grow();
            std::strncpy(d->name, r.name, sizeof d->name - 1);
            std::strncpy(d->ai_function, "gnrc", sizeof d->ai_function);
            d->id = r.id;
            d->category = r.category;
            d->attributes = r.attributes;
            d->hp = 10;
        }
        ItemDef* hut = itemdef_Get(kHut);
        hut->kind.doors.numDoors = 2;
        hut->kind.doors.openRate = 0x1000;
        hut->kind.doors.maxAngle = 90;
        ItemDef* carrier = itemdef_Get(kCarrier);
        std::strncpy(carrier->addeweapPoints[1], "gun", sizeof carrier->addeweapPoints[1]);
        // Matches the id of the "gun" row, so the name and the id at index 1 refer to the same
        // definition.
        carrier->addeweapIds[1] = 1301;
        ASSERT_EQ(1, dcb_AllocArrays());
        boxes.clear();
        logLines.clear();
        world_Reset();
        // The hooks are set after world_Reset, so the reset cannot undo them, and before
        // world_ClearAll, so anything it reports is captured too.
        world_State.showErrorBox = captureBox;
        world_State.missionLog = captureLog;
        server_SetNetworked(0);
        server_SetHost(0);
        gameinfo_State = GameInfo{};
        localperson_State.object = nullptr;
        missionclock_State.paused = 0;
        missionclock_State.epilogRunning = 0;
        world_ClearAll();
        world_ResetTick();
    }
    void TearDown() override {
        // Object records point into the definition table, so the objects are cleared before the
        // arrays and definitions are freed.
        world_ClearAll();
        world_Reset();
        dcb_FreeArrays();
        itemdef_FreeAll();
        localperson_State.object = nullptr;
        server_SetNetworked(0);
        server_SetHost(0);
    }
};

}  // namespace worldtest
