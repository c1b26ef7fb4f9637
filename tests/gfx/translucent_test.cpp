// Mesh channels, colour variants, the blend word, texture matrices, scene constants and the
// translucent queue: tables of cases over hand-made mesh records, and the queue's draw order as
// the null device records it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "engine/bytes.h"
#include "gfx/ctrlreg.h"
#include "gfx/model_draw.h"
#include "gfx/model_material.h"
#include "gfx/model_pool.h"
#include "gfx/r3d.h"
#include "gfx/translucent.h"
#include "model_fixture.h"
#include "objects_fixture.h"

using namespace modeltest;

namespace {

// Mesh records in one block, with their native side.
struct Meshes {
    // Makes n zeroed records and points each native mesh at its own. Those pointers aim into this
    // object's block, so a copy would still refer to the original's records, and the block must
    // not be resized later.
    explicit Meshes(int n) : raw(size_t(n) * RMODEL_MESH_SIZE), mesh(size_t(n)) {
        for (int i = 0; i < n; ++i) mesh[size_t(i)].raw = raw.data() + i * RMODEL_MESH_SIZE;
    }
    uint8_t* rec(int i) { return raw.data() + i * RMODEL_MESH_SIZE; }
    // One past the last mesh, the bound that model_VariantMesh is given so that it can refuse a
    // record beyond the array.
    ModelMesh* end() { return mesh.data() + mesh.size(); }
    std::vector<uint8_t> raw;
    std::vector<ModelMesh> mesh;
};

// Writes an eight-byte channel: kind, phase and speed in the first three bytes, then the two end
// values as little-endian words at 4 and 6. Byte 3 is left as it was.
void channel(uint8_t* ch, uint8_t kind, uint8_t phase, uint8_t speed, int16_t a, int16_t b) {
    ch[0] = kind, ch[1] = phase, ch[2] = speed;
    put_i16le(ch + 4, a);
    put_i16le(ch + 6, b);
}

}  // namespace

TEST(ModelChannels, KindsGiveTheirValues) {
    model_SetWaveSampler([](int32_t kind, int32_t phase) { return (kind & 15) == 4 ? (phase >> 8 & 255) << 8 : 0; });
    uint8_t ch[12] = {};
    channel(ch, 24, 0, 0, 200, 0);
    // Kind 24 ignores the clock and gives its first value over 255.
    for (uint32_t clock : {0u, 1000u, 123456u}) EXPECT_FLOAT_EQ(200.0f / 255.0f, model_ChannelScalar(ch, clock));
    channel(ch, 3, 0, 0, 200, 0);
    EXPECT_FLOAT_EQ(1.0f, model_ChannelScalar(ch, 0));  // off
    // An off channel differs by function: the scalar falls back to 1, which leaves a product
    // unchanged, while the raw value is 0.
    EXPECT_EQ(0, model_ChannelValue(ch, 0));
    // A control register drives kind 113: w = 0x8000 halfway from 0 to 255.
    model_State.ctrlRegs[5] = 0x8000;
    // For kind 113 the phase byte is the register number, here 5. The result is 255 * 0x8000 /
    // 65536, cut to 127.
    channel(ch, 113, 5, 0, 0, 255);
    EXPECT_FLOAT_EQ(127.0f / 255.0f, model_ChannelScalar(ch, 0));
    model_State.ctrlRegs[5] = 0;
    // A sampled kind at ((t x speed) mod 65536) + phase x 256: ramp at 0x40 + 0x20 = 0x60.
    channel(ch, 20, 0x20, 2, 0, 256);
    // Clock 0x2000 times speed 2 is 0x4000, and phase 0x20 adds 0x2000. The ramp returns 0x6000,
    // and 0x6000 * 256 / 65536 = 96, so the scalar is 96 / 255.
    EXPECT_FLOAT_EQ(float((0x60 << 8) * 256 >> 16) / 255.0f, model_ChannelScalar(ch, 0x2000));
    // Colours: A at w = 0, each channel / 255, alpha 0; off gives black.
    uint8_t col[12] = {24, 0, 0, 0};
    // Red is 0xFF, green 0x80 and blue 0. The top byte is not used for alpha.
    put_u32le(col + 4, 0x00FF8000);
    const GfxColorValue c = model_ChannelColor(col, 77);
    EXPECT_FLOAT_EQ(1.0f, c.r);
    EXPECT_FLOAT_EQ(128.0f / 255.0f, c.g);
    EXPECT_FLOAT_EQ(0.0f, c.a);
    col[0] = 0;
    EXPECT_FLOAT_EQ(0.0f, model_ChannelColor(col, 77).r);
    model_SetWaveSampler(nullptr);
}

TEST(ModelVariants, SelectorPicksTheRecordAndStaysInside) {
    struct Case {
        int8_t count, slot;
        int32_t selector;
        bool companion;
        int want;  // mesh index drawn
    };
    const Case cases[] = {
        {4, 3, 6, false, 2},   // 6 mod 4 = 2 records on
        {4, 3, -1, false, 3},  // a negative selector wraps to a record after the mesh
        {0, 3, 6, false, 0},   // no variants: the base record
        {4, 3, 6, true, 4},    // with a companion a record is two meshes
        {4, 16, 6, false, 0},  // slot 16 is past the selectors
        {4, 3, 7, true, 0},    // 3 records of 2 = mesh 6: past the array, the base record
    };
    R3dState* st = r3d_CurState();
    // The state is global, so it is saved here and put back at the end, with the selectors cleared
    // as well.
    const R3dState saved = *st;
    st->useVariants = 1;
    for (const Case& c : cases) {
        Meshes m(6);
        // A record offers variants through flag 0x10, the count in byte 22 and the selector slot
        // in byte 23. Byte 61 marks a companion, which doubles the step: selector 6 with count 4
        // is 2 records on, mesh 2 without a companion and mesh 4 with one.
        put_u32le(m.rec(0) + 16, 0x10);
        m.rec(0)[22] = uint8_t(c.count);
        m.rec(0)[23] = uint8_t(c.slot);
        m.rec(0)[61] = c.companion;
        // The slot 16 case must not write its selector, since that index lies beyond the array.
        if (c.slot < R3D_VARIANT_SLOTS) r3d_State.variantSel[c.slot] = c.selector;
        EXPECT_EQ(&m.mesh[size_t(c.want)], model_VariantMesh(&m.mesh[0], m.end())) << int(c.count) << " " << c.selector;
    }
    st->useVariants = 0;
    Meshes m(4);
    put_u32le(m.rec(0) + 16, 0x10);
    m.rec(0)[22] = 4, m.rec(0)[23] = 3;
    r3d_State.variantSel[3] = 2;
    // With variants switched off the base mesh is returned, although count 4 and selector 2 would
    // otherwise lead to mesh 2.
    EXPECT_EQ(&m.mesh[0], model_VariantMesh(&m.mesh[0], m.end()));
    *st = saved;
    r3d_ClearVariantSel();
}

TEST(ModelMaterials, BlendWord) {
    struct Case {
        uint8_t a, b, c;
        uint32_t flags;
        uint32_t andMask, orMask, want;
    };
    // The first four rows use masks that change nothing and show the word built from the three
    // bytes and the flags. In the last row the and-mask removes 0x300000 and the low four bits,
    // and the or-mask makes sure that 0x40000 is set.
    const Case cases[] = {
        {2, 0, 2, 0, ~0u, 0, 0x120621},
        {1, 2, 0, 1, ~0u, 0, 0x420250},
        {0, 3, 3, 6 | 8, ~0u, 0, 0x114000B},
        {0, 3, 5, 0, ~0u, 0, 0x100008},
        {2, 0, 4, 0, ~0x30000Fu, 0x40000, 0x40620},
    };
    for (const Case& c : cases) {
        // Room for two records, because a mesh marked as having a companion spans two, as in the
        // pair checked below.
        uint8_t mesh[RMODEL_MESH_SIZE * 2] = {};
        mesh[56] = c.a, mesh[57] = c.b, mesh[60] = c.c;
        put_u32le(mesh + 16, c.flags);
        EXPECT_EQ(c.want, model_MaterialFlags(mesh, c.andMask, c.orMask)) << int(c.a) << int(c.b) << int(c.c);
    }
    uint8_t pair[RMODEL_MESH_SIZE * 2] = {};
    pair[61] = 1, pair[168] = 8;
    EXPECT_EQ(0x2020020u, model_MaterialFlags(pair, ~0u, 0));
}

TEST(ModelMaterials, TextureMatrices) {
    // d = 16384 from the phase byte (64 x 256) at clock 0.
    uint8_t u[8] = {}, v[8] = {};
    // A full cycle is 65536, so 16384 is a quarter of it: 0.25 for a scroll and 90 degrees for a
    // rotation.
    channel(u, 17, 64, 0, 0, 0);
    const float* m = model_TexAnimMatrix(0, u, v);
    EXPECT_FLOAT_EQ(1.0f, m[0]);
    // The matrix is flat with four values to a row, so element (2, 0) is m[8]. Kind 17 scrolls by
    // minus a quarter, and kind 16 below by the same amount with the other sign.
    EXPECT_FLOAT_EQ(-0.25f, m[8]);  // (2, 0)
    EXPECT_FLOAT_EQ(1.0f, m[5]);    // v off: (1, 1) = 1
    EXPECT_FLOAT_EQ(1.0f, m[10]);
    channel(u, 16, 64, 0, 0, 0);
    EXPECT_FLOAT_EQ(0.25f, model_TexAnimMatrix(0, u, v)[8]);
    channel(u, 32, 64, 0, 0, 0);
    m = model_TexAnimMatrix(0, u, v);
    EXPECT_NEAR(0.0f, m[0], 1e-6);  // cos 90
    EXPECT_NEAR(1.0f, m[4], 1e-6);  // (1, 0) = sin
    // The offset keeps the middle of the picture in place: at 90 degrees it is 0.5 - (0 + 1) / 2 =
    // 0, so u becomes the old v and 0.5 stays 0.5.
    EXPECT_NEAR(0.0f, m[8], 1e-6);  // 0.5 - (cos + sin) / 2
    // v channel of kind 32: (1, 1) = cos, (0, 1) = -sin, (2, 1) = 0.5 - (cos - sin) / 2.
    channel(u, 0, 0, 0, 0, 0);
    channel(v, 32, 64, 0, 0, 0);
    m = model_TexAnimMatrix(0, u, v);
    EXPECT_NEAR(-1.0f, m[1], 1e-6);
    // The v half of the same turn: 0.5 - (0 - 1) / 2 = 1, so v becomes 1 - u and the middle again
    // stays put.
    EXPECT_NEAR(1.0f, m[9], 1e-6);
    // A v kind of 18..31 leaves the v column at zero; the clock moves a scroll.
    channel(v, 20, 0, 0, 0, 0);
    EXPECT_FLOAT_EQ(0.0f, model_TexAnimMatrix(0, u, v)[5]);
    channel(u, 16, 0, 1, 0, 0);
    // Clock 32768 at speed 1 is half a cycle.
    EXPECT_FLOAT_EQ(0.5f, model_TexAnimMatrix(32768, u, v)[8]);
}

// The queue on the null device: the draw order by key and the captured colours.
class Translucent : public gfxtest::LayerTest {
protected:
    // The device has to run before the model is read and its buffers are built, and the node is in
    // the model list before model_BuildPools. The queue is shared state, so it is emptied before
    // each test.
    void SetUp() override {
        ResetModelState();
        Start(GFX_BACKEND_NULL);
        node = NewNode("samplebox");
        ASSERT_EQ(0, model_ReadMemory(node.get(), bytes.data(), bytes.size()));
        model_State.list = node.get();
        model_BuildPools();
        r3d_ClearTranslucent();
    }
    // Undoes the setup from the far end. The queue goes first because its entries refer to the
    // node's binding and to this test's batches, then the buffers and the list entry, then the
    // node, and the device last.
    void TearDown() override {
        r3d_ClearTranslucent();
        model_ReleaseBuffers();
        model_State.list = nullptr;
        node.reset();
        gfxtest::LayerTest::TearDown();
    }
    // A batch of the box whose first vertex (head 16) names it in the recorded indices call.
    IndexBatch* batch(int32_t tag) {
        // Each batch gets its own copy of the box's batch head, in which just the first vertex is
        // changed to the tag. All of them share mesh 0, so a change to that mesh affects every
        // batch.
        heads.push_back(std::vector<uint8_t>(RMODEL_BATCH_SIZE));
        uint8_t* h = heads.back().data();
        const IndexBatch& b = node->renderModels[0]->batchStore[0];
        std::memcpy(h, b.head, RMODEL_BATCH_SIZE);
        put_i32le(h + 16, tag);
        batches.push_back(b);
        batches.back().head = h;
        batches.back().mesh = &meshes.mesh[0];
        // The pointer leads into the batches vector, so a test must reserve enough room before its
        // first call; growth would move the batches that are already queued.
        return &batches.back();
    }
    std::vector<int32_t> drawnTags() {
        std::vector<int32_t> tags;
        // The recorded first argument is the base vertex plus the batch's first vertex, so
        // subtracting the base gives the tag back, in draw order.
        for (const GfxCall& c : Calls())
            if (c.op == GFXCALL_INDICES) tags.push_back(int32_t(c.a) - node->binding.slot[0].baseVertex);
        return tags;
    }

    const std::vector<uint8_t> bytes = fixtures::mdl_Write(fixtures::mdl_SampleBox(1.0f, "SAMPLEBOX.TGA"));
    Node node;
    Meshes meshes{1};
    // An empty pass set is enough: a batch is drawn when its mesh points to one, even with a count
    // of 0.
    PassSet set{};
    std::vector<std::vector<uint8_t>> heads;
    std::vector<IndexBatch> batches;
};

TEST_F(Translucent, DrawsLargestKeyFirstAndKeepsQueueOrderOfEqualKeys) {
    batches.reserve(8);
    heads.reserve(8);
    meshes.mesh[0].passSet[0] = &set;
    MatrixF world{};
    for (int i = 0; i < 4; ++i) world.m[i][i] = 1;
    const float keys[] = {5.0f, 9.0f, 7.0f, 7.0f};
    // Tags run from 1 to 4 beside the keys 5, 9, 7, 7. Tag 2 is therefore drawn first, tags 3 and
    // 4 share a key and stay in queue order, and tag 1 comes last.
    for (int i = 0; i < 4; ++i) r3d_QueueTranslucent(nullptr, &world, &node->binding, batch(i + 1), keys[i]);
    ASSERT_EQ(4, r3d_TranslucentCount());
    // Drops the calls recorded so far, so that the tags come from the flush alone.
    ClearCalls();
    r3d_FlushTranslucent();
    EXPECT_EQ((std::vector<int32_t>{2, 3, 4, 1}), drawnTags());
    EXPECT_EQ(0, r3d_TranslucentCount());
    // An empty queue draws nothing.
    ClearCalls();
    r3d_FlushTranslucent();
    EXPECT_TRUE(drawnTags().empty());
}

TEST_F(Translucent, FullQueueDropsFurtherEntries) {
    batches.reserve(2);
    heads.reserve(2);
    meshes.mesh[0].passSet[0] = &set;
    MatrixF world{};
    IndexBatch* kept = batch(1);
    IndexBatch* dropped = batch(2);
    for (int i = 0; i < TRANSLUCENT_MAX; ++i) r3d_QueueTranslucent(nullptr, &world, &node->binding, kept, 1.0f);
    // Its key is the largest by far, so it would be drawn first if a full queue made room for it.
    // The limit goes by arrival and not by key.
    r3d_QueueTranslucent(nullptr, &world, &node->binding, dropped, 100.0f);
    EXPECT_EQ(TRANSLUCENT_MAX, r3d_TranslucentCount());
    ClearCalls();
    r3d_FlushTranslucent();
    const std::vector<int32_t> tags = drawnTags();
    EXPECT_EQ(size_t(TRANSLUCENT_MAX), tags.size());
    EXPECT_EQ(0, std::count(tags.begin(), tags.end(), 2));
}

TEST_F(Translucent, CapturesColourAndAlphaWhenQueued) {
    batches.reserve(1);
    heads.reserve(1);
    meshes.mesh[0].passSet[0] = &set;
    // The alpha channel lies at byte 108: kind 24 with 51 gives 51 / 255 = 0.2. The colour channel
    // starts at byte 96 and has its colour four bytes in, here pure red.
    channel(meshes.rec(0) + 108, 24, 0, 0, 51, 0);
    meshes.rec(0)[96] = 24;
    put_u32le(meshes.rec(0) + 100, 0x00FF0000);
    MatrixF world{};
    r3d_QueueTranslucent(nullptr, &world, &node->binding, batch(1), 1.0f);
    channel(meshes.rec(0) + 108, 24, 0, 0, 255, 0);  // a later change does not reach the entry
    const TranslucentEntry& e = r3d_TranslucentEntries()[0];
    EXPECT_FLOAT_EQ(0.2f, e.alpha);
    EXPECT_FLOAT_EQ(1.0f, e.color.r);
    EXPECT_FLOAT_EQ(0.0f, e.color.g);
    // A mesh without a pass set is never drawn and never crashes.
    meshes.mesh[0].passSet[0] = nullptr;
    ClearCalls();
    // The entry was queued while the mesh still had its pass set, so the flush has to look at the
    // mesh again when it draws.
    r3d_FlushTranslucent();
    EXPECT_TRUE(drawnTags().empty());
}

TEST_F(Translucent, SceneConstants) {
    r3d_SetShaderConstants();
    GfxDevice* d = ghw_GetDevice();
    struct Case {
        uint32_t reg;
        float want[4];
    };
    const Case cases[] = {
        {9, {1023, 1, 255, 0}},
        {10, {0, 0.5f, 1, 0.25f}},
        {13, {10, 0.5f, 0, 0}},
        {14, {-1, 1, 1, 1}},
    };
    for (const Case& c : cases) {
        // The values are read back from the device by register, so this checks what a shader would
        // receive.
        float got[4] = {};
        ASSERT_EQ(GFX_OK, d->GetVertexShaderConstant(c.reg, got, 1));
        for (int i = 0; i < 4; ++i) EXPECT_FLOAT_EQ(c.want[i], got[i]) << "c" << c.reg << "[" << i << "]";
    }
    float c16[4] = {};
    d->GetVertexShaderConstant(16, c16, 1);
    EXPECT_FLOAT_EQ(0.8f, c16[3]);
    // The first three values are checked just for unit length, whatever their direction.
    EXPECT_NEAR(1.0f, std::sqrt(c16[0] * c16[0] + c16[1] * c16[1] + c16[2] * c16[2]), 1e-5);
}

TEST(ModelMaterials, PlaceholderAndDemotions) {
    std::vector<uint32_t> px(64 * 32);
    model_PlaceholderPixels(px.data(), 64, 32);
    // The pattern is a checkerboard of 4x4 squares, dark where x / 4 and y / 4 are both even or
    // both odd. Pixel (63, 31) is in square (15, 7) and dark, and (61, 25) is in square (15, 6)
    // and light.
    const std::pair<int, int> dark[] = {{0, 0}, {3, 3}, {4, 4}, {63, 31}};
    const std::pair<int, int> light[] = {{4, 0}, {0, 4}, {7, 3}, {61, 25}};
    for (auto [x, y] : dark) EXPECT_EQ(0xFF303030u, px[size_t(y * 64 + x)]) << x << "," << y;
    for (auto [x, y] : light) EXPECT_EQ(0xFF505050u, px[size_t(y * 64 + x)]) << x << "," << y;

    struct Case {
        uint8_t kind;
        int32_t rigid;
        ModelCaps caps;
        uint8_t wantKind;
        uint32_t wantSecond;
        bool wantShader;
    };
    const ModelCaps noPS = {1, 1, 0, 1}, noTnL = {0, 1, 1, 1}, all = {1, 1, 1, 1};
    // Each row gives the kind, the rigid mark and the caps, then the kind, second colour and
    // shader flag left afterwards. Without pixel shaders 12 and 11 fall to 8, 16 to 15 and 2 to 1,
    // while 4, 5 and 6 fall to 0. Whenever the kind ends at 0 the shader flag is gone too.
    const Case cases[] = {
        {5, 1, noPS, 0, 0xFFFFFFFF, false}, {4, 1, noPS, 0, 0xFFC0C0C0, false}, {6, 1, noPS, 0, 0, false},
        {12, 1, noPS, 8, 0, true},          {2, 1, noPS, 1, 0, true},           {14, 1, noPS, 14, 0, true},
        {16, 0, noPS, 15, 0, true},         {11, 0, noPS, 8, 0, true},          {14, 1, noTnL, 14, 0, true},
        {8, 1, noTnL, 0, 0, false},         {8, 0, noTnL, 0, 0, false},         {5, 1, all, 5, 0, true},
    };
    for (const Case& c : cases) {
        uint8_t mesh[RMODEL_MESH_SIZE] = {};
        mesh[50] = c.kind;
        // The shader flag is set beforehand, so the check can tell a mesh that kept it from one
        // that lost it.
        put_u32le(mesh + 16, 0x200);
        model_DemoteMesh(mesh, c.rigid, c.caps);
        EXPECT_EQ(c.wantKind, mesh[50]) << int(c.kind);
        EXPECT_EQ(c.wantSecond, get_u32le(mesh + 44)) << int(c.kind);
        EXPECT_EQ(c.wantShader, (get_u32le(mesh + 16) & 0x200) != 0) << int(c.kind);
        if (c.kind == 5 && !c.caps.pixelShaders) {
            EXPECT_EQ(1, mesh[48]);
        }
    }
}

TEST(ModelMaterials, PassSetTableHolds4096) {
    // The table is shared by all tests, so it must be empty here for the count to reach its limit
    // exactly.
    model_ClearPassSets();
    PassSet set{};
    set.count = 1;
    for (int i = 0; i < PASSSET_MAX; ++i) ASSERT_NE(nullptr, model_AppendPassSet(set));
    // A full table answers null and keeps its count, so callers have to be ready for a missing
    // set.
    EXPECT_EQ(nullptr, model_AppendPassSet(set));
    EXPECT_EQ(PASSSET_MAX, model_PassSetCount());
    model_ClearPassSets();
    EXPECT_EQ(0, model_PassSetCount());
}
