// Collision models (runs, widened part boxes, checksum) and occluders (centre, radius, flatness,
// the hidden volume's side and cap planes).
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <vector>

#include "engine/bytes.h"
#include "gfx/model_footprint.h"
#include "model_fixture.h"

using namespace modeltest;

TEST(Collision, RunsBoxesAndChecksum) {
    // The two parts differ in every count, so a run that starts at the wrong place shows up.
    // Together they have 3 points, 1 normal, 3 polygons, 3 volumes and 2 + 1 + 3 = 6 planes.
    fixtures::MdlFile f = fixtures::mdl_SampleBox(1, "T.TGA");
    fixtures::MdlPart a, b;
    a.points = 2;
    a.polygons = 1;
    a.normals = 1;
    a.box = {0, 10, 0, 10, 0, 10};
    a.volumes.push_back({0, {-5, 3, 2, 20, 1, 9}, 2, {}});
    b.points = 1;
    b.polygons = 2;
    b.box = {0, 1, 0, 1, 0, 1};
    b.volumes.push_back({4, {0, 1, 0, 1, 0, 1}, 1, {}});
    b.volumes.push_back({0, {0, 1, -7, 1, 0, 30}, 3, {}});
    f.collision.parts = {a, b};
    f.collision.rec12 = 2;
    fixtures::MdlOffsets off;
    const std::vector<uint8_t> bytes = fixtures::mdl_Write(f, &off);
    Node n;
    ASSERT_EQ(0, Read(bytes, &n));
    const CollisionModel* cm = n->collision;
    ASSERT_EQ(2, cm->partCount);
    EXPECT_EQ(3, cm->volumeCount);
    EXPECT_EQ(6, cm->planeCount);
    EXPECT_EQ(2, cm->rec12Count);
    // The checksum is the plain sum of the bytes of the collision data block, taken here from the
    // written file for comparison.
    EXPECT_EQ(ByteSum(bytes.data() + off.collisionData, size_t(cm->dataSize)), n->checksumCollision);
    // arrays in data order; each part's runs follow the previous part's
    EXPECT_EQ(cm->data, cm->rec8a);
    // Points and normals take 8 bytes each and polygons 44, so the offsets are 3 * 8, then 1 * 8,
    // then 3 * 44, after which the part records begin.
    EXPECT_EQ(cm->rec8a + 3 * 8, cm->rec8b);
    EXPECT_EQ(cm->rec8b + 1 * 8, cm->polygons);
    EXPECT_EQ(cm->polygons + 3 * 44, cm->parts[0].raw);
    const CollisionPart& pa = cm->parts[0];
    const CollisionPart& pb = cm->parts[1];
    EXPECT_EQ(cm->rec8a, pa.points);
    EXPECT_EQ(cm->rec8a + 2 * 8, pb.points);
    EXPECT_EQ(cm->polygons + 44, pb.polygons);
    EXPECT_EQ(cm->rec8b, pa.normals);
    // A part with no normals gets null, not a pointer to where its empty run would start.
    EXPECT_EQ(nullptr, pb.normals);
    EXPECT_EQ(&cm->volumes[1], pb.volumes);
    EXPECT_EQ(2, pb.volumeCount);
    // Plane runs follow volume order across the parts at 16 bytes a plane: the first volume has 2
    // and the second 1, so the third starts 3 planes in.
    EXPECT_EQ(cm->planes, cm->volumes[0].planes);
    EXPECT_EQ(cm->planes + 2 * 16, cm->volumes[1].planes);
    EXPECT_EQ(cm->planes + 3 * 16, cm->volumes[2].planes);
    EXPECT_EQ(4, get_i32le(cm->volumes[1].raw));
    // boxes widened by their volumes, starting from the stored box
    const int32_t wantA[6] = {-5, 10, 0, 20, 0, 10}, wantB[6] = {0, 1, -7, 1, 0, 30};
    for (int k = 0; k < 6; ++k) {
        EXPECT_EQ(wantA[k], get_i32le(pa.raw + 64 + 4 * k)) << k;
        EXPECT_EQ(wantB[k], get_i32le(pb.raw + 64 + 4 * k)) << k;
    }
}

TEST(Occluder, CentreRadiusAndFlatness) {
    // Flatness is the smallest of the three plane extents over the radius, except that equal x-z
    // and y-z extents below x-y give x-y. A radius of 0 gives 0 instead of a division.
    struct Case {
        float xy, xz, yz, radius, want;
    } cases[] = {
        {5, 2, 2, 6, 5.0f / 6},  // x-z and y-z equal and below x-y: x-y
        {5, 3, 2, 6, 2.0f / 6},  // y-z smallest
        {5, 2, 3, 6, 2.0f / 6},  // x-z smallest
        {1, 2, 3, 4, 1.0f / 4}, {2, 2, 2, 0, 0.0f},
    };
    for (const Case& c : cases)
        EXPECT_FLOAT_EQ(c.want, model_OccluderFlatness(c.xy, c.xz, c.yz, c.radius)) << c.xy << c.xz << c.yz;

    fixtures::MdlFile f = fixtures::mdl_SampleBox(1, "T.TGA");
    fixtures::MdlOccluder box = fixtures::mdl_CubeOccluder(1);
    // Turns the unit cube into a box around x = 10 with half sizes 1, 2 and 3, so its corners lie
    // sqrt(1 + 4 + 9) = sqrt(14) from the centre.
    for (auto& v : box.vertices) {
        v[0] = v[0] + 10;
        v[1] *= 2;
        v[2] *= 3;
    }
    f.occluders = {fixtures::mdl_CubeOccluder(2), box};
    Node n;
    ASSERT_EQ(0, Read(fixtures::mdl_Write(f), &n));
    ASSERT_EQ(2, n->occluderCount);
    const Occluder& o = n->occluders[1];
    EXPECT_FLOAT_EQ(10, o.centre[0]);
    EXPECT_FLOAT_EQ(0, o.centre[1]);
    EXPECT_FLOAT_EQ(std::sqrt(14.0f), o.radius);
    // The extents are sqrt(5) in x-y, sqrt(10) in x-z and sqrt(13) in y-z, so the smallest is
    // sqrt(5).
    EXPECT_FLOAT_EQ(std::sqrt(5.0f) / std::sqrt(14.0f), o.flatness);
    // The reader also writes the derived values back into the raw record, so the record and the
    // struct have to agree.
    EXPECT_FLOAT_EQ(10, get_f32le(o.raw + 4));
    EXPECT_FLOAT_EQ(o.radius, get_f32le(o.raw + 16));
    EXPECT_FLOAT_EQ(o.flatness, get_f32le(o.raw + 44));
    // Counted in floats: 8 vertices of 3, 6 planes of 4, and 12 faces of 12 bytes, which is 3
    // floats each.
    EXPECT_EQ(n->occluders[0].vertices + 8 * 3 + 6 * 4 + 12 * 3, o.vertices) << "occluder data follows occluder";
    EXPECT_FLOAT_EQ(2 * std::sqrt(3.0f), n->occluders[0].radius);
}

namespace {

struct Planes {
    // The arrays have exactly the limits' sizes, so the planes code must stop there; counts of -1
    // show whether it wrote them.
    float side[OCC_MAX_EDGES][4], cap[OCC_MAX_CAPS][4];
    int32_t sides = -1, caps = -1;
};

// With a unit normal this is the signed distance of the point from the plane.
float dot(const float p[4], float x, float y, float z) { return p[0] * x + p[1] * y + p[2] * z + p[3]; }

}  // namespace

TEST(Occluder, CubePlanesFromInFrontOfAFace) {
    fixtures::MdlFile f = fixtures::mdl_SampleBox(1, "T.TGA");
    Node n;
    ASSERT_EQ(0, Read(fixtures::mdl_Write(f), &n));
    const Occluder& cube = n->occluders[0];
    // Sides are the outline edges seen from the eye and caps the faces turned away. One visible
    // face gives 4 edges and 5 caps, two give 6 and 4, three give 6 and 3. Caps count planes, not
    // the two triangles of each cube face.
    struct Case {
        const char* what;
        float tz;  // world translation along z
        float eye[3];
        int32_t sides, caps;
    } cases[] = {
        {"in front of +x", 0, {5, 0, 0}, 4, 5},
        {"moved along z", 10, {5, 0, 10}, 4, 5},
        {"edge-on to +y counts as facing", 0, {5, 1, 0}, 6, 4},
        {"in front of a corner", 0, {5, 5, 5}, 6, 3},
    };
    for (const Case& c : cases) {
        // The translation sits in the last row, and the eye is in world space: moving cube and eye
        // together by 10 must not change the counts.
        const float m[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, c.tz, 1};
        Planes p;
        model_OccluderPlanes(&cube, m, c.eye, p.side, &p.sides, p.cap, &p.caps);
        EXPECT_EQ(c.sides, p.sides) << c.what;
        EXPECT_EQ(c.caps, p.caps) << c.what;
        for (int i = 0; i < p.sides; ++i) {
            EXPECT_NEAR(0, dot(p.side[i], c.eye[0], c.eye[1], c.eye[2]), 1e-5)
                << c.what << " side planes pass through the eye";
            EXPECT_NEAR(1, std::hypot(p.side[i][0], p.side[i][1], p.side[i][2]), 1e-5) << c.what;
        }
        for (int i = 0; i < p.caps; ++i) {
            EXPECT_NEAR(1, std::hypot(p.cap[i][0], p.cap[i][1], p.cap[i][2]), 1e-6);
            // For a cube of half size 1, the normal itself is the centre of its face. Shifted by
            // the translation, that point must lie on the cap plane.
            EXPECT_NEAR(0, dot(p.cap[i], p.cap[i][0], p.cap[i][1], p.cap[i][2] + c.tz), 1e-5)
                << c.what << " caps touch the cube's sides";
        }
    }
    // All side planes face the same way: the cube's centre is on one side of every one.
    const float m[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    const float eye[3] = {5, 0, 0};
    Planes p;
    model_OccluderPlanes(&cube, m, eye, p.side, &p.sides, p.cap, &p.caps);
    // The sign of the first plane at the cube's centre serves as reference, since the rule is
    // agreement and not a particular sign.
    for (int i = 1; i < p.sides; ++i) EXPECT_EQ(dot(p.side[0], 0, 0, 0) > 0, dot(p.side[i], 0, 0, 0) > 0) << i;
}

TEST(Occluder, FullListsAreReportedAsTooManyPlanes) {
    std::vector<float> vertices(256 * 3, 0.0f), planes(200 * 4, 0.0f);
    // Each plane has normal +z and passes through the origin, so one eye position decides for all
    // 200 at once.
    for (int i = 0; i < 200; ++i) planes[size_t(i) * 4 + 2] = 1;
    std::vector<uint8_t> faces(200 * 12, 0);
    for (int i = 0; i < 200; ++i) {
        faces[size_t(i) * 12 + 3] = uint8_t(i);
        // An edge holds two vertex numbers in its low and high byte. The running number 3 * i + e
        // goes from 0 to 599 and is split so that no two values are equal: 300 gives 44 and 2.
        for (int e = 0; e < 3; ++e)
            put_u16le(&faces[size_t(i) * 12 + 4 + 2 * size_t(e)],
                      uint16_t(((3 * i + e) & 0xFF) | (1 + (3 * i + e) / 256) << 8));
    }
    uint8_t raw[OCC_RECORD_SIZE] = {};
    Occluder o{raw, {0, 0, 0}, 1, 1, 256, vertices.data(), 200, planes.data(), 200, faces.data()};
    const float m[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    Planes away, toward;
    // From below, every face is turned away, so the caps fill up and no edge is an outline; from
    // above it is the other way round.
    const float below[3] = {0, 0, -5}, above[3] = {0, 0, 5};
    model_OccluderPlanes(&o, m, below, away.side, &away.sides, away.cap, &away.caps);
    // A full list reports the limit itself as its count, so a caller cannot tell an exact fit from
    // an overflow.
    EXPECT_EQ(OCC_MAX_CAPS, away.caps);
    EXPECT_EQ(0, away.sides);
    model_OccluderPlanes(&o, m, above, toward.side, &toward.sides, toward.cap, &toward.caps);
    EXPECT_EQ(OCC_MAX_EDGES, toward.sides);
    EXPECT_EQ(0, toward.caps);
}

// A building's footprint is its occluders' faces, each triangle wound to agree with its plane (the
// box's faces are written both ways round); a face that does not close into a triangle is left out.
TEST(Footprint, OccluderFacesWoundByTheirPlanes) {
    fixtures::MdlFile f = fixtures::mdl_SampleBox(1, "T.TGA");
    fixtures::MdlOccluder bad = fixtures::mdl_CubeOccluder(1);
    bad.faces[2].edges[1] = bad.faces[2].edges[2] = bad.faces[2].edges[0];  // two corners only
    f.occluders.push_back(bad);
    Node n;
    ASSERT_EQ(0, Read(fixtures::mdl_Write(f), &n));
    float t[32][3][3];
    // The sample's own cube gives 12 triangles and the second one 11, since its broken face is
    // skipped.
    ASSERT_EQ(12 + 11, model_GetFootprint(n.get(), t, 32));
    int32_t up = 0;
    for (int32_t i = 0; i < 12; ++i) {
        const float u[3] = {t[i][1][0] - t[i][0][0], t[i][1][1] - t[i][0][1], t[i][1][2] - t[i][0][2]};
        const float v[3] = {t[i][2][0] - t[i][0][0], t[i][2][1] - t[i][0][1], t[i][2][2] - t[i][0][2]};
        // This is the z part of the cross product of two triangle sides: positive means wound to
        // face up, negative down, and zero a vertical face.
        const float nz = u[0] * v[1] - u[1] * v[0];
        // The mean height is 1 just for triangles lying in the top and -1 for those in the bottom;
        // side triangles mix both heights and fall between.
        const float centreZ = (t[i][0][2] + t[i][1][2] + t[i][2][2]) / 3;
        if (nz > 0) {
            ++up;
            EXPECT_FLOAT_EQ(1.0f, centreZ) << "only the top faces point up";
        }
        if (centreZ == -1.0f) {
            EXPECT_LT(nz, 0) << "the bottom faces point down";
        }
    }
    EXPECT_EQ(2, up);
    // The capacity cuts the output short without an error, and a null buffer or node gives 0.
    EXPECT_EQ(5, model_GetFootprint(n.get(), t, 5));
    EXPECT_EQ(0, model_GetFootprint(n.get(), t, 0));
    EXPECT_EQ(0, model_GetFootprint(n.get(), nullptr, 5));
    EXPECT_EQ(0, model_GetFootprint(nullptr, t, 5));
    f.occluders.clear();
    Node bare;
    ASSERT_EQ(0, Read(fixtures::mdl_Write(f), &bare));
    EXPECT_EQ(0, model_GetFootprint(bare.get(), t, 32));
}

// Occluders the reader did not check (made in memory) cannot lead the footprint outside their
// vertices; a face naming no plane is kept as written.
TEST(Footprint, FacesOutsideTheirOccluderAreLeftOut) {
    // This triangle is wound to face up while its plane faces down, so the first face has to be
    // turned round.
    const float vertices[] = {0, 0, 0, 1, 0, 0, 0, 1, 0};
    const float planes[] = {0, 0, -1, 0};
    auto face = [](uint8_t vertex, uint8_t plane, uint8_t a, uint8_t b, uint8_t c) {
        std::array<uint8_t, 12> r{};
        r[0] = vertex, r[3] = plane;
        // The low byte is the edge's start and the high byte its end: corners 0, 1, 2 give 0x0100,
        // 0x0201 and 0x0002, a closed loop.
        const uint16_t e[3] = {uint16_t(a | b << 8), uint16_t(b | c << 8), uint16_t(c | a << 8)};
        for (int i = 0; i < 3; ++i) put_u16le(r.data() + 4 + 2 * i, e[i]);
        return r;
    };
    // Of the four faces, the second starts at vertex 9 and the third has a corner 7, both beyond
    // the 3 vertices, so they are dropped. The last one names plane 5 of 1 but has valid corners
    // and stays.
    const std::array<uint8_t, 12> faces[] = {face(0, 0, 0, 1, 2), face(9, 0, 0, 1, 2), face(0, 0, 0, 1, 7),
                                             face(0, 5, 0, 1, 2)};
    Occluder o{};
    o.vertexCount = 3, o.vertices = vertices;
    o.planeCount = 1, o.planes = planes;
    // The arrays lie one after another at 12 bytes each, so the first one's data pointer covers
    // all four face records.
    o.faceCount = 4, o.faces = faces[0].data();
    ModelNode node{};
    node.occluderCount = 1, node.occluders = &o;
    float t[4][3][3];
    ASSERT_EQ(2, model_GetFootprint(&node, t, 4));
    // Turning the face swaps its second and third corner, so corner 1 is now (0, 1, 0) instead of
    // (1, 0, 0).
    EXPECT_FLOAT_EQ(0.0f, t[0][1][0]) << "turned to face down, as its plane";
    EXPECT_FLOAT_EQ(1.0f, t[0][1][1]);
    EXPECT_FLOAT_EQ(1.0f, t[1][1][0]) << "no such plane: as written";
}
