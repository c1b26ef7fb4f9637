#include "sample_village.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <utility>

#include "aip_writer.h"
#include "cine_writer.h"
#include "dlg_writer.h"
#include "fixed_field.h"
#include "image_fixtures.h"
#include "itemdef_writer.h"
#include "platform/bytes.h"
#include "render_textures.h"
#include "sample_ai.h"
#include "sample_armory.h"
#include "sample_ground.h"
#include "sample_gunship.h"
#include "sample_movement.h"
#include "sample_objectives.h"
#include "sample_player.h"
#include "sample_scenery.h"
#include "sample_squad.h"
#include "sample_units.h"
#include "sndtrig_writer.h"
#include "terrain/trn.h"
#include "terrain_writer.h"
#include "textbank_writer.h"
#include "wac_writer.h"
#include "wav_writer.h"
#include "write_bytes.h"

namespace fixtures {

namespace {

// ---------------------------------------------------------------- the map

// The generators' seed: the map is part of the data set, so it is fixed, not the mission's.
constexpr uint32_t kVillageTerrainSeed = 0x7A11E5u;
constexpr int kMapSide = TRN_MAP_SIZE;
constexpr int kQuadrant = TRN_QUADRANT_SIZE;
constexpr int kEdgeBlend = 48;  // samples over which every quadrant's ground meets the plain
constexpr int kTopByte = 255;
// The lake: an ellipse round the middle of quadrant 3 (radii in samples), its bed byte.
constexpr float kLakeRadiusCols = 170.0f, kLakeRadiusRows = 110.0f;
constexpr int kLakeBedByte = 6;
// The pit of the sample's layout: depth byte 0 within 20 samples of (row 400, column 250) of the
// village quadrant, where the sample's pit lies once shifted.
constexpr int kPitRow = 400, kPitCol = 250, kPitRadius = 20;
constexpr int kRoadHalfWidth = 4;  // samples either side of the street's row
// The surface types the map uses (the terrain's surface table numbers).
enum : uint8_t {
    kSurfDirt = 1,
    kSurfGrass = 2,
    kSurfSnow = 3,
    kSurfSand = 5,
    kSurfPacked = 6,
    kSurfMud = 9,
    kSurfStone = 12
};

uint32_t hashLattice(int32_t x, int32_t y, uint32_t seed) {
    uint32_t h = seed ^ (uint32_t(x) * 0x27D4EB2Du) ^ (uint32_t(y) * 0x165667B1u);
    h ^= h >> 15;
    h *= 0x85EBCA6Bu;
    h ^= h >> 13;
    h *= 0xC2B2AE35u;
    h ^= h >> 16;
    return h;
}

// Value noise in [0, 1): a lattice of seeded values `cell` samples apart, blended smoothly.
float valueNoise(float x, float y, float cell, uint32_t seed) {
    const float fx = x / cell, fy = y / cell;
    const int32_t ix = int32_t(std::floor(fx)), iy = int32_t(std::floor(fy));
    const float tx = fx - float(ix), ty = fy - float(iy);
    const auto v = [seed](int32_t a, int32_t b) { return float(hashLattice(a, b, seed) >> 8) / 16777216.0f; };
    const float sx = tx * tx * (3 - 2 * tx), sy = ty * ty * (3 - 2 * ty);
    const float top = v(ix, iy) + (v(ix + 1, iy) - v(ix, iy)) * sx;
    const float bottom = v(ix, iy + 1) + (v(ix + 1, iy + 1) - v(ix, iy + 1)) * sx;
    return top + (bottom - top) * sy;
}

// Three octaves, in [0, 1).
float rollingNoise(float x, float y, uint32_t seed) {
    return 0.57f * valueNoise(x, y, 128.0f, seed) + 0.29f * valueNoise(x, y, 48.0f, seed + 1) +
           0.14f * valueNoise(x, y, 16.0f, seed + 2);
}

float smooth01(float t) {
    t = std::clamp(t, 0.0f, 1.0f);
    return t * t * (3 - 2 * t);
}

// 0 on a quadrant's border rising to 1 kEdgeBlend samples in.
float edgeFade(int r, int c) {
    const int d = std::min({r, c, kQuadrant - 1 - r, kQuadrant - 1 - c});
    return smooth01(float(d) / float(kEdgeBlend));
}

float lakeDistance(int r, int c) {
    const float dr = float(r - kQuadrant / 2) / kLakeRadiusRows, dc = float(c - kQuadrant / 2) / kLakeRadiusCols;
    return std::sqrt(dr * dr + dc * dc);
}

bool onRoad(int quadrantEntry, int r) {
    return (quadrantEntry == 2 || quadrantEntry == 4) && std::abs(r - kVillageRoadRow) <= kRoadHalfWidth;
}

// The ground of one quadrant (entry 1..4) at a local sample, before the border blend.
float quadrantGround(int entry, int r, int c) {
    const float plain = float(kVillagePlainByte);
    switch (entry) {
    case 1: {  // hills: up to 200 bytes over the plain
        const float n = rollingNoise(float(c), float(r), kVillageTerrainSeed);
        return plain + 215.0f * smooth01((n - 0.18f) / 0.7f);
    }
    case 2: {  // the village plain and the sample's pit
        const int dr = r - kPitRow, dc = c - kPitCol;
        return dr * dr + dc * dc < kPitRadius * kPitRadius ? 0.0f : plain;
    }
    case 3: {  // the lake in a shallow valley
        const float e = lakeDistance(r, c);
        if (e < 1.0f) return float(kLakeBedByte) + (plain - float(kLakeBedByte)) * smooth01((e - 0.7f) / 0.3f);
        const float rise = smooth01((e - 1.3f) / 1.2f);
        return plain + 90.0f * rise * rollingNoise(float(c), float(r), kVillageTerrainSeed + 16);
    }
    default: {  // a valley along the road, wooded slopes either side
        const float away = std::max(0.0f, float(std::abs(r - kVillageRoadRow)) - 36.0f);
        const float n = rollingNoise(float(c), float(r), kVillageTerrainSeed + 32);
        return plain + std::min(150.0f, away * 0.9f) * (0.55f + 0.45f * n);
    }
    }
}

int entryOf(int row, int col) { return 1 + ((row >> 9) & 1) + 2 * ((col >> 9) & 1); }

uint8_t surfaceAt(int row, int col, uint8_t height) {
    const int entry = entryOf(row, col), r = row & 511;
    if (onRoad(entry, r)) return kSurfPacked;
    const int waterByte = kVillageWaterHeight * 2;
    if (height < waterByte) return kSurfMud;
    if (entry == 3 && height < waterByte + 6) return kSurfSand;
    if (height > 215) return kSurfSnow;
    if (height > 170) return kSurfStone;
    if (height > 120) return kSurfDirt;
    return kSurfGrass;
}

// Foliage where the slopes are gentle enough and off the road and the village.
uint8_t foliageAt(int row, int col, uint8_t height) {
    const int entry = entryOf(row, col), r = row & 511, c = col & 511;
    if (entry == 2 || onRoad(entry, r) || height < kVillageWaterHeight * 2 + 6 || height > 150) return 0;
    const float n = valueNoise(float(c), float(r), 24.0f, kVillageTerrainSeed + 48);
    return n > (entry == 4 ? 0.45f : 0.62f) ? 1 : 0;
}

uint32_t colourAt(int row, int col, uint8_t height, uint8_t surface) {
    const int band = height >> 4;  // bands keep the runs of the packed picture long
    switch (surface) {
    case kSurfPacked: return 0xFF8C7A5Au;
    case kSurfMud: return 0xFF4A4030u;
    case kSurfSand: return 0xFFC8B488u;
    case kSurfSnow: return 0xFFF0F0F4u;
    case kSurfStone: return 0xFF8A8680u;
    case kSurfDirt: return 0xFF7A6A48u - uint32_t(band & 1) * 0x080808u;
    default: break;
    }
    (void)row, (void)col;
    const uint32_t g = uint32_t(std::clamp(110 + band * 6, 0, 255));
    return 0xFF000000u | (uint32_t(g / 3) << 16) | (g << 8) | uint32_t(g / 4);
}

std::vector<uint8_t> villageDepthBytes() {
    std::vector<uint8_t> d(size_t(kMapSide) * kMapSide);
    for (int r = 0; r < kMapSide; ++r)
        for (int c = 0; c < kMapSide; ++c) d[size_t(r) * kMapSide + c] = villageHeight(r, c);
    return d;
}

bool writeText(const std::string& path, const std::string& text) {
    return writeBytes(path, std::vector<uint8_t>(text.begin(), text.end()));
}

// The water's height is given in half units.
std::string environmentText(bool night) {
    if (night)
        return "fog_rgb 14 18 30\r\nfog_level 220\r\nfog_type 1\r\nwater_height 20\r\n"
               "water_rgb 8 14 26\r\nsky_rgb 6 8 20\r\nsky_height 180\r\ncloud_rgb 30 34 48\r\n"
               "timeofday night\r\n";
    return "fog_rgb 150 168 186\r\nfog_level 700\r\nfog_type 1\r\nwater_height 20\r\n"
           "water_rgb 40 78 110\r\nsky_rgb 96 128 176\r\nsky_height 180\r\ncloud_rgb 230 230 236\r\n"
           "timeofday day\r\n";
}

bool writeMap(const std::string& dir) {
    const std::vector<uint8_t> depth = villageDepthBytes();
    constexpr int kCells = 256, kStep = kMapSide / kCells;  // surface and foliage cells of 4 samples
    std::vector<uint8_t> chars(size_t(kCells) * kCells), foliage(size_t(kCells) * kCells);
    for (int r = 0; r < kCells; ++r)
        for (int c = 0; c < kCells; ++c) {
            const int row = r * kStep + kStep / 2, col = c * kStep + kStep / 2;
            const uint8_t h = depth[size_t(row) * kMapSide + col];
            chars[size_t(r) * kCells + c] = surfaceAt(row, col, h);
            foliage[size_t(r) * kCells + c] = foliageAt(row, col, h);
        }
    std::vector<uint32_t> colours(depth.size());
    for (int r = 0; r < kMapSide; ++r)
        for (int c = 0; c < kMapSide; ++c) {
            const uint8_t h = depth[size_t(r) * kMapSide + c];
            colours[size_t(r) * kMapSide + c] = colourAt(r, c, h, surfaceAt(r, c, h));
        }
    const TrnText t = villageMapSettings();
    // The street through the village as cement tiles (the tile strip's cell 1), 16 units a tile.
    std::vector<TilRecord> street;
    for (int32_t x = 0; x < kQuadrant; x += 16)
        street.push_back({x << 16, (kVillageRoadRow + 8) << 16, 1, uint8_t((x / 16) & 1)});
    const auto at = [&dir](const char* name) { return dir + "/" + name; };
    return writeText(at("village.trn"), buildTrn(t)) && writeText(at("village.env"), environmentText(false)) &&
           writeText(at(std::string(kVillageNightEnvironment).append(".env").c_str()), environmentText(true)) &&
           writeBytes(at("village.dep"), depth) &&
           writeBytes(at("village_c.tga"), makeTgaRle(1024, 1024, colours, 24)) &&
           writeBytes(at("village_s.pcx"), buildPcx8(kCells, kCells, chars, greyPalette())) &&
           writeBytes(at("village_f.pcx"), buildPcx8(kCells, kCells, foliage, greyPalette())) &&
           writeBytes(at("village.til"), buildTil(street));
}

// ---------------------------------------------------------------- the house

constexpr uint32_t kHouseWallColor = 0xFFC8B898u, kHouseTrimColor = 0xFF8A7458u, kHouseRoofColor = 0xFF8A3A2Au;

// A box between two corners given in world axes (x east, y north, z up), in model units.
struct WorldBox {
    float lo[3], hi[3];
};

// The house's pieces: walls with the door and window gaps, the upper floor round its stair well,
// the roof and ten steps. Half-size 4, floors at 0 and 3.25, roof at 6.
constexpr float kHalf = 4.0f, kWall = 0.25f, kStorey = 3.0f, kSlab = 0.25f, kTop = 6.0f, kRoof = 0.4f;
constexpr float kDoorHalf = 1.1f, kDoorTop = 2.2f;
constexpr float kWindowLo = 1.0f, kWindowHi = 2.5f;    // x range of the windows in the long walls
constexpr float kSillLow = 1.0f, kHeadLow = 2.0f;      // ground-floor window
constexpr float kSillHigh = 4.25f, kHeadHigh = 5.25f;  // upper window
constexpr float kWellLo[2] = {1.5f, -kHalf + kWall}, kWellHi[2] = {kHalf - kWall, -2.25f};
constexpr int kSteps = 10;

// The door leaf in the west wall's gap, hinged at its south edge.
constexpr float kDoorHinge[2] = {-kHalf + kWall / 2, -kDoorHalf};
constexpr float kDoorReach = 0.3f;  // the trigger's reach either side of the leaf
// The trigger covers only the leaf's free end, so that the open leaf stands clear of people
// walking through the doorway.
constexpr float kDoorTriggerFrom = 1.4f;  // from the hinge along the leaf
constexpr uint16_t kDoorSwing = 0x1800;   // the open leaf's turn (0x1000 a right angle)

WorldBox doorLeaf() {
    return {{kDoorHinge[0] - 0.05f, -kDoorHalf + 0.03f, 0.02f},
            {kDoorHinge[0] + 0.05f, kDoorHalf - 0.03f, kDoorTop - 0.02f}};
}

std::vector<WorldBox> houseShell() {
    const float in = kHalf - kWall;
    std::vector<WorldBox> b;
    // West wall with the door.
    b.push_back({{-kHalf, -kHalf, 0}, {-in, -kDoorHalf, kTop}});
    b.push_back({{-kHalf, kDoorHalf, 0}, {-in, kHalf, kTop}});
    b.push_back({{-kHalf, -kDoorHalf, kDoorTop}, {-in, kDoorHalf, kTop}});
    // East wall, whole.
    b.push_back({{in, -kHalf, 0}, {kHalf, kHalf, kTop}});
    // North and south walls, each with a window on both floors.
    for (const float y0 : {in, -kHalf}) {
        const float y1 = y0 + kWall;
        b.push_back({{-in, y0, 0}, {kWindowLo, y1, kTop}});
        b.push_back({{kWindowHi, y0, 0}, {in, y1, kTop}});
        b.push_back({{kWindowLo, y0, 0}, {kWindowHi, y1, kSillLow}});
        b.push_back({{kWindowLo, y0, kHeadLow}, {kWindowHi, y1, kSillHigh}});
        b.push_back({{kWindowLo, y0, kHeadHigh}, {kWindowHi, y1, kTop}});
    }
    // The upper floor round the stair well.
    b.push_back({{-in, -in, kStorey}, {kWellLo[0], in, kStorey + kSlab}});
    b.push_back({{kWellLo[0], kWellHi[1], kStorey}, {in, in, kStorey + kSlab}});
    // Roof.
    b.push_back({{-kHalf - 0.2f, -kHalf - 0.2f, kTop}, {kHalf + 0.2f, kHalf + 0.2f, kTop + kRoof}});
    return b;
}

// The stairs climb east along the south wall into the stair well.
std::vector<WorldBox> houseStairs() {
    std::vector<WorldBox> b;
    const float rise = (kStorey + kSlab) / kSteps, run = 0.45f;
    for (int i = 0; i < kSteps; ++i) {
        const float x0 = kWellHi[0] - run * float(kSteps - i);
        b.push_back({{x0, kWellLo[1], 0}, {x0 + run, kWellHi[1], rise * float(i + 1)}});
    }
    return b;
}

// Renderer axes: x = -world y, y = world z, z = world x.
void addRenderBox(const WorldBox& w, std::vector<std::vector<uint8_t>>& vertices, std::vector<uint16_t>& indices) {
    const float lo[3] = {-w.hi[1], w.lo[2], w.lo[0]}, hi[3] = {-w.lo[1], w.hi[2], w.hi[0]};
    const float normals[6][3] = {{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}};
    const float uvs[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    for (int s = 0; s < 6; ++s) {
        // The corners of side s wound as the sample box winds them, seen from outside.
        const int axis = s / 2, u = (axis + 1) % 3, v = (axis + 2) % 3;
        const int fixedBit = (s % 2 == 0) ? (1 << axis) : 0;
        std::array<int, 4> corner{};
        for (int k = 0; k < 4; ++k) corner[size_t(k)] = fixedBit | (int(uvs[k][0]) << u) | (int(uvs[k][1]) << v);
        if (s % 2) std::swap(corner[1], corner[3]);
        const uint16_t base = uint16_t(vertices.size());
        for (int k = 0; k < 4; ++k) {
            const int c = corner[size_t(k)];
            const float pos[3] = {(c & 1) ? hi[0] : lo[0], (c & 2) ? hi[1] : lo[1], (c & 4) ? hi[2] : lo[2]};
            vertices.push_back(mdl_VertexM(pos, normals[s], uvs[k][0], uvs[k][1]));
        }
        for (uint16_t k : {0, 1, 2, 0, 2, 3}) indices.push_back(uint16_t(base + k));
    }
}

int32_t fix(float v) { return int32_t(std::lround(v * 65536.0f)); }

MdlVolume solidVolume(const WorldBox& w, int32_t kind) {
    const std::array<int32_t, 6> box = {fix(w.lo[0]), fix(w.hi[0]), fix(w.lo[1]),
                                        fix(w.hi[1]), fix(w.lo[2]), fix(w.hi[2])};
    return {kind, box, 6, mdl_BoxPlanes(box)};
}

uint16_t portalEdge(uint8_t from, uint8_t to) {
    const uint8_t lo = from < to ? from : to, hi = from < to ? to : from;
    return uint16_t(lo | (hi << 8) | (from == lo ? 0x8000 : 0));
}

// A rectangular portal in the plane `axis` = at (0 x, 1 y, 2 z), spanning [a0, a1] on the next axis
// and [b0, b1] on the one after (cyclically), its normal (sign) pointing out of cell A: the x-plane
// quad of the model writer turned onto the other axes.
MdlOccluder axisPortal(int axis, float at, float a0, float a1, float b0, float b1, float sign, uint8_t kind,
                       uint8_t cellA, uint8_t cellB) {
    MdlOccluder o;
    o.kind = kind;
    o.cellA = cellA;
    o.cellB = cellB;
    if (sign < 0) std::swap(a0, a1);
    const float quad[4][3] = {{at, a0, b0}, {at, a1, b0}, {at, a1, b1}, {at, a0, b1}};
    for (const auto& q : quad) {
        std::array<float, 3> p{};
        for (int k = 0; k < 3; ++k) p[size_t((axis + k) % 3)] = q[k];
        o.vertices.push_back(p);
    }
    std::array<float, 4> plane{0, 0, 0, -sign * at};
    plane[size_t(axis)] = sign;
    o.planes.push_back(plane);
    o.faces.push_back({0, 0, {portalEdge(0, 1), portalEdge(1, 2), portalEdge(2, 0)}});
    o.faces.push_back({0, 0, {portalEdge(0, 2), portalEdge(2, 3), portalEdge(3, 0)}});
    return o;
}

// ---------------------------------------------------------------- the mission

// World units to 16.16, shifted from the sample's layout to the village.
void shiftPosition(int32_t* pos) {
    pos[0] += kVillageShift[0] * U;
    pos[1] += kVillageShift[1] * U;
}

// The village's objectives: the squad at the crossing east of the start, then the guard house just
// south of the start; the player's own squad (group 1) must not come under his fire.
std::vector<SampleObjective> villageObjectives() {
    std::vector<SampleObjective> o = sampleObjectives();
    o.push_back({0, kVillageGuardGroup, "Clear the guard house south of the start", "The guard house is clear."});
    return o;
}

std::vector<SampleMustNot> villageMustNots() {
    return {{1, "Do not fire on your squad", "You fired on your own squad."}};
}

BmsObject villager(int32_t itemId, int32_t id, int32_t x, int32_t y, uint8_t side, int8_t group) {
    BmsObject p = bmsObjectAt(itemId, id, x, y, 0);
    p.side = side;
    p.group = group;
    p.attackRange = 14 * U;
    p.chaseRange = 10 * U;
    p.searchRange = 30 * U;
    p.fireInterval = 1;
    p.skills[0] = p.skills[1] = kSampleEnemySkill;
    return p;
}

constexpr int32_t kVillagePostMission = 241;  // a guard's order names its post in one byte
constexpr int32_t kVillageLadderMission = 316;
constexpr int32_t kVillageEvacRun = 2;
constexpr const char* kVillageBoatAi = "vil_boat";
// The lake's middle in world units (quadrant 3 shows in sector column 1, row 1).
constexpr int32_t kLakeX = -256, kLakeY = 256;

// ---------------------------------------------------------------- cinematics, script, dialogs

CineLine cineLine(const std::string& keyword, std::vector<std::string> values) { return {keyword, std::move(values)}; }

CineBlock cineBlockAt(const std::string& kind, int start, int duration, std::vector<CineLine> more) {
    CineBlock b{
        kind,
        {cineLine("TICKS_START", {std::to_string(start)}), cineLine("TICKS_DURATION", {std::to_string(duration)})}};
    for (CineLine& l : more) b.lines.push_back(std::move(l));
    return b;
}

std::string cameraPose(int32_t x, int32_t y, int32_t z, int yaw, int pitch) {
    return std::to_string(x) + ".0 " + std::to_string(y) + ".0 " + std::to_string(z) + ".0 " + std::to_string(yaw) +
           " " + std::to_string(pitch) + " 0";
}

std::vector<std::string> words(const std::string& text) {
    std::vector<std::string> out;
    size_t at = 0;
    while (at < text.size()) {
        const size_t next = text.find(' ', at);
        out.push_back(text.substr(at, next - at));
        if (next == std::string::npos) break;
        at = next + 1;
    }
    return out;
}

// The start: a sweep from above the lake to the village, the place and the title over it.
CineScript villageIntro() {
    CineScript s;
    s.header = {cineLine("PRIMARYCAMERA_INDEX", {"CAMERA1"})};
    s.blocks.push_back(cineBlockAt(
        "MOVECAMERA", 0, 300,
        {cineLine("CINDEX", {"CAMERA1"}), cineLine("CBEGIN", words(cameraPose(kLakeX, kLakeY, 80, 315, -20))),
         cineLine("CEND", words(cameraPose(-20, -290, 30, 0, -12))), cineLine("CURVE_TYPE", {"3"}),
         cineLine("CURVE_PARAM", {"0.5"})}));
    s.blocks.push_back(cineBlockAt("LETTERBOX", 0, 20, {cineLine("FADETYPE", {"FADEIN"})}));
    s.blocks.push_back(cineBlockAt(
        "TELETYPE", 30, 0,
        {cineLine("TTID", {"LOCALE"}), cineLine("TEXT_POINT", {"64", "96"}), cineLine("FONTINDEX", {"0"})}));
    s.blocks.push_back(cineBlockAt("TEXTFADE", 120, 150,
                                   {cineLine("TTID", {"INTRO_TITLE"}), cineLine("TEXT_POINT", {"0", "650"}),
                                    cineLine("TEXT_DIMENSION", {"1024", "80"}), cineLine("FONTINDEX", {"-2"}),
                                    cineLine("FADEIN_TICKS", {"30"}), cineLine("FADEOUT_TICKS", {"30"})}));
    s.blocks.push_back(cineBlockAt("LETTERBOX", 280, 20, {cineLine("FADETYPE", {"FADEOUT"})}));
    return s;
}

CineScript villageEnding() {
    CineScript s;
    s.header = {cineLine("PRIMARYCAMERA_INDEX", {"CAMERA1"})};
    s.blocks.push_back(
        cineBlockAt("MOVECAMERA", 40, 200,
                    {cineLine("CINDEX", {"CAMERA1"}), cineLine("CBEGIN", words(cameraPose(34, -330, 12, 90, -15))),
                     cineLine("CEND", words(cameraPose(34, -360, 40, 90, -35))), cineLine("CURVE_TYPE", {"3"})}));
    s.blocks.push_back(cineBlockAt("TEXTFADE", 20, 160,
                                   {cineLine("TTID", {"END_TITLE"}), cineLine("TEXT_POINT", {"0", "100"}),
                                    cineLine("TEXT_DIMENSION", {"1024", "80"}), cineLine("FONTINDEX", {"-2"}),
                                    cineLine("FADEIN_TICKS", {"20"}), cineLine("FADEOUT_TICKS", {"20"})}));
    return s;
}

std::string villageScript() {
    return "; The village: the patrol moves in once the common script has run three times; the\r\n"
           "; squad is told when the houses are clear.\r\n"
           "IF ge V10 3 AND NOT ge V1 1 THEN\r\n"
           "    set V1 1 ; the delayed events wait for this\r\n"
           "    text \"Contact in the village: the patrol is moving in.\"\r\n"
           "    wave \"radio1.wav\" 100\r\n"
           "    GtoWP 1 0\r\n"
           "ENDIF\r\n"
           "IF squadevent 4 THEN consol# \"Squad reports the house clear\" SquadSSN squadclear ENDIF\r\n";
}

struct VillageLine {
    const char* sound;
    const char* text;
};
constexpr VillageLine kVillageLines[] = {
    {"vil_contact", "Bravo, contact at the village. Houses on both sides of the street."},
    {"vil_stack", "Stack up on the first door. Clear it floor by floor."},
    {"vil_boat", "Boat on the lake, moving east. Keep your heads down."},
    {"vil_evac", "Casualty at the square. The bird is two minutes out."},
};

bool writeDialogs(const std::string& stem) {
    const std::vector<DlgSpec> dialogs = {
        {"dlg001", {{"vil_contact", "dlg001_1", 220, 0, {0, 0, 0}}, {"vil_stack", "dlg001_2", 220, 6, {0, 0, 0}}}},
        {"dlg002", {{"vil_boat", "dlg002_3", 230, 0, {0, 0, 0}}}},
        {"dlg003", {{"vil_evac", "dlg003_4", 255, 2, {0, 0, 0}}}},
    };
    SndTrigBankSpec bank;
    bank.newer = false;
    uint8_t id = 1;
    for (const VillageLine& line : kVillageLines) {
        std::vector<int16_t> tone(5512);
        for (size_t i = 0; i < tone.size(); ++i) tone[i] = int16_t((i / size_t(14 + id * 3)) % 2 ? 2400 : -2400);
        bank.sounds.push_back({line.sound, id++, "", wavPcm16(tone, 1, 22050)});
    }
    return writeBytes(stem + ".dlg", dlgFile(dialogs)) && writeBytes(stem + ".lwf", sndtrigBank(bank));
}

std::vector<uint8_t> missionBank(bool night) {
    std::vector<std::pair<std::string, std::string>> dialog;
    for (const VillageLine& line : kVillageLines) dialog.push_back({line.sound, line.text});
    const std::string title = night ? "The Village by Night" : "The Village";
    std::vector<TextBankSection> sections = {
        {"Info",
         {{"TITLE", title},
          {"BRIEFING",
           "Enemy squads hold the village by the lake. Reach the crossing east of your start and defeat "
           "the squad holding it, and clear the guard house just south of your start: its door faces "
           "you. Keep your fire off your own men."}}},
        {"CineText",
         {{"LOCALE", night ? "The village\nBy the lake\n0200 hours" : "The village\nBy the lake\n0700 hours"},
          {"INTRO_TITLE", title},
          {"END_TITLE", "The village is clear"}}},
        {"Mission Dialog", dialog}};
    for (TextBankSection& t : sampleObjectiveTexts(villageObjectives(), villageMustNots()))
        sections.push_back(std::move(t));
    return buildTextBank(sections);
}

bool writeMissionFiles(const std::string& dir, const std::string& stem) {
    const std::string base = dir + "/" + stem;
    const std::string intro = cineScriptText(villageIntro()), ending = cineScriptText(villageEnding());
    return writeBytes(base + ".ain", ainFile(villageNavGraph())) && writeText(base + ".cin", intro) &&
           writeText(base + ".end", ending) && writeText(base + ".wac", villageScript()) && writeDialogs(base);
}

}  // namespace

TrnText villageMapSettings() {
    TrnText t;
    t.depthMap = "village.dep";
    t.colorMap = "village_c.tga";
    t.detailMap = "sample_d.tga";
    t.charMap = "village_s.pcx";
    t.polyData = "sample.pcd";
    t.tileStrip = "sample_t.tga";
    t.tileInfo = "village.til";
    t.foliageMap = "village_f.pcx";
    t.sectorCount = 4;
    // North row first: hills all round, the lake and a valley, a valley and the village.
    t.sectors = {{1, 1, 1, 1}, {1, 3, 4, 1}, {1, 4, 2, 1}, {1, 1, 1, 1}};
    t.originX = t.originY = -2;
    t.scale = 128;
    t.extraLines = {"foliage", "graphic bush.3di", "match 1", "attrib forceon", "end"};
    return t;
}

SampleGround villageMapGround() { return sample_GroundOf(villageMapSettings(), villageHeight); }

uint8_t villageHeight(int row, int col) {
    const int entry = entryOf(row, col), r = row & 511, c = col & 511;
    const float ground = quadrantGround(entry, r, c);
    const float plain = float(kVillagePlainByte);
    // The village plain keeps its pit up to the border; the rest meet the plain at their borders.
    const float h = entry == 2 ? ground : plain + (ground - plain) * edgeFade(r, c);
    return uint8_t(std::clamp(int(std::lround(h)), 0, kTopByte));
}

void villageHousePlace(int house, int32_t* x, int32_t* y) {
    if (house == kVillageGuardHouse) {  // between the start and the crossing, south of the way
        *x = kVillageGuardHousePlace[0];
        *y = kVillageGuardHousePlace[1];
        return;
    }
    // Two either side of the street, west of the sample's layout.
    *x = 24 + 22 * (house / 2);
    *y = -kVillageRoadRow + ((house % 2) ? -14 : 14);
}

MdlFile villageHouseModel() {
    MdlFile f;
    f.kind = 'M';
    f.textures.push_back({"VHOUSE.TGA", "", 1, 0});
    f.textures.push_back({"VROOF.TGA", "", 2, 0});
    const std::vector<WorldBox> shell = houseShell(), stairs = houseStairs();
    MdlBatch walls, roof;
    walls.mesh = 0;
    roof.mesh = 1;
    for (size_t i = 0; i < shell.size(); ++i)
        addRenderBox(shell[i], f.vertices, i + 1 == shell.size() ? roof.indices : walls.indices);
    for (const WorldBox& s : stairs) addRenderBox(s, f.vertices, walls.indices);
    walls.vertexRange = roof.vertexRange = int32_t(f.vertices.size()) - 1;
    // The door leaf, drawn by segment kVillageDoorPart: the shell's parts stand still, the leaf turns
    // about its hinge by the door's register.
    MdlBatch leaf;
    leaf.mesh = 0;
    addRenderBox(doorLeaf(), f.vertices, leaf.indices);
    leaf.vertexRange = int32_t(f.vertices.size()) - 1;
    MdlRenderModel lod;
    lod.segmentCount = kVillageDoorPart + 1;
    lod.segmentGroups.assign(size_t(lod.segmentCount), {MdlGroup{}});
    lod.segmentGroups[0][0].lists[0] = {walls, roof};
    lod.segmentGroups[kVillageDoorPart][0].lists[0] = {leaf};
    lod.pivots.assign(size_t(lod.segmentCount), {0, 0, 0});
    lod.pivots[kVillageDoorPart] = {-kDoorHinge[1], 0, kDoorHinge[0]};  // renderer axes
    f.ctrlRegs = {"DOOR_00"};
    lod.bones.assign(size_t(lod.segmentCount), std::array<uint8_t, 92>{});
    for (int i = 0; i < lod.segmentCount; ++i) {
        lod.bones[size_t(i)][4] = i == 0 ? 255 : 0;  // parent: none for the shell, else the shell
        lod.bones[size_t(i)][5] = uint8_t(i);        // pose index
    }
    // The leaf's rotation about the vertical, driven by register binding 0 from closed to three
    // eighths of a turn when fully open, so that the open leaf stands clear of the doorway.
    put_u32le(lod.bones[kVillageDoorPart].data(), 0x1 | 0x4);
    lod.bones[kVillageDoorPart][12] = 113;
    lod.bones[kVillageDoorPart][13] = 0;
    put_u16le(lod.bones[kVillageDoorPart].data() + 18, kDoorSwing);
    for (uint8_t texture : {uint8_t(1), uint8_t(2)}) {
        MdlMesh mesh;
        mesh.textureMode = 2;
        mesh.variantTextures[0] = mesh.variantTextures[1] = mesh.variantTextures[2] = texture;
        mesh.variants[0][0] = mesh.variants[0][1] = mesh.variants[0][2] = 255;
        lod.meshes.push_back(mesh);
    }
    f.levels = {lod};
    // Collision: part 0 the solid shell and stairs; parts 1 and 2 the two floors' interiors.
    const WorldBox whole{{-kHalf - 0.2f, -kHalf - 0.2f, 0}, {kHalf + 0.2f, kHalf + 0.2f, kTop + kRoof}};
    MdlPart body;
    body.box = solidVolume(whole, 0).box;
    for (const WorldBox& b : shell) body.volumes.push_back(solidVolume(b, 1));
    for (const WorldBox& b : stairs) body.volumes.push_back(solidVolume(b, 1));
    f.collision.parts.push_back(body);
    const float in = kHalf - kWall;
    for (const WorldBox& floor :
         {WorldBox{{-in, -in, 0}, {in, in, kStorey}}, WorldBox{{-in, -in, kStorey + kSlab}, {in, in, kTop}}}) {
        MdlPart part;
        part.volumes.push_back(solidVolume(floor, 8));
        part.box = part.volumes.back().box;
        f.collision.parts.push_back(part);
    }
    // Parts between the interiors and the leaf hold nothing.
    f.collision.parts.resize(size_t(kVillageDoorPart));
    // The leaf: solid, and a trigger round its free end that opens and closes it on a touch.
    MdlPart door;
    const WorldBox l = doorLeaf();
    door.volumes.push_back(solidVolume(l, 1));
    const WorldBox trigger{{l.lo[0] - kDoorReach, -kDoorHalf + kDoorTriggerFrom, l.lo[2]},
                           {l.hi[0] + kDoorReach, l.hi[1], l.hi[2]}};
    door.volumes.push_back(solidVolume(trigger, 9));
    door.box = solidVolume(trigger, 0).box;
    f.collision.parts.push_back(door);
    f.collision.box = body.box;
    // The radius reaches the roof's corners, so that people meet the walls and the door.
    f.radius = fix(std::sqrt(2.0f * (kHalf + 0.2f) * (kHalf + 0.2f) + (kTop + kRoof) * (kTop + kRoof)));
    // The door (cell 1 to the outside), a window on each floor of the north and south walls, and the
    // stair well between the floors.
    f.occluders.push_back(axisPortal(0, -kHalf, -kDoorHalf, kDoorHalf, 0, kDoorTop, -1, 2, 1, 0));
    for (const float sign : {1.0f, -1.0f}) {
        // y-plane quads span z first, then x.
        f.occluders.push_back(axisPortal(1, sign * kHalf, kSillLow, kHeadLow, kWindowLo, kWindowHi, sign, 2, 1, 0));
        f.occluders.push_back(axisPortal(1, sign * kHalf, kSillHigh, kHeadHigh, kWindowLo, kWindowHi, sign, 2, 2, 0));
    }
    // z-plane quads span x first, then y.
    f.occluders.push_back(axisPortal(2, kStorey + kSlab, kWellLo[0], kWellHi[0], kWellLo[1], kWellHi[1], 1, 3, 1, 2));
    f.points.push_back({fix(-kHalf - 1.0f), 0, 0, 0, "DOOR1"});
    f.points.push_back({fix(kHalf), 0, fix(kTop), 0, "ROOF"});
    return f;
}

namespace {

// The guard house just south of the player's start, turned so that its door faces him (north), and the two men of group kVillageGuardGroup at the back of it, holding it with their
// backs to the door: the mission's last objective.
void villageAddGuardHouse(BmsMission& m) {
    int32_t x = 0, y = 0;
    villageHousePlace(kVillageGuardHouse, &x, &y);
    BmsObject house = bmsObjectAt(kVillageHouseId, kVillageHouseMission + kVillageGuardHouse, x, y, 0);
    house.heading = 180;  // the model's door side (its -x) to the north
    m.decorations.push_back(house);
    for (int i = 0; i < kVillageGuardMen; ++i) {
        // At the back of the room, either side of the doorway's line, where a man coming in at the
        // door sees both ahead of him.
        BmsObject g =
            villager(kSampleSecondSideSoldierId, kVillageGuardMission + i, x + i, y - 3, 2, kVillageGuardGroup);
        g.heading = 180;  // south, away from the door
        // They hold the house: their search reaches no further than their chase, so a noise or a
        // glimpse outside never draws them to the door, and the player standing in the doorway is
        // beyond it until his fire rouses them.
        g.chaseRange = kVillageGuardWatch * U;
        g.searchRange = kVillageGuardWatch * U;
        g.skills[0] = g.skills[1] = kVillageGuardSkill;  // off their guard: slow to turn and aim
        m.people.push_back(g);
    }
}

// Names the mission's environment file in the header's 32-byte field.
void setEnvironment(BmsMission& m, const char* name) {
    constexpr int kEnvironmentField = 220;
    const size_t length = std::strlen(name);
    checkCountFits("mission environment name", length, 31);
    for (size_t i = 0; i < 32; ++i)
        m.headerBytes.push_back(
            {kEnvironmentField + static_cast<int>(i), i < length ? static_cast<uint8_t>(name[i]) : uint8_t{0}});
}

}  // namespace

BmsMission villageMission() {
    BmsMission m = sampleSquadLayout();
    // The sample layout's own soldiers of the player's side are left out: round the start they fought
    // the crossing squad and the guards themselves, and a kill counts for the player's objectives only
    // when his own group hit the enemy first.
    std::erase_if(m.people, [](const BmsObject& p) { return p.side == 1 && p.group == kSampleSquadOtherGroup; });
    // The player faces the crossing the squad comes from, his squad in a line south of him a few
    // steps behind, clear of the guard house.
    sample_FacePlayerToCrossing(m);
    for (BmsObject& w : m.people)
        if (w.group == 1 && w.missionId >= kSampleSquadFirstMissionId &&
            w.missionId < kSampleSquadFirstMissionId + kSampleSquadWingmen) {
            const int32_t place = kSampleSquadFirstMissionId + kSampleSquadWingmen - 1 - w.missionId;
            w.pos[0] = 55 * U, w.pos[1] = 50 * U + U / 2 - 3 * place * U;
            w.heading = 90;
        }
    sample_AddCrossing(m);  // shifted with the rest of the layout below
    sample_AddCrossingRoute(m);
    // The crossing squad, once fired on, chases the player's men this far rather than hold off out of
    // the fight.
    for (BmsObject& p : m.people)
        if (p.group == kSampleCrossingGroup) p.chaseRange = kVillageSquadChaseRange * U;
    setEnvironment(m, kVillageDayEnvironment);
    m.name = "The Village";
    m.terrain = "village";
    for (auto* list : {&m.items, &m.decorations, &m.markers, &m.people})
        for (BmsObject& o : *list) shiftPosition(o.pos);
    for (BmsArea& a : m.areas) {
        if (a.flags & 1) continue;  // the boundary stays round the whole map
        a.xMin += kVillageShift[0] * U, a.xMax += kVillageShift[0] * U;
        a.yMin += kVillageShift[1] * U, a.yMax += kVillageShift[1] * U;
    }
    for (BmsBox& b : m.boxes) {
        shiftPosition(b.a);
        shiftPosition(b.b);
    }
    // The watchtower stands on the plain ahead of the player's start (he faces east), north of the
    // squad's way in.
    for (BmsObject& o : m.decorations)
        if (o.missionId == kSampleTowerMission) o.pos[0] = 236 * U, o.pos[1] = -230 * U;
    // The four houses, doors to the south, and a ladder to the roof of the last one.
    for (int h = 0; h < kVillageHouses; ++h) {
        int32_t x = 0, y = 0;
        villageHousePlace(h, &x, &y);
        m.decorations.push_back(bmsObjectAt(kVillageHouseId, kVillageHouseMission + h, x, y, 0));
    }
    villageAddGuardHouse(m);
    // Two ammunition crates, each sixty rounds for the carbine again every twenty seconds: two steps
    // behind the start, and two steps south of it, on the way to the guard house's door.
    {
        int32_t x = 0, y = 0;
        villageHousePlace(kVillageGuardHouse, &x, &y);
        for (const BmsObject& p : m.people)
            if (p.itemId == kSamplePlayerItemId && p.missionId == kSamplePlayerMissionId)
                m.items.push_back(
                    bmsObjectAt(kSampleAmmoCrateId, kVillageCrateMission, p.pos[0] / U - 2, p.pos[1] / U, 0));
        m.items.push_back(bmsObjectAt(kSampleAmmoCrateId, kVillageCrateMission + 1, x - 2, y + 7, 0));
    }
    {
        int32_t x = 0, y = 0;
        villageHousePlace(kVillageHouses - 1, &x, &y);
        BmsObject ladder = bmsObjectAt(kSampleLadderId, kVillageLadderMission, x + 5, y, 0);
        ladder.pos[2] = U / 2;  // half sunk, as the sample's: a person walking in grabs it
        m.decorations.push_back(ladder);
    }
    // The enemy: one squad in the street's houses, one at a post on the square with its three stations.
    for (int i = 0; i < 4; ++i) {
        int32_t x = 0, y = 0;
        villageHousePlace(i, &x, &y);
        BmsObject s = villager(kSampleSecondSideSoldierId, kVillageEnemyMission + i, x + (i % 2 ? 1 : -1), y, 2,
                               kVillageStreetGroup);
        s.heading = 180;
        m.people.push_back(s);
    }
    BmsObject post = bmsObjectAt(kSamplePostId, kVillagePostMission, 60, -300, 0);
    m.items.push_back(post);
    for (int i = 0; i < 3; ++i) {
        BmsObject g = villager(kSampleSecondSideSoldierId, kVillageEnemyMission + 4 + i, 58 + 2 * i, -304, 2, 5);
        g.orderKind = 125;
        g.orderValue = kVillagePostMission;
        m.people.push_back(g);
    }
    m.people.push_back(villager(kSampleEnemyId, kVillageEnemyMission + 7, 66, -296, 2, 5));
    // The patrol boat: round the lake on four markers at the water's level.
    const int32_t firstMarker = static_cast<int32_t>(m.markers.size());
    const int32_t lakeRing[4][2] = {{-85, 0}, {0, -55}, {85, 0}, {0, 55}};
    for (int i = 0; i < 4; ++i)
        m.markers.push_back(bmsObjectAt(4000, kVillageLakeMarker + i, kLakeX + lakeRing[i][0], kLakeY + lakeRing[i][1],
                                        0));  // on the water: see below
    const int32_t boatPath = static_cast<int32_t>(m.paths.size());
    m.paths.push_back({0, {firstMarker, firstMarker + 1, firstMarker + 2, firstMarker + 3}});
    BmsObject boat = bmsObjectAt(kVillageBoatId, kVillageBoatMission, kLakeX - 85, kLakeY, 0);
    boat.side = 2;
    boat.group = 6;
    boat.orderKind = static_cast<uint8_t>(boatPath);
    boat.aiName = kVillageBoatAi;
    m.items.push_back(boat);
    // The casualty at the square and the named marker its transport run lands at.
    BmsObject casualty = bmsObjectAt(10, kVillageCasualtyMission, 80, -290, 0);
    casualty.side = 1;
    m.people.push_back(casualty);
    BmsObject landing = bmsObjectAt(6088, kVillageCasualtyMission + 1, 81, -290, 0);
    landing.orderValue = static_cast<uint8_t>(kVillageEvacRun);
    landing.markerName = "vil_lz";
    m.markers.push_back(landing);
    // Once the patrol moves in (V1): the radio reports the contact (dialog 1), later the boat (2),
    // and the transport helicopter is called for the casualty (dialog 3).
    const BmsCondition patrolMovedIn{0, 4, 5, 1, 1, 0};
    constexpr uint32_t kPlayDialog = 7, kStartRun = 39;
    bms_AddEvent(m, BmsEvent{}, {patrolMovedIn}, {{kPlayDialog, 0, 1}});
    BmsEvent boatReport;
    boatReport.delay = 400;
    bms_AddEvent(m, boatReport, {patrolMovedIn}, {{kPlayDialog, 0, 2}});
    BmsEvent evac;
    evac.delay = 120;
    bms_AddEvent(m, evac, {patrolMovedIn},
                 {{kStartRun, 2, kVillageCasualtyMission, kVillageEvacRun}, {kPlayDialog, 0, 3}});
    sample_AddObjectives(m, villageObjectives(), villageMustNots());
    sample_StandOnGround(m, villageMapGround());
    // The boat and its markers ride on the lake, whatever its bed below them.
    for (auto* list : {&m.items, &m.markers})
        for (BmsObject& o : *list)
            if ((o.itemId == kVillageBoatId && o.missionId == kVillageBoatMission) ||
                (o.itemId == 4000 && o.missionId >= kVillageLakeMarker && o.missionId < kVillageLakeMarker + 4))
                o.pos[2] = kVillageWaterHeight * U;
    return m;
}

BmsMission villageNightMission() {
    BmsMission m = villageMission();
    m.name = "The Village by Night";
    constexpr uint32_t kNightVisionMission = 0x400000;  // the player's night vision
    m.flags |= kNightVisionMission;
    setEnvironment(m, kVillageNightEnvironment);
    return m;
}

AinFile villageNavGraph() {
    AinFile f = sampleNavGraph();
    for (AinNode& n : f.nodes) {
        n.x += kVillageShift[0] * U;
        n.y += kVillageShift[1] * U;
    }
    const auto node = [&f](int32_t x, int32_t y, uint8_t type, uint8_t room) {
        AinNode n;
        n.x = x * U, n.y = y * U, n.z = U;
        n.type = type;
        n.group = room;
        n.roomEntered = room;
        n.radius = 16;
        f.nodes.push_back(n);
        return uint16_t(f.nodes.size() - 1);
    };
    const auto both = [&f](uint16_t a, uint16_t b) {
        f.nodes[a].link(b);
        f.nodes[b].link(a);
    };
    // The street: a node in front of each pair of houses, joined to the sample graph's water edge.
    uint16_t previous = 26;  // the sample graph's node by the water
    std::vector<uint16_t> street;
    for (int pair = 1; pair >= 0; --pair) {
        int32_t x = 0, y = 0;
        villageHousePlace(pair * 2, &x, &y);
        const uint16_t s = node(x - 7, -kVillageRoadRow, 0, 0);
        both(previous, s);
        previous = s;
        street.insert(street.begin(), s);
    }
    f.rooms.resize(2 + kVillageHouses);
    for (int h = 0; h < kVillageHouses; ++h) {
        int32_t x = 0, y = 0;
        villageHousePlace(h, &x, &y);
        // A point of the house's model (x along its door side's normal, the door at -x) where the
        // street's houses stand: placed at heading 0, which turns the model's -x to the south.
        const auto inHouse = [&](int32_t modelX, int32_t modelY, uint8_t type, uint8_t room) {
            return node(x - modelY, y + modelX, type, room);
        };
        const uint8_t room = uint8_t(2 + h);
        // Entrance before the door, two clearing positions inside it, the grenade target and the
        // room's marker.
        const uint16_t door = inHouse(-5, 0, 2, 0);
        f.nodes[door].roomEntered = room;
        const uint16_t a = inHouse(-2, -2, 6, room), b = inHouse(-2, 2, 6, room);
        const uint16_t target = inHouse(0, 0, 8, room);
        const uint16_t marker = inHouse(1, 0, 9, room);
        f.nodes[marker].sectors = 0x40;
        // The street's south row turns its doors away from the street: the way to them goes round
        // the house's west side to a point off its south-west corner.
        uint16_t outside = street[size_t(h / 2)];
        if (y < -kVillageRoadRow) {
            const uint16_t corner = inHouse(-6, 6, 0, 0);
            both(outside, corner);
            outside = corner;
        }
        both(outside, door);
        both(door, a);
        both(door, b);
        both(a, b);
        both(a, target);
        both(b, target);
        both(target, marker);
        f.rooms[room].flags = 0x03;  // offered for clearing
    }
    sample_StandOnGround(f, villageMapGround());
    return f;
}

void sample_AddVillageEntries(std::vector<PffWriterEntry>& entries) {
    entries.push_back({"VILLAGEHOUSE.3DI", mdl_Write(villageHouseModel()), false});
    std::vector<uint32_t> wall(16 * 16, kHouseWallColor), roof(16 * 16, kHouseRoofColor);
    for (int r = 0; r < 16; ++r)
        for (int c = 0; c < 16; ++c) {
            if (r % 4 == 3 || c == 0 || c == 15) wall[size_t(r) * 16 + c] = kHouseTrimColor;
            if (r % 3 == 2) roof[size_t(r) * 16 + c] = kHouseRoofColor - 0x181008u;
        }
    entries.push_back({"VHOUSE.TGA", makeTgaArgb(16, 16, wall), false});
    entries.push_back({"VROOF.TGA", makeTgaArgb(16, 16, roof), false});
    AipFile boat = sampleJeepAip();
    boat.add("subtype", "BOAT");
    const std::string aip = aipText(boat);
    entries.push_back({std::string(kVillageBoatAi) + ".aip", std::vector<uint8_t>(aip.begin(), aip.end()), false});
    entries.push_back({kVillageMissionFile, bmsFile(villageMission()), false});
    entries.push_back({kVillageNightMissionFile, bmsFile(villageNightMission()), false});
    entries.push_back({"village.bin", missionBank(false), false});
    entries.push_back({"village_n.bin", missionBank(true), false});
}

bool sample_AddVillage(const std::string& dir) {
    return writeMap(dir) && writeMissionFiles(dir, "village") && writeMissionFiles(dir, "village_n");
}

}  // namespace fixtures
