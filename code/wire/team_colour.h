// The colours of the four teams, as the score lists, the command map, the status pages and the
// game messages draw them.
#pragma once

#include <cstdint>

// Side 1 blue, 2 red, 3 yellow, 4 pink; any other side gets `otherwise`.
constexpr uint32_t mp_TeamColour(int32_t side, uint32_t otherwise) {
    switch (side) {
    case 1: return 0xFF00AFFFu;
    case 2: return 0xFFFF0000u;
    case 3: return 0xFFFFFF00u;
    case 4: return 0xFFFF027Fu;
    default: return otherwise;
    }
}
