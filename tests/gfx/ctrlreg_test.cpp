// The control-register table: names by index, case-blind lookup, reset.
#include <gtest/gtest.h>

#include <initializer_list>
#include <set>
#include <string>

#include "gfx/ctrlreg.h"

// Index 0 has two meanings: it belongs to LOD_FRAC and is also the answer for an unknown, empty or
// null name, so a caller can't tell a miss from that register. The name must match in full; one
// trailing space makes it a miss.
TEST(CtrlReg, NamesAndLookup) {
    struct Case {
        const char* name;
        int32_t index;
    } cases[] = {
        {"LOD_FRAC", 0},
        {"nosuch", 0},
        {"", 0},
        {"lod_fade_in", 1},
        {"LOD_FADE_OUT", 2},
        {"ORG_GUNPITCH", 14},
        {"DOOR_00", 15},
        {"door_15", 30},
        {"UPL_INTENSITY", 31},
        {"PARTICLE_RGB", 37},
        {"HELO_REAR_GEAR", 38},
        {"HELO_GUNPITCH", 52},
        {"EWEAP_GUNPITCH", 54},
        {"VEHICLE_GUNPITCH", 61},
        {"OBJECT_DESTROY", 62},
        {"OBJECT_DESTROY05", 67},
        {"VEHICLE_SPECIAL1", 68},
        {"Vehicle_Special2", 69},
        {"LOD_FRAC ", 0},
    };
    for (const Case& c : cases) EXPECT_EQ(c.index, model_CtrlRegIndex(c.name)) << c.name;
    EXPECT_EQ(0, model_CtrlRegIndex(nullptr));
    std::set<std::string> names;
    for (int i = 0; i < MODEL_CTRLREG_COUNT; ++i) {
        ASSERT_NE('\0', model_CtrlRegNames[i][0]) << i;
        names.insert(model_CtrlRegNames[i]);
        // The round trip would fail for a repeated name, as the lookup can return one index only.
        EXPECT_EQ(i, model_CtrlRegIndex(model_CtrlRegNames[i])) << model_CtrlRegNames[i];
    }
    EXPECT_EQ(70u, names.size());
    // The array has one entry more than the count, so reading at the count is within bounds.
    EXPECT_EQ('\0', model_CtrlRegNames[MODEL_CTRLREG_COUNT][0]) << "an empty name ends the table";
}

TEST(CtrlReg, ResetZeroesEveryValue) {
    // Starts from 1 so that register 0 is non-zero as well and its reset can be seen.
    for (int i = 0; i < MODEL_CTRLREG_COUNT; ++i) model_State.ctrlRegs[i] = i + 1;
    model_CtrlRegReset();
    for (int i = 0; i < MODEL_CTRLREG_COUNT; ++i) EXPECT_EQ(0, model_State.ctrlRegs[i]) << i;
}

TEST(CtrlReg, SettersStoreInRangeAndIgnoreOthers) {
    model_CtrlRegReset();
    for (int32_t& f : model_State.frameSelectors) f = 0;
    // Registers 0, 37 and 69 and selector 0 are in range; 16, 70 and -1 are outside one or both
    // (a write past the registers would land on the selectors that follow them).
    for (int32_t index : std::initializer_list<int32_t>{0, 37, MODEL_CTRLREG_COUNT - 1, MODEL_FRAME_SELECTORS,
                                                        MODEL_CTRLREG_COUNT, -1}) {
        // Both setters get each index: 16 is a valid register but one past the last selector,
        // while 70 and -1 fit neither.
        model_SetCtrlReg(index, 0x12345);
        model_SetFrameSelector(index, 9);
    }
    for (int i = 0; i < MODEL_CTRLREG_COUNT; ++i)
        EXPECT_EQ(i == 0 || i == 16 || i == 37 || i == 69 ? 0x12345 : 0, model_State.ctrlRegs[i]) << i;
    for (int i = 0; i < MODEL_FRAME_SELECTORS; ++i) EXPECT_EQ(i == 0 ? 9 : 0, model_State.frameSelectors[i]) << i;
    // The tables are global, so they are left at zero for the tests that follow.
    model_CtrlRegReset();
    model_SetFrameSelector(0, 0);
}
