// Helpers the terrain modules share: the sector lookup and the depth-sample addressing with the
// quadrant lock rule. Kept inline: the height and segment queries run them per sample.
#pragma once

#include <algorithm>
#include <cstdint>

#include "terrain/trn.h"

// -y without overflow for y = INT32_MIN.
inline int32_t trn_Neg(int32_t v) { return static_cast<int32_t>(0u - static_cast<uint32_t>(v)); }

// The sector-map entry (0..4) for a point given by x and -y: clamped or wrapped per axis. The
// origin is kept within +-2^24 by the map load, so the sums stay in 32 bits.
// The sector-map entry of sector column `sectorX` and row `sectorY` (world units >> 9).
inline int32_t trn_SectorEntryAt(int32_t sectorX, int32_t sectorY) {
    // Both forms are computed and one is selected, so the lookup runs without branches.
    int32_t sx = sectorX - trn_State.map.originX;
    int32_t sy = sectorY - trn_State.map.originY;
    int32_t cx = std::clamp(sx, 0, 15), cy = std::clamp(sy, 0, 15);
    sx = trn_State.map.wrapMaskX ? cx : (sx & 15);
    sy = trn_State.map.wrapMaskY ? cy : (sy & 15);
    return trn_State.map.sectors[sy][sx];
}
inline int32_t trn_SectorEntryN(int32_t x, int32_t ny) { return trn_SectorEntryAt(x >> 25, ny >> 25); }
inline int32_t trn_SectorEntry(int32_t x, int32_t y) { return trn_SectorEntryN(x, trn_Neg(y)); }

// Depth-map row and column of a world point inside a sector showing quadrant entry e (1..4).
struct TrnCell {
    int32_t row, col;
};
inline TrnCell trn_CellOfN(int32_t entry, int32_t x, int32_t ny) {
    int32_t q = entry - 1;
    return {((q & 1) << 9) + ((ny >> 16) & 511), ((q & 2) << 8) + ((x >> 16) & 511)};
}
inline TrnCell trn_CellOf(int32_t entry, int32_t x, int32_t y) { return trn_CellOfN(entry, x, trn_Neg(y)); }

// The lock pair index of the quadrant holding (row, col): top-left, top-right, bottom-left,
// bottom-right.
inline int trn_LockIndex(int32_t row, int32_t col) { return ((row >> 9) & 1) * 2 + ((col >> 9) & 1); }

// Column `col + d` by the neighbour rule: within the quadrant when its x lock is set, else on
// across quadrants, wrapping at 1024.
inline int32_t trn_NextCol(int32_t row, int32_t col, int32_t d) {
    if (trn_State.map.lock[trn_LockIndex(row, col)][0]) return (col & 512) + ((col + d) & 511);
    return (col + d) & 1023;
}
inline int32_t trn_NextRow(int32_t row, int32_t col, int32_t d) {
    if (trn_State.map.lock[trn_LockIndex(row, col)][1]) return (row & 512) + ((row + d) & 511);
    return (row + d) & 1023;
}

// A colour-map pixel tinted by the terrain colour: each of red, green and blue times the tint's
// channel / 128, capped at 255; the pixel's alpha kept.
inline uint32_t trn_TintColour(uint32_t pixel, uint32_t tint) {
    uint32_t out = pixel & 0xFF000000u;
    for (int sh = 0; sh <= 16; sh += 8) {
        const uint32_t v = (((pixel >> sh) & 0xFF) * ((tint >> sh) & 0xFF)) >> 7;
        out |= std::min<uint32_t>(v, 255) << sh;
    }
    return out;
}
