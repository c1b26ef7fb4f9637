/*
 * Computes terrain height from a map's depth bytes and uses it to lift mission objects and graph
 * nodes. The settings text is first turned into a SampleGround with a full sector table; a query
 * then finds the point's sector, the quadrant of the depth map shown there, and blends four
 * smoothed samples. Heights come out in 16.16, ready to be added to positions.
 */
#include "sample_ground.h"

#include <algorithm>

#include "sample_units.h"

namespace fixtures {

namespace {

constexpr int kMapSide = 1024;

// The depth table's value at a sample as the terrain keeps it: the byte times the scale, and inside
// each quadrant (but for its two outer rows and columns and the last twelve) the 1-2-1 smoothing of
// the bytes round it.
uint32_t tableAt(const SampleGround& g, int row, int col) {
    const uint32_t scale = uint32_t(std::clamp(g.scale, 0, 128));
    const int r = row & 511, c = col & 511;
    if (r < 2 || r > 499 || c < 2 || c > 499) return g.depth(row, col) * scale;
    const auto b = [&g](int rr, int cc) { return uint32_t(g.depth(rr & (kMapSide - 1), cc & (kMapSide - 1))); };
    const uint32_t sum = b(row - 1, col - 1) + 2 * b(row - 1, col) + b(row - 1, col + 1) + 2 * b(row, col - 1) +
                         4 * b(row, col) + 2 * b(row, col + 1) + b(row + 1, col - 1) + 2 * b(row + 1, col) +
                         b(row + 1, col + 1);
    // The nine weights add up to 16, which the shift takes out again, so level ground is
    // unchanged: bytes of 100 at scale 128 give 12800, the same as the unsmoothed return above.
    return (sum * scale) >> 4;
}

int32_t sectorEntry(const SampleGround& g, int32_t x, int32_t ny) {
    // A sector is 512 units wide (25 bits, 16 of them fraction). The shift rounds down, so with
    // origin 0 a point just below zero is in sector -1, which wraps to 15 or is clamped to 0.
    const auto index = [](int32_t sector, int32_t origin, bool wrap) {
        const int32_t s = sector - origin;
        return wrap ? (s & 15) : std::clamp(s, 0, 15);
    };
    const int32_t e =
        g.sectors[size_t(index(ny >> 25, g.originY, g.wrapY))][size_t(index(x >> 25, g.originX, g.wrapX))];
    return e >= 0 && e <= 4 ? e : 0;
}

}  // namespace

SampleGround sample_GroundOf(const TrnText& t, uint8_t (*depth)(int row, int col)) {
    SampleGround g;
    g.depth = depth;
    g.originX = t.originX;
    g.originY = t.originY;
    g.wrapX = t.wrapX != 0;
    g.wrapY = t.wrapY != 0;
    g.scale = t.scale;
    // The lines as the settings text gives them, then filled out to the whole table.
    const int columns = std::clamp(t.sectorCount, 1, 16), lines = std::clamp(int(t.sectors.size()), 1, 16);
    for (int r = 0; r < lines && r < int(t.sectors.size()); ++r)
        for (int c = 0; c < columns; ++c)
            g.sectors[size_t(r)][size_t(c)] =
                c < int(t.sectors[size_t(r)].size()) ? t.sectors[size_t(r)][size_t(c)] : 0;
    // With wrapping the given columns repeat, otherwise the last one does: columns a, b become a,
    // b, a, b or a, b, b, b. Columns come before lines because the next loop copies whole finished
    // lines.
    for (int r = 0; r < lines; ++r)
        for (int c = columns; c < 16; ++c)
            g.sectors[size_t(r)][size_t(c)] = g.sectors[size_t(r)][size_t(g.wrapX ? c - columns : c - 1)];
    for (int r = lines; r < 16; ++r) g.sectors[size_t(r)] = g.sectors[size_t(g.wrapY ? r - lines : r - 1)];
    return g;
}

SampleGround sampleMapGround() { return sample_GroundOf(sampleMapSettings(), sampleMapDepth); }

int32_t sample_GroundAt(const SampleGround& g, int32_t x, int32_t y) {
    // Depth rows run against world y. Negating as unsigned avoids signed overflow for the lowest
    // value.
    const int32_t ny = int32_t(0u - uint32_t(y));
    const int32_t e = sectorEntry(g, x, ny);
    if (!e || !g.depth) return 0;
    // Entries 1 to 4 pick the quadrant by two bits: bit 0 adds 512 to the row, bit 1 adds 512 to
    // the column. Entry 3 gives q = 2, so rows start at 0 and columns at 512.
    const int32_t q = e - 1;
    const int row = ((q & 1) << 9) + ((ny >> 16) & 511), col = ((q & 2) << 8) + ((x >> 16) & 511);
    // The sample after a quadrant's last row or column is the next quadrant's first.
    const int col1 = (col & 511) == 511 ? (col + 1) & (kMapSide - 1) : col + 1;
    const int row1 = (row & 511) == 511 ? (row + 1) & (kMapSide - 1) : row + 1;
    const uint64_t fx = uint32_t(x) & 0xFFFF, fy = uint32_t(ny) & 0xFFFF, gx = 65536 - fx, gy = 65536 - fy;
    // The four weights add up to 2^32, hence the 64-bit sums. Shifting by 24 leaves the table
    // value times 256: 12800 becomes 3276800, which is 50 units in 16.16.
    const uint64_t v = (tableAt(g, row, col) * gx + tableAt(g, row, col1) * fx) * gy +
                       (tableAt(g, row1, col) * gx + tableAt(g, row1, col1) * fx) * fy;
    return int32_t(v >> 24);
}

// Rebuilds the whole ground on each call; for many points, build it once and call sample_GroundAt.
int32_t sample_GroundHeight(int32_t x, int32_t y) { return sample_GroundAt(sampleMapGround(), x * U, y * U); }

// Adds to the heights in place, so run it once, after everything is placed: a second run would
// raise it all again, and objects added later stay unraised.
void sample_StandOnGround(BmsMission& m, const SampleGround& g) {
    for (std::vector<BmsObject>* list : {&m.items, &m.decorations, &m.markers, &m.people})
        for (BmsObject& o : *list) o.pos[2] += sample_GroundAt(g, o.pos[0], o.pos[1]);
    for (BmsBox& b : m.boxes) {
        // The corners are summed in 64 bits because two large 16.16 coordinates can overflow 32.
        const int32_t ground =
            sample_GroundAt(g, int32_t((int64_t(b.a[0]) + b.b[0]) / 2), int32_t((int64_t(b.a[1]) + b.b[1]) / 2));
        b.a[2] += ground;
        b.b[2] += ground;
    }
}

void sample_StandOnGround(AinFile& f, const SampleGround& g) {
    for (AinNode& n : f.nodes) n.z += sample_GroundAt(g, n.x, n.y);
}

}  // namespace fixtures
