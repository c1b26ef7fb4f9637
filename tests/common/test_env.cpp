// The environment every test program runs in: headless video and sound unless the developer
// chose otherwise, set before any test starts SDL.
//
// Under the leak checker the check runs when the last test has finished, while the process is
// still quiet: left to the checker's own exit hook it would stop the world while the software GL
// driver's worker threads are being torn down, and the stop sometimes faults on a dying thread.
#include <gtest/gtest.h>

#include <cstdlib>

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

namespace {
struct HeadlessDefaults {
    HeadlessDefaults() {
        setenv("SDL_VIDEODRIVER", "offscreen", 0);
        setenv("SDL_AUDIODRIVER", "dummy", 0);
    }
} headlessDefaults;

#if BRANNOCH_LEAK_CHECK
class LeakCheckAfterTests : public ::testing::Environment {
public:
    void TearDown() override { __lsan_do_leak_check(); }
};
const ::testing::Environment* const leakCheck = ::testing::AddGlobalTestEnvironment(new LeakCheckAfterTests);
#endif
}  // namespace
