// The sample person's texture (see person_texture.h).
#include "person_texture.h"

#include <algorithm>

namespace fixtures {

namespace {

// The texture is four cells wide, and a cell's enum value counts along the rows, so reordering
// PersonCell moves materials in the picture and in personCellUv alike.
constexpr int kCell = 16, kCellsPerRow = 4;
constexpr uint32_t kSkin = 0xFFD2A07Au, kBoots = 0xFF2E261Eu, kMetal = 0xFF3A3C40u, kFurniture = 0xFF2A2A24u;

// A colour scaled by `f` (per mille), each channel held to 0..255.
uint32_t shade(uint32_t c, int f) {
    uint32_t out = 0xFF000000u;
    // Only the three colour channels are scaled; the alpha of c is dropped and the result is
    // opaque. The clamp matters when f is above 1000: without it a bright channel would spill into
    // its neighbour's bits. Skin red, 210, at 700 gives 147.
    for (int s = 0; s < 24; s += 8) out |= uint32_t(std::clamp(int((c >> s) & 255) * f / 1000, 0, 255)) << s;
    return out;
}

// A small repeatable grain, -1..1 scaled by `amount` per mille.
int grain(int x, int y, int amount) {
    uint32_t h = uint32_t(x) * 73856093u ^ uint32_t(y) * 19349663u;
    h ^= h >> 13;
    h *= 0x5BD1E995u;
    h ^= h >> 15;
    // An odd number of remainders centres the range on 0: amount 60 gives 0..120, then -60..60.
    // The hash depends on x and y alone, so the picture comes out the same each time.
    return int(h % uint32_t(2 * amount + 1)) - amount;
}

// The colour of pixel (x, y) of a cell, x and y 0..15 inside it.
uint32_t cellPixel(PersonCell cell, const PersonTeamColours& team, int x, int y) {
    switch (cell) {
    case PERSON_CELL_UNIFORM: return shade(team.uniform, 1000 + grain(x, y, 60));
    // Checks 4 pixels wide and 5 high lie under the grain: at x 4, y 0 the sum is 1, which lifts
    // the base from 800 to 840.
    case PERSON_CELL_TROUSERS: return shade(team.uniform, 800 + grain(x, y, 60) + ((x / 4 + y / 5) % 2) * 40);
    case PERSON_CELL_SKIN: return shade(kSkin, 1000 + grain(x, y, 25));
    case PERSON_CELL_FACE: {
        // Brows, eyes, nose and mouth on skin; the top rows are under the helmet's shadow.
        if (y < 3) return shade(kSkin, 700);
        // The features mirror about x 7.5: the brow at 3..6 pairs with 15 - 6 = 9 to 15 - 3 = 12.
        if (y == 5 && ((x >= 3 && x <= 6) || (x >= 9 && x <= 12))) return 0xFF3A2A1Au;
        if (y == 7 && (x == 4 || x == 5 || x == 10 || x == 11)) return 0xFF202020u;
        if (y >= 8 && y <= 10 && (x == 7 || x == 8)) return shade(kSkin, 850);
        if (y == 12 && x >= 5 && x <= 10) return 0xFF803A30u;
        return shade(kSkin, 1000 + grain(x, y, 20));
    }
    case PERSON_CELL_HELMET: return shade(team.helmet, 1000 + grain(x, y, 40) + (y < 4 ? 80 : 0));
    case PERSON_CELL_BOOTS: return shade(kBoots, 1000 + grain(x, y, 80));
    case PERSON_CELL_METAL: return shade(kMetal, 1000 + grain(x, y, 40) + (y % 4 == 0 ? 120 : 0));
    case PERSON_CELL_FURNITURE: return shade(kFurniture, 1000 + grain(x, y, 50));
    case PERSON_CELL_WEBBING: return shade(team.webbing, 1000 + grain(x, y, 60) + (x % 5 == 0 ? -150 : 0));
    default: return 0xFF808080u;
    }
}

}  // namespace

// For example, boots are cell 5, so column 1, row 1, and both u and v run from 18 / 64 to 30 / 64.
void personCellUv(PersonCell cell, float* u0, float* v0, float* u1, float* v1) {
    const int cx = int(cell) % kCellsPerRow, cy = int(cell) / kCellsPerRow;
    constexpr float size = float(kPersonTextureSize);
    *u0 = float(cx * kCell + 2) / size;
    *u1 = float(cx * kCell + kCell - 2) / size;
    *v0 = float(cy * kCell + 2) / size;
    *v1 = float(cy * kCell + kCell - 2) / size;
}

std::vector<uint32_t> personTexturePixels(int team) {
    const PersonTeamColours& colours = kPersonTeamColours[team == 1 ? 1 : 0];
    std::vector<uint32_t> pixels(size_t(kPersonTextureSize) * kPersonTextureSize, 0xFF808080u);
    // Cells 9 to 15 have no material and keep the grey fill. A seventeenth material would give cy
    // 4 and write past the end of pixels.
    for (int c = 0; c < PERSON_CELL_COUNT; ++c) {
        const int cx = c % kCellsPerRow, cy = c / kCellsPerRow;
        for (int y = 0; y < kCell; ++y)
            for (int x = 0; x < kCell; ++x)
                pixels[size_t(cy * kCell + y) * kPersonTextureSize + size_t(cx * kCell + x)] =
                    cellPixel(PersonCell(c), colours, x, y);
    }
    return pixels;
}

}  // namespace fixtures
