// Minefields: mines from the model's named points, feet by posture and vehicles setting them off,
// the large or small ammunition launched, the live mask both ways, and the field's end.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "gfx/model_cache.h"
#include "round_fixture.h"
#include "weapons/ord.h"

namespace {

using roundtest::RoundTest;

struct MinefieldTest : RoundTest {
    ModelNode model{};
    std::vector<ModelPoint> points;
    ItemDef* fieldDef = nullptr;
    DCB* field = nullptr;

    void SetUp() override {
        RoundTest::SetUp();
        fieldDef = itemdef_Get(roundtest::kItemBuilding);
        std::strcpy(fieldDef->ammo[0], "blast");
        std::strcpy(fieldDef->ammo[1], "grenade");
    }
    // A field at the origin whose model has points of these names (all at the field's place: the
    // model has no levels).
    DCB* makeField(const std::vector<const char*>& names) {
        points.assign(names.size(), ModelPoint{});
        for (size_t i = 0; i < names.size(); ++i) std::strcpy(points[i].name, names[i]);
        model.points = reinterpret_cast<uint8_t*>(points.data());
        model.pointCount = static_cast<int32_t>(points.size());
        field = &dcb_Arrays.items[5];
        field->def_index = roundtest::kItemBuilding;
        field->def = fieldDef;
        field->model = &model;
        field->radius = 20 * U;
        dcb_Arrays.itemCount = 6;
        ord_MinefieldSpawn(field);
        return field;
    }
    int32_t liveMines() const {
        int32_t n = 0;
        for (int32_t i = 0; i < kMinesPerField; ++i) n += ord_MineType(field, i) != 0;
        return n;
    }
    // Keeps only the mines of the mask.
    void keep(uint16_t mask) {
        uint8_t bytes[2] = {static_cast<uint8_t>(mask), static_cast<uint8_t>(mask >> 8)};
        ASSERT_EQ(2, roundtest::runCodec(ord_MinefieldState, field, 2, 12, bytes, 2));
    }
};

TEST_F(MinefieldTest, MinesComeFromTheNamedPointsAtMost14) {
    std::vector<const char*> names = {"SMLMARKED", "small", "door", "lrgmarked", "large"};
    for (int i = 0; i < 12; ++i) names.push_back("small");
    makeField(names);
    const int32_t types[kMinesPerField] = {1, 2, 3, 4, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2};
    for (int32_t i = 0; i < kMinesPerField; ++i) EXPECT_EQ(types[i], ord_MineType(field, i)) << i;
    EXPECT_EQ(DCB_PEOPLE + 5 + 7, field->class_state.decide_steps);  // object index + 7
    EXPECT_NE(0u, field->flags & kMinefieldPassThrough);
}

TEST_F(MinefieldTest, FeetByPostureSetOffTheMine) {
    const struct {
        uint32_t posture;
        int32_t z;  // 16.16 above the mine
        bool fires;
    } cases[] = {
        {0x00, U, true},                                // feet 1.0 below the position
        {0x00, 2 * U, false},     {0x20, 0, true},      // low: the position itself
        {0x20, U, false},         {0x40, U / 2, true},  // half: 0.5 below
        {0x60, U / 2, true},                            // 0x40 decides over 0x20
        {0x40, U + U / 4, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.posture << " at " << c.z);
        round_ClearAll();
        makeField({"large"});
        DCB* p = person(0, 0, 0, 0);
        p->pos[2] = c.z;
        p->person_flags = c.posture;
        field->class_state.decide_steps = 0;
        ord_MinefieldEvent(field, 0, 0);
        EXPECT_EQ(c.fires ? 0 : 1, liveMines());
        EXPECT_EQ(c.fires ? 1 : 0, liveRounds());
        if (c.fires) {
            int32_t slot = 0;
            while (slot < kRoundSlots - 1 && !round_InUse()[slot]) ++slot;
            EXPECT_EQ(int32_t(roundtest::kAmmoGrenade), round_GetRounds()[slot].ammoIndex);  // the large mine's
        }
        EXPECT_EQ(2, field->class_state.decide_steps);
    }
}

TEST_F(MinefieldTest, AStillVehicleTriggersEveryLiveMineUnderIt) {
    makeField({"small", "smlmarked", "large"});
    keep(0x5);  // mine 1 gone
    DCB* jeep = &dcb_Arrays.items[2];
    jeep->def_index = roundtest::kItemSoldier;  // in use; its definition below is a vehicle
    ItemDef* vehicle = itemdef_Get(roundtest::kItemUnused);
    vehicle->category = 1;
    jeep->def = vehicle;
    ord_MinefieldEvent(field, 0, 0);
    EXPECT_EQ(0, liveMines());
    EXPECT_EQ(2, liveRounds());  // the two live mines, each once
    ord_MinefieldEvent(field, 0, 0);
    EXPECT_EQ(0, field->def_index);  // no mine left: the field is gone
}

TEST_F(MinefieldTest, TheLiveMaskBothWays) {
    makeField({"small", "small", "small", "small", "large"});
    uint8_t out[2] = {};
    ASSERT_EQ(2, roundtest::runCodec(ord_MinefieldState, field, 1, 11, out, 2));
    EXPECT_EQ(0x1F, out[0] | out[1] << 8);
    keep(0x1F & ~0x8);
    EXPECT_EQ(0, ord_MineType(field, 3));
    keep(0xFFFF);  // mines never come back
    EXPECT_EQ(0, ord_MineType(field, 3));
    EXPECT_EQ(4, liveMines());
    const struct {
        int32_t mode, code, size, result;
    } cases[] = {{1, 13, 2, -1}, {1, 11, 1, -1}, {2, 12, 1, -1}, {2, 13, 0, 0}, {4, 11, 2, -1}, {0, 11, 2, -1}};
    for (const auto& c : cases) {
        uint8_t zero[2] = {};
        EXPECT_EQ(c.result, roundtest::runCodec(ord_MinefieldState, field, c.mode, c.code, zero, c.size))
            << c.mode << " " << c.code;
    }
    EXPECT_EQ(4, liveMines());  // the short and the foreign payloads changed nothing
}

TEST_F(MinefieldTest, AClientWaitsAndTriggersNothing) {
    makeField({"small"});
    person(0, 0, 0, 0)->pos[2] = U;
    server_SetHost(0);
    ord_MinefieldEvent(field, 0, 0);
    EXPECT_EQ(62, field->class_state.decide_steps);
    EXPECT_EQ(1, liveMines());
    makeField({"door"});
    ord_MinefieldEvent(field, 0, 0);
    EXPECT_EQ(0, field->def_index);
}

}  // namespace
