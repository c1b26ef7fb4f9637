// AI vehicle parameter files: every conversion the keys make, the type gate, the search order and
// the cache (shared records, whole names, a full cache).
#include <gtest/gtest.h>

#include <string>

#include "ai/aiveh.h"
#include "aip_writer.h"
#include "scratch.h"

namespace {

// The parameter cache is global and goes by name, so it is emptied before and after each test;
// otherwise a name used earlier would return its old record instead of reading the new file.
struct AipParamsTest : ::testing::Test {
    testutil::ScratchDir dir;
    void SetUp() override { aiveh_Reset(); }
    void TearDown() override { aiveh_Reset(); }
    const AIParams* load(const std::string& name, const fixtures::AipFile& f) {
        EXPECT_TRUE(fixtures::writeAip(name, f));
        return aiveh_LoadParams(name.c_str());
    }
    // Loads a helicopter file with a single key under test. The counter gives every call a new
    // name, since a repeated one would be answered from the cache. The type line comes first
    // because keys ahead of it are ignored.
    const AIParams* heloWith(const std::string& key, const std::string& value) {
        static int n = 0;
        fixtures::AipFile f;
        f.add("type", "HELO").add(key, value);
        return load("k" + std::to_string(n++) + ".aip", f);
    }
};

TEST_F(AipParamsTest, KeyConversions) {
    EXPECT_EQ(AIVEH_HELO_LAND, heloWith("default_state", "HELO_LAND")->defaultState);
    EXPECT_EQ(AIVEH_GROUND_DEAD, heloWith("default_state", "GROUND_DEAD")->defaultState);
    EXPECT_EQ(AIVEH_HELO_PRETTY, heloWith("default_state", "helo_pretty")->defaultState);
    EXPECT_EQ(0, heloWith("default_state", "HELO_SOMERSAULT")->defaultState);
    // Skills are held to 0 to 4, so 9 becomes 4 and -2 becomes 0. The flight_skill key fills the
    // same field as drive_skill.
    EXPECT_EQ(4, heloWith("aim_skill", "9")->aimSkill);
    EXPECT_EQ(0, heloWith("drive_skill", "-2")->driveSkill);
    EXPECT_EQ(3, heloWith("flight_skill", "3")->driveSkill);
    // A degree is 11930464 units, 2^32 / 360 rounded down, so 90 degrees give 1073741760, which is
    // 64 short of an exact quarter turn.
    EXPECT_EQ(1073741760u, heloWith("view_fov", "90")->viewCone);
    // 225 / 3.6 * 0.016 is 1.0: km/h become metres per 0.016 s step, in 16.16.
    EXPECT_EQ(65536, heloWith("combat_speed", "225")->helo.combatSpeed);
    // Degrees a second become units a step at 62 steps a second: 90 * 11930464 / 62, rounded down.
    EXPECT_EQ(17318415, heloWith("turn_rate", "90")->helo.turnRate);
    // Computed in 64 bits and held to one turn a second.
    EXPECT_EQ(static_cast<int32_t>(360LL * 11930464 / 62), heloWith("turn_rate", "5000")->helo.turnRate);
    // Times become whole steps at 62 a second: 1.5 s is 93 and 3 s is 186.
    EXPECT_EQ(93, heloWith("react_time", "1.5")->reactTime);
    EXPECT_EQ(186, heloWith("accel_time", "3")->helo.accelTime);
    EXPECT_EQ(static_cast<int32_t>(4 * 0.016 * 65536), heloWith("patrol_climb", "4")->helo.patrolClimb);
    EXPECT_EQ(30 * 65536, heloWith("patrol_altitude", "30")->helo.patrolAltitude);
    // A percentage becomes a 16.16 fraction: 1% of 65536 is 655.36, cut to 655.
    EXPECT_EQ(655, heloWith("check_six_rate", "1")->checkSixRate);
    EXPECT_EQ(2, heloWith("alert", "red")->alert);
    EXPECT_EQ(0, heloWith("alert", "PURPLE")->alert);
    // 129 is 128 + 1, one bit from each known word; the unknown XYZ is skipped without spoiling
    // the others.
    EXPECT_EQ(129u, heloWith("COMBAT_FLAGS", "RC_FIRE FOLLOW_WP XYZ")->combatFlags);
    EXPECT_EQ(16u, heloWith("EVADE_FLAGS", "COUNTER ATEAM")->evadeFlags);  // ATEAM is no evade word
    EXPECT_EQ(AIVEH_MAINTAIN_SPEED, heloWith("hunt_flags", "x maintain_speed")->helo.huntFlags);
    EXPECT_EQ(AIVEH_WEAPON_TURRET | AIVEH_WEAPON_FAST,
              heloWith("primary_flags", "WEAPON_TURRET bogus WEAPON_FAST")->weapons[0].flags);
    EXPECT_EQ(AIVEH_SUB_PLANE, heloWith("subtype", "PLANE")->subtype);
    EXPECT_EQ(AIVEH_SUB_STD, heloWith("subtype", "BOAT")->subtype);  // not a helicopter subtype
}

TEST_F(AipParamsTest, TypeGatesTheKeysAndGroundHasItsOwn) {
    fixtures::AipFile f;
    f.add("aim_skill", "3").add("type", "GROUND").add("subtype", "BOAT").add("patrol_speed", "225");
    f.add("min_agl", "50").add("primary_flags", "WEAPON_SLOW").add("primary_flags", "");
    const AIParams* p = load("g.aip", f);
    EXPECT_EQ(AIVEH_TYPE_GROUND, p->type);
    EXPECT_EQ(0, p->aimSkill);  // before the type line
    EXPECT_EQ(AIVEH_SUB_BOAT, p->subtype);
    EXPECT_EQ(65536, p->ground.patrolSpeed);
    EXPECT_EQ(0, p->helo.minAgl);                       // a helicopter key in a ground file
    EXPECT_EQ(AIVEH_WEAPON_SLOW, p->weapons[0].flags);  // a line without words changes nothing

    fixtures::AipFile o;
    // Here aim_skill follows the type line and is still ignored, so for this type the order is not
    // the reason.
    o.add("type", "ORGANIC").add("aim_skill", "3");
    const AIParams* q = load("o.aip", o);
    EXPECT_EQ(AIVEH_TYPE_ORGANIC, q->type);
    EXPECT_EQ(0, q->aimSkill);
}

TEST_F(AipParamsTest, SearchOrderByDescendingPriority) {
    fixtures::AipFile f;
    f.add("type", "HELO").add("priority_air", "5").add("priority_ground", "0").add("priority_organics", "9");
    f.add("priority_decorations", "1");
    const AIParams* p = load("s.aip", f);
    // The entries are class numbers: air 0, ground 1, organics 2, decorations 3. Priorities 9, 5,
    // 1, 0 therefore give 2, 0, 3, 1.
    EXPECT_EQ((std::vector<int32_t>{2, 0, 3, 1}), std::vector<int32_t>(p->searchOrder, p->searchOrder + 4));
    // Equal priorities keep the order air, ground, organics, decorations.
    fixtures::AipFile e;
    // Organics is written first, yet ground precedes it in the result: the fixed class order
    // breaks the tie, not the order in the file. Air and decorations, not given, tie at the end.
    e.add("type", "GROUND").add("priority_organics", "4").add("priority_ground", "4");
    const AIParams* q = load("e.aip", e);
    EXPECT_EQ((std::vector<int32_t>{1, 2, 0, 3}), std::vector<int32_t>(q->searchOrder, q->searchOrder + 4));
}

TEST_F(AipParamsTest, CacheSharesRecordsComparesWholeNamesAndNeverGivesNone) {
    fixtures::AipFile f;
    f.add("type", "HELO");
    ASSERT_TRUE(fixtures::writeAip("A.aip", f));
    const AIParams* a = aiveh_LoadParams("A.aip");
    // The same pointer and a count of 1 show that names match regardless of case and that no
    // second record was made.
    EXPECT_EQ(a, aiveh_LoadParams("a.AIP"));
    EXPECT_EQ(1, aiveh_State.cacheCount);
    // A missing file: zeroed, type 0, cached like any other.
    const AIParams* missing = aiveh_LoadParams("nothere.aip");
    EXPECT_EQ(AIVEH_TYPE_NONE, missing->type);
    EXPECT_EQ(0, missing->defaultState);
    // Two long names that share their first 16 characters stay apart.
    const AIParams* l1 = aiveh_LoadParams("helicopter_alpha_one.aip");
    const AIParams* l2 = aiveh_LoadParams("helicopter_alpha_two.aip");
    EXPECT_NE(l1, l2);
    // Each name is built from the current count, so every load is new to the cache and raises the
    // count by one until it is full. The files need not exist, as missing ones are cached too.
    while (aiveh_State.cacheCount < kAivehParamCache)
        aiveh_LoadParams(("f" + std::to_string(aiveh_State.cacheCount) + ".aip").c_str());
    // With the cache full, a new name still yields a usable record of type none, so callers need
    // no null check, and the count stays at its limit.
    const AIParams* over = aiveh_LoadParams("A2.aip");
    ASSERT_NE(nullptr, over);
    EXPECT_EQ(AIVEH_TYPE_NONE, over->type);
    EXPECT_EQ(kAivehParamCache, aiveh_State.cacheCount);
    // Records cached earlier are still found at their old address after the overflow.
    EXPECT_EQ(a, aiveh_LoadParams("A.AIP"));
    ASSERT_NE(nullptr, aiveh_LoadParams(std::string(300, 'x').c_str()));
}

}  // namespace
