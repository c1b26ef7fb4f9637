// Whole-file replacement: the new bytes arrive with the asked permissions, and a write that cannot
// finish leaves the old file as it was and no temporary behind.
#include "platform/diskfile.h"

#include <dlfcn.h>
#include <gtest/gtest.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "scratch.h"

namespace {

std::string diskfileRead(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// What this program's fsync calls reached while a test watched them: the file or folder each
// synced, and what the watched path held at that moment.
struct DiskfileSync {
    std::string synced, watchedHeld;
};
struct DiskfileSyncWatch {
    bool on = false;
    std::string watched;
    std::vector<DiskfileSync> syncs;
};
DiskfileSyncWatch& diskfileSyncWatch() {
    static DiskfileSyncWatch watch;
    return watch;
}

}  // namespace

// Stands in for the C library's fsync in this test program: notes the call, then makes it.
extern "C" int fsync(int fd) {
    DiskfileSyncWatch& w = diskfileSyncWatch();
    if (w.on) {
        char target[PATH_MAX] = {};
        const std::string link = "/proc/self/fd/" + std::to_string(fd);
        const ssize_t n = ::readlink(link.c_str(), target, sizeof target - 1);
        w.syncs.push_back({n > 0 ? std::string(target, size_t(n)) : std::string(),
                           std::filesystem::exists(w.watched) ? diskfileRead(w.watched) : std::string("(none)")});
    }
    using Fsync = int (*)(int);
    static const Fsync real = reinterpret_cast<Fsync>(::dlsym(RTLD_NEXT, "fsync"));
    return real ? real(fd) : -1;
}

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

// The new bytes are on the disk before the rename puts them under the file's name, and the folder
// is synced once the rename is made.
TEST(DiskFile, WriteWholeSyncsBeforeItRenames) {
    testutil::ScratchDir dir;
    const std::string path = std::filesystem::canonical(dir.path()).string() + "/synced.cfg";
    ASSERT_TRUE(plat_FileWriteWhole(path.c_str(), "old", 3, 0600));
    DiskfileSyncWatch& w = diskfileSyncWatch();
    w = DiskfileSyncWatch{true, path, {}};
    const bool written = plat_FileWriteWhole(path.c_str(), "new", 3, 0600);
    w.on = false;
    ASSERT_TRUE(written);
    ASSERT_EQ(2u, w.syncs.size());
    EXPECT_EQ(path + ".tmp", w.syncs[0].synced);
    EXPECT_EQ("old", w.syncs[0].watchedHeld);  // synced while the name still held the old file
    EXPECT_EQ(std::filesystem::path(path).parent_path().string(), w.syncs[1].synced);
    EXPECT_EQ("new", w.syncs[1].watchedHeld);
    EXPECT_EQ("new", diskfileRead(path));
}
