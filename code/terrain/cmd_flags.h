// Two game-command switches that the world tick, the lights and the downwash read.
#pragma once

#include <cstdint>

// [0]: the world tick count stands still; [1]: the dynamic lights are not updated. The downwash
// dust runs only while both are 0. No command sets them.
constexpr int32_t kCmdFlags[2] = {0, 0};
