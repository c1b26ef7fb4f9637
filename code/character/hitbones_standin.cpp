#include "character/hitbones.h"

#include "engine/math.h"
#include "world/dcb.h"

namespace {

// Bones 0..13 stacked from the feet to the neck, 14 the head, 15 and 16 the hands either side of
// the chest, all turned with the person's yaw; the body's middle (0.9 up) is the person's position.
constexpr int32_t kMiddle = 0xE666;

struct BonePlace {
    int32_t side, up, radius;  // 16.16
    uint32_t code;
};
constexpr BonePlace kBones[] = {
    {0, 0x1999, 0x3333, 1},  {0, 0x3333, 0x3333, 1},  {0, 0x4CCC, 0x3333, 1},  {0, 0x6666, 0x3333, 1},
    {0, 0x8000, 0x3333, 2},  {0, 0x9999, 0x3333, 2},  {0, 0xB333, 0x3333, 2},  {0, 0xCCCC, 0x3333, 2},
    {0, 0xE666, 0x3333, 3},  {0, 0x10000, 0x3333, 3}, {0, 0x11999, 0x3333, 3}, {0, 0x13333, 0x3333, 3},
    {0, 0x14CCC, 0x3333, 3}, {0, 0x16666, 0x3333, 3}, {0, 0x1A666, 0x3333, 4}, {-0x4CCC, 0x13333, 0x1999, 5},
    {0x4CCC, 0x13333, 0x1999, 5},
};

}  // namespace

int32_t organic_GetHitBones(DCB* person, HitBone* out, int32_t capacity) {
    if (!person || !out) return 0;
    int32_t s = 0, c = 0;
    math_SinCos(static_cast<uint32_t>(person->yaw), &s, &c);
    int32_t n = 0;
    for (const BonePlace& b : kBones) {
        if (n >= capacity) break;
        // sideways is the heading turned a quarter left: (-sin, cos)
        out[n].centre[0] = static_cast<int32_t>(person->pos[0] - int64_t(b.side) * s / (1 << 22));
        out[n].centre[1] = static_cast<int32_t>(person->pos[1] + int64_t(b.side) * c / (1 << 22));
        out[n].centre[2] = static_cast<int32_t>(int64_t(person->pos[2]) + b.up - kMiddle);
        out[n].radius = b.radius;
        out[n].partCode = b.code;
        ++n;
    }
    return n;
}
