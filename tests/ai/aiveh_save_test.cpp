// The AI words of the object save record: a helicopter saved mid-manoeuvre comes back with it, and a
// record naming what cannot be (a state, an object, a manoeuvre, a period) is refused whole.
#include <gtest/gtest.h>

#include <vector>

#include "aiveh_fixture.h"
#include "platform/bytes.h"

namespace {

using aivehtest::aivehGround;
using aivehtest::aivehHelo;

int32_t saveTestFloor(DCB*, int32_t) { return 0; }

struct AivehSaveTest : aivehtest::AivehWorld {
    std::vector<uint8_t> record = std::vector<uint8_t>(kAivehSaveRecord, 0);
    DCB* helo() {
        DCB* v = vehicle(0, "s.aip", aivehHelo());
        aiveh_State.floorProbe = saveTestFloor;
        v->pos[2] = 40 * 65536;
        return v;
    }
};

TEST_F(AivehSaveTest, AHelicopterSavedMidBreakTurnComesBackWithIt) {
    DCB* v = helo();
    AIVehicleBlock* b = v->vehicle_ai;
    DCB* threat = item(4, 100, 3, 30, 2);
    b->lastAttacker = threat;
    b->nextState = AIVEH_HELO_EVADE;
    aiveh_ChangeState(v);
    ASSERT_EQ(AIVEH_MAN_BREAK_TURN, b->side->words[0]);
    b->side->words[4] = 96;
    b->ropeExtent[0] = 0x8000;
    ASSERT_EQ(0, aiveh_SaveBlocks(record.data(), v));
    EXPECT_EQ(AIVEH_HELO_EVADE, get_i32le(record.data() + 476));
    EXPECT_EQ(dcb_PersonIndex(threat), get_i32le(record.data() + 616));
    EXPECT_EQ(1, get_u16le(record.data() + 1284));
    EXPECT_EQ(0, get_u16le(record.data() + 1286));
    // The block moves on, then the save comes back.
    const AIVehicleBlock saved = *b;
    b->nextState = AIVEH_HELO_COMBAT;
    aiveh_ChangeState(v);
    aiveh_SetTarget(v, nullptr);
    b->ropeExtent[0] = 0;
    ASSERT_EQ(0, aiveh_LoadBlocks(record.data(), v));
    EXPECT_EQ(AIVEH_HELO_EVADE, b->state);
    EXPECT_EQ(AIVEH_MAN_BREAK_TURN, b->side->words[0]);
    EXPECT_EQ(96, b->side->words[4]);
    EXPECT_EQ(threat, b->target);
    EXPECT_EQ(1, threat->attacker_count);
    EXPECT_EQ(threat, b->lastAttacker);
    EXPECT_EQ(0x8000, b->ropeExtent[0]);
    EXPECT_EQ(saved.goal.heading, b->goal.heading);
    EXPECT_EQ(saved.period, b->period);
    // A plane's attack run is the entry 5 counted from 0x10000.
    b->side->words[0] = AIVEH_MAN_PLANE_RUN;
    ASSERT_EQ(0, aiveh_SaveBlocks(record.data(), v));
    b->side->words[0] = 0;
    ASSERT_EQ(0, aiveh_LoadBlocks(record.data(), v));
    EXPECT_EQ(AIVEH_MAN_PLANE_RUN, b->side->words[0]);
}

TEST_F(AivehSaveTest, ARecordNamingWhatCannotBeIsRefusedWhole) {
    DCB* v = helo();
    AIVehicleBlock* b = v->vehicle_ai;
    ASSERT_EQ(0, aiveh_SaveBlocks(record.data(), v));
    struct Case {
        const char* what;
        int32_t offset;
        int32_t value;
        bool half;  // a 16-bit field
    };
    const Case cases[] = {
        {"state 25", 476, 25, false},
        {"negative home state", 484, -1, false},
        {"negative period", 488, -16, false},
        {"flare countdown at the end of its word", 496, INT32_MIN, false},
        {"blind time past a day of ticks", 624, INT32_MAX, false},
        {"circling direction 5", 644, 5, false},
        {"waypoint past the objects", 516 + 12, DCB_TOTAL + 1, false},
        {"target past the objects", 616, DCB_TOTAL + 1, false},
        {"negative attacker", 620, -3, false},
        {"manoeuvre 9", 1284, 9, true},
        {"manoeuvre 0x10006", 1286, 1, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<uint8_t> bad = record;
        if (c.half) put_u16le(bad.data() + c.offset, static_cast<uint16_t>(c.value));
        else put_i32le(bad.data() + c.offset, c.value);
        if (c.offset == 1286) put_u16le(bad.data() + 1284, 6);
        put_i32le(bad.data() + 480, AIVEH_HELO_DEAD);  // would show if anything were taken
        EXPECT_EQ(-1, aiveh_LoadBlocks(bad.data(), v));
        EXPECT_EQ(AIVEH_HELO_FOLLOWWP, b->nextState);
    }
    // Without a block there is nothing to save or load.
    DCB* bare = item(9, 0, 0, 0);
    EXPECT_EQ(-1, aiveh_SaveBlocks(record.data(), bare));
    EXPECT_EQ(-1, aiveh_LoadBlocks(record.data(), bare));
    // A ground vehicle keeps its raw side words (its evade flag word 0 is 1, not a manoeuvre).
    DCB* g = vehicle(1, "g.aip", aivehGround());
    g->vehicle_ai->side->words[0] = 1;
    g->vehicle_ai->side->words[2] = 1;
    ASSERT_EQ(0, aiveh_SaveBlocks(record.data(), g));
    g->vehicle_ai->side->words[0] = g->vehicle_ai->side->words[2] = 0;
    ASSERT_EQ(0, aiveh_LoadBlocks(record.data(), g));
    EXPECT_EQ(1, g->vehicle_ai->side->words[0]);
    EXPECT_EQ(1, g->vehicle_ai->side->words[2]);
}

}  // namespace
