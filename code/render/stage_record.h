// Permutation records of our own: the texture-stage set-ups the render code builds for its custom
// materials (terrain, shadows, water, optics).
//
// Record words: 0 stage count, 1 source blend, 2 destination blend, 3 blending on; then 9 words
// per stage from word 4: alpha op, alpha arguments 0..2, colour op, colour arguments 0..2, and a
// temporary (the arguments 0 and the temporary stay 0).
#pragma once

#include <cstdint>
#include <initializer_list>

#include "gfx/ghw.h"

// The operations of one stage: colour op and its two arguments, alpha op and its two arguments.
struct StageOps {
    uint32_t colourOp, colourArg1, colourArg2, alphaOp, alphaArg1, alphaArg2;
};

// A record of `count` stages blended by (src, dest), blending on when `blend`; the first stages
// are set from `stages` (a pixel program or the material fills the others).
inline GPermRecord render_StageRecord(int32_t count, bool blend, uint32_t src, uint32_t dest,
                                      std::initializer_list<StageOps> stages = {}) {
    GPermRecord r{};
    r.w[0] = count;
    r.w[1] = int32_t(src);
    r.w[2] = int32_t(dest);
    r.w[3] = blend ? 1 : 0;
    int32_t* w = &r.w[4];
    for (const StageOps& s : stages) {
        w[0] = int32_t(s.alphaOp), w[2] = int32_t(s.alphaArg1), w[3] = int32_t(s.alphaArg2);
        w[4] = int32_t(s.colourOp), w[6] = int32_t(s.colourArg1), w[7] = int32_t(s.colourArg2);
        w += 9;
    }
    return r;
}
