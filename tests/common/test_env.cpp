// The environment every test program runs in: headless video and sound unless the developer
// chose otherwise, set before any test starts SDL.
//
// Every test program works in a folder of its own, made in the system temporary folder as it
// starts and removed with everything in it as it ends: what a test writes in the working folder
// (the server's "banlist.txt", the program's logs and marker files) never lands in the folder the
// program was started from (the source tree or the build), and two programs running at once never
// share a file. Only the process that made the folder removes it: a death test's child is a fork
// of the program, and when it ends through exit() it runs this file's destructors too; were it to
// remove the folder, the parent and every test after it would be left in a working folder that no
// longer exists.
//
// Under the leak checker the check runs when the last test has finished, while the process is
// still quiet, rather than from the checker's exit hook while the software GL driver's worker
// threads are being torn down.
//
// The sanitizer runtime's watch over the dynamic thread-local blocks is off by default here. It
// guesses a block's extent from its address: a block the C library allocates 16 bytes past a page
// boundary is taken for one with a header in front, and the 16 bytes before it (the sanitizer
// allocator's chunk header) are read as its start and size. The leak checker then scans that range and its
// tracer faults ("Tracer caught signal 11"). Whether the GL driver's block lands there depends only
// on the heap's history, so one graphics test program crashed every time under ctest (whose
// environment shifts the heap) and never when run by hand. Without the watch the blocks are
// ordinary heap chunks reached from the thread's vector of blocks, so nothing they hold is
// reported as leaked. ASAN_OPTIONS given at run time still override this.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

#if defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(leak_sanitizer)
#define BRANNOCH_LEAK_CHECK 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__) && !defined(BRANNOCH_LEAK_CHECK)
#define BRANNOCH_LEAK_CHECK 1
#endif
#if BRANNOCH_LEAK_CHECK
#include <sanitizer/lsan_interface.h>
#endif

#if BRANNOCH_LEAK_CHECK
extern "C" const char* __asan_default_options() { return "intercept_tls_get_addr=0"; }
#endif

namespace {
struct HeadlessDefaults {
    HeadlessDefaults() {
        setenv("SDL_VIDEODRIVER", "offscreen", 0);
        setenv("SDL_AUDIODRIVER", "dummy", 0);
    }
} headlessDefaults;

struct OwnWorkingFolder {
    std::string path;
    pid_t owner = ::getpid();
    OwnWorkingFolder() {
        std::error_code ec;
        const std::filesystem::path temp = std::filesystem::temp_directory_path(ec);
        if (ec) return;
        std::string name = (temp / "brannoch_test_XXXXXX").string();
        if (::mkdtemp(name.data()) && ::chdir(name.c_str()) == 0) path = name;
    }
    ~OwnWorkingFolder() {
        if (path.empty() || ::getpid() != owner) return;
        std::error_code ec;
        std::filesystem::current_path(std::filesystem::path(path).parent_path(), ec);
        std::filesystem::remove_all(path, ec);
    }
} ownWorkingFolder;

#if BRANNOCH_LEAK_CHECK
class LeakCheckAfterTests : public ::testing::Environment {
public:
    void TearDown() override { __lsan_do_leak_check(); }
};
const ::testing::Environment* const leakCheck = ::testing::AddGlobalTestEnvironment(new LeakCheckAfterTests);
#endif
}  // namespace
