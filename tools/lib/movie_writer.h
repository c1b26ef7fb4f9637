// Writer of the program's own movie frame container ("FRM0"), for tests, fuzz seeds and the
// sample data.
#pragma once

#include <cstdint>
#include <vector>

namespace fixtures {

// A movie of `frames.size()` frames, each width x height pixels 0x00RRGGBB, rows from the top.
// The header takes the counts as given, so a test can also make a movie that lies about them.
std::vector<uint8_t> makeMovie(uint32_t width, uint32_t height, uint32_t rate,
                               const std::vector<std::vector<uint32_t>>& frames);

// Frames of one colour each.
std::vector<std::vector<uint32_t>> solidFrames(uint32_t width, uint32_t height, const std::vector<uint32_t>& colors);

}  // namespace fixtures
