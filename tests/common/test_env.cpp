// The environment every test program runs in: headless video and sound unless the developer
// chose otherwise, set before any test starts SDL.
#include <cstdlib>

namespace {
struct HeadlessDefaults {
    HeadlessDefaults() {
        setenv("SDL_VIDEODRIVER", "offscreen", 0);
        setenv("SDL_AUDIODRIVER", "dummy", 0);
    }
} headlessDefaults;
}  // namespace
