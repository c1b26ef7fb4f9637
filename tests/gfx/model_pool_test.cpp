// Vertex-buffer pools on the null device: packing, pool choice and buffer kinds, pool vertex
// layouts, index order, the refused oversize model, the skinning buffers and release.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/bytes.h"
#include "gfx/model_pool.h"
#include "model_fixture.h"
#include "objects_fixture.h"

using namespace modeltest;

namespace {

// A model made in memory: its vertex bytes follow a pattern, no levels.
struct Fake {
    // The node holds raw pointers into the two vectors and is linked by address into
    // model_State.list, so a copied Fake would still point at the first one's bytes.
    ModelNode node{};
    std::vector<uint8_t> vertices, tangents;
};

std::unique_ptr<Fake> MakeFake(int32_t kind, int32_t count, int32_t primary, int32_t secondary, bool tangents = false,
                               bool twoLayer = false) {
    auto f = std::make_unique<Fake>();
    ModelNode& n = f->node;
    n.kind = kind;
    // Size in the model's own memory; the pool's stride can differ, as a 40-byte segmented vertex
    // takes 32 bytes in a plain pool.
    n.vertexSize = kind == MODEL_KIND_SEGMENTED ? 40 : kind == MODEL_KIND_SKINNED_OLD ? 44 : 56;
    n.vertexCount = count;
    f->vertices.resize(size_t(count) * size_t(n.vertexSize));
    // The pattern makes displaced copies visible: 40 bytes further on, a byte is 8 higher (40 * 13
    // = 520, and 520 mod 256 = 8), so neighbouring vertices differ.
    for (size_t i = 0; i < f->vertices.size(); ++i) f->vertices[i] = uint8_t(i * 13 + 5);
    n.vertices = f->vertices.data();
    if (tangents) {
        // A 16-byte head, left zero here, comes before the stream, and tangentBytes counts only
        // what follows it: three vertices give a vector of 88 bytes and a tangentBytes of 72.
        f->tangents.resize(16 + size_t(count) * 24);
        for (size_t i = 16; i < f->tangents.size(); ++i) f->tangents[i] = uint8_t(i * 3 + 1);
        n.tangents = f->tangents.data();
        n.tangentBytes = count * 24;
    }
    n.twoLayer = twoLayer ? 1 : 0;
    n.primaryMode = primary;
    n.secondaryMode = secondary;
    std::snprintf(n.name, sizeof n.name, "fake%d", count);
    return f;
}

class ModelPool : public gfxtest::LayerTest {
protected:
    void SetUp() override {
        ResetModelState();
        Start(GFX_BACKEND_NULL);
        // Taken after Start, so objects the layer makes for itself do not count as leaks when
        // TearDown compares.
        baseline = gfxnull_LiveObjects(ghw_GetDevice());
        // Three distinct numbers, so the format found in a binding tells which layout was chosen:
        // 0x1001 for segmented with tangents, 0x1003 for skinned, 0x1005 for skinned with
        // tangents.
        model_SetDeclarations(0x1001, 0x1003, 0x1005);
    }
    void TearDown() override {
        model_ReleaseBuffers();
        EXPECT_EQ(baseline, gfxnull_LiveObjects(ghw_GetDevice())) << "every buffer released";
        // The nodes were locals of the test body and are gone by now, so the list must not keep
        // their addresses.
        model_State.list = nullptr;
        ResetModelState();
        gfxtest::LayerTest::TearDown();
    }
    // Links the models (first = oldest) into the model list, newest first, and builds the pools.
    void Build(const std::vector<ModelNode*>& models) {
        model_State.list = nullptr;
        for (ModelNode* m : models) {
            // Prepending reverses the order: the last model passed in becomes the head and is
            // packed first.
            m->next = model_State.list;
            model_State.list = m;
        }
        // the list is newest first: assign walks it in that order
        model_BuildPools();
    }
    std::vector<uint8_t> Contents(GfxVertexBuffer* vb) {
        void* p = nullptr;
        EXPECT_EQ(GFX_OK, ghw_GetDevice()->LockVertexBuffer(vb, 0, 0, &p, GFXLOCK_READONLY));
        std::vector<uint8_t> out(static_cast<uint8_t*>(p), static_cast<uint8_t*>(p) + vb->length);
        ghw_GetDevice()->UnlockVertexBuffer(vb);
        return out;
    }
    int baseline = 0;
};

}  // namespace

TEST_F(ModelPool, PacksAtMost32766VerticesPerPair) {
    // A model joins the open pair only while the total stays within 32766: 20000 + 10000 fits, but
    // 5000 more would make 35000 and starts a second pair at base 0. 16383 + 16383 is exactly the
    // limit, and one vertex more splits. A model of 32767 fits nowhere, so it gets no binding and
    // the next one still starts at 0.
    struct Case {
        std::vector<int32_t> sizes;  // in list order
        std::vector<int32_t> pairs;  // vertices of each pair made
        std::vector<int32_t> bases;  // base vertex of each model (-1: no binding)
    } cases[] = {
        {{20000, 10000, 5000}, {30000, 5000}, {0, 20000, 0}},
        {{16383, 16383}, {32766}, {0, 16383}},
        {{16383, 16384}, {16383, 16384}, {0, 0}},
        {{32767, 10}, {10}, {-1, 0}},
    };
    for (const Case& c : cases) {
        std::vector<std::unique_ptr<Fake>> fakes;
        std::vector<ModelNode*> nodes;
        for (int32_t n : c.sizes) {
            fakes.push_back(MakeFake(MODEL_KIND_SEGMENTED, n, 2, 2));
            // Inserting at the front reverses the sizes and Build reverses them again, so the list
            // ends up in the order of c.sizes.
            nodes.insert(nodes.begin(), &fakes.back()->node);  // built from the list's head
        }
        Build(nodes);
        std::vector<int32_t> pairs;
        for (const ModelBufferPair& p : model_BufferPairs()) {
            // These models have neither tangents nor a second layer, so a pool vertex is 32 bytes:
            // 30000 vertices make 960000 bytes.
            pairs.push_back(p.vbBytes / 32);
            EXPECT_EQ(1, p.video);
            EXPECT_EQ(1, p.layout);
        }
        EXPECT_EQ(c.pairs, pairs) << c.sizes[0];
        for (size_t k = 0; k < fakes.size(); ++k) {
            const VBSlot& s = fakes[k]->node.binding.slot[0];
            EXPECT_EQ(c.bases[k], s.vb ? s.baseVertex : -1) << c.sizes[0] << " model " << k;
        }
        model_ReleaseBuffers();
        // The fakes die at the end of this pass, so the list is emptied while they still exist.
        model_State.list = nullptr;
    }
    const std::string log = testutil::readText(dir.file("ghw.txt"));
    EXPECT_NE(std::string::npos, log.find("\"fake32767\" has 32767 vertices, more than 32766: not drawn")) << log;
}

TEST_F(ModelPool, TheTableGrowsPast64Pairs) {
    std::vector<std::unique_ptr<Fake>> fakes;
    std::vector<ModelNode*> nodes;
    for (int i = 0; i < 70; ++i) {
        // Two of these need 40000 vertices, over the limit of 32766, so no pair can hold more than
        // one and 70 models force 70 pairs.
        fakes.push_back(MakeFake(MODEL_KIND_SEGMENTED, 20000, 2, 2));
        nodes.push_back(&fakes.back()->node);
    }
    Build(nodes);
    EXPECT_EQ(70u, model_BufferPairs().size());
    for (auto& f : fakes) EXPECT_NE(nullptr, f->node.binding.slot[0].vb);
}

TEST_F(ModelPool, PoolChoiceBufferKindsAndSlots) {
    // Slot 0 follows the primary mode and slot 1 the secondary. Mode 2 asks for device memory,
    // mode 1 for system memory, and a secondary of 0 leaves slot 1 empty. The old skinned kind
    // goes to system memory even with (2, 2), and without T&L the tangents are not appended, so
    // the stride drops back to 32 or 56.
    struct Case {
        const char* what;
        int32_t kind, primary, secondary;
        bool tangents, twoLayer, hwTnL;
        int32_t pairs, stride;
        uint32_t format, usage0, pool0;  // of the first pair made
    } cases[] = {
        {"M (2, 1)", MODEL_KIND_SEGMENTED, 2, 1, false, false, true, 2, 32, 0x112, 8, GFXPOOL_DEFAULT},
        {"M two layers (2, 0)", MODEL_KIND_SEGMENTED, 2, 0, false, true, true, 1, 40, 0x212, 8, GFXPOOL_DEFAULT},
        {"M tangents", MODEL_KIND_SEGMENTED, 2, 2, true, true, true, 1, 64, 0x1001, 8, GFXPOOL_DEFAULT},
        {"M tangents, no T&L (1, 1)", MODEL_KIND_SEGMENTED, 1, 1, true, false, false, 1, 32, 0x112, 0x18,
         GFXPOOL_SYSTEMMEM},
        {"P tangents, no T&L (1, 1)", MODEL_KIND_SKINNED, 1, 1, true, false, false, 1, 56, 0x1003, 0x10,
         GFXPOOL_SYSTEMMEM},
        {"P (2, 2)", MODEL_KIND_SKINNED, 2, 2, false, false, true, 1, 56, 0x1003, 8, GFXPOOL_DEFAULT},
        {"P tangents (2, 2)", MODEL_KIND_SKINNED, 2, 2, true, false, true, 1, 80, 0x1005, 8, GFXPOOL_DEFAULT},
        {"S (2, 2)", MODEL_KIND_SKINNED_OLD, 2, 2, false, false, true, 1, 44, 0x216, 0x18, GFXPOOL_SYSTEMMEM},
    };
    for (const Case& c : cases) {
        model_State.caps.hwTnL = c.hwTnL ? 1 : 0;
        auto f = MakeFake(c.kind, 100, c.primary, c.secondary, c.tangents, c.twoLayer);
        Build({&f->node});
        ASSERT_EQ(size_t(c.pairs), model_BufferPairs().size()) << c.what;
        const ModelBufferPair& p = model_BufferPairs()[0];
        EXPECT_EQ(c.stride * 100, p.vbBytes) << c.what;
        EXPECT_EQ(c.usage0, p.vb->usage) << c.what;
        EXPECT_EQ(c.pool0, p.vb->pool) << c.what;
        EXPECT_EQ(c.usage0, p.ib->usage) << c.what;
        EXPECT_EQ(uint32_t(GFXFMT_INDEX16), p.ib->format) << c.what;
        EXPECT_EQ(0u, p.vb->fvf) << c.what;
        EXPECT_EQ(c.format, f->node.binding.format) << c.what;
        EXPECT_EQ(1, f->node.hasBuffers) << c.what;
        EXPECT_EQ(f->node.vertices, f->node.binding.vertices) << c.what;
        const VBSlot* s = f->node.binding.slot;
        // Different modes need two pairs: the model is stored once in each, and only the slot on
        // the system-memory pair is marked as software.
        if (c.pairs == 2) {
            EXPECT_NE(s[0].vb, s[1].vb) << c.what;
            EXPECT_EQ(0, s[0].software) << c.what;
            EXPECT_EQ(1, s[1].software) << c.what;
            EXPECT_EQ(uint32_t(0x18), model_BufferPairs()[1].vb->usage) << c.what;
            EXPECT_EQ(0, model_BufferPairs()[1].video);
        } else if (c.secondary == 0) {
            EXPECT_NE(nullptr, s[0].vb) << c.what;
            EXPECT_EQ(nullptr, s[1].vb) << c.what;
        } else {
            EXPECT_EQ(s[0].vb, s[1].vb) << c.what;
        }
        model_ReleaseBuffers();
        // Building from an empty list drops the address of this pass's node before the node is
        // destroyed.
        Build({});
    }
}

TEST_F(ModelPool, ExcludedAndBufferedModelsAreLeftOut) {
    auto a = MakeFake(MODEL_KIND_SEGMENTED, 10, 2, 2);
    auto b = MakeFake(MODEL_KIND_SEGMENTED, 10, 2, 2);
    // Either flag alone keeps a model out: the first excludes it outright, the second says it
    // already has buffers.
    a->node.excludeBuffers = 1;
    b->node.hasBuffers = 1;
    Build({&a->node, &b->node});
    EXPECT_TRUE(model_BufferPairs().empty());
    EXPECT_EQ(nullptr, a->node.binding.slot[0].vb);
}

TEST_F(ModelPool, TangentLayoutsAppendTangentBytes) {
    auto with = MakeFake(MODEL_KIND_SEGMENTED, 3, 2, 2, true);
    auto without = MakeFake(MODEL_KIND_SEGMENTED, 2, 2, 2);
    std::vector<ModelNode*> pool = {&with->node, &without->node};
    // The builder is called directly, so the vector rather than the model list sets the order: the
    // first model takes vertices 0 to 2 and the second starts at 3.
    model_BuildSegTangent(pool, MODEL_MODE_HARDWARE);
    ASSERT_EQ(1u, model_BufferPairs().size());
    const std::vector<uint8_t> got = Contents(model_BufferPairs()[0].vb);
    std::vector<uint8_t> want;
    for (int i = 0; i < 3; ++i) {
        want.insert(want.end(), with->vertices.begin() + i * 40, with->vertices.begin() + (i + 1) * 40);
        want.insert(want.end(), with->tangents.begin() + 16 + i * 24, with->tangents.begin() + 16 + (i + 1) * 24);
    }
    for (int i = 0; i < 2; ++i) {
        want.insert(want.end(), without->vertices.begin() + i * 40, without->vertices.begin() + (i + 1) * 40);
        want.insert(want.end(), 24, 0);  // zeros without a stream
    }
    EXPECT_EQ(want, got);
    EXPECT_EQ(3, without->node.binding.slot[0].baseVertex);
    EXPECT_EQ(64, without->node.binding.slot[0].stride);

    auto skin = MakeFake(MODEL_KIND_SKINNED, 2, 2, 2, true);
    std::vector<ModelNode*> skinPool = {&skin->node};
    model_BuildSkinTangent(skinPool, MODEL_MODE_HARDWARE);
    // Nothing was released since the first builder ran, so the new pair is appended at index 1.
    // Two vertices of 56 + 24 bytes make 160.
    const std::vector<uint8_t> skinned = Contents(model_BufferPairs()[1].vb);
    ASSERT_EQ(160u, skinned.size());
    // The second vertex is compared: it starts at byte 80 in the pool and 56 in the model, and its
    // tangents at 136 in the pool and 16 + 24 = 40 in the stream.
    EXPECT_EQ(std::vector<uint8_t>(skin->vertices.begin() + 56, skin->vertices.end()),
              std::vector<uint8_t>(skinned.begin() + 80, skinned.begin() + 136));
    EXPECT_EQ(std::vector<uint8_t>(skin->tangents.begin() + 40, skin->tangents.end()),
              std::vector<uint8_t>(skinned.begin() + 136, skinned.end()));
}

TEST_F(ModelPool, EveryGroupAndExtraBatchIsWrittenInNumberingOrder) {
    fixtures::MdlFile f = fixtures::mdl_SampleBox(1, "T.TGA");
    for (auto& lod : f.levels) {
        fixtures::MdlGroup second;
        fixtures::MdlBatch b;
        b.indices = {5, 6, 7, 7, 8, 9};
        second.lists[1].push_back(b);
        lod.segmentGroups[0].push_back(second);
        lod.extras.push_back({0, {20, 21, 22}});
    }
    Node n;
    ASSERT_EQ(0, Read(fixtures::mdl_Write(f), &n));
    int32_t count = -1;
    // With no destination the writer only counts, which is how a caller can size the buffer before
    // the real pass below.
    EXPECT_EQ(n->indexTotal, model_WriteIndices(n.get(), nullptr, &count));
    EXPECT_EQ(n->indexTotal, count);
    EXPECT_EQ(2 * (36 + 6 + 3), count);
    // One element more than needed, filled with a marker, shows whether the writer runs past its
    // count of 90.
    std::vector<uint16_t> out(size_t(count) + 1, 0xBEEF);
    model_WriteIndices(n.get(), out.data(), nullptr);
    EXPECT_EQ(0xBEEF, out.back());
    for (int32_t l = 0; l < n->renderModelCount; ++l) {
        const RenderModel* rm = n->renderModels[l];
        EXPECT_EQ(2, rm->segments[0].groupCount);
        // The batches are compared at their own firstIndex, so this ties the writer's order to the
        // numbering given at load; extra batches live in a separate array and are checked after
        // it.
        for (const IndexBatch& b : rm->batchStore)
            for (int32_t i = 0; i < b.indexCount; ++i)
                ASSERT_EQ(model_BatchIndex(b.indices, i), out[size_t(b.firstIndex + i)]) << l;
        const ExtraBatch& x = rm->extras[0];
        EXPECT_EQ(20, out[size_t(x.firstIndex)]);
        EXPECT_EQ(22, out[size_t(x.firstIndex + 2)]);
    }
}

TEST_F(ModelPool, SkinningBuffersFromTheLargestBatch) {
    struct Case {
        // The vertex capacity has a floor of 200, so 10 becomes 200 while 350 stays. The index
        // capacity has none: 30 stays 30, and 0 may mean no buffer at all.
        int32_t vertices, indices, capacity;
    } cases[] = {{350, 900, 350}, {10, 30, 200}, {0, 0, 200}};
    for (const Case& c : cases) {
        model_State.maxSkinVertices = c.vertices;
        model_State.maxSkinIndices = c.indices;
        EXPECT_EQ(0, model_CreateSkinBuffers());
        EXPECT_EQ(c.capacity, model_SkinVB().capacity);
        EXPECT_EQ(44, model_SkinVB().stride);
        EXPECT_EQ(uint32_t(MODEL_SKIN_FVF), model_SkinVB().buffer->fvf);
        EXPECT_EQ(c.indices ? c.indices : 0, model_SkinIB().buffer ? model_SkinIB().capacity : 0);
        model_ReleaseBuffers();
        EXPECT_EQ(nullptr, model_SkinVB().buffer);
    }
    // A skinned batch of 350 vertices read from a file raises the maximum.
    fixtures::MdlFile f = fixtures::mdl_SampleSkinned("T.TGA");
    // The copies enlarge the model so that a batch spanning 350 vertices stays within it.
    for (int i = 0; i < 300; ++i) f.vertices.push_back(f.vertices[0]);
    f.levels[0].skinGroups[0].lists[0][0].vertexRange = 350;
    model_State.maxSkinVertices = 0;
    ASSERT_EQ(0, Read(fixtures::mdl_Write(f)));
    EXPECT_EQ(350, model_State.maxSkinVertices);
    EXPECT_EQ(0, model_CreateSkinBuffers());
    EXPECT_EQ(350, model_SkinVB().capacity);
}
