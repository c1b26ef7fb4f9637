// The sample gunship mission's loadout "gunship.ldo" as the program may find it: plain text, or in
// the scrambled definition form under the loadout's seed, both fill the same stations; scrambled
// under another seed it reads as no loadout and the default is fitted.
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "ai/gunship_weapons.h"
#include "ai/gunship_weapons_link.h"
#include "gunship_fixture.h"
#include "ldo_writer.h"
#include "scratch.h"
#include "textbank_writer.h"
#include "world/world_state.h"
#include "write_bytes.h"

namespace {

struct SampleLoadout : gunshiptest::GunshipTest {
    std::string path = "/tmp/sample_loadout_test_" + std::to_string(::getpid()) + ".ldo";

    void SetUp() override {
        GunshipTest::SetUp();
        gunshipwpn_Reset();
        gunship_State.log = [](const char*) { return 0; };
    }
    void TearDown() override {
        std::remove(path.c_str());
        gunshipwpn_Reset();
        GunshipTest::TearDown();
    }
    // Reads the file's bytes as the loadout; the read's result and the stations after it.
    int32_t load(const std::vector<uint8_t>& bytes, std::vector<int32_t>* stations) {
        std::FILE* f = std::fopen(path.c_str(), "wb");
        if (!f) return -1;
        std::fwrite(bytes.data(), 1, bytes.size(), f);
        std::fclose(f);
        gunship_ClearStations(g);
        const int32_t r = gunship_ReadLoadoutFile(g, path.c_str());
        stations->clear();
        for (uint8_t b : st()->stations) stations->push_back(b);
        return r;
    }
};

TEST_F(SampleLoadout, PlainAndScrambledFilesFillTheSameStations) {
    const std::string text = fixtures::ldoText(fixtures::sampleLdo());
    std::vector<int32_t> plain, scrambled, wrongSeed;
    ASSERT_EQ(0, load(std::vector<uint8_t>(text.begin(), text.end()), &plain));
    // Hydras in the bay's first pair, Hellfires in the second, Stingers in the third, then the stores.
    EXPECT_EQ(
        (std::vector<int32_t>{0x43, 0x43, 0x15, 0x15, 0x21, 0x21, 0x43, 0x43, 0x43, 0x43, 0x21, 0x21, 0x15, 0x15}),
        plain);
    EXPECT_EQ(500, st()->cannonRounds);
    ASSERT_EQ(0, load(fixtures::scrambleText(text, gunshipwpn_State.loadoutSeed), &scrambled));
    EXPECT_EQ(plain, scrambled);
    EXPECT_NE(0, load(fixtures::scrambleText(text, gunshipwpn_State.loadoutSeed ^ 0x5A5A5A5Au), &wrongSeed));
    gunship_ClearStations(g);
    gunship_DefaultLoadout(g, 0);
    std::vector<int32_t> fallback(st()->stations, st()->stations + kGunshipStations);
    EXPECT_EQ(fallback, wrongSeed);
}

// The mission header names the loadout: a plain name reads "<name>.ldo" from the data folder; no
// name, a missing file or a name that is not a plain file name (a path out of the folder) fits the
// default loadout.
TEST_F(SampleLoadout, TheMissionHeaderNamesTheLoadoutFile) {
    testutil::ScratchDir dir;  // the data folder: the loadout files are looked for here
    const std::string text = fixtures::ldoText(fixtures::sampleLdo());
    ASSERT_TRUE(fixtures::writeBytes("patrol.ldo", std::vector<uint8_t>(text.begin(), text.end())));
    ASSERT_TRUE(fixtures::writeBytes("../patrol.ldo", std::vector<uint8_t>(text.begin(), text.end())));
    gunship_ClearStations(g);
    gunship_DefaultLoadout(g, 0);
    const std::vector<int32_t> fallback(st()->stations, st()->stations + kGunshipStations);
    const std::vector<int32_t> fromFile = {0x43, 0x43, 0x15, 0x15, 0x21, 0x21, 0x43,
                                           0x43, 0x43, 0x43, 0x21, 0x21, 0x15, 0x15};
    const struct {
        const char* name;
        bool read;
    } cases[] = {{"patrol", true}, {"", false}, {"missing", false}, {"../patrol", false}, {"/tmp/patrol", false}};
    for (const auto& c : cases) {
        std::snprintf(world_State.missionHeader.loadout, sizeof world_State.missionHeader.loadout, "%s", c.name);
        gunship_ClearStations(g);
        gunship_ApplyLoadout(g);
        EXPECT_EQ(c.read ? fromFile : fallback, std::vector<int32_t>(st()->stations, st()->stations + kGunshipStations))
            << c.name;
    }
    world_State.missionHeader.loadout[0] = '\0';
    std::remove("../patrol.ldo");
}

}  // namespace
