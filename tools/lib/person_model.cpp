// The sample person: a soldier of boxes and cylinders holding a rifle at the ready, one rigid
// segment per body part, and the colour texture of each team (see model_writer.h).
#include <cmath>
#include <cstdint>
#include <vector>

#include "model_writer.h"
#include "person_texture.h"

namespace fixtures {

// Model axes: x to the person's right, y up, z ahead. Parts by body meaning: 0 pelvis, 1 to 4 the
// spine, 13 neck, 14 head, 5-9-16 the right (weapon) arm, 6-10-15 the left arm, 7-11-17 the right
// leg, 8-12-18 the left leg. The pelvis turns about a point low and ahead of it, so that turning
// it alone lays the body down (prone, dead) or sets the hips back (crouched) over the same feet.
const float kPersonPivots[kPersonParts][3] = {
    {0, 0.535f, 0.32f},    {0, 1.0f, 0},          {0, 1.17f, 0},        {0, 1.32f, 0},    {0, 1.48f, 0},
    {0.21f, 1.47f, 0},     {-0.21f, 1.47f, 0},    {0.1f, 0.9f, 0},      {-0.1f, 0.9f, 0}, {0.24f, 1.22f, -0.12f},
    {-0.2f, 1.22f, 0.08f}, {0.1f, 0.5f, 0.02f},   {-0.1f, 0.5f, 0.02f}, {0, 1.54f, 0},    {0, 1.6f, 0},
    {0.06f, 1.17f, 0.38f}, {0.15f, 1.17f, 0.12f}, {0.1f, 0.1f, 0},      {-0.1f, 0.1f, 0}};
const int kPersonParents[kPersonParts] = {-1, 0, 1, 2, 3, 4, 4, 0, 0, 5, 6, 7, 8, 4, 13, 10, 9, 11, 12};

namespace {

struct V3 {
    float x, y, z;
};
V3 operator+(V3 a, V3 b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
V3 operator-(V3 a, V3 b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
V3 operator*(V3 a, float s) { return {a.x * s, a.y * s, a.z * s}; }
float dot(V3 a, V3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
V3 cross(V3 a, V3 b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }
V3 unit(V3 a) {
    const float n = std::sqrt(dot(a, a));
    return n > 0 ? a * (1.0f / n) : V3{0, 1, 0};
}

// Collects one part's vertices and triangles.
struct PartMesh {
    MdlFile& file;
    uint16_t base;
    std::vector<uint16_t> indices;

    explicit PartMesh(MdlFile& f) : file(f), base(uint16_t(f.vertices.size())) {}

    uint16_t vertex(V3 p, V3 n, float u, float v) {
        const float pos[3] = {p.x, p.y, p.z}, normal[3] = {n.x, n.y, n.z};
        file.vertices.push_back(mdl_VertexM(pos, normal, u, v));
        return uint16_t(file.vertices.size() - 1 - base);
    }
    // A quad of corners given bottom-left, bottom-right, top-right, top-left as seen from the side
    // `out` points to, textured by one cell of the texture (the cell's top edge along the top).
    void quad(V3 a, V3 b, V3 c, V3 d, V3 out, PersonCell cell) {
        float u0, v0, u1, v1;
        personCellUv(cell, &u0, &v0, &u1, &v1);
        const V3 n = unit(out);
        const uint16_t i0 = vertex(a, n, u0, v1), i1 = vertex(b, n, u1, v1), i2 = vertex(c, n, u1, v0),
                       i3 = vertex(d, n, u0, v0);
        // Wound the way the sample box winds its faces: the cross product of the first two edges
        // points out of the solid.
        if (dot(cross(b - a, c - a), n) >= 0) indices.insert(indices.end(), {i0, i1, i2, i0, i2, i3});
        else indices.insert(indices.end(), {i0, i2, i1, i0, i3, i2});
    }
    // A box of half-sizes h along the three unit axes ax (right), ay (up), az (ahead); `front` is
    // the cell of its +az face, `cell` of the others.
    void box(V3 centre, V3 ax, V3 ay, V3 az, V3 h, PersonCell cell, PersonCell front) {
        const V3 X = ax * h.x, Y = ay * h.y, Z = az * h.z;
        const V3 c = centre;
        quad(c - X - Y + Z, c + X - Y + Z, c + X + Y + Z, c - X + Y + Z, az, front);         // ahead
        quad(c + X - Y - Z, c - X - Y - Z, c - X + Y - Z, c + X + Y - Z, az * -1.0f, cell);  // behind
        quad(c + X - Y + Z, c + X - Y - Z, c + X + Y - Z, c + X + Y + Z, ax, cell);          // right
        quad(c - X - Y - Z, c - X - Y + Z, c - X + Y + Z, c - X + Y - Z, ax * -1.0f, cell);  // left
        quad(c - X + Y + Z, c + X + Y + Z, c + X + Y - Z, c - X + Y - Z, ay, cell);          // top
        quad(c - X - Y - Z, c + X - Y - Z, c + X - Y + Z, c - X - Y + Z, ay * -1.0f, cell);  // bottom
    }
    void box(V3 centre, V3 h, PersonCell cell, PersonCell front) {
        box(centre, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}, h, cell, front);
    }
    void box(V3 centre, V3 h, PersonCell cell) { box(centre, h, cell, cell); }
    // A limb from joint `a` to joint `b`: a box along the bone, `w` wide (across x) and `d` deep.
    void limb(V3 a, V3 b, float w, float d, PersonCell cell) {
        const V3 ay = unit(a - b);  // the limb's "up" runs toward the joint it hangs from
        V3 ax = V3{1, 0, 0} - ay * dot(V3{1, 0, 0}, ay);
        ax = unit(ax);
        const V3 az = cross(ax, ay);
        const float len = std::sqrt(dot(a - b, a - b));
        box((a + b) * 0.5f, ax, ay, az, {w, len * 0.5f + 0.02f, d}, cell, cell);
    }
    // A closed cylinder from a to b of radius r with `sides` faces.
    void cylinder(V3 a, V3 b, float r, int sides, PersonCell cell) {
        const V3 axis = unit(b - a);
        V3 s = std::fabs(axis.y) < 0.9f ? V3{0, 1, 0} : V3{1, 0, 0};
        s = unit(s - axis * dot(s, axis));
        const V3 t = cross(axis, s);
        float u0, v0, u1, v1;
        personCellUv(cell, &u0, &v0, &u1, &v1);
        for (int k = 0; k < sides; ++k) {
            const float a0 = 6.2831853f * float(k) / float(sides), a1 = 6.2831853f * float(k + 1) / float(sides);
            const V3 r0 = s * (std::cos(a0) * r) + t * (std::sin(a0) * r);
            const V3 r1 = s * (std::cos(a1) * r) + t * (std::sin(a1) * r);
            quad(a + r0, a + r1, b + r1, b + r0, (r0 + r1) * 0.5f, cell);
        }
        for (int end = 0; end < 2; ++end) {
            const V3 c = end ? b : a, n = end ? axis : axis * -1.0f;
            const uint16_t centre = vertex(c, n, (u0 + u1) * 0.5f, (v0 + v1) * 0.5f);
            for (int k = 0; k < sides; ++k) {
                const float a0 = 6.2831853f * float(k) / float(sides), a1 = 6.2831853f * float(k + 1) / float(sides);
                const V3 p0 = c + s * (std::cos(a0) * r) + t * (std::sin(a0) * r);
                const V3 p1 = c + s * (std::cos(a1) * r) + t * (std::sin(a1) * r);
                const uint16_t i0 = vertex(p0, n, u0, v0), i1 = vertex(p1, n, u1, v0);
                if (dot(cross(p0 - c, p1 - c), n) >= 0) indices.insert(indices.end(), {centre, i0, i1});
                else indices.insert(indices.end(), {centre, i1, i0});
            }
        }
    }
};

V3 pivot(int j) { return {kPersonPivots[j][0], kPersonPivots[j][1], kPersonPivots[j][2]}; }

// The rifle in the right hand, lying along z at the ready; its muzzle at kMuzzle.
constexpr V3 kMuzzle = {0.13f, 1.23f, 0.74f};
void rifle(PartMesh& m) {
    const float x = kMuzzle.x;
    m.box({x, 1.19f, -0.06f}, {0.03f, 0.055f, 0.1f}, PERSON_CELL_FURNITURE);  // stock
    m.box({x, 1.21f, 0.2f}, {0.035f, 0.045f, 0.16f}, PERSON_CELL_METAL);      // receiver
    m.box({x, 1.27f, 0.18f}, {0.015f, 0.02f, 0.07f}, PERSON_CELL_METAL);      // sight rail
    m.box({x, 1.11f, 0.24f}, {0.02f, 0.07f, 0.03f}, PERSON_CELL_METAL);       // magazine
    m.box({x, 1.13f, 0.1f}, {0.02f, 0.05f, 0.025f}, PERSON_CELL_FURNITURE);   // grip
    m.box({x, 1.22f, 0.45f}, {0.03f, 0.03f, 0.09f}, PERSON_CELL_FURNITURE);   // handguard
    m.cylinder({x, 1.23f, 0.54f}, kMuzzle, 0.013f, 6, PERSON_CELL_METAL);     // barrel
}

void buildPart(PartMesh& m, int j) {
    const V3 p = pivot(j);
    switch (j) {
    case 0: m.box({0, 0.93f, 0}, {0.15f, 0.09f, 0.1f}, PERSON_CELL_TROUSERS); break;   // hips
    case 1: m.box({0, 1.085f, 0}, {0.14f, 0.09f, 0.09f}, PERSON_CELL_UNIFORM); break;  // belly
    case 2:
        m.box({0, 1.245f, 0}, {0.155f, 0.08f, 0.1f}, PERSON_CELL_UNIFORM);
        m.box({0, 1.18f, 0}, {0.16f, 0.025f, 0.105f}, PERSON_CELL_WEBBING);  // belt
        break;
    case 3:
        m.box({0, 1.4f, 0}, {0.18f, 0.09f, 0.11f}, PERSON_CELL_UNIFORM);
        m.box({0, 1.36f, 0.1f}, {0.13f, 0.05f, 0.03f}, PERSON_CELL_WEBBING);  // chest pouches
        break;
    case 4: m.box({0, 1.51f, -0.01f}, {0.2f, 0.04f, 0.1f}, PERSON_CELL_UNIFORM); break;  // shoulders
    case 13: m.cylinder({0, 1.52f, 0}, {0, 1.62f, 0}, 0.05f, 8, PERSON_CELL_SKIN); break;
    case 14:
        m.box({0, 1.7f, 0.01f}, {0.085f, 0.1f, 0.1f}, PERSON_CELL_SKIN, PERSON_CELL_FACE);
        m.box({0, 1.8f, -0.005f}, {0.105f, 0.04f, 0.125f}, PERSON_CELL_HELMET);   // helmet
        m.box({0, 1.755f, -0.01f}, {0.11f, 0.012f, 0.135f}, PERSON_CELL_HELMET);  // its rim
        break;
    case 5: m.limb(p, pivot(9), 0.05f, 0.05f, PERSON_CELL_UNIFORM); break;
    case 6: m.limb(p, pivot(10), 0.05f, 0.05f, PERSON_CELL_UNIFORM); break;
    case 9: m.limb(p, pivot(16), 0.045f, 0.045f, PERSON_CELL_UNIFORM); break;
    case 10: m.limb(p, pivot(15), 0.045f, 0.045f, PERSON_CELL_UNIFORM); break;
    case 16:
        m.box({0.14f, 1.15f, 0.12f}, {0.035f, 0.04f, 0.045f}, PERSON_CELL_BOOTS);  // gloved hand
        rifle(m);
        break;
    case 15: m.box({0.09f, 1.19f, 0.42f}, {0.035f, 0.04f, 0.045f}, PERSON_CELL_BOOTS); break;
    case 7:
    case 8: m.limb(p, pivot(j + 4), 0.075f, 0.08f, PERSON_CELL_TROUSERS); break;  // thighs
    case 11:
    case 12: m.limb(p, pivot(j + 6), 0.06f, 0.065f, PERSON_CELL_TROUSERS); break;  // calves
    case 17:
    case 18: m.box({p.x, 0.06f, 0.05f}, {0.055f, 0.06f, 0.13f}, PERSON_CELL_BOOTS); break;
    default: break;
    }
}

}  // namespace

MdlFile mdl_SamplePerson(const std::string& textureName) {
    MdlFile f;
    f.kind = 'M';
    f.textures.push_back({textureName, "", 1, 0});
    MdlRenderModel lod;
    lod.segmentCount = kPersonParts;
    MdlMesh mesh;
    mesh.textureMode = 2;
    mesh.variantTextures[0] = mesh.variantTextures[1] = mesh.variantTextures[2] = 1;
    mesh.variants[0][0] = mesh.variants[0][1] = mesh.variants[0][2] = 255;
    lod.meshes.push_back(mesh);
    for (int j = 0; j < kPersonParts; ++j) {
        PartMesh m(f);
        buildPart(m, j);
        MdlBatch batch;
        batch.indices = m.indices;
        batch.firstVertex = m.base;
        batch.vertexRange = int32_t(f.vertices.size()) - m.base - 1;
        std::vector<MdlGroup> groups(1);
        groups[0].lists[0].push_back(batch);
        lod.segmentGroups.push_back(groups);
        lod.pivots.push_back({kPersonPivots[j][0], kPersonPivots[j][1], kPersonPivots[j][2]});
        std::array<uint8_t, 92> bone{};
        bone[4] = uint8_t(kPersonParents[j] < 0 ? 255 : kPersonParents[j]);
        bone[5] = uint8_t(j);
        lod.bones.push_back(bone);
    }
    f.levels = {lod};
    MdlPart part;
    part.box = {-0x8000, 0x8000, -0x8000, 0x8000, 0, 0x1C000};
    f.collision.parts.push_back(part);
    f.collision.box = part.box;
    // Model-space places in game axes (x ahead, y left, z up): the rifle's muzzle, the chest, and
    // before the eyes.
    const auto fix = [](float v) { return int32_t(std::lround(v * 65536.0f)); };
    f.points = {{fix(kMuzzle.z), fix(-kMuzzle.x), fix(kMuzzle.y), 16, "muzzle"},
                {0, 0, 0x14CCC, 2, "attach"},
                {fix(0.1f), 0, fix(1.7f), 14, "camera"}};
    return f;
}

}  // namespace fixtures
