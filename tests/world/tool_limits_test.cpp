// The headless tools at the edges of what they are given: a mission object at the top of the world
// (the mission loader takes any coordinate, so the tools' arithmetic must too; in the sanitizer
// build an overflow stops the tool) and a definitions file that is refused, where the tool says
// which file and why.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <string>

#include "bms_writer.h"
#include "sample_data.h"
#include "scratch.h"
#include "textbank_writer.h"

namespace {

std::string runTool(const testutil::ScratchDir& dir, const std::string& command, const char* out, int* status) {
    const std::string outPath = dir.file(out), errPath = dir.file(std::string(out) + ".err");
    *status = std::system((testutil::buildDir() + "/tools/" + command + " > " + outPath + " 2> " + errPath).c_str());
    return testutil::readText(outPath) + testutil::readText(errPath);
}

}  // namespace

// Objects at the top and the far corners of the 32-bit world: the probe prints every section, the
// floor under the topmost from its own height.
TEST(ToolLimits, ProbeTakesObjectsAtTheTopOfTheWorld) {
    testutil::ScratchDir dir;
    ASSERT_TRUE(testutil::copySampleData(dir.path()));
    fixtures::BmsMission m;
    m.items = {fixtures::bmsObjectAt(3100, 3, 10, 10, 0), fixtures::bmsObjectAt(3100, 4, 12, 10, 0)};
    m.items[0].pos[2] = INT32_MAX;
    m.items[1].pos[0] = INT32_MAX, m.items[1].pos[1] = INT32_MIN, m.items[1].pos[2] = INT32_MAX - 0x800;
    m.people = {fixtures::bmsObjectAt(10, 1, 0, 0, 0)};
    m.people[0].pos[0] = INT32_MIN, m.people[0].pos[1] = INT32_MAX, m.people[0].pos[2] = INT32_MAX;
    m.people[0].side = 1;
    ASSERT_TRUE(fixtures::writeBytes(dir.file("top.bms"), fixtures::bmsFile(m)));
    int status = -1;
    const std::string out = runTool(dir, "world_probe " + dir.path() + " top.bms", "probe.txt", &status);
    EXPECT_EQ(0, status) << out;
    EXPECT_NE(std::string::npos, out.find("sight 3 objects")) << out;
    EXPECT_NE(std::string::npos, out.find("scans\n")) << out;
    EXPECT_NE(std::string::npos, out.find("z 32768.000 floor")) << out;
}

// weapon_dump refuses a folder whose weapon.def does not read whole, naming the file and the
// reason: the file missing, or the action line the reading stopped on.
TEST(ToolLimits, WeaponDumpSaysWhyItRefusesWeaponDef) {
    testutil::ScratchDir dir;
    int status = -1;
    std::string out = runTool(dir, "weapon_dump " + dir.path(), "none.txt", &status);
    EXPECT_NE(0, status);
    EXPECT_NE(std::string::npos, out.find("weapon_dump: weapon.def: not found")) << out;

    const std::string bad = "weapon WPN_TEST\r\naction fire\r\nctrlreg NoSuchRegister\r\nend\r\nend\r\n";
    ASSERT_TRUE(fixtures::writeBytes(dir.file("weapon.def"), std::vector<uint8_t>(bad.begin(), bad.end())));
    out = runTool(dir, "weapon_dump " + dir.path(), "bad.txt", &status);
    EXPECT_NE(0, status);
    EXPECT_NE(std::string::npos, out.find("weapon_dump: weapon.def: ")) << out;
    EXPECT_NE(std::string::npos, out.find("NoSuchRegister")) << out;
}
