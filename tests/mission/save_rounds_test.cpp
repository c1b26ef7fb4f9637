// Rounds in a saved game: only rounds that fly themselves are written; a load fires each again from
// its place with its velocity, age and weapon, a record whose shooter is gone fires nothing, and a
// record out of range is refused.
#include "../weapons/round_fixture.h"
#include "mission/savegame.h"
#include "mission/savegame_parts.h"
#include "platform/bytes.h"

namespace roundtest {
namespace {

// Does nothing when called, so as a think function it leaves the round's place, velocity and age
// as the test set them.
void saveRoundsSelfFlying(DCB*) {}

// Searches by ammunition, since a restored round need not take the slot it had before saving;
// gives the first used slot that matches, or null.
Round* saveRoundsFind(int32_t ammoIndex) {
    for (int32_t i = 0; i < kRoundSlots; ++i)
        if (round_InUse()[i] && round_GetRounds()[i].ammoIndex == ammoIndex) return &round_GetRounds()[i];
    return nullptr;
}

TEST_F(RoundTest, SavedRoundsAreTheSelfFlyingOnesAndFireAgain) {
    DCB* shooter = person(2, 0, 0, 10);
    ASSERT_NE(nullptr, fire(kAmmoRifle, shooter, 0, 0, 10));
    Round* flare = fire(kAmmoGrenade, shooter, 5, 6, 12);
    ASSERT_NE(nullptr, flare);
    flare->obj.think = saveRoundsSelfFlying;
    flare->obj.vel[0] = 111, flare->obj.vel[1] = -222, flare->obj.vel[2] = 333;
    flare->remainingAge = 77;
    flare->weaponId = 12;
    std::vector<uint8_t> records;
    ASSERT_EQ(1u, saveRoundRecords(&records)) << "the bullet is not saved";
    ASSERT_EQ(size_t(SAVE_ROUND_BYTES), records.size());
    // The shooter was made as person 2, so the record holds 2 + 1 = 3.
    EXPECT_EQ(3, get_i32le(records.data())) << "the shooter as its 1-based index";
    const char* why = "";
    ASSERT_TRUE(saveCheckRoundRecords(records.data(), 1, &why)) << why;

    // Each case overwrites one 32-bit little-endian field, at byte offset "at", in a fresh copy of
    // the good record, so a refusal can come from that field alone. The values sit just past a
    // limit: 0x10000 is one more than 16 bits hold.
    struct Case {
        const char* what;
        int32_t at, value;
    } hostile[] = {{"shooter past the object block", 0, DCB_TOTAL + 1},
                   {"negative shooter", 0, -1},
                   {"unknown ammunition", 72, kAmmoCount},
                   {"no age left", 68, 0},
                   {"weapon id above 16 bits", 16, 0x10000}};
    for (const Case& c : hostile) {
        std::vector<uint8_t> bad = records;
        put_i32le(bad.data() + c.at, c.value);
        EXPECT_FALSE(saveCheckRoundRecords(bad.data(), 1, &why)) << c.what;
    }

    // Without this the flare fired above would still be found and counted, and the checks below
    // could pass with nothing restored.
    round_ClearAll();
    EXPECT_EQ(1, saveRestoreRoundRecords(records.data(), 1));
    EXPECT_EQ(1, liveRounds());
    const Round* again = saveRoundsFind(kAmmoGrenade);
    ASSERT_NE(nullptr, again);
    EXPECT_EQ(5 * U, again->obj.pos[0]);
    EXPECT_EQ(-222, again->obj.vel[1]);
    EXPECT_EQ(77, again->remainingAge);
    EXPECT_EQ(12, again->weaponId);
    EXPECT_EQ(shooter, again->shooter);

    round_ClearAll();
    // Clearing the definition index empties the shooter's slot while the record still names it.
    shooter->def_index = 0;
    EXPECT_EQ(0, saveRestoreRoundRecords(records.data(), 1)) << "a shooter that is gone fires nothing";
    EXPECT_EQ(0, liveRounds());
}

}  // namespace
}  // namespace roundtest
