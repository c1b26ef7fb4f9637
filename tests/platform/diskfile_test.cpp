// Whole-file replacement: the new bytes arrive with the asked permissions, and a write that cannot
// finish leaves the old file as it was and no temporary behind.
#include "platform/diskfile.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "scratch.h"

namespace {

std::string diskfileRead(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

}  // namespace

TEST(DiskFile, WriteWholeReplacesOnlyAFinishedFile) {
    testutil::ScratchDir dir;
    const std::string path = dir.file("kept.bin");
    ASSERT_TRUE(plat_FileWriteWhole(path.c_str(), "first", 5, 0600));
    EXPECT_EQ("first", diskfileRead(path));
    struct stat st {};
    ASSERT_EQ(0, ::stat(path.c_str(), &st));
    EXPECT_EQ(0600u, st.st_mode & 0777u);
    ASSERT_TRUE(plat_FileWriteWhole(path.c_str(), "second!", 7, 0644));
    EXPECT_EQ("second!", diskfileRead(path));
    EXPECT_FALSE(std::filesystem::exists(path + ".tmp"));
    // A folder in the way of the rename: the old file stays, the temporary goes.
    const std::string blocked = dir.file("blocked");
    std::filesystem::create_directory(blocked);
    std::filesystem::create_directory(blocked + "/inner");
    EXPECT_FALSE(plat_FileWriteWhole(blocked.c_str(), "x", 1, 0644));
    EXPECT_TRUE(std::filesystem::is_directory(blocked));
    EXPECT_FALSE(std::filesystem::exists(blocked + ".tmp"));
    // No folder to write into, no name, or no bytes for a non-zero size.
    EXPECT_FALSE(plat_FileWriteWhole(dir.file("missing/x.bin").c_str(), "x", 1, 0644));
    EXPECT_FALSE(plat_FileWriteWhole(nullptr, "x", 1, 0644));
    EXPECT_FALSE(plat_FileWriteWhole(path.c_str(), nullptr, 1, 0644));
    EXPECT_EQ("second!", diskfileRead(path));
}
