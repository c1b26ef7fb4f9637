/*
 * Builds the sample's scenery in three matching pieces: item definitions, the models and textures
 * they draw, and the objects placed in a mission. Props are described as plain boxes in world
 * axes; propModel turns them into render geometry and collision volumes together, so what is seen
 * and what is hit agree. The pieces are tied only by item numbers and graphic names, so a change
 * to either must be made in each piece that uses it.
 */
#include "sample_scenery.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <string>

#include "image_fixtures.h"
#include "model_writer.h"
#include "sample_units.h"

namespace fixtures {

namespace {

// The id is written with 100000 added, so 8190 becomes "108190", while sample_AddSceneryObjects
// passes the plain 8190. An empty `move` leaves the move_function key out altogether, and the
// pairs in `more` follow the common keys in the order given.
ItemDefBlock scenery(const std::string& name, int32_t id, const std::string& type, const std::string& graphic,
                     const std::string& ai, const std::string& render, const std::string& move,
                     std::vector<std::pair<std::string, std::string>> more = {}) {
    ItemDefBlock b{name,
                   {{"id", std::to_string(100000 + id)},
                    {"type", type},
                    {"graphic", graphic},
                    {"ai_function", ai},
                    {"render_function", render}}};
    if (!move.empty()) b.keys.push_back({"move_function", move});
    for (auto& k : more) b.keys.push_back(k);
    return b;
}

}  // namespace

// ---- the props of their real size, built of boxes

namespace {

// 16.16 fixed point, rounded to nearest: 0.2 becomes 13107. Values must stay below 32768 in size
// to fit the 32-bit result.
int32_t propFix(float v) { return int32_t(std::lround(v * 65536.0f)); }

// The six sides of a box as vertices (renderer axes: x = -world y, y = world z, z = world x), wound
// as the sample box winds them and seen from outside, each side showing the whole texture.
void propRenderBox(const PropBox& w, std::vector<std::vector<uint8_t>>& vertices, std::vector<uint16_t>& indices) {
    // Negating world y swaps its ends, so the low render x comes from the high world y: a box with
    // y from 2 to 6 gets render x from -6 to -2.
    const float lo[3] = {-w.hi[1], w.lo[2], w.lo[0]}, hi[3] = {-w.lo[1], w.hi[2], w.hi[0]};
    const float normals[6][3] = {{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}};
    const float uvs[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    for (int side = 0; side < 6; ++side) {
        // A corner number holds one bit per render axis (1 for x, 2 for y, 4 for z), set for the
        // high end. Even sides fix their axis high, odd sides low. Side 0, for example, gives
        // corners 1, 3, 7, 5, all at high x.
        const int axis = side / 2, u = (axis + 1) % 3, v = (axis + 2) % 3;
        const int fixedBit = (side % 2 == 0) ? (1 << axis) : 0;
        std::array<int, 4> corner{};
        for (int k = 0; k < 4; ++k) corner[size_t(k)] = fixedBit | (int(uvs[k][0]) << u) | (int(uvs[k][1]) << v);
        // The same corner order seen from the opposite side would run the other way round, so the
        // low sides exchange two corners to keep facing outward: side 1 goes from 0, 2, 6, 4 to 0,
        // 4, 6, 2.
        if (side % 2) std::swap(corner[1], corner[3]);
        // Sides share no vertices, because normals and texture coordinates differ, so a box costs
        // 24. The 16-bit base limits one model to 2730 boxes.
        const uint16_t base = uint16_t(vertices.size());
        for (int k = 0; k < 4; ++k) {
            const int c = corner[size_t(k)];
            const float pos[3] = {(c & 1) ? hi[0] : lo[0], (c & 2) ? hi[1] : lo[1], (c & 4) ? hi[2] : lo[2]};
            vertices.push_back(mdl_VertexM(pos, normals[side], uvs[k][0], uvs[k][1]));
        }
        for (uint16_t k : {0, 1, 2, 0, 2, 3}) indices.push_back(uint16_t(base + k));
    }
}

// Low and high alternate axis by axis, and the axes stay the world's: collision data does not get
// the renderer's axis change.
std::array<int32_t, 6> propFixBox(const PropBox& b) {
    return {propFix(b.lo[0]), propFix(b.hi[0]), propFix(b.lo[1]), propFix(b.hi[1]), propFix(b.lo[2]), propFix(b.hi[2])};
}

}  // namespace

// Each part becomes one segment with its own batch, pivot and collision part, all under the same
// index, so the part order must stay the same in each list. Box coordinates are measured from the
// model's origin, not from the part's pivot. A part needs at least one box, or its bounds keep
// their inverted starting values.
MdlFile propModel(const std::vector<PropPart>& parts, const std::string& texture) {
    MdlFile f;
    f.kind = 'M';
    f.textures.push_back({texture, "", 1, 0});
    MdlRenderModel lod;
    lod.segmentCount = int32_t(parts.size());
    lod.segmentGroups.assign(parts.size(), {MdlGroup{}});
    float reach = 0;
    PropBox all{{1e9f, 1e9f, 1e9f}, {-1e9f, -1e9f, -1e9f}};
    for (size_t i = 0; i < parts.size(); ++i) {
        MdlBatch batch;
        MdlPart part;
        PropBox bounds{{1e9f, 1e9f, 1e9f}, {-1e9f, -1e9f, -1e9f}};
        for (const PropBox& b : parts[i].boxes) {
            propRenderBox(b, f.vertices, batch.indices);
            part.volumes.push_back({1, propFixBox(b), 6, mdl_BoxPlanes(propFixBox(b))});
            for (int k = 0; k < 3; ++k) {
                bounds.lo[size_t(k)] = std::min(bounds.lo[size_t(k)], b.lo[size_t(k)]);
                bounds.hi[size_t(k)] = std::max(bounds.hi[size_t(k)], b.hi[size_t(k)]);
                all.lo[size_t(k)] = std::min(all.lo[size_t(k)], b.lo[size_t(k)]);
                all.hi[size_t(k)] = std::max(all.hi[size_t(k)], b.hi[size_t(k)]);
            }
            // The radius is measured from the origin, not from the middle of the bounds, so a tall
            // prop gets a large one: the watchtower's top corners at (2, 2, 12) give about 12.33.
            for (int c = 0; c < 8; ++c) {
                const float x = (c & 1) ? b.hi[0] : b.lo[0], y = (c & 2) ? b.hi[1] : b.lo[1],
                            z = (c & 4) ? b.hi[2] : b.lo[2];
                reach = std::max(reach, std::sqrt(x * x + y * y + z * z));
            }
        }
        // Parts share one vertex pool and their indices count from its start, so this is the last
        // vertex added so far: 23 for the palm's trunk, 47 for its crown.
        batch.vertexRange = int32_t(f.vertices.size()) - 1;
        lod.segmentGroups[i][0].lists[0] = {batch};
        const std::array<float, 3>& p = parts[i].pivot;
        // The pivot takes the same axis change as the vertices, so that it stays at the right
        // place in the drawn part.
        lod.pivots.push_back({-p[1], p[2], p[0]});
        part.points = 8;
        part.polygons = part.normals = 6;
        part.box = propFixBox(bounds);
        f.collision.parts.push_back(part);
    }
    MdlMesh mesh;
    mesh.textureMode = 2;
    mesh.variantTextures[0] = mesh.variantTextures[1] = mesh.variantTextures[2] = 1;
    mesh.variants[0][0] = mesh.variants[0][1] = mesh.variants[0][2] = 255;
    lod.meshes.push_back(mesh);
    f.levels = {lod};
    f.collision.box = propFixBox(all);
    f.radius = propFix(reach);
    return f;
}

// Centred on the origin in x and y, with `height` counted from `from`: the palm's crown (4, 4, 1,
// 6) spans z 6 to 7.
PropBox propStanding(float length, float width, float height, float from) {
    return {{-length / 2, -width / 2, from}, {length / 2, width / 2, from + height}};
}

std::vector<uint8_t> propTexture(uint32_t a, uint32_t b) {
    std::vector<uint32_t> px(64);
    // Bit 1 of x ^ y flips every two pixels along either axis, which makes a checkerboard of 2 x 2
    // squares.
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x) px[size_t(y * 8 + x)] = ((x ^ y) & 2) ? b : a;
    return makeTgaArgb(8, 8, px);
}

// A prop's texture name appears both in its entry and inside its model, and the two must agree for
// the model to find the image. The tower's sections start at z 0, 3, 6 and 9 with the pivot at
// each one's foot; their number matches "husk_sub_parts" in the watchtower's definition.
std::vector<SampleProp> sampleProps() {
    const float kSection = 3.0f;  // the watchtower's four sections, each its own part
    std::vector<PropPart> tower;
    for (int k = 0; k < 4; ++k) {
        const float z = kSection * float(k);
        tower.push_back(
            {{k == 3 ? propStanding(4.0f, 4.0f, kSection, z) : propStanding(2.5f, 2.5f, kSection, z)}, {0, 0, z}});
    }
    return {
        {"SAMPLETOWER", "SAMPLETOWER.TGA", {0xFF8A6A40, 0xFF5E4426}, propModel(tower, "SAMPLETOWER.TGA")},
        {"SAMPLEPALM",
         "SAMPLEPALM.TGA",
         {0xFF3A8A30, 0xFF6A5030},
         propModel({{{propStanding(0.5f, 0.5f, 6.0f)}}, {{propStanding(4.0f, 4.0f, 1.0f, 6.0f)}, {0, 0, 6.0f}}},
                   "SAMPLEPALM.TGA")},
    };
}

// The graphics name models without the extension. SAMPLEPALM, SAMPLETOWER, SAMPLEGUNNEST and the
// two cranes come from sample_AddSceneryModels; SAMPLEBOX does not, so the pack needs it from its
// other entries.
std::vector<ItemDefBlock> sampleSceneryItemDefs() {
    return {
        scenery("palm", 8190, "decoration", "SAMPLEPALM", "tree", "tree", "", {{"hp", "30"}}),
        scenery("crane", 8191, "building", "scrane", "cran", "bldg", "", {{"hp", "100"}}),
        scenery("crane_top", 8192, "building", "scrane2", "cran", "bldg", "", {{"hp", "100"}}),
        scenery("watchtower", 8193, "building", "SAMPLETOWER", "towr", "bldg", "towr",
                {{"hp", "100"}, {"husk_sub_parts", "4"}, {"particledeath", "Effect_AirExp"}}),
        scenery("locomotive", 8194, "vehicle", "SAMPLEBOX", "loco", "gnrc", "loco",
                {{"hp", "200"}, {"basetime", "64"}}),
        scenery("railcar", 8195, "vehicle", "SAMPLEBOX", "null", "gnrc", "carg", {{"hp", "0"}}),
        scenery("gull", 8196, "object", "SAMPLEBOX", "sgul", "gnrc", "sgul", {{"hp", "1"}}),
        scenery("diver", 8197, "object", "SAMPLEBOX", "peng", "gnrc", "peng",
                {{"hp", "5"}, {"basetime", "256"}, {"addtime", "512"}}),
        scenery("predator", 8198, "object", "SAMPLEBOX", "prnh", "gnrc", "prnh",
                {{"hp", "5"}, {"basetime", "256"}, {"addtime", "256"}}),
        scenery("searchlight", 8199, "object", "SAMPLEBOX", "slgt", "gnrc", "slgt", {{"hp", "10"}, {"addtime", "256"}}),
        scenery("mg_nest", 8200, "object", "SAMPLEGUNNEST", "ewep", "ewep", "ewep",
                {{"attrib:", "EWeap"}, {"hp", "40"}, {"primary_weapon", "WPN_RIFLE_A"}, {"disk_function", "EMPLACE"}}),
    };
}

// The mounted gun: a box with the point where a player takes the gun ("USEGUN") on its top, which
// the HUD's use prompt stands over when the player comes near.
namespace {

MdlFile sampleGunNestModel() {
    MdlFile f = mdl_SampleBox(1.0f, "SAMPLEBOX.TGA");
    f.points.push_back({0, U + U / 4, U, 0, "USEGUN"});
    return f;
}

}  // namespace

// Only the props bring their own textures here; the gun nest and the cranes refer to
// SAMPLEBOX.TGA, which is not among these entries.
void sample_AddSceneryModels(std::vector<PffWriterEntry>& entries) {
    entries.push_back({"SAMPLEGUNNEST.3DI", mdl_Write(sampleGunNestModel()), false});
    for (const char* name : {"SCRANE.3DI", "SCRANE2.3DI"})
        entries.push_back({name, mdl_Write(mdl_SampleBox(2.0f, "SAMPLEBOX.TGA")), false});
    for (const SampleProp& p : sampleProps()) {
        entries.push_back({p.name + ".3DI", mdl_Write(p.model), false});
        entries.push_back({p.texture, propTexture(p.colors[0], p.colors[1]), false});
    }
}

// Objects are appended to what the mission already holds, so a second call would repeat them with
// the same mission ids. The crane and its top stand on the same spot and take two consecutive ids,
// so the number after kSampleCraneMission must stay free.
void sample_AddSceneryObjects(BmsMission& m) {
    m.decorations.push_back(bmsObjectAt(8190, kSampleTreeMission, 200, -40, 0));
    m.decorations.push_back(bmsObjectAt(8191, kSampleCraneMission, 210, -40, 0));
    m.decorations.push_back(bmsObjectAt(8192, kSampleCraneMission + 1, 210, -40, 0));
    m.decorations.push_back(bmsObjectAt(8193, kSampleTowerMission, 220, -40, 0));
    m.items.push_back(bmsObjectAt(8194, kSampleLocoMission, 230, -60, 0));
    m.items.push_back(bmsObjectAt(8195, 0, 230, -64, 0));
    // Three birds 4 units apart share group 9, but only the first carries the flock's mission id;
    // the others pass 0, as the railcar does.
    for (int32_t i = 0; i < 3; ++i) {
        BmsObject bird =
            bmsObjectAt(8196, i == 0 ? kSampleFlockMission : 0, 200 + 4 * i, -70, 44);  // flying, 44 over the ground
        bird.group = 9;
        m.items.push_back(bird);
    }
    BmsObject diver = bmsObjectAt(8197, kSampleDiverMission, 100, -72, 0);  // on the pit's shore, facing it
    diver.heading = 180;
    m.items.push_back(diver);
    m.items.push_back(bmsObjectAt(8198, kSamplePredatorMission, 100, -95, 2));    // under the pit's water
    BmsObject light = bmsObjectAt(8199, kSampleSearchlightMission, 240, -40, 4);  // raised on its mount
    light.side = 2;
    m.items.push_back(light);
    m.items.push_back(bmsObjectAt(8200, kSampleGunMission, 250, -40, 0));
}

}  // namespace fixtures
