// The ".3DI" reader: header checks, the blocks in file order, vertex conversion and checksums,
// register bindings, render-model layout and numbering, the decided paths and hostile files.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "engine/bytes.h"
#include "engine/file.h"
#include "engine/mem.h"
#include "engine/pff.h"
#include "gfx/ctrlreg.h"
#include "model_fixture.h"
#include "sample_data.h"
#include "scratch.h"

using namespace modeltest;
using fixtures::MdlFile;

namespace {

// Steps back over the heap's header to the block's name. The pointer must be the start of an
// allocation; one into the middle of a block would read unrelated bytes as a header.
const char* BlockName(const void* p) {
    return reinterpret_cast<const MemBlock*>(static_cast<const uint8_t*>(p) - kMemHeaderSize)->name;
}

class ModelRead : public ::testing::Test {
protected:
    // Loading raises maxima in model_State and some tests overwrite its caps, so the state is
    // reset on both sides of a test.
    void SetUp() override { ResetModelState(); }
    void TearDown() override { ResetModelState(); }
};

}  // namespace

TEST_F(ModelRead, HeaderChecks) {
    // The limit is only bounded from above: 259 and even -5 load, 260 does not. Bone bytes are
    // valid up to 15, and the bone column is used for kind 'P' alone.
    struct Case {
        const char* what;
        int32_t limit;
        char kind;
        uint8_t version;
        uint8_t bone;
        int32_t want;
    } cases[] = {
        {"limit 259", 259, 'M', 2, 0, 0}, {"limit 260", 260, 'M', 2, 0, -1}, {"limit -5", -5, 'M', 2, 0, 0},
        {"kind X", 0, 'X', 2, 0, -1},     {"version 1", 0, 'M', 1, 0, -1},   {"kind S", 0, 'S', 2, 0, 0},
        {"P bone 15", 0, 'P', 2, 15, 0},  {"P bone 16", 0, 'P', 2, 16, -1},
    };
    for (const Case& c : cases) {
        MdlFile f = c.kind == 'P' ? fixtures::mdl_SampleSkinned("T.TGA") : fixtures::mdl_SampleBox(1, "T.TGA");
        if (c.kind == 'S') {
            // The box has 40-byte vertices and kind 'S' needs 44, so each is padded with zeros.
            // Without levels, the result rests on the header and the blocks outside the render
            // models.
            f.levels.clear();
            for (auto& v : f.vertices) v.resize(44, 0);
        }
        f.kind = c.kind;
        f.limit = c.limit;
        f.version = c.version;
        if (c.kind == 'P') f.vertices[40][24 + 3] = c.bone;  // the fourth bone byte of one vertex
        EXPECT_EQ(c.want, Read(fixtures::mdl_Write(f))) << c.what;
    }
    std::vector<uint8_t> bad = fixtures::mdl_Write(fixtures::mdl_SampleBox(1, "T.TGA"));
    bad[1] = 'Q';
    EXPECT_EQ(-1, Read(bad)) << "magic";
}

TEST_F(ModelRead, MissingFileAndFileLayer) {
    testutil::ScratchDir dir;
    file_Init();
    Node n = NewNode();
    EXPECT_EQ(-1, model_ReadFile(n.get(), "NOSUCH.3DI"));
    const std::vector<uint8_t> bytes = fixtures::mdl_Write(fixtures::mdl_SampleBox(1, "T.TGA"));
    // Written in lower case and opened in upper case, so this also checks that the lookup ignores
    // case.
    ASSERT_TRUE(testutil::writeFile("box.3di", bytes.data(), bytes.size()));
    Node m = NewNode();
    ASSERT_EQ(0, model_ReadFile(m.get(), "BOX.3DI"));
    EXPECT_EQ(24, m->vertexCount);
    EXPECT_EQ(2, m->renderModelCount);
    EXPECT_EQ(1, m->occluderCount);
}

TEST_F(ModelRead, ZeroLevelsLoadWithEmptySlots) {
    MdlFile f = fixtures::mdl_SampleBox(1, "T.TGA");
    f.levels.clear();
    Node n;
    ASSERT_EQ(0, Read(fixtures::mdl_Write(f), &n));
    EXPECT_EQ(0, n->renderModelCount);
    // Every slot must be null, not just the count zero, so code that tests a slot's pointer sees
    // an absent level.
    for (RenderModel* rm : n->renderModels) EXPECT_EQ(nullptr, rm);
    for (int at : {132, 144, 148, 152, 156, 180}) EXPECT_EQ(0u, get_u32le(n->header.bytes + at)) << at;
}

TEST_F(ModelRead, SegmentedVerticesConvertedAndSummed) {
    MdlFile f = fixtures::mdl_SampleBox(1, "T.TGA");
    f.points.push_back({1, 2, 3, 0, "tip"});
    Node n;
    ASSERT_EQ(0, Read(fixtures::mdl_Write(f), &n));
    EXPECT_EQ(MODEL_KIND_SEGMENTED, n->kind);
    // The flag is 0 for this segmented box, while the skinned model in EveryBlockOfARichModel has
    // 1, so it must not be read as a synonym for the segmented kind.
    EXPECT_EQ(0, n->rigid);
    ASSERT_EQ(24, n->vertexCount);
    ASSERT_EQ(40, n->vertexSize);
    std::vector<uint8_t> want;
    for (const auto& v : f.vertices) want.insert(want.end(), v.begin(), v.end());
    // Box vertices arrive in memory byte for byte as stored, 24 * 40 = 960 bytes, and the checksum
    // is the plain sum of those bytes.
    EXPECT_EQ(want, std::vector<uint8_t>(n->vertices, n->vertices + want.size()));
    EXPECT_EQ(ByteSum(want.data(), want.size()), n->checksumVertices);
    EXPECT_STREQ("GPM RVerts", BlockName(n->vertices));
    EXPECT_EQ(std::string("tip"), reinterpret_cast<const char*>(n->points + 32));
    EXPECT_EQ(0u, get_u32le(n->textures + 44));
    EXPECT_EQ(0u, get_u32le(n->textures + 48));
    EXPECT_EQ(1, get_i16le(n->textures + 36));
}

TEST_F(ModelRead, EveryBlockOfARichModel) {
    MdlFile f = RichFile();
    fixtures::MdlOffsets off;
    const std::vector<uint8_t> bytes = fixtures::mdl_Write(f, &off);
    Node n;
    ASSERT_EQ(0, Read(bytes, &n));
    EXPECT_EQ(MODEL_KIND_SKINNED, n->kind);
    EXPECT_EQ(1, n->rigid);
    EXPECT_EQ(56, n->vertexSize);
    // The block name depends on the kind: the segmented box's vertices are in "GPM RVerts"
    // instead.
    EXPECT_STREQ("GPM RPSVerts", BlockName(n->vertices));
    EXPECT_STREQ("GPM CtrlReg", BlockName(n->ctrlBinds));
    EXPECT_STREQ("GPM RMatrix", BlockName(n->matrices));
    EXPECT_STREQ("GPM Lightinfo", BlockName(n->lightPoints));
    EXPECT_STREQ("GPM VStream", BlockName(n->tangents));
    EXPECT_STREQ("GPM OccData", BlockName(n->occluderData));
    EXPECT_STREQ("GPM CModel", BlockName(n->collision->data));
    EXPECT_STREQ("GPM RModel", BlockName(n->renderModels[1]->data));

    // bindings: "LOD_FADE_IN" binds 1, an unknown name 0, case ignored
    ASSERT_EQ(3, n->ctrlBindCount);
    // Binding records are 44 bytes long with the resolved register index at byte 16, so the three
    // indices sit at 16, 60 and 104. An unknown name does not fail the load; it resolves to 0.
    EXPECT_EQ(1, get_i32le(n->ctrlBinds + 16));
    EXPECT_EQ(0, get_i32le(n->ctrlBinds + 44 + 16));
    EXPECT_EQ(model_CtrlRegIndex("DOOR_03"), get_i32le(n->ctrlBinds + 88 + 16));
    // channels above kind 112 now name program-wide registers; others keep their byte
    for (int l = 0; l < 2; ++l) {
        const RenderModel* rm = n->renderModels[l];
        // In the file this byte is a number into the model's bindings; loading replaces it with
        // the register that binding names, so later code must not look it up in the bindings
        // again.
        EXPECT_EQ(model_CtrlRegIndex("DOOR_03"), rm->meshes[0].raw[81]) << l;
        EXPECT_EQ(0, rm->bones[RMODEL_BONE_SIZE + 37]) << "kind 120 bone pair: binding 1 names no register";
        EXPECT_EQ(120, rm->bones[RMODEL_BONE_SIZE + 36]);
        // Both levels share the node's one matrix block, so a level must not free it.
        EXPECT_EQ(n->matrices, rm->matrices);
        EXPECT_EQ(3, get_i32le(rm->head + 112));
    }
    ASSERT_EQ(2, n->lightPointCount);
    // Channel records start at byte 60 and are 48 bytes apart, with the kind in byte 0 and the
    // number in byte 1. Only the first has a kind above 112, so only its number is translated.
    EXPECT_EQ(1, n->lightPoints[60 + 1]);       // kind 114, binding 0 -> "LOD_FADE_IN"
    EXPECT_EQ(9, n->lightPoints[60 + 48 + 1]);  // kind 5: untouched
    // tangents: head kept, then vertex count x 24 bytes
    EXPECT_EQ(72 * 24, n->tangentBytes);
    EXPECT_EQ(
        std::vector<uint8_t>(bytes.begin() + long(off.tangents), bytes.begin() + long(off.tangents + 16 + 72 * 24)),
        std::vector<uint8_t>(n->tangents, n->tangents + 16 + 72 * 24));
    // collision and render-model checksums: byte sums of the blocks as stored
    EXPECT_EQ(ByteSum(bytes.data() + off.collisionData, size_t(n->collision->dataSize)), n->checksumCollision);
    // The checksum holds the sum for the last level read, not a total over both.
    EXPECT_EQ(ByteSum(bytes.data() + off.levelData[1], size_t(n->renderModels[1]->dataSize)), n->checksumRender);
    // extra batch and overlay of each level
    for (int l = 0; l < 2; ++l) {
        const RenderModel* rm = n->renderModels[l];
        ASSERT_EQ(1, rm->extraCount);
        EXPECT_EQ(&rm->meshes[0], rm->extras[0].mesh);
        // Batches point at the node's single binding instead of holding copies, so filling it when
        // the pools are built reaches all of them at once.
        EXPECT_EQ(&n->binding, rm->extras[0].binding);
        ASSERT_EQ(1, rm->overlayCount);
        EXPECT_EQ(&rm->meshes[0], rm->overlays[0].mesh);
        EXPECT_EQ(&n->binding, rm->skin->binding);
    }
    // numbering runs across both levels: batch, extra batch, batch, extra batch
    EXPECT_EQ(0, n->renderModels[0]->batchStore[0].firstIndex);
    // Each level has a batch of 108 indices and an extra batch of 3, so the starts are 0, 108, 111
    // and 111 + 108 = 219, and the total is 222.
    EXPECT_EQ(108, n->renderModels[0]->extras[0].firstIndex);
    EXPECT_EQ(111, n->renderModels[1]->batchStore[0].firstIndex);
    EXPECT_EQ(219, n->renderModels[1]->extras[0].firstIndex);
    EXPECT_EQ(222, n->indexTotal);
    // The number is also written into the batch's raw record at byte 4, so the field and the
    // record must stay in step.
    EXPECT_EQ(111, get_i32le(n->renderModels[1]->batchStore[0].head + 4));
}

TEST_F(ModelRead, RigidBatchOrderAndFirstIndices) {
    MdlFile f = fixtures::mdl_SampleBox(1, "T.TGA");
    fixtures::MdlRenderModel lod;
    lod.segmentCount = 2;
    lod.meshes.resize(1);
    // Only the index count matters here, so every index is the same valid vertex.
    auto batch = [](int n) {
        fixtures::MdlBatch b;
        b.indices.assign(size_t(n), 1);
        return b;
    };
    lod.segmentGroups.resize(2, std::vector<fixtures::MdlGroup>(1));
    lod.segmentGroups[0][0].lists[0] = {batch(3), batch(6)};
    lod.segmentGroups[0][0].lists[1] = {batch(9)};
    lod.segmentGroups[1][0].lists[1] = {batch(3), batch(3), batch(6)};
    f.levels = {lod};
    fixtures::MdlOffsets off;
    const std::vector<uint8_t> bytes = fixtures::mdl_Write(f, &off);
    Node n;
    ASSERT_EQ(0, Read(bytes, &n));
    const RenderModel* rm = n->renderModels[0];
    const IndexBatch* order[] = {&rm->segments[0].groups[0].list[0][0], &rm->segments[0].groups[0].list[0][1],
                                 &rm->segments[0].groups[0].list[1][0], &rm->segments[1].groups[0].list[1][0],
                                 &rm->segments[1].groups[0].list[1][1], &rm->segments[1].groups[0].list[1][2]};
    // Each start is the sum of the counts before it: 3, 6, 9, 3, 3 and 6 indices give these values
    // and a total of 30.
    const int32_t firsts[] = {0, 3, 9, 18, 21, 24};
    // both group records come first, then S1L1, S1L2, S2L2
    EXPECT_EQ(size_t(2 * RMODEL_SEGMENT_SIZE), size_t(rm->segments[0].groups[0].raw - rm->data));
    EXPECT_EQ(rm->segments[0].groups[0].raw + RMODEL_GROUP_SIZE, rm->segments[1].groups[0].raw);
    // An empty list is a null pointer, so it has to be checked before its first batch is touched.
    EXPECT_EQ(nullptr, rm->segments[1].groups[0].list[0]);
    for (int i = 0; i < 6; ++i) {
        // The writer reports positions from the start of the file; taking away the start of the
        // level's data makes them comparable with positions inside the loaded block.
        EXPECT_EQ(off.batchHeads[0][size_t(i)] - off.levelData[0], size_t(order[i]->head - rm->data)) << i;
        EXPECT_EQ(firsts[i], order[i]->firstIndex) << i;
        EXPECT_EQ(&rm->meshes[0], order[i]->mesh);
    }
    EXPECT_EQ(30, n->indexTotal);
    EXPECT_EQ(&n->binding, rm->segments[1].binding);
    EXPECT_EQ(nullptr, rm->extras);
    EXPECT_EQ(nullptr, rm->overlays);
}

TEST_F(ModelRead, MeshVariantsTexturesAndScaling) {
    MdlFile f = fixtures::mdl_SampleBox(1, "T.TGA");
    // Two records share id 9, which shows that the search stops at the first match: V2B.TGA must
    // not be found.
    f.textures.push_back({"V2.TGA", "", 9, 0});
    f.textures.push_back({"V2B.TGA", "", 9, 0});
    f.levels.resize(1);
    fixtures::MdlMesh m;
    m.flags = 0x10;
    // Variant colours are three bytes packed from high to low, so 0x10, 0x20, 0x30 become
    // 0x00102030. Variant 0 is left at zero and gives black.
    m.variants[1][0] = 0x10;
    m.variants[1][1] = 0x20;
    m.variants[1][2] = 0x30;
    m.variants[2][0] = 0xAB;
    m.textureMode = 2;
    m.variantTextures[1] = 1;
    m.variantTextures[2] = 9;
    m.texture2 = 1;
    struct Case {
        // The expected values fit a factor of 5/8 cut toward zero: 62.5 gives 62, 31.25 gives 31,
        // -31.25 gives -31 and 4.375 gives 4. Rounding down would turn -50 into -32.
        int16_t scaled;
        uint8_t mode, mode2;
        int variant;
        uint32_t colour;
        const char* texture;  // name of the record found, or none
        int16_t want;
    } cases[] = {
        {100, 2, 0, 1, 0x00102030, "T.TGA", 62},
        {50, 2, 0, 2, 0x00AB0000, "V2.TGA", 31},   // the id from byte 42; the first record with it
        {-50, 0, 2, 1, 0x00102030, "T.TGA", -31},  // byte 57 = 2: the id at 43
        {7, 0, 0, 1, 0x00102030, nullptr, 4},      // no texture id
        {7, 2, 0, 0, 0x00000000, nullptr, 4},      // id 0 has no record
    };
    for (const Case& c : cases) {
        m.scaled = c.scaled;
        m.textureMode = c.mode;
        m.textureMode2 = c.mode2;
        f.levels[0].meshes = {m};
        // The variant is set before reading because colour and texture are resolved into the mesh
        // during the load; each case therefore loads the file anew.
        model_SetColorVariant(c.variant);
        Node n;
        ASSERT_EQ(0, Read(fixtures::mdl_Write(f), &n));
        const ModelMesh& mesh = n->renderModels[0]->meshes[0];
        EXPECT_EQ(c.colour, get_u32le(mesh.raw + 24)) << c.scaled;
        EXPECT_EQ(c.want, get_i16le(mesh.raw + 20)) << c.scaled;
        if (c.texture) EXPECT_STREQ(c.texture, reinterpret_cast<const char*>(mesh.texture)) << c.scaled;
        else EXPECT_EQ(nullptr, mesh.texture) << c.scaled;
    }
    m.flags = 0;
    m.scaled = 100;
    f.levels[0].meshes = {m};
    Node n;
    ASSERT_EQ(0, Read(fixtures::mdl_Write(f), &n));
    EXPECT_EQ(100, get_i16le(n->renderModels[0]->meshes[0].raw + 20)) << "no scaling without flag bit 4";
}

TEST_F(ModelRead, SkinnedMaximaAndOldBatchConversion) {
    MdlFile p = fixtures::mdl_SampleSkinned("T.TGA");
    p.levels[0].skinGroups[0].lists[0][0].vertexRange = 72;
    Node n;
    ASSERT_EQ(0, Read(fixtures::mdl_Write(p), &n));
    EXPECT_EQ(72, model_State.maxSkinVertices);
    EXPECT_EQ(108, model_State.maxSkinIndices);

    MdlFile s = fixtures::mdl_SampleSkinned("T.TGA");
    s.kind = 'S';
    // Skinned vertices are 56 bytes; cutting them to 44 gives the size of the old kind.
    for (auto& v : s.vertices) v.resize(44);
    auto& b = s.levels[0].skinGroups[0].lists[0][0];
    b.oldBones = true;
    b.bones = {2, 1};
    // The old form stores one less than the vertex count, so 41 has to come out as 42, both in the
    // field and at byte 20 of the raw record.
    b.vertexRange = 41;
    // The same batch goes into the second list too, so the conversion is checked for both lists of
    // a group.
    s.levels[0].skinGroups[0].lists[1].push_back(b);
    Node o;
    ASSERT_EQ(0, Read(fixtures::mdl_Write(s), &o));
    for (int k = 0; k < 2; ++k) {
        const IndexBatch& ob = o->renderModels[0]->skin->groups[0].list[k][0];
        EXPECT_EQ(2, ob.boneCount);
        EXPECT_EQ(2, ob.bones[0]);
        EXPECT_EQ(1, ob.bones[1]);
        EXPECT_EQ(42, ob.vertexCount);
        EXPECT_EQ(42, get_i32le(ob.head + 20));
    }
    // The maximum spans all models read since the reset: the second file's 42 does not lower the
    // 72 left by the first.
    EXPECT_EQ(72, model_State.maxSkinVertices);
    EXPECT_EQ(MODEL_KIND_SKINNED_OLD, o->kind);
}

TEST_F(ModelRead, ModesSegmentBytesAndSkinningPath) {
    struct Case {
        char kind;
        ModelCaps caps;
        bool bumpMesh;  // flag bit 9 (rigid) / effect kind (skinned)
        // Rows are meant to be compared in pairs. With caps {1, 0, 1, 1} a box has secondary mode
        // 0, hence no second buffer, but the bump mesh raises it to 1; with {1, 0, 1, 0} the bump
        // mesh moves a skinned model from path 2 to path 1. The path stays 0 for segmented models.
        int32_t primary, secondary, shader, byte68, byte69, path;
    } cases[] = {
        {'M', {1, 1, 1, 1}, false, 2, 2, 0, 1, 0, 0}, {'M', {1, 0, 1, 1}, true, 2, 1, 1, 1, 1, 0},
        {'M', {1, 0, 1, 1}, false, 2, 0, 0, 1, 0, 0}, {'M', {0, 0, 0, 0}, true, 1, 1, 0, 1, 0, 0},
        {'M', {1, 1, 1, 1}, true, 2, 2, 1, 0, 1, 0},  {'P', {1, 1, 1, 1}, false, 2, 2, 1, 0, 1, 1},
        {'P', {1, 0, 1, 1}, false, 2, 1, 0, 1, 0, 3}, {'P', {1, 0, 1, 0}, false, 1, 1, 0, 1, 0, 2},
        {'P', {1, 0, 1, 0}, true, 1, 1, 1, 1, 1, 1},  {'P', {0, 0, 0, 0}, false, 1, 1, 0, 1, 0, 3},
    };
    for (const Case& c : cases) {
        // The caps must be in place before the load, since modes, segment bytes and skinning path
        // are decided there and stored in the model.
        model_State.caps = c.caps;
        MdlFile f = c.kind == 'M' ? fixtures::mdl_SampleBox(1, "T.TGA") : fixtures::mdl_SampleSkinned("T.TGA");
        for (auto& lod : f.levels) {
            // The two kinds ask for bump mapping in different mesh fields: bit 9 of the flags for
            // segmented models, the effect number for skinned ones.
            if (c.kind == 'M') lod.meshes[0].flags = c.bumpMesh ? 0x200 : 0;
            else lod.meshes[0].effect = c.bumpMesh ? 3 : 0;
        }
        Node n;
        ASSERT_EQ(0, Read(fixtures::mdl_Write(f), &n));
        const std::string what = std::string(1, c.kind) + " caps " + std::to_string(c.caps.hwTnL) +
                                 std::to_string(c.caps.vertexShaders) + std::to_string(c.caps.paletteSkinning) +
                                 (c.bumpMesh ? " bump" : "");
        EXPECT_EQ(c.primary, n->primaryMode) << what;
        EXPECT_EQ(c.secondary, n->secondaryMode) << what;
        EXPECT_EQ(c.shader, n->shaderBatches) << what;
        const RenderModel* rm = n->renderModels[0];
        // Byte 68 is taken from the first segment and byte 69 from the last, so both ends of the
        // segment array are looked at.
        EXPECT_EQ(c.byte68, rm->segments[0].raw[68]) << what;
        EXPECT_EQ(c.byte69, rm->segments[rm->segmentCount - 1].raw[69]) << what;
        EXPECT_EQ(c.path, rm->skinPath) << what;
    }
}

TEST_F(ModelRead, TwoLayerFlagFromAnyLevel) {
    MdlFile f = fixtures::mdl_SampleBox(1, "T.TGA");
    Node plain;
    ASSERT_EQ(0, Read(fixtures::mdl_Write(f), &plain));
    EXPECT_EQ(0, plain->twoLayer);
    // Only the second level is changed, so a reader that looked at the first level alone would
    // leave the flag at 0. The pool code uses the flag to pick a 40-byte vertex over the 32-byte
    // one.
    f.levels[1].meshes[0].companion = 1;
    f.levels[1].meshes.push_back(fixtures::MdlMesh{});
    Node two;
    ASSERT_EQ(0, Read(fixtures::mdl_Write(f), &two));
    EXPECT_EQ(1, two->twoLayer);
    EXPECT_EQ(2, two->renderModels[1]->meshCount);
}

// Each hostile change of a valid rich model is refused; the file stays readable without it.
TEST_F(ModelRead, HostileFilesAreRefused) {
    fixtures::MdlOffsets off;
    const MdlFile rich = RichFile();
    const std::vector<uint8_t> good = fixtures::mdl_Write(rich, &off);
    // The unpatched file has to load first; otherwise the refusals below would prove nothing.
    ASSERT_EQ(0, Read(good));
    const size_t head0 = off.levelHead[0], batch0 = off.batchHeads[0][0], mesh0 = off.meshes[0][0];
    const size_t coll = off.collisionHead;
    const size_t extra0 = off.batchHeads[0][1];
    struct Patch {
        const char* what;
        // Absolute position in the file, built from the offsets the writer reports. In the
        // occluder block, 60 + 8 * 12 + 6 * 16 = 252, so the face vertex, face plane and edge end
        // patched are bytes 252, 255 and 257.
        size_t at;
        int width;  // 1 byte, 2 u16, 4 i32
        // Many values are the first invalid one: bone 3 of 3 segments, index 72 of 72 vertices,
        // corner 8 of 8, plane 6 of 6. First vertex 70 is itself in range and is refused because
        // the batch's span from there passes 72.
        int64_t value;
    } patches[] = {
        {"five levels", 28, 4, 5},
        {"negative levels", 28, 4, -1},
        {"huge point count", 176, 4, 0x7FFFFFFF},
        {"negative vertex count", 136, 4, -1},
        {"vertex count past the end", 136, 4, 0x1000000},
        {"binding count past the end", 188, 4, 0x2000000},
        {"matrix count past the end", 196, 4, 0x2000000},
        {"negative occluder count", 208, 4, -3},
        {"collision data past the end", coll + 4, 4, 0x7FFFFF00},
        {"collision parts past the data", coll + 72, 4, 1000},
        {"collision volume run past its array", coll + 96, 4, 0},
        {"render-model data past the end", head0, 4, 0x7FFFFF00},
        {"65 segments", head0 + 16, 4, 65},
        {"mesh count past the data", head0 + 8, 4, 100000},
        {"extra batches past the data", head0 + 96, 4, 5000},
        {"overlays past the data", head0 + 104, 4, 5000},
        {"mesh index = mesh count", batch0, 4, 1},
        {"negative mesh index", batch0, 4, -1},
        {"index count past the data", batch0 + 8, 2, 0xFFFF},
        {"17 bones", batch0 + 47, 1, 17},
        {"bone byte = segment count", batch0 + 24, 1, 3},
        {"first vertex beyond the model", batch0 + 16, 4, 70},
        {"negative batch vertex count", batch0 + 20, 4, -1},
        {"extra-batch mesh index", extra0 + 48, 4, 9},
        {"extra-batch index beyond the vertices", extra0 + 88, 2, 72},
        {"register byte = binding count", mesh0 + 81, 1, 3},
        {"light-point count past its block", off.lightPoints + 8 + 36, 4, 3},
        {"light-point block past the end", off.lightPoints + 4, 4, 0x7FFFFF00},
        {"tangent block too short", off.tangents + 4, 4, 72 * 24 - 1},
        {"occluder face vertex", off.occluders + 60 + 8 * 12 + 4 * 6 * 4, 1, 8},
        {"occluder face plane", off.occluders + 60 + 8 * 12 + 6 * 16 + 3, 1, 6},
        {"occluder edge end", off.occluders + 60 + 8 * 12 + 6 * 16 + 5, 1, 8},
        {"occluder face count past the end", off.occluders + 36, 4, 0x10000000},
    };
    for (const Patch& p : patches) {
        // Each patch starts from a fresh copy, so a refusal comes from that one change and not
        // from an earlier one.
        std::vector<uint8_t> bad = good;
        // Guards the test itself: a wrong offset would write outside the vector.
        ASSERT_LT(p.at + size_t(p.width), bad.size()) << p.what;
        if (p.width == 1) bad[p.at] = uint8_t(p.value);
        if (p.width == 2) put_u16le(&bad[p.at], uint16_t(p.value));
        if (p.width == 4) put_i32le(&bad[p.at], int32_t(p.value));
        EXPECT_EQ(-1, Read(bad)) << p.what;
    }
}

TEST_F(ModelRead, EveryTruncationIsRefused) {
    const std::vector<uint8_t> good = fixtures::mdl_Write(RichFile());
    // Every length below 300 is tried, then every seventh, and the full length is left out because
    // it must load.
    for (size_t n = 0; n < good.size(); n += (n < 300 ? 1 : 7)) {
        // The vector holds exactly n bytes, so a read past the cut leaves the allocation instead
        // of quietly finding the rest of the file.
        std::vector<uint8_t> cut(good.begin(), good.begin() + long(n));
        ASSERT_EQ(-1, Read(cut)) << n;
    }
}

TEST_F(ModelRead, OldLightPointsAreSkipped) {
    MdlFile f = RichFile();
    f.lightVersion = 255;
    // Kind 200 is above 112, so 77 would be taken as a binding number, far beyond the model's
    // three bindings. Loading succeeds only if the block is skipped before its channels are
    // resolved.
    f.lightChannels = {{200, 77}};  // would be refused if it were kept
    Node n;
    ASSERT_EQ(0, Read(fixtures::mdl_Write(f), &n));
    EXPECT_EQ(nullptr, n->lightPoints);
    EXPECT_EQ(1, n->occluderCount) << "the blocks after it are still in place";
}

TEST_F(ModelRead, SampleDataHoldsTheTwoModels) {
    testutil::ScratchDir dir;
    ASSERT_TRUE(testutil::copySampleData(dir.path()));
    file_Init();
    // The heap belongs to the whole process and an earlier test may have set it up, so it is
    // created only when absent.
    if (!mem_State.sysHeap.region) {
        ASSERT_EQ(0, mem_InitSys());  // pack records live on the "SYSMEM" heap
    }
    PffArchive* pack = pff_Open(dir.file("resource.pff").c_str());
    ASSERT_NE(nullptr, pack);
    file_MountArchive(0, pack);
    EXPECT_EQ(1, file_Exists("SAMPLEBOX.TGA"));
    EXPECT_EQ(1, file_Exists("SAMPLESKIN.TGA"));
    Node box = NewNode("samplebox"), skin = NewNode("sampleskin");
    EXPECT_EQ(0, model_ReadFile(box.get(), "SAMPLEBOX.3DI"));
    EXPECT_EQ(0, model_ReadFile(skin.get(), "sampleskin.3di"));
    // The archive is unmounted before it is closed, so slot 0 is not left pointing at a closed
    // pack. The models are examined only afterwards, which shows that they do not depend on the
    // open archive.
    file_MountArchive(0, nullptr);
    pff_Close(pack);
    file_Init();

    EXPECT_EQ(MODEL_KIND_SEGMENTED, box->kind);
    EXPECT_EQ(2, box->renderModelCount);
    ASSERT_EQ(1, box->collision->partCount);
    EXPECT_EQ(1, box->collision->parts[0].volumeCount);
    EXPECT_EQ(1, box->occluderCount);
    EXPECT_STREQ("SAMPLEBOX.TGA", reinterpret_cast<const char*>(box->renderModels[0]->meshes[0].texture));
    EXPECT_EQ(MODEL_KIND_SKINNED, skin->kind);
    ASSERT_EQ(1, skin->renderModelCount);
    EXPECT_EQ(3, skin->renderModels[0]->segmentCount);
    EXPECT_EQ(3, skin->renderModels[0]->skin->groups[0].list[0][0].boneCount);
    EXPECT_STREQ("SAMPLESKIN.TGA", reinterpret_cast<const char*>(skin->renderModels[0]->meshes[0].texture));
}
