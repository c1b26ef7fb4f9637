// The sample box packed into its pool and drawn straight from its binding: pixels on the headless
// GL device, the same draws recorded by the null device, and the pool's buffers byte for byte.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "engine/bytes.h"
#include "gfx/ctrlreg.h"
#include "gfx/material.h"
#include "gfx/model_cache.h"
#include "gfx/model_device.h"
#include "gfx/model_draw.h"
#include "gfx/model_pool.h"
#include "gfx/r3d.h"
#include "gfx/shader.h"
#include "gfx/texture.h"
#include "model_fixture.h"
#include "model_shot.h"
#include "objects_fixture.h"
#include "sample_models.h"
#include "shot_scene.h"

using namespace modeltest;

namespace {

// The pixel bounds in the tests below are worked out for this 64 x 48 target, so a change of size
// means working them out again.
constexpr int SW = 64, SH = 48;
constexpr uint32_t OPAQUE_TEXTURE = 0x430;

// The arguments of one submitted draw, kept so that the null device's record can be compared with
// what was really passed.
struct Draw {
    uint32_t baseVertex, startIndex, primCount;
};

// Runs each test once per backend. The node is linked into the model list by hand instead of going
// through model_Load, so the fixture has to undo that link itself.
class ModelDraw : public gfxtest::LayerTest, public ::testing::WithParamInterface<GfxBackend> {
protected:
    void SetUp() override {
        ResetModelState();
        Start(GetParam(), SW, SH);
        node = NewNode("samplebox");
        ASSERT_EQ(0, model_ReadMemory(node.get(), bytes.data(), bytes.size()));
        // model_BuildPools takes no argument and works from model_State, so the node must be read
        // and listed before the call. The list only borrows the pointer; `node` stays the owner.
        model_State.list = node.get();
        model_BuildPools();
    }
    void TearDown() override {
        // The buffers go while the device is still running, and the list is emptied before the
        // node is freed, so that model_State never points at a deleted node.
        model_ReleaseBuffers();
        model_State.list = nullptr;
        node.reset();
        gfxtest::LayerTest::TearDown();
    }

    // Draws level 0 of the model: every batch of each segment's first group, from the binding.
    std::vector<Draw> DrawLevel0(GTexture* texture) {
        GfxDevice* dev = ghw_GetDevice();
        GMaterial* material = ghw_MaterialCreate(texture, OPAQUE_TEXTURE);
        EXPECT_NE(nullptr, material);
        ghw_MaterialSelect(material, 0x700000);
        GfxMatrix world{}, view{}, proj{};
        // The matrices start as all zeros, so setting the diagonal makes world and view
        // identities. The projection stays zero apart from the five elements filled in below.
        for (int i = 0; i < 4; ++i) world.m[i][i] = view.m[i][i] = 1;
        view.m[3][2] = 5;  // the camera 5 units in front of the box, looking along +z
        // 0.5236 rad is a half angle of 30 degrees, so ys is about 1.732. Scaling by 48/64 gives
        // xs of about 1.299, which keeps a square face square in pixels.
        const float zn = 1, zf = 100, ys = 1 / std::tan(0.5236f), xs = ys * SH / SW;
        proj.m[0][0] = xs;
        proj.m[1][1] = ys;
        // With the offset in m[3][2] and w taken from view z, depth runs from 0 at zn to 1 at zf:
        // z = 1 gives 1.0101 - 1.0101 = 0, and z = 100 gives (101.01 - 1.0101) / 100 = 1.
        proj.m[2][2] = zf / (zf - zn);
        proj.m[2][3] = 1;
        proj.m[3][2] = -zn * zf / (zf - zn);
        dev->SetTransform(GFXTS_WORLD, world);
        dev->SetTransform(GFXTS_VIEW, view);
        dev->SetTransform(GFXTS_PROJECTION, proj);
        dev->SetRenderState(GFXRS_LIGHTING, 0);
        dev->SetRenderState(GFXRS_CULLMODE, GFXCULL_NONE);
        // Clearing here, after the material and state setup, makes the stream call below the first
        // one the test finds in the record.
        if (GetParam() == GFX_BACKEND_NULL) ClearCalls();  // keep only the model's own calls
        const VBSlot& slot = node->binding.slot[0];
        dev->SetStreamSource(0, slot.vb, uint32_t(slot.stride));
        dev->SetVertexShader(node->binding.format);
        std::vector<Draw> draws;
        const RenderModel* rm = node->renderModels[0];
        for (int32_t s = 0; s < rm->segmentCount; ++s) {
            const BatchGroup& g = rm->segments[s].groups[0];
            // A group keeps its batches in two lists, each with its own count. Both are walked so
            // that no batch of the group is missed.
            for (int k = 0; k < 2; ++k)
                for (int32_t b = 0; b < g.count[k]; ++b) {
                    const IndexBatch& batch = g.list[k][b];
                    // The batch's own offsets are relative to its model, so the slot's place in
                    // the shared buffers is added to each. Three indices make a triangle: the
                    // box's 36 indices give 12 primitives.
                    const Draw d = {uint32_t(slot.baseVertex + get_i32le(batch.head + 16)),
                                    uint32_t(slot.firstIndex + batch.firstIndex), uint32_t(batch.indexCount / 3)};
                    dev->SetIndices(slot.ib, d.baseVertex);
                    // The value at offset 20 is one less than the number of vertices the draw may
                    // touch, hence the + 1. The range starts at 0 because indices count from the
                    // base vertex set just above.
                    dev->DrawIndexedPrimitive(GFXPT_TRIANGLELIST, 0, uint32_t(get_i32le(batch.head + 20) + 1),
                                              d.startIndex, d.primCount);
                    draws.push_back(d);
                }
        }
        return draws;
    }

    // Built with the fixture object, so the bytes are ready before SetUp reads them and live as
    // long as the test does.
    const std::vector<uint8_t> bytes = fixtures::mdl_Write(fixtures::mdl_SampleBox(1.0f, "SAMPLEBOX.TGA"));
    Node node;
};

}  // namespace

TEST_P(ModelDraw, PoolBuffersHoldTheConvertedModel) {
    const VBSlot& slot = node->binding.slot[0];
    ASSERT_NE(nullptr, slot.vb);
    // The sample is the only model in the list, so one vertex and index buffer pair is enough and
    // both of its offsets in that pair are 0.
    ASSERT_EQ(1u, model_BufferPairs().size());
    EXPECT_EQ(32, slot.stride);
    EXPECT_EQ(0x112u, node->binding.format);
    EXPECT_EQ(0, slot.software);
    EXPECT_EQ(0, slot.baseVertex);
    EXPECT_EQ(0, slot.firstIndex);
    // Byte equality of the two slots means they share the same buffers, stride and offsets, so
    // checking slot 0 covers slot 1 too.
    EXPECT_EQ(0, std::memcmp(&node->binding.slot[0], &node->binding.slot[1], sizeof(VBSlot))) << "modes (2, 2)";
    EXPECT_EQ(GFXUSAGE_WRITEONLY, slot.vb->usage);
    EXPECT_EQ(uint32_t(GFXPOOL_DEFAULT), slot.vb->pool);

    GfxDevice* dev = ghw_GetDevice();
    void* v = nullptr;
    void* i = nullptr;
    ASSERT_EQ(GFX_OK, dev->LockVertexBuffer(slot.vb, 0, 0, &v, GFXLOCK_READONLY));
    std::vector<uint8_t> want;
    // A vertex takes 40 bytes in the node but only its first 32 go into the buffer, which is the
    // stride checked above. Vertex 2, for example, supplies bytes 80 to 111 and leaves out 112 to
    // 119.
    for (int32_t k = 0; k < node->vertexCount; ++k)
        want.insert(want.end(), node->vertices + k * 40, node->vertices + k * 40 + 32);
    EXPECT_EQ(want, std::vector<uint8_t>(static_cast<uint8_t*>(v), static_cast<uint8_t*>(v) + want.size()));
    // The buffer is exactly as long as the converted vertices, with no spare room at the end.
    EXPECT_EQ(want.size(), size_t(slot.vb->length));
    dev->UnlockVertexBuffer(slot.vb);
    ASSERT_EQ(GFX_OK, dev->LockIndexBuffer(slot.ib, 0, 0, &i, GFXLOCK_READONLY));
    std::vector<uint8_t> indices;
    // Indices are 16 bits wide and are expected in the order of levels and then of batches. All
    // levels together hold 72 of them, or 144 bytes, of which level 0 draws 36.
    for (int32_t l = 0; l < node->renderModelCount; ++l)
        for (const IndexBatch& b : node->renderModels[l]->batchStore)
            indices.insert(indices.end(), b.indices, b.indices + 2 * b.indexCount);
    ASSERT_EQ(size_t(72 * 2), indices.size());
    EXPECT_EQ(indices, std::vector<uint8_t>(static_cast<uint8_t*>(i), static_cast<uint8_t*>(i) + indices.size()));
    dev->UnlockIndexBuffer(slot.ib);
}

TEST_P(ModelDraw, Level0BatchesDrawTheBox) {
    // All 64 texels have one colour and sampling is by point, so a covered pixel can only show
    // that exact colour. The temporary vector lives until the end of this statement, which is long
    // enough for the call.
    GTexture* t = ghw_TextureCreateFromPixels(
        "SAMPLEBOX.TGA", std::vector<uint32_t>(64, fixtures::kSampleBoxColor).data(), 8, 8, 1, GTEX_POINT);
    ASSERT_NE(nullptr, t);
    BeginCleared(0xFF000000);
    const std::vector<Draw> draws = DrawLevel0(t);
    // The record is copied before the scene is ended, so whatever calls the ending makes cannot
    // get into it.
    const std::vector<GfxCall> calls = GetParam() == GFX_BACKEND_NULL ? Calls() : std::vector<GfxCall>{};
    const std::vector<uint32_t> px = EndAndSnapshot();
    ASSERT_EQ(1u, draws.size());
    EXPECT_EQ(12u, draws[0].primCount);
    if (GetParam() == GFX_BACKEND_NULL) {
        // the null device recorded the stream, the indices' base vertex and each draw
        std::vector<GfxCall> got;
        for (const GfxCall& c : calls)
            if (c.op == GFXCALL_STREAMSOURCE || c.op == GFXCALL_INDICES || c.op == GFXCALL_DRAW) got.push_back(c);
        // One stream call is followed by a pair of calls per batch, so batch k has its indices
        // call at 1 + 2k and its draw at 2 + 2k. With a single batch those are entries 1 and 2 of
        // three.
        ASSERT_EQ(1 + 2 * draws.size(), got.size());
        EXPECT_EQ(32u, got[0].b);
        for (size_t k = 0; k < draws.size(); ++k) {
            EXPECT_EQ(draws[k].baseVertex, got[1 + 2 * k].a);
            EXPECT_EQ(uint32_t(GFXPT_TRIANGLELIST), got[2 + 2 * k].a);
            EXPECT_EQ(draws[k].primCount, got[2 + 2 * k].b);
        }
        return;
    }
    // The front face spans about x 21.6..42.4 and y 13.6..34.4 on a 64 x 48 target.
    const uint32_t colour = fixtures::kSampleBoxColor & 0xFFFFFF;
    // Matching pixels are counted and compared with the full area, so one wrong pixel is enough to
    // fail the test.
    int inside = 0, outside = 0;
    for (int y = 0; y < SH; ++y)
        for (int x = 0; x < SW; ++x) {
            const uint32_t p = px[size_t(y) * SW + x];
            // Columns 23 to 41 and rows 15 to 33 are 19 each and lie at least a pixel inside the
            // face's edges, so 361 pixels must match.
            if (x >= 23 && x <= 41 && y >= 15 && y <= 33) inside += p == colour;
            // Everything beyond columns 20 to 44 and rows 12 to 36 must be background: 3072 - 625
            // = 2447 pixels. The band between the two areas is left unchecked, because edge
            // coverage may round either way there.
            if (x < 20 || x > 44 || y < 12 || y > 36) outside += p == 0;
        }
    EXPECT_EQ(19 * 19, inside);
    EXPECT_EQ(SW * SH - 25 * 25, outside);
}

INSTANTIATE_TEST_SUITE_P(Backends, ModelDraw, ::testing::Values(GFX_BACKEND_GL, GFX_BACKEND_NULL),
                         [](const ::testing::TestParamInfo<GfxBackend>& info) {
                             return std::string(info.param == GFX_BACKEND_GL ? "GL" : "Null");
                         });

// The cache's life cycle on a device: start, load, buffers, materials; device loss releases every
// buffer and program, restoration makes them again and the model gets its buffers back.
class ModelLifeCycle : public gfxtest::LayerTest {};

namespace {
// The bytes are made on the first call and kept for the whole run, since a reader callback gets no
// context through which they could be passed.
const std::vector<uint8_t>& boxBytes() {
    static const std::vector<uint8_t> b = fixtures::mdl_Write(fixtures::mdl_SampleBox(1.0f, "SAMPLEBOX.TGA"));
    return b;
}
// The file name is ignored, so "samplebox" and "second" load as two separate nodes with the same
// contents.
int32_t boxFile(ModelNode* node, const char*) { return model_ReadMemory(node, boxBytes().data(), boxBytes().size()); }
// Kept at namespace scope so that the captureless refresh callback can reach it. The test sets it
// to 0 before use.
int gRefreshes = 0;
}  // namespace

TEST_F(ModelLifeCycle, DeviceLossReleasesAndRestoresThePools) {
    ResetModelState();
    Start(GFX_BACKEND_NULL);
    model_SetReader(boxFile);
    gRefreshes = 0;
    model_SetLoadRefresh([] { ++gRefreshes; });
    model_InitSystem(0);
    EXPECT_NE(0u, shader_State.handles.declRigid);
    ModelNode* box = model_Load("samplebox", nullptr);
    ModelNode* other = model_Load("second", nullptr);
    ASSERT_TRUE(box && other);
    model_CreateBuffers();
    EXPECT_EQ(1, box->hasBuffers);
    EXPECT_FALSE(model_BufferPairs().empty());
    model_BuildMaterials();
    // One refresh per loaded model. The check comes after the buffers and materials are built, so
    // it also shows that those steps add none.
    EXPECT_EQ(2, gRefreshes);
    int32_t count = 0;
    model_GetChecksums(nullptr, &count);
    EXPECT_EQ(2, count);

    model_DeviceLost();
    EXPECT_TRUE(model_BufferPairs().empty());
    EXPECT_EQ(0u, shader_State.handles.declRigid);
    model_DeviceRestored();
    EXPECT_NE(0u, shader_State.handles.declRigid);
    // `box` is used again without a new load: the node outlives the loss of the device, and only
    // its buffers and handles are replaced.
    EXPECT_EQ(1, box->hasBuffers);
    EXPECT_NE(nullptr, box->binding.slot[0].vb);

    model_FreeMaterials();
    // `count` still holds 2 from the earlier call, so this passes only if the function writes the
    // 0 itself.
    model_GetChecksums(nullptr, &count);
    EXPECT_EQ(0, count);
    model_ClearVBFlags();
    // The node's flag has to be read before model_FreeAll, which frees the node `box` points to.
    EXPECT_EQ(0, box->hasBuffers);
    EXPECT_TRUE(model_BufferPairs().empty());
    model_FreeAll();
    EXPECT_EQ(nullptr, model_State.list);
    EXPECT_EQ(0, model_State.listCount);
    // The reader and the refresh callback are global, so they are taken out again to keep them
    // from later tests.
    model_SetReader(nullptr);
    model_SetLoadRefresh(nullptr);
}

// The sample box through the whole model system and model_Draw: its missing texture becomes the
// grey placeholder, the opaque batch covers the screen centre on GL, and the null device records
// the same stream, indices and draw.
class ModelDrawPath : public gfxtest::LayerTest, public ::testing::WithParamInterface<GfxBackend> {};

TEST_P(ModelDrawPath, RigidBoxThroughTheCache) {
    ResetModelState();
    Start(GetParam(), SW, SH);
    model_SetReader(boxFile);
    r3d_MissionInit(100.0f);
    // Both program types are switched off, so the box is drawn by the fixed pipeline on either
    // device.
    model_InitSystem(R3D_SWITCH_NO_VS | R3D_SWITCH_NO_PS);
    ModelNode* box = model_Load("samplebox", nullptr);
    ASSERT_NE(nullptr, box);
    model_CreateBuffers();
    model_BuildMaterials();
    const RenderModel* rm = box->renderModels[0];
    // A mesh without this set is not drawn at all, so the test stops here instead of failing later
    // on pixels.
    ASSERT_NE(nullptr, rm->meshes[0].passSet[0]);

    fixtures::shot_SetScene(SW, SH, 5.0f);
    // One pose matrix per segment. The vector's elements start as zeros, so the diagonal alone
    // turns them into identities, including the 1 in m[3][3] that makes a segment visible.
    std::vector<MatrixF> pose(size_t(rm->segmentCount));
    for (MatrixF& m : pose)
        for (int i = 0; i < 4; ++i) m.m[i][i] = 1;
    BeginCleared(0xFF000000);
    if (GetParam() == GFX_BACKEND_NULL) ClearCalls();
    model_Draw(rm, pose.data());
    const std::vector<GfxCall> calls = GetParam() == GFX_BACKEND_NULL ? Calls() : std::vector<GfxCall>{};
    const std::vector<uint32_t> px = EndAndSnapshot();
    if (GetParam() == GFX_BACKEND_NULL) {
        int draws = 0;
        for (const GfxCall& c : calls) draws += c.op == GFXCALL_DRAW;
        EXPECT_EQ(1, draws);
    } else {
        const uint32_t centre = px[size_t(SH / 2 * SW + SW / 2)];
        // the grey placeholder of the missing texture, lit fully by the ambient emissive term
        const uint32_t r = centre >> 16 & 255, g = centre >> 8 & 255, b = centre & 255;
        // The cleared background has equal channels as well, so the lower bound of 0x20 is what
        // tells a drawn grey from black.
        EXPECT_TRUE(r > 0x20 && r == g && g == b) << std::hex << centre;
        // Setting the top byte on both sides leaves it out of the comparison, so only the colour
        // counts.
        EXPECT_EQ(0xFF000000u, px[0] | 0xFF000000u) << "the corner stays clear";
    }
    // A hidden segment draws nothing.
    for (MatrixF& m : pose) m.m[3][3] = 0;
    if (GetParam() == GFX_BACKEND_NULL) {
        ClearCalls();
        model_Draw(rm, pose.data());
        int draws = 0;
        for (const GfxCall& c : Calls()) draws += c.op == GFXCALL_DRAW;
        EXPECT_EQ(0, draws);
    }
    model_FreeMaterials();
    model_ClearVBFlags();
    model_FreeAll();
    model_SetReader(nullptr);
}

INSTANTIATE_TEST_SUITE_P(Backends, ModelDrawPath, ::testing::Values(GFX_BACKEND_GL, GFX_BACKEND_NULL),
                         [](const auto& info) {
                             return info.param == GFX_BACKEND_GL ? std::string("GL") : std::string("Null");
                         });

// Parts turned by their bone records: a door leaf by its control register, a barrel by the clock.
// The bone matrices agree on both devices; on GL the turned part lights other pixels.
class ModelBones : public gfxtest::LayerTest {
protected:
    // Static because the clock source is a captureless lambda, which can read no member of the
    // fixture object.
    static uint32_t clockMs;
    GfxBackend backend = GFX_BACKEND_GL;
    // The checks on one device, which is closed again afterwards.
    void RunOn(GfxBackend b);
    // Puts the global clock and registers back and shuts the device down, so that RunOn can start
    // another one within the same test. gtest still runs its own TearDown at the end, and
    // `started` is cleared to mark the device as already closed.
    void Close() {
        fixtures::shot_FreeModels();
        model_SetClockSource(nullptr);
        model_CtrlRegReset();
        gfxtest::LayerTest::TearDown();
        started = false;
    }
    // Draws the level with only `part` visible (the others' poses hidden).
    fixtures::ShotFrame DrawOnly(const RenderModel* rm, int32_t part) {
        // Of the three poses only that of `part` keeps its 1 in m[3][3], so the frame should hold
        // a single draw. The bone matrices are read after this call and stand for the latest frame
        // only.
        return fixtures::shot_DrawFrame(backend != GFX_BACKEND_NULL, SW, SH, [&] {
            MatrixF pose[3]{};
            for (int32_t i = 0; i < 3; ++i) {
                math_IdentityF(&pose[i]);
                if (i != part) pose[i].m[3][3] = 0.0f;
            }
            model_Draw(rm, pose);
        });
    }
    // Counts pixels whose low 24 bits differ. The loop runs to the size of `a`, so both frames
    // must have the same dimensions.
    static int32_t Changed(const fixtures::ShotFrame& a, const fixtures::ShotFrame& b) {
        int32_t n = 0;
        for (size_t i = 0; i < a.pixels.size(); ++i) n += (a.pixels[i] & 0xFFFFFF) != (b.pixels[i] & 0xFFFFFF);
        return n;
    }
};
uint32_t ModelBones::clockMs = 0;

void ModelBones::RunOn(GfxBackend b) {
    SCOPED_TRACE(b == GFX_BACKEND_GL ? "GL" : "Null");
    backend = b;
    ResetModelState();
    Start(b, SW, SH);
    const std::vector<uint8_t> bytes = fixtures::mdl_Write(fixtures::mdl_SampleHingedBox("SAMPLEBOX.TGA"));
    ModelNode* node = fixtures::shot_LoadModel(&bytes, SW, SH, 5.0f);
    ASSERT_NE(nullptr, node);
    const RenderModel* rm = node->renderModels[0];
    ASSERT_EQ(3, rm->segmentCount);
    clockMs = 0;
    model_SetClockSource([] { return clockMs; });
    const bool gl = b != GFX_BACKEND_NULL;

    // The leaf: "DOOR_00" (15) turns it about its hinge; "DOOR_01" is none of its business.
    const struct {
        // Register values are fractions of 0x10000: the full value opens the leaf by a quarter
        // turn and 0x8000 by an eighth.
        int32_t door0, door1;
        // The numbers follow from a hinge at x = -0.5, z = 0.5, which gives x = -0.5(1 - cos) -
        // 0.5 sin and z = 0.5(1 - cos) - 0.5 sin. At 45 degrees that is x = -0.5 and z = 0.5 -
        // 0.7071 = -0.2071; at 90 degrees it is -1 and 0.
        float x, z;  // where the leaf's centre goes (renderer axes)
    } doors[] = {{0, 0, 0, 0}, {0x10000, 0, -1, 0}, {0, 0x10000, 0, 0}, {0x8000, 0, -0.5f, 0.5f - 0.70710678f}};
    std::vector<fixtures::ShotFrame> leaf;
    for (const auto& c : doors) {
        // Both registers are written in every round, so no value from the round before is left in
        // force.
        model_State.ctrlRegs[model_CtrlRegIndex("DOOR_00")] = c.door0;
        model_State.ctrlRegs[model_CtrlRegIndex("DOOR_01")] = c.door1;
        leaf.push_back(DrawOnly(rm, 1));
        const MatrixF& b = model_GetBoneMatrices()[1];
        EXPECT_NEAR(c.x, b.m[3][0], 1e-5) << c.door0 << " " << c.door1;
        EXPECT_NEAR(c.z, b.m[3][2], 1e-5) << c.door0 << " " << c.door1;
        EXPECT_EQ(1.0f, b.m[3][3]);
        EXPECT_EQ(1, leaf.back().draws);
    }
    if (gl) {
        const auto closed = fixtures::shot_LitHalves(leaf[0], SW, SH), open = fixtures::shot_LitHalves(leaf[1], SW, SH);
        // Makes sure the closed leaf lights enough of the right half for the comparison with half
        // of it to mean something.
        EXPECT_GT(closed[1], 10);
        EXPECT_LT(open[1], closed[1] / 2) << "the open leaf leaves the right half";
        EXPECT_GT(open[0], closed[0]);
        EXPECT_EQ(0, Changed(leaf[0], leaf[2]));
    }

    // The barrel: an eighth of a turn about z after 125 ms; the body never turns.
    model_CtrlRegReset();
    const fixtures::ShotFrame still = DrawOnly(rm, 2);
    EXPECT_FLOAT_EQ(1.0f, model_GetBoneMatrices()[2].m[0][0]);
    // An eighth of a turn in 125 ms is one turn a second, so the cosine in m[0][0] falls from 1 to
    // 0.7071.
    clockMs = 125;
    const fixtures::ShotFrame turned = DrawOnly(rm, 2);
    const MatrixF& barrel = model_GetBoneMatrices()[2];
    EXPECT_NEAR(0.70710678f, barrel.m[0][0], 1e-5);
    // The absolute value leaves the direction of the turn open; only its size is checked.
    EXPECT_NEAR(0.70710678f, std::fabs(barrel.m[0][1]), 1e-5);
    EXPECT_NEAR(0.0f, barrel.m[3][0], 1e-5);
    EXPECT_EQ(1, turned.draws);
    // Drawn with the clock still at 125, so an unchanged matrix shows that time does not act on
    // the body. On screen the body matches the unturned barrel pixel for pixel, which the last
    // check relies on.
    const fixtures::ShotFrame body = DrawOnly(rm, 0);
    EXPECT_FLOAT_EQ(1.0f, model_GetBoneMatrices()[0].m[0][0]);
    if (gl) {
        EXPECT_GT(Changed(still, turned), 10) << "the barrel's corners turn";
        EXPECT_EQ(0, Changed(still, body));
    }
}

TEST_F(ModelBones, RegistersAndTheClockTurnPartsOnBothDevices) {
    for (GfxBackend b : {GFX_BACKEND_GL, GFX_BACKEND_NULL}) {
        // A failed assertion leaves only RunOn, so Close still runs and the next backend starts
        // afresh.
        RunOn(b);
        Close();
    }
}
