// Writer of ".3DI" model files from a description, for the tests, the fuzz seeds and the sample
// data: every block of the format and both batch layouts (rigid per-segment groups and the
// skinned head), with the offsets of the parts written so that a test can spoil one field.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace fixtures {

// One index batch. Rigid batches have a 40-byte head, skinned ones a 48-byte head.
struct MdlBatch {
    int32_t mesh = 0;
    std::vector<uint16_t> indices;
    int32_t firstVertex = 0;     // head offset 16: drawing adds it to the base vertex
    int32_t vertexRange = 0;     // head offset 20: rigid, highest index; skinned, vertex count
    uint8_t strip = 0;           // head offset 12
    std::vector<uint8_t> bones;  // skinned: bone numbers at 24, their count at 47
    bool oldBones = false;       // old 'S' data: the first two bones as two i32 at 24 and 28
};

struct MdlGroup {
    std::vector<MdlBatch> lists[2];
};

struct MdlMesh {
    uint32_t flags = 0;  // 16
    int16_t scaled = 0;  // 20
    uint8_t variantCount = 0, variantSlot = 0;
    uint8_t variants[3][3] = {};             // 31: R, G, B of variants 0..2
    uint8_t variantTextures[3] = {};         // 40
    uint8_t texture2 = 0;                    // 43
    uint8_t effect = 0;                      // 50
    uint8_t textureMode = 0;                 // 56
    uint8_t textureMode2 = 0;                // 57
    uint8_t alpha = 255;                     // 58
    uint8_t blendMode = 0;                   // 60 (2: blended by alpha)
    uint8_t companion = 0;                   // 61
    std::array<uint8_t, 2> channel[4] = {};  // (kind, register) pairs at 80, 88, 96, 108
    uint8_t channelSpeed[4] = {};            // byte 2 of each channel
};

struct MdlExtra {
    int32_t mesh = 0;
    std::vector<uint16_t> indices;
};

struct MdlRenderModel {
    int32_t leadCount = 0;
    bool skinned = false;  // one skin head instead of per-segment groups
    int32_t segmentCount = 1;
    std::vector<std::vector<MdlGroup>> segmentGroups;  // rigid: per segment
    std::vector<MdlGroup> skinGroups;                  // skinned
    std::vector<MdlMesh> meshes;
    std::vector<std::array<uint8_t, 92>> bones;  // present when not empty (one per segment)
    std::vector<std::array<float, 3>> pivots;    // segment offset 28, one per segment when given
    std::vector<MdlExtra> extras;
    std::vector<int32_t> overlays;  // mesh index of each overlay
};

struct MdlVolume {
    int32_t type = 0;
    std::array<int32_t, 6> box{};  // min x, max x, min y, max y, min z, max z (16.16)
    int32_t planes = 0;
    // The planes' words (normal x, y, z, distance; 16.16; a point p is inside when normal . p +
    // distance < 0 for every plane). Empty: `planes` records of filler bytes.
    std::vector<std::array<int32_t, 4>> planeWords;
};
// The six planes that bound a volume's box, the face looking along +x first.
std::vector<std::array<int32_t, 4>> mdl_BoxPlanes(const std::array<int32_t, 6>& box);
struct MdlPart {
    int32_t points = 0, polygons = 0, normals = 0;
    std::array<int32_t, 6> box{};
    std::vector<MdlVolume> volumes;
    // The records of the point (8 bytes), normal (8 bytes) and polygon (44 bytes) runs the rounds'
    // traces test; empty: `points`, `normals` and `polygons` records of filler bytes.
    std::vector<uint8_t> pointBytes, normalBytes, polygonBytes;
};
// Gives the part the twelve triangles of the box's six faces (eight corners, six outward normals), so
// that rounds strike the box's surface.
void mdl_SetBoxPolygons(MdlPart& part, const std::array<int32_t, 6>& box);
struct MdlCollision {
    std::array<int32_t, 6> box{};
    std::vector<MdlPart> parts;
    int32_t rec12 = 0;
};

struct MdlOccluder {
    uint8_t kind = 0;  // 0 occluder, 1 with openings, 2 portal to the outside, 3 between cells
    uint8_t cellA = 0, cellB = 0;
    std::vector<std::array<float, 3>> vertices;
    std::vector<std::array<float, 4>> planes;
    struct Face {
        uint8_t vertex, plane;
        uint16_t edges[3];
    };
    std::vector<Face> faces;
};

struct MdlTexture {
    std::string name, second;
    int16_t id = 0;
    int16_t flags = 0;
};

struct MdlPoint {
    int32_t x = 0, y = 0, z = 0;
    int32_t bone = 0;
    std::string name;
};

struct MdlFile {
    char kind = 'M';
    uint8_t version = 2;
    int32_t limit = 0;
    int32_t radius = 0x20000;  // the header's bounding radius (16.16), the reach of collision tests
    std::vector<MdlPoint> points;
    std::vector<MdlTexture> textures;
    MdlCollision collision;
    // Vertices in their memory form (40, 44 or 56 bytes by kind); the writer adds the dropped
    // file bytes (filled with `padByte`).
    std::vector<std::vector<uint8_t>> vertices;
    uint8_t padByte = 0xEE;
    std::vector<MdlRenderModel> levels;
    std::vector<std::string> ctrlRegs;
    std::vector<std::array<float, 16>> matrices;
    bool lightPoints = false;
    int32_t lightVersion = 256;
    std::vector<std::array<uint8_t, 2>> lightChannels;  // one light point per entry
    bool tangents = false;
    int32_t tangentSizeWord = 0;       // 0: vertex count x 24
    std::vector<uint8_t> tangentData;  // written as given (vertex count x 24 when empty)
    std::vector<MdlOccluder> occluders;
};

// Where the writer put things (byte offsets in the file).
struct MdlOffsets {
    size_t vertices = 0;
    size_t collisionHead = 0, collisionData = 0;
    std::vector<size_t> levelHead, levelData;
    std::vector<std::vector<size_t>> batchHeads;  // per level, in numbering order
    std::vector<std::vector<size_t>> meshes;      // per level
    size_t ctrlRegs = 0, lightPoints = 0, tangents = 0, occluders = 0;
};

std::vector<uint8_t> mdl_Write(const MdlFile& file, MdlOffsets* offsets = nullptr);

// Memory-form vertices: 'M' (40 bytes) and 'P' (56 bytes).
std::vector<uint8_t> mdl_VertexM(const float pos[3], const float normal[3], float u, float v);
std::vector<uint8_t> mdl_VertexP(const float pos[3], const float weights[3], const uint8_t bones[4],
                                 const float normal[3], float u, float v);

// A cube of edge 2·h around the origin as an occluder of 12 triangles whose two triangles per
// side share one plane (index = side) and whose edges carry their direction bit.
MdlOccluder mdl_CubeOccluder(float h);
// The same closed box between two corners (model units), as a kind-0 occluder.
MdlOccluder mdl_BoxOccluder(const std::array<float, 3>& lo, const std::array<float, 3>& hi);
// A rectangular portal of two triangles in the plane x = `x`, spanning [y0, y1] x [z0, z1]; its
// plane's normal, (nx, 0, 0) with nx = 1 or -1, points out of cell A.
MdlOccluder mdl_QuadPortal(float x, float y0, float y1, float z0, float z1, uint8_t kind, uint8_t cellA, uint8_t cellB,
                           float nx = 1);

// A box model ('M') of half-size h with 24 vertices (4 per side, uv 0..1), one segment and two
// levels: level 0 draws the 12 triangles with mesh 0 (texture id 1), level 1 the same triangles as
// two batches. Texture record "name" with id 1; a collision part with one volume; the cube occluder.
MdlFile mdl_SampleBox(float h, const std::string& textureName);
// A sky sprite ('M'): three double-sided squares of half-size h through the origin, one in each
// axis plane, so that it shows from every side; texture record "name" (id 1), and the
// "UPL_INTENSITY" register bound for its brightness.
MdlFile mdl_SkySprite(float h, const std::string& textureName);
// A foliage plant ('M'): two double-sided upright quads crossed at the origin, half-width w, from
// y = 0 up to `height` (uv v from 1 at the foot to 0 at the top); texture record "name" (id 1).
MdlFile mdl_FoliagePlant(float w, float height, const std::string& textureName);
// The sample box of half-size 0.5 drawn by three parts with bone records, for the turning of
// parts: part 0 the body; part 1 a door leaf hinged at the box's (-x, +z) edge and turned about the
// vertical by the "DOOR_00" register (a quarter turn at 0x10000, which puts its centre at x = -1);
// part 2 a barrel spinning about z through its centre at one turn a second.
MdlFile mdl_SampleHingedBox(const std::string& textureName);
// A palette-skinned model ('P') of three bones: three stacked boxes, one per bone, one skinned
// batch with the three bones; texture record "name" with id 1.
MdlFile mdl_SampleSkinned(const std::string& textureName);

// The sample box of half-size h drawn as several boxes instead of one, each given by its two corners
// (model units, inside the cube of half-size h): the same collision part, occluder and texture as
// mdl_SampleBox, one level with one batch. The boxes together should reach the cube's faces, so
// that the drawn model's bounds stay the cube's.
MdlFile mdl_SampleBoxesModel(float h, const std::vector<std::array<std::array<float, 3>, 2>>& boxes,
                             const std::string& textureName);
// The sample box whose three colour variants use three texture records (ids 1, 2, 3).
MdlFile mdl_SampleVariantBox(const std::string& texture0, const std::string& texture1, const std::string& texture2);
// The sample box whose texture scrolls along u with the clock: a u channel of kind 16 at `speed`
// (at speed 64 the texture moves by half its width every 2 s).
MdlFile mdl_SampleScrollBox(const std::string& textureName, uint8_t speed);
// The sample box (one level) with two translucent panes before it, batches of its segment's
// translucent list: the far pane (texture `far`, x -0.8..0.4, z -1.2) first, then the near one
// (`near`, x -0.4..0.8, z -1.5), both y -0.6..0.6, facing -z, alpha 128, blended by alpha.
MdlFile mdl_SampleTranslucent(const std::string& box, const std::string& far, const std::string& near);

// A 'P' model that uses every block: points, two textures, a collision part with a volume,
// 72 vertices, two skinned levels with bone records (a register channel at 36), an extra batch
// and an overlay, three register bindings ("LOD_FADE_IN", "nosuch", "door_03"), a matrix, two
// light points, a tangent stream and a cube occluder.
MdlFile mdl_SampleRich();

// Parts of the sample person (person_model.cpp): 19 rigid segments by body meaning (0 pelvis, 1 to 4
// the spine, 13 neck, 14 head, 5-9-16 the right arm and hand, 6-10-15 the left, 7-11-17 the right
// leg, 8-12-18 the left), each turning about its pivot, chained by bone records (parent before
// child).
constexpr int kPersonParts = 19;
extern const float kPersonPivots[kPersonParts][3];
extern const int kPersonParents[kPersonParts];
// A building: a box of half-size 4 with two cells (1 at x < 0, 2 at x > 0) whose parts 1 and 2
// hold interior volumes, a door (kind-2 portal) in the -x wall of cell 1, a kind-3 portal between
// the cells at x = 0, and a kind-0 occluder just inside the walls.
MdlFile mdl_SampleBuilding(const std::string& textureName);
// The sample person ('M'): a soldier of boxes and cylinders, a rifle in the right hand, drawn with
// texture record "name" (id 1, a texture of person_texture.h); user points "muzzle" (part 16, the
// rifle's muzzle), "attach" (part 2) and "camera" (part 14, before the eyes), and one collision part.
MdlFile mdl_SamplePerson(const std::string& textureName);

}  // namespace fixtures
