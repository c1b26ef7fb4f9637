#include "world/world_env.h"

#include <cstdint>

#include "world/dcb.h"
#include "world/services.h"

namespace {

// A 4-bit noise field as a signed offset -8..7.
int32_t quakeOffset(uint32_t n, int shift) { return static_cast<int32_t>((n >> shift) & 15u) - 8; }

// A coordinate moved by the offset, kept within 32 bits at the edge of the world.
int32_t quakeMove(int32_t at, int32_t by) {
    const int64_t v = int64_t(at) + by;
    return static_cast<int32_t>(v > INT32_MAX ? INT32_MAX : v < INT32_MIN ? INT32_MIN : v);
}

}  // namespace

void world_QuakeObjects(uint32_t (*noise)()) {
    if (!noise || !dcb_Arrays.items) return;
    // The items that stand free in the world shake: x and y by up to 1/8 unit, the heading by up to
    // about 1.4 degrees, from the three 4-bit fields of one noise step each. Carried, ridden or
    // wrecked items stay where their holder or their wreck puts them.
    for (int32_t i = 0; i < dcb_Arrays.itemCount && i < DCB_ITEMS; ++i) {
        DCB& o = dcb_Arrays.items[i];
        if (!o.def_index || (o.flags & (DCB_HELD | DCB_DESTROYED))) continue;
        const uint32_t n = noise();
        o.pos[0] = quakeMove(o.pos[0], quakeOffset(n, 0) * 0x400);
        o.pos[1] = quakeMove(o.pos[1], quakeOffset(n, 4) * 0x400);
        o.yaw =
            static_cast<int32_t>(static_cast<uint32_t>(o.yaw) + static_cast<uint32_t>(quakeOffset(n, 8)) * 0x200000u);
    }
}

void world_AddNoiseArea(const int32_t position[3], int32_t size, uint32_t flags, int32_t kind) {
    world_AddNoiseArea(position, size, kind, flags, nullptr, kNoiseAreaLifetime);
}
