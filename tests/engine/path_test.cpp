/*
 * Checks how path_Resolve turns a name with backslashes, a drive letter or the wrong case into the
 * path found on disk. The fixture builds a small tree in a scratch folder and makes that folder
 * the asset root, where names with a drive land. Later tests add files to check lookups against a
 * folder listed earlier.
 */
#include "engine/path.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "scratch.h"

namespace {

class PathTest : public ::testing::Test {
protected:
    testutil::ScratchDir dir;
    void SetUp() override {
        std::filesystem::create_directories("Data/Sub");
        testutil::writeFile("Data/Sub/File.TXT", "x");
        path_SetAssetRoot(dir.path().c_str());
    }
    void TearDown() override { path_SetAssetRoot(""); }
};

TEST_F(PathTest, GameNamesBecomeHostPaths) {
    const std::string root = dir.path();
    // The table keeps only the c_str() pointer, so this string has to outlive it.
    const std::string absolute = root + "/DATA/sub";
    const struct {
        const char* name;
        std::string path;
    } cases[] = {
        {"data\\sub\\file.txt", "Data/Sub/File.TXT"},
        {"DATA/SUB/FILE.TXT", "Data/Sub/File.TXT"},
        {".\\data\\\\sub\\file.txt", "./Data/Sub/File.TXT"},
        {"D:\\data\\sub\\file.txt", root + "/Data/Sub/File.TXT"},
        {"c:data\\missing\\New.bin", root + "/Data/missing/New.bin"},  // kept as written past a miss
        {absolute.c_str(), root + "/Data/Sub"},
        {"", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(c.path, path_Resolve(c.name)) << c.name;
    EXPECT_EQ("", path_Resolve(nullptr));
}

TEST_F(PathTest, AFileMadeAfterTheFolderWasListedIsFound) {
    // This lookup has the folder listed before Later.Dat exists.
    EXPECT_EQ("Data/Sub/File.TXT", path_Resolve("data\\sub\\file.txt"));
    testutil::writeFile("Data/Sub/Later.Dat", "y");
    EXPECT_EQ("Data/Sub/Later.Dat", path_Resolve("data\\sub\\LATER.DAT"));
}

TEST_F(PathTest, AnExactMatchWinsOverOtherCases) {
    // Needs a case-sensitive file system; otherwise this would overwrite File.TXT.
    testutil::writeFile("Data/Sub/file.txt", "lower");
    path_ForgetCache();
    EXPECT_EQ("Data/Sub/file.txt", path_Resolve("Data\\Sub\\file.txt"));
    EXPECT_EQ("Data/Sub/File.TXT", path_Resolve("Data\\Sub\\File.TXT"));
}

}  // namespace
