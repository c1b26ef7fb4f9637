// The sample's first-person weapons (see sample_viewweapons.h).
#include "sample_viewweapons.h"

#include <cmath>
#include <cstdint>

#include "image_fixtures.h"
#include "person_texture.h"

namespace fixtures {

namespace {

struct FpVec {
    float x, y, z;
};

// The triangles of one model, built box by box in the people's texture cells.
struct FpMesh {
    MdlFile& file;
    std::vector<uint16_t> indices;

    explicit FpMesh(MdlFile& f) : file(f) {}

    uint16_t Vertex(FpVec p, FpVec n, float u, float v) {
        const float pos[3] = {p.x, p.y, p.z}, normal[3] = {n.x, n.y, n.z};
        file.vertices.push_back(mdl_VertexM(pos, normal, u, v));
        return uint16_t(file.vertices.size() - 1);
    }
    // An axis-aligned box around `c` with half-sizes `h`; every face wound so that the cross
    // product of its first two edges points out of the solid, as the sample box winds its faces.
    void Box(FpVec c, FpVec h, PersonCell cell) {
        float u0, v0, u1, v1;
        personCellUv(cell, &u0, &v0, &u1, &v1);
        for (int axis = 0; axis < 3; ++axis)
            for (int sign = -1; sign <= 1; sign += 2) {
                const int a = (axis + 1) % 3, b = (axis + 2) % 3;
                float n[3] = {0, 0, 0};
                n[axis] = float(sign);
                FpVec corner[4];
                const float ua[4] = {-1, 1, 1, -1}, vb[4] = {-1, -1, 1, 1};
                for (int k = 0; k < 4; ++k) {
                    float p[3] = {c.x, c.y, c.z};
                    const float hs[3] = {h.x, h.y, h.z};
                    p[axis] += float(sign) * hs[axis];
                    // Seen from outside the face the corners turn the same way on every side.
                    p[a] += (sign > 0 ? ua[k] : -ua[k]) * hs[a];
                    p[b] += vb[k] * hs[b];
                    corner[k] = {p[0], p[1], p[2]};
                }
                const FpVec normal{n[0], n[1], n[2]};
                const uint16_t i0 = Vertex(corner[0], normal, u0, v1), i1 = Vertex(corner[1], normal, u1, v1),
                               i2 = Vertex(corner[2], normal, u1, v0), i3 = Vertex(corner[3], normal, u0, v0);
                // The winding from the corners' own cross product, so no face is culled by mistake.
                const FpVec e1{corner[1].x - corner[0].x, corner[1].y - corner[0].y, corner[1].z - corner[0].z};
                const FpVec e2{corner[2].x - corner[0].x, corner[2].y - corner[0].y, corner[2].z - corner[0].z};
                const FpVec cr{e1.y * e2.z - e1.z * e2.y, e1.z * e2.x - e1.x * e2.z, e1.x * e2.y - e1.y * e2.x};
                if (cr.x * normal.x + cr.y * normal.y + cr.z * normal.z >= 0)
                    indices.insert(indices.end(), {i0, i1, i2, i0, i2, i3});
                else indices.insert(indices.end(), {i0, i2, i1, i0, i3, i2});
            }
    }
};

// Where each kind's muzzle (or tip) stands, model axes.
constexpr FpVec kFpMuzzle[VIEWWPN_KINDS] = {{0, 0.02f, 0.56f}, {0, 0.02f, 0.56f}, {0, 0.03f, 0.16f},
                                            {0, 0.06f, 0.6f},  {0, 0, 0.04f},     {0, 0.01f, 0.22f}};

// The kinds that fire rounds and so show a flash at the muzzle.
constexpr bool kFpFlashes[VIEWWPN_KINDS] = {true, true, true, false, false, false};

void fpCarbine(FpMesh& m, bool telescope) {
    m.Box({0, -0.02f, -0.26f}, {0.03f, 0.055f, 0.1f}, PERSON_CELL_FURNITURE);  // stock
    m.Box({0, 0, 0}, {0.035f, 0.045f, 0.16f}, PERSON_CELL_METAL);              // receiver
    m.Box({0, -0.1f, 0.04f}, {0.02f, 0.07f, 0.03f}, PERSON_CELL_METAL);        // magazine
    m.Box({0, -0.08f, -0.1f}, {0.02f, 0.05f, 0.025f}, PERSON_CELL_FURNITURE);  // grip
    m.Box({0, 0.01f, 0.25f}, {0.03f, 0.03f, 0.09f}, PERSON_CELL_FURNITURE);    // handguard
    m.Box({0, 0.02f, 0.45f}, {0.012f, 0.012f, 0.11f}, PERSON_CELL_METAL);      // barrel
    if (telescope) {
        m.Box({0, 0.075f, 0.02f}, {0.022f, 0.022f, 0.12f}, PERSON_CELL_METAL);  // tube
        m.Box({0, 0.075f, 0.15f}, {0.03f, 0.03f, 0.02f}, PERSON_CELL_METAL);    // objective bell
    } else {
        m.Box({0, 0.06f, -0.02f}, {0.015f, 0.02f, 0.07f}, PERSON_CELL_METAL);  // sight rail
    }
    m.Box({0.01f, -0.1f, -0.08f}, {0.035f, 0.04f, 0.045f}, PERSON_CELL_BOOTS);  // right hand on the grip
    m.Box({-0.02f, -0.03f, 0.25f}, {0.04f, 0.035f, 0.05f}, PERSON_CELL_BOOTS);  // left hand under the guard
}

void fpBuild(FpMesh& m, SampleViewWeapon kind) {
    switch (kind) {
    case VIEWWPN_RIFLE: fpCarbine(m, false); break;
    case VIEWWPN_MARKSMAN: fpCarbine(m, true); break;
    case VIEWWPN_PISTOL:
        m.Box({0, 0.02f, 0.05f}, {0.018f, 0.022f, 0.1f}, PERSON_CELL_METAL);          // slide
        m.Box({0, -0.05f, -0.02f}, {0.016f, 0.055f, 0.025f}, PERSON_CELL_FURNITURE);  // grip
        m.Box({0, -0.06f, -0.02f}, {0.035f, 0.045f, 0.045f}, PERSON_CELL_BOOTS);      // hand
        break;
    case VIEWWPN_LAUNCHER:
        m.Box({0, 0.06f, 0.05f}, {0.045f, 0.045f, 0.55f}, PERSON_CELL_UNIFORM);   // tube
        m.Box({0, -0.02f, 0.1f}, {0.015f, 0.04f, 0.02f}, PERSON_CELL_FURNITURE);  // grip
        m.Box({0.0f, -0.04f, 0.1f}, {0.035f, 0.04f, 0.045f}, PERSON_CELL_BOOTS);  // hand
        m.Box({0, 0.06f, 0.6f}, {0.05f, 0.05f, 0.01f}, PERSON_CELL_METAL);        // muzzle ring
        break;
    case VIEWWPN_GRENADE:
        m.Box({0, 0, 0}, {0.03f, 0.04f, 0.03f}, PERSON_CELL_TROUSERS);    // body
        m.Box({0, 0.05f, 0}, {0.01f, 0.012f, 0.01f}, PERSON_CELL_METAL);  // fuse
        m.Box({0.02f, -0.03f, -0.02f}, {0.035f, 0.04f, 0.045f}, PERSON_CELL_BOOTS);
        break;
    case VIEWWPN_KNIFE:
        m.Box({0, 0.01f, 0.12f}, {0.004f, 0.015f, 0.1f}, PERSON_CELL_METAL);     // blade
        m.Box({0, 0, -0.02f}, {0.012f, 0.016f, 0.045f}, PERSON_CELL_FURNITURE);  // handle
        m.Box({0, -0.01f, -0.02f}, {0.035f, 0.04f, 0.045f}, PERSON_CELL_BOOTS);
        break;
    default: break;
    }
}

constexpr const char* kFpFiles[VIEWWPN_KINDS] = {"FPRIFLE.3DI",  "FPSCOPED.3DI",  "FPPISTOL.3DI",
                                                 "FPLAUNCH.3DI", "FPGRENADE.3DI", "FPKNIFE.3DI"};
constexpr const char* kFpIcons[VIEWWPN_KINDS] = {"ic_rifle.tga", "ic_scope.tga", "ic_pistl.tga",
                                                 "ic_launc.tga", "ic_nade.tga",  "ic_knife.tga"};

// A picture of `w` x `h`: clear, with `draw` deciding each pixel's colour (0: clear).
template <typename Draw>
std::vector<uint8_t> fpPicture(int w, int h, Draw draw) {
    std::vector<uint32_t> px(size_t(w) * size_t(h), 0);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) px[size_t(y) * size_t(w) + size_t(x)] = draw(x, y);
    return makeTgaArgb(w, h, px);
}

// The crosshair: four white strokes round a clear middle, a dark rim so it shows on the sky too.
std::vector<uint8_t> fpCrosshair() {
    return fpPicture(32, 32, [](int x, int y) -> uint32_t {
        const int dx = x - 16, dy = y - 16, ax = dx < 0 ? -dx - 1 : dx, ay = dy < 0 ? -dy - 1 : dy;
        const bool arm = (ax <= 0 && ay >= 4 && ay <= 13) || (ay <= 0 && ax >= 4 && ax <= 13);
        const bool rim = !arm && ((ax <= 1 && ay >= 3 && ay <= 14) || (ay <= 1 && ax >= 3 && ax <= 14));
        return arm ? 0xFFFFFFFFu : rim ? 0x80000000u : 0u;
    });
}

// A weapon's icon: its outline from the side in light grey, 64 x 24.
std::vector<uint8_t> fpIcon(SampleViewWeapon kind) {
    return fpPicture(64, 24, [kind](int x, int y) -> uint32_t {
        bool on = false;
        switch (kind) {
        case VIEWWPN_RIFLE:
        case VIEWWPN_MARKSMAN:
            on = (y >= 8 && y <= 12 && x >= 4 && x <= 60) || (y > 12 && y <= 18 && x >= 24 && x <= 28) ||
                 (y > 12 && y <= 16 && x >= 4 && x <= 14) ||
                 (kind == VIEWWPN_MARKSMAN && y >= 4 && y < 8 && x >= 20 && x <= 40);
            break;
        case VIEWWPN_PISTOL:
            on = (y >= 6 && y <= 10 && x >= 16 && x <= 44) || (y > 10 && y <= 20 && x >= 18 && x <= 24);
            break;
        case VIEWWPN_LAUNCHER: on = y >= 8 && y <= 14 && x >= 2 && x <= 62; break;
        case VIEWWPN_GRENADE:
            on = (x - 32) * (x - 32) + (y - 13) * (y - 13) <= 49 || (y >= 3 && y < 7 && x >= 31 && x <= 34);
            break;
        case VIEWWPN_KNIFE:
            on = (y >= 10 && y <= 13 && x >= 26 && x <= 56) || (y >= 9 && y <= 14 && x >= 12 && x < 26);
            break;
        default: break;
        }
        return on ? 0xFFD0D0D0u : 0u;
    });
}

// The per-kind keys: the view offset and aim point (whole units x 256, x ahead, y left, z up), the
// field of view and the round pictures' place and step.
struct FpKeys {
    const char* pos;
    const char* tpos;  // null: none
    const char* fov;
    const char* rounds;  // "hudrndgfx" values, or null
};
constexpr FpKeys kFpKeys[VIEWWPN_KINDS] = {
    {"24 -40 -38 0 0 0", "20 0 -16 0 0 0", "60", "1010 722 -5 0 1"},
    {"24 -40 -38 0 0 0", "20 0 -19 0 0 0", "60", "1010 722 -5 0 1"},
    {"40 -36 -30 0 0 0", "40 0 -6 0 0 0", "60", "1010 722 -6 0 1"},
    {"10 -44 -40 0 0 0", nullptr, "60", nullptr},
    {"60 -40 -36 0 0 0", nullptr, "60", nullptr},
    {"50 -40 -36 0 0 0", nullptr, "60", nullptr},
};

}  // namespace

MdlFile mdl_SampleViewWeapon(SampleViewWeapon kind) {
    MdlFile f;
    f.kind = 'M';
    f.textures.push_back({"SOLD01.TGA", "", 1, 0});
    f.textures.push_back({"FPFLASH.TGA", "", 2, 0});
    FpMesh m(f);
    fpBuild(m, kind);
    MdlRenderModel lod;
    for (uint8_t t = 1; t <= 2; ++t) {
        MdlMesh mesh;
        mesh.textureMode = 2;
        mesh.variantTextures[0] = mesh.variantTextures[1] = mesh.variantTextures[2] = t;
        mesh.variants[0][0] = mesh.variants[0][1] = mesh.variants[0][2] = 255;
        lod.meshes.push_back(mesh);
    }
    MdlBatch batch;
    batch.indices = m.indices;
    batch.vertexRange = int32_t(f.vertices.size()) - 1;
    lod.segmentCount = 1;
    lod.segmentGroups = {{MdlGroup{}}};
    lod.segmentGroups[0][0].lists[0].push_back(batch);
    const FpVec mz = kFpMuzzle[kind];
    if (kFpFlashes[kind]) {
        // The flash: a second part at the muzzle, three crossed star plates in the flash texture,
        // scaled by the trigger register (0 hides it; the shots' variants 1, 2 and 3 size it).
        FpMesh flash(f);
        const uint16_t first = uint16_t(f.vertices.size());
        for (int plate = 0; plate < 3; ++plate) {
            const float a = 1.0471976f * float(plate);
            const FpVec across{0.05f * std::cos(a), 0.05f * std::sin(a), 0};
            const FpVec corners[4] = {{mz.x - across.x, mz.y - across.y, mz.z},
                                      {mz.x + across.x, mz.y + across.y, mz.z},
                                      {mz.x + across.x * 0.3f, mz.y + across.y * 0.3f, mz.z + 0.09f},
                                      {mz.x - across.x * 0.3f, mz.y - across.y * 0.3f, mz.z + 0.09f}};
            const FpVec normal{-std::sin(a), std::cos(a), 0};
            uint16_t v[4];
            const float uv[4][2] = {{0, 1}, {1, 1}, {1, 0}, {0, 0}};
            for (int k = 0; k < 4; ++k) v[k] = uint16_t(flash.Vertex(corners[k], normal, uv[k][0], uv[k][1]) - first);
            // Both faces, so it shows from any side.
            flash.indices.insert(flash.indices.end(),
                                 {v[0], v[1], v[2], v[0], v[2], v[3], v[0], v[2], v[1], v[0], v[3], v[2]});
        }
        MdlBatch flashBatch;
        flashBatch.mesh = 1;
        flashBatch.indices = flash.indices;
        flashBatch.firstVertex = first;
        flashBatch.vertexRange = int32_t(f.vertices.size()) - first - 1;
        lod.segmentCount = 2;
        lod.segmentGroups.push_back({MdlGroup{}});
        lod.segmentGroups[1][0].lists[0].push_back(flashBatch);
        lod.pivots = {{0, 0, 0}, {mz.x, mz.y, mz.z}};
        lod.bones.assign(2, std::array<uint8_t, 92>{});
        for (uint8_t i = 0; i < 2; ++i) {
            lod.bones[i][4] = i == 0 ? 255 : 0;  // parent: none for the weapon, the weapon for the flash
            lod.bones[i][5] = i;                 // pose index
        }
        // The flash's uniform scale (flags 0x1 | 0x10), its channel at 36 driven by binding 0 from
        // 0 to 1.0 of the register's value.
        std::array<uint8_t, 92>& b = lod.bones[1];
        b[0] = 0x11;
        b[36] = 113;
        b[37] = 0;
        b[42] = 0;  // b's low byte: 256 = 0x0100
        b[43] = 1;
        f.ctrlRegs = {"WPN_TRIGGER"};
    }
    f.levels = {lod};
    MdlPart part;
    part.box = {-0x2000, 0x2000, -0x2000, 0x2000, -0x2000, 0x2000};
    f.collision.parts.push_back(part);
    f.collision.box = part.box;
    f.radius = 0xC000;
    // The muzzle in game axes (x ahead, y left, z up).
    const auto fix = [](float v) { return int32_t(std::lround(double(v) * 65536.0)); };
    f.points = {{fix(mz.z), fix(-mz.x), fix(mz.y), 0, "muzzle"}};
    return f;
}

const char* sample_ViewWeaponFile(SampleViewWeapon kind) { return kind < VIEWWPN_KINDS ? kFpFiles[kind] : ""; }

std::vector<std::pair<std::string, std::string>> sample_ViewWeaponKeys(SampleViewWeapon kind) {
    const FpKeys& k = kFpKeys[kind];
    std::vector<std::pair<std::string, std::string>> keys = {{"gfx1", kFpFiles[kind]},
                                                             {"renderfov", k.fov},
                                                             {"pos", k.pos},
                                                             {"crosshair", "xhair.tga"},
                                                             {"hudicon", kFpIcons[kind]}};
    if (k.tpos) keys.push_back({"tpos", k.tpos});
    if (k.rounds) {
        keys.push_back({"hudclipgfx", "930 738 hudclip.tga"});
        keys.push_back({"hudrndgfx", std::string(k.rounds) + " hudrnd.tga"});
    }
    if (kind == VIEWWPN_PISTOL) keys.push_back({"sights", "pistsght.tga 448 320 576 448 blend"});
    if (kind == VIEWWPN_RIFLE) keys.push_back({"sights", "rifsght.tga 384 256 640 512 blend"});
    return keys;
}

void sample_AddViewWeapons(std::vector<PffWriterEntry>& entries) {
    for (int k = 0; k < VIEWWPN_KINDS; ++k) {
        const SampleViewWeapon kind = SampleViewWeapon(k);
        entries.push_back({kFpFiles[k], mdl_Write(mdl_SampleViewWeapon(kind)), false});
        entries.push_back({kFpIcons[k], fpIcon(kind), false});
    }
    entries.push_back({"xhair.tga", fpCrosshair(), false});
    // The muzzle flash: white-hot in the middle, yellow to orange outward.
    entries.push_back({"FPFLASH.TGA",
                       fpPicture(16, 16,
                                 [](int x, int y) -> uint32_t {
                                     const int dx = 2 * x - 15, dy = 2 * y - 15, d2 = dx * dx + dy * dy;
                                     return d2 < 40 ? 0xFFFFFFD0u : d2 < 120 ? 0xFFFFE040u : 0xFFFF9020u;
                                 }),
                       false});
    // A magazine outline and one round, in the HUD's light grey.
    entries.push_back({"hudclip.tga",
                       fpPicture(12, 28,
                                 [](int x, int y) -> uint32_t {
                                     return x < 2 || y < 2 || x >= 10 || y >= 26 ? 0xFFC8C8C8u : 0x40000000u;
                                 }),
                       false});
    entries.push_back({"hudrnd.tga",
                       fpPicture(4, 12, [](int, int y) -> uint32_t { return y < 3 ? 0xFFE0B040u : 0xFFC8A030u; }),
                       false});
    // The carbine's sight: a dark aperture ring round a clear middle with the front post standing in it.
    entries.push_back({"rifsght.tga",
                       fpPicture(64, 64,
                                 [](int x, int y) -> uint32_t {
                                     const int dx = x - 32, dy = y - 32, d2 = dx * dx + dy * dy;
                                     const bool post = x >= 31 && x <= 32 && y >= 32 && y <= 48;
                                     return post || (d2 >= 22 * 22 && d2 <= 30 * 30) ? 0xE0181818u : 0u;
                                 }),
                       false});
    // The sidearm's sight: a ring with a dot, clear elsewhere.
    entries.push_back({"pistsght.tga",
                       fpPicture(64, 64,
                                 [](int x, int y) -> uint32_t {
                                     const int dx = x - 32, dy = y - 32, d2 = dx * dx + dy * dy;
                                     return d2 <= 4 ? 0xFFFF3030u : (d2 >= 26 * 26 && d2 <= 28 * 28) ? 0xC0101010u : 0u;
                                 }),
                       false});
}

}  // namespace fixtures
