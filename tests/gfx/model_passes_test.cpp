// Pass sets of meshes: the effect-kind tables for rigid and skinned models under the device's
// capabilities, the extra environment layer of plain meshes, the shadow and water-line sets and
// the full pass-set table, checked on the materials and handles the sets hold.
#include <gtest/gtest.h>

#include <vector>

#include "engine/bytes.h"
#include "gfx/material.h"
#include "gfx/model_cache.h"
#include "gfx/model_draw.h"
#include "gfx/model_material.h"
#include "gfx/r3d.h"
#include "gfx/shader.h"
#include "model_fixture.h"
#include "objects_fixture.h"

using namespace modeltest;

namespace {

// Both files are written once, on the first call, and kept for the run, so the references handed
// out stay valid.
const std::vector<uint8_t>& fileBytes(bool skinned) {
    static const std::vector<uint8_t> box = fixtures::mdl_Write(fixtures::mdl_SampleBox(1.0f, "BOX.TGA"));
    static const std::vector<uint8_t> skin = fixtures::mdl_Write(fixtures::mdl_SampleSkinned("SKIN.TGA"));
    return skinned ? skin : box;
}
// A reader is given only the node and a name, so each sample needs a function of its own. The name
// is ignored.
int32_t readBox(ModelNode* n, const char*) {
    return model_ReadMemory(n, fileBytes(false).data(), fileBytes(false).size());
}
int32_t readSkin(ModelNode* n, const char*) {
    return model_ReadMemory(n, fileBytes(true).data(), fileBytes(true).size());
}

// What one pass of a set is expected to hold; slot 0 of -1 means "no material".
struct WantPass {
    int32_t slots[4];
    uint32_t blend;
    int pixel;   // ShaderPixel or -1
    int shader;  // R or K number (1-based), 0 for none
    // Compared with flags[2] and flags[3] of the pass.
    uint8_t byte6, fog;
};

// Open loads one sample on the null device, and Build then rewrites the first mesh's bytes and
// makes its sets again. A single loaded model can so stand for every kind and flag a test lists.
class ModelPasses : public gfxtest::LayerTest {
protected:
    void Open(bool skinned, uint32_t switches) {
        ResetModelState();
        Start(GFX_BACKEND_NULL);
        // Set as soon as the device is up, so that TearDown still cleans the model system when a
        // later assertion in Open fails.
        opened = true;
        model_SetReader(skinned ? readSkin : readBox);
        r3d_MissionInit(100.0f);
        model_InitSystem(switches);
        node = model_Load(skinned ? "skin" : "box", nullptr);
        ASSERT_NE(nullptr, node);
        model_CreateBuffers();
        // The capability is forced on before the shared materials are made, because the
        // environment layers tested below need it whatever the device reports.
        model_State.caps.cubeMaps = 1;
        model_CreateSharedMaterials();
    }
    void TearDown() override {
        if (opened) {
            // Materials and buffers are released before the nodes, and all of them before the base
            // class closes the device.
            model_FreeMaterials();
            model_ClearVBFlags();
            model_FreeAll();
            model_SetReader(nullptr);
        }
        gfxtest::LayerTest::TearDown();
    }
    // Rebuilds the sets with mesh 0 of level 0 given an effect kind, flags and extra-layer bytes.
    ModelMesh& Build(uint8_t kind, uint32_t flags, uint8_t extra = 0, uint8_t twoStage = 0, uint8_t lighting = 0) {
        // Clearing empties the whole table, system sets included, so those are built again before
        // the mesh's own. A PassSet pointer from an earlier Build must not be used after this.
        model_ClearPassSets();
        model_FreeOverlayMaterials(node);
        model_BuildSystemPassSets();
        ModelMesh& m = node->renderModels[0]->meshes[0];
        // All five values are written on every call, so nothing from the previous case remains,
        // even where building the passes changed the kind byte itself.
        m.raw[50] = kind;
        put_u32le(m.raw + 16, flags);
        m.raw[48] = extra;
        m.raw[49] = twoStage;
        m.raw[60] = lighting;
        model_BuildMeshPasses(node);
        return m;
    }
    static uint32_t Handle(bool skinned, int number) {
        // Numbers count from 1 and the arrays from 0: rigid number 13 is handles.rigid[12]. Number
        // 0 stands for no program and gives handle 0.
        if (number == 0) return 0;
        return skinned ? shader_State.handles.skinned[number - 1] : shader_State.handles.rigid[number - 1];
    }
    void Expect(const ModelMesh& m, bool skinned, int count, const std::vector<WantPass>& want, const char* what) {
        const PassSet* set = static_cast<const PassSet*>(m.passSet[0]);
        ASSERT_NE(nullptr, set) << what;
        // The count is checked apart from the listed passes. `want` may be shorter than the set,
        // as for rigid kind 8 with three passes and two listed, and passes beyond the list are not
        // looked at.
        EXPECT_EQ(count, set->count) << what;
        for (size_t i = 0; i < want.size(); ++i) {
            const ModelPass& p = set->pass[i];
            const WantPass& w = want[i];
            SCOPED_TRACE(testing::Message() << what << " pass " << i + 1);
            // An entry marked -1 asks only for a missing material; its other fields are ignored.
            if (w.slots[0] < 0) {
                EXPECT_EQ(nullptr, p.material);
                continue;
            }
            ASSERT_NE(nullptr, p.material);
            for (int s = 0; s < 4; ++s) EXPECT_EQ(w.slots[s], p.material->slots[s]) << "slot " << s;
            EXPECT_EQ(w.blend, p.material->blend);
            // With -1 the program is left unchecked, which does not mean that the pass must have
            // none. Otherwise the handle stored in the material's permutation record must be the
            // device's handle for that program.
            if (w.pixel >= 0) {
                ASSERT_NE(nullptr, p.material->permutation);
                EXPECT_EQ(int32_t(shader_State.pixelHandles[w.pixel]),
                          p.material->permutation->rec.w[GHW_PERM_PIXEL_SHADER]);
            }
            EXPECT_EQ(Handle(skinned, w.shader), p.shader[0]);
            EXPECT_EQ(w.byte6, p.flags[2]);
            EXPECT_EQ(w.fog, p.flags[3]);
        }
    }
    bool opened = false;
    ModelNode* node = nullptr;
};

// On a rigid mesh this flag selects the effect passes: kind 0 gets three passes with it, and only
// the plain fixed pass, plus an optional environment layer, without it.
constexpr uint32_t kShader = 0x200;

}  // namespace

TEST_F(ModelPasses, RigidKindsWithPixelPrograms) {
    Open(false, 0);
    // An ASSERT inside Open returns from Open alone, so the test has to check for itself before it
    // uses `node`.
    if (HasFatalFailure()) return;
    ASSERT_NE(0u, shader_State.pixelHandles[PS_PA]) << "the null device offers pixel programs";
    ASSERT_NE(0u, shader_State.handles.rigid[0]);
    // Taken from the mesh as loaded, before any Build writes new flags into its bytes.
    const uint32_t word = model_MaterialFlags(node->renderModels[0]->meshes[0].raw, node->blendAnd, node->blendOr);
    // The expected blend words are derived from the loaded one: `bump` keeps bit 17 alone, and
    // `base` clears the low three bits and sets bits 3 and 17. A word of 0x430 would give 0 and
    // 0x20438.
    const uint32_t bump = word & 0x20000, base = (word & ~7u) | 0x20008;
    struct Case {
        uint8_t kind;
        int count;
        std::vector<WantPass> passes;
    };
    // A row reads slots, blend, pixel program, vertex program number, flags[2] and flags[3]. The
    // first pass of kind 0 therefore wants slots 3 and 2, blend 0x30000, rigid[1], and flags 4 and
    // 9. In kind 4, (word & ~0xD) | 2 clears bits 0, 2 and 3 and sets bit 1, so 0x43D would become
    // 0x432.
    const Case cases[] = {
        {0,
         3,
         {{{3, 2, 0, 0}, 0x30000, -1, 2, 4, 9},
          {{3, 2, 0, 0}, 0x20000, -1, 7, 1, 10},
          {{1, 0, 0, 0}, base, -1, 13, 0, 8}}},
        {8, 3, {{{3, 2, 0, 0}, 0x30000, -1, 8, 0, 9}, {{3, 2, 0, 0}, 0x20000, -1, 7, 1, 10}}},
        // kind 12 gets the passes it has without pixel programs (those of kind 8), not two empty ones
        {12, 3, {{{3, 2, 0, 0}, 0x30000, -1, 8, 0, 9}, {{3, 2, 0, 0}, 0x20000, -1, 7, 1, 10}}},
        // the second pass of kind 32 binds nothing on its third slot
        {32, 3, {{{3, 2, 0, 0}, bump | 0x10000, -1, 1, 0, 9}, {{3, 16, 0, 0}, bump, PS_PC, 10, 1, 10}}},
        {2, 2, {{{3, 16, 16, 2}, bump, PS_PI, 3, 0, 8}, {{3, 16, 16, 2}, bump, PS_PI, 5, 1, 10}}},
        {4,
         3,
         {{{3, 1, 0, 0}, bump, PS_PA, 11, 0, 8},
          {{3, 0, 0, 18}, (word & ~0xDu) | 2, PS_PE, 16, 0, 10},
          {{3, 16, 16, 2}, bump, PS_PI, 5, 1, 10}}},
        {5, 2, {{{3, 0, 0, 17}, word, PS_PF, 16, 0, 9}, {{3, 0, 0, 0}, word, PS_PG, 16, 0, 8}}},
        {6, 2, {{{3, 0, 0, 17}, word, PS_PF, 16, 0, 9}, {{3, 2, 0, 0}, bump, PS_PA, 11, 0, 8}}},
        {11, 1, {{{3, 0, 21, 2}, 0, PS_PK, 9, 0, 8}}},
        {14, 1, {{{1, 0, 0, 0}, word, -1, 17, 0, 8}}},
        {3, 2, {{{-1}, 0, -1, 0, 0, 0}, {{-1}, 0, -1, 0, 0, 0}}},  // unlisted: two empty passes
    };
    for (const Case& c : cases) {
        const ModelMesh& m = Build(c.kind, kShader);
        Expect(m, false, c.count, c.passes, ("kind " + std::to_string(c.kind)).c_str());
        // the sun variant of kind 0 and the shadow sets of effect meshes
        const PassSet* set = static_cast<const PassSet*>(m.passSet[0]);
        if (c.kind == 0) {
            // Light variants sit side by side in shader[]: entry 0 was checked above as rigid[1],
            // and entry 1 must be rigid[0].
            EXPECT_EQ(shader_State.handles.rigid[0], set->pass[0].shader[1]);
        }
        const PassSet* shadow = static_cast<const PassSet*>(m.passSet[1]);
        ASSERT_NE(nullptr, shadow);
        // The shadow set is the same for each kind in the table, the unlisted one included, so
        // these checks stand outside the kind's own rows.
        EXPECT_EQ(shader_State.handles.rigid[13], shadow->pass[0].shader[0]);
        EXPECT_EQ(3, shadow->pass[0].flags[3]);
        ASSERT_NE(nullptr, shadow->pass[0].material);
        EXPECT_EQ(8, shadow->pass[0].material->slots[0]);
        EXPECT_EQ(9, shadow->pass[0].material->slots[1]);
        EXPECT_NE(nullptr, m.passSet[2]);
    }
    // Mesh flag bit 0 marks every pass.
    const PassSet* marked = static_cast<const PassSet*>(Build(0, kShader | 1).passSet[0]);
    // The loop covers the whole pass array, not just the first `count` entries, so the mark must
    // be on unused passes too.
    for (const ModelPass& p : marked->pass) EXPECT_EQ(1, p.flags[0] & 1);
}

TEST_F(ModelPasses, RigidKindsWithoutPixelPrograms) {
    Open(false, R3D_SWITCH_NO_PS);
    if (HasFatalFailure()) return;
    // Confirms that the switch took effect; otherwise the fallbacks below would not be what is
    // being tested.
    ASSERT_EQ(0u, shader_State.pixelHandles[PS_PA]);
    const uint32_t word = model_MaterialFlags(node->renderModels[0]->meshes[0].raw, node->blendAnd, node->blendOr);
    // kind 5 becomes a plain mesh with a white second colour and an extra layer 1 (two-stage)
    ModelMesh& m5 = Build(5, kShader);
    // Build wrote 5 here, so the 0 shows that the fallback changes the mesh's own bytes and not
    // only the passes made from them.
    EXPECT_EQ(0, m5.raw[50]);
    EXPECT_EQ(0xFFFFFFFFu, get_u32le(m5.raw + 44));
    // Only the first pass is listed; the added environment layer is checked by hand below.
    Expect(m5, false, 2, {{{1, 0, 0, 0}, word, -1, 0, 0, 0}}, "kind 5");
    const PassSet* set = static_cast<const PassSet*>(m5.passSet[0]);
    ASSERT_NE(nullptr, set->pass[1].material);
    EXPECT_EQ(17, set->pass[1].material->slots[0]) << "the first two-stage cube material";
    EXPECT_EQ(1, set->pass[1].material->slots[1]);
    EXPECT_EQ(2, set->pass[1].flags[3]);
    // kinds 11 and 12 draw as kind 8
    Expect(Build(12, kShader), false, 3, {{{3, 2, 0, 0}, 0x30000, -1, 8, 0, 9}}, "kind 12");
    // another kind becomes 1, drawn like 0
    Expect(Build(2, kShader), false, 3, {{{3, 2, 0, 0}, 0x30000, -1, 2, 4, 9}}, "kind 2");
}

TEST_F(ModelPasses, PlainMeshExtraLayerAndShadowSets) {
    Open(false, 0);
    if (HasFatalFailure()) return;
    struct Case {
        // These go into bytes 48 and 49 of the mesh.
        uint8_t extra, twoStage;
        int32_t cubeMaps;
        int count;
        int32_t slot0;  // environment slot of the second pass, 0 for none
        uint32_t blend;
        // Expected in sources[1] and sources[5] of the second pass.
        uint8_t src33, src37;
    };
    // The low two bits of `extra` choose the material's blend and the top two bits its slot. 0x41
    // has low bits 1 and top bits 01, which gives blend 0x120600 on slot 18; 0x81 has top bits 10
    // and gets no material, though its pass is still counted.
    const Case cases[] = {
        {1, 0, 1, 2, 17, 0x120600, 1, 10},    // f & 3 = 1 below 64: slot 17
        {0x41, 0, 1, 2, 18, 0x120600, 9, 1},  // top bits 01: slot 18
        {2, 0, 1, 2, 17, 0x120622, 1, 10},    // f & 3 = 2: the blended material
        {0x42, 1, 1, 2, 18, 0x120000, 9, 1},  // two-stage, second pair
        {3, 0, 1, 2, 0, 0, 1, 10},            // no material for f & 3 = 3
        {0x81, 0, 1, 2, 0, 0, 1, 10},         // nor for top bits 10
        {1, 0, 0, 1, 0, 0, 1, 10},            // no cube maps: one pass
    };
    for (const Case& c : cases) {
        // Cast to int because a uint8_t would be printed as a character.
        SCOPED_TRACE(int(c.extra));
        // The capability is read while the sets are built, so it has to be in place before Build.
        model_State.caps.cubeMaps = c.cubeMaps;
        const ModelMesh& m = Build(0, 0, c.extra, c.twoStage);
        const PassSet* set = static_cast<const PassSet*>(m.passSet[0]);
        ASSERT_NE(nullptr, set);
        EXPECT_EQ(c.count, set->count);
        // Read even in the case without cube maps, where count is 1: the second pass's sources are
        // filled in all the same, and only the material is missing.
        const ModelPass& e = set->pass[1];
        EXPECT_EQ(c.src33, e.sources[1]);
        EXPECT_EQ(c.src37, e.sources[5]);
        EXPECT_EQ(3, e.sources[11]);
        if (c.slot0) {
            ASSERT_NE(nullptr, e.material);
            EXPECT_EQ(c.slot0, e.material->slots[0]);
            EXPECT_EQ(c.blend, e.material->blend);
            EXPECT_EQ(2, e.flags[3]);
        } else {
            EXPECT_EQ(nullptr, e.material);
        }
    }
    // The last case left this at 0, and the builds below expect cube maps to be there again.
    model_State.caps.cubeMaps = 1;
    // The fixed pass: sources and texture-coordinate mode of a scrolling channel.
    ModelMesh& plain = Build(0, 0);
    const ModelPass& p = static_cast<const PassSet*>(plain.passSet[0])->pass[0];
    EXPECT_EQ(3, p.sources[7]);
    EXPECT_EQ(10, p.sources[11]);
    EXPECT_EQ(1, p.sources[4]) << "flag bit 8 clear";
    EXPECT_EQ(6, p.sources[3]);

    // Shadow and water-line sets of plain meshes by lighting mode (byte 60) and flag bit 1.
    struct Light {
        uint8_t mode;
        uint32_t flags;
        bool shadow;
        int water;  // 0 none, else which of the three water-line materials
    };
    // Mode 1 gives both sets, and flag bit 1 then takes the shadow away and switches to another
    // water-line material. Mode 2 has the water-line set alone, and mode 0 has neither.
    const Light lights[] = {{1, 0, true, 1}, {1, 2, false, 3}, {2, 0, false, 2}, {0, 0, false, 0}};
    for (const Light& l : lights) {
        const ModelMesh& m = Build(0, l.flags, 0, 0, l.mode);
        SCOPED_TRACE(int(l.mode));
        EXPECT_EQ(l.shadow, m.passSet[1] != nullptr);
        const PassSet* water = static_cast<const PassSet*>(m.passSet[2]);
        if (!l.water) {
            EXPECT_EQ(nullptr, water);
            continue;
        }
        ASSERT_NE(nullptr, water);
        const GMaterial* wm = water->pass[0].material;
        ASSERT_NE(nullptr, wm);
        EXPECT_EQ(25, wm->slots[1]);
        // Blend and `second` together tell the three materials apart: 1 is 0x60630 with 7, 2 is
        // 0x60651 with 2, and 3 is 0x60630 with 2. Neither value would be enough alone.
        EXPECT_EQ(l.water == 2 ? 0x60651u : 0x60630u, wm->blend);
        EXPECT_EQ(l.water == 1 ? 7 : 2, wm->second);
        EXPECT_EQ(6, water->pass[0].sources[3]);
    }
    if (const PassSet* fixedShadow = static_cast<const PassSet*>(Build(0, 0, 0, 0, 1).passSet[1])) {
        // A plain mesh casts its shadow without a vertex program, unlike effect meshes, so the
        // texture coordinates must come from the material's generation modes checked next.
        EXPECT_EQ(0u, fixedShadow->pass[0].shader[0]);
        EXPECT_EQ(12, fixedShadow->pass[0].material->texGenMode[0]);
        EXPECT_EQ(11, fixedShadow->pass[0].material->texGenMatrix[1]);
    }
}

TEST_F(ModelPasses, SkinnedKinds) {
    Open(true, 0);
    if (HasFatalFailure()) return;
    // The zero handles expected for kinds 15 and 16 depend on this, so a sample with tangents
    // would need other rows.
    ASSERT_EQ(nullptr, node->tangents) << "the sample skin has no tangent stream";
    const uint32_t word = model_MaterialFlags(node->renderModels[0]->meshes[0].raw, node->blendAnd, node->blendOr);
    // Keeps bits 17 and 22 of the loaded word; the skinned passes use these and, in some rows, add
    // bit 16.
    const uint32_t skin = word & 0x420000;
    struct Case {
        uint8_t kind;
        int count;
        std::vector<WantPass> passes;
    };
    const Case cases[] = {
        {7, 1, {{{16, 16, 16, 1}, skin, PS_PM, 8, 0, 8}}},
        {8, 3, {{{20, 1, 0, 0}, skin | 0x10000, -1, 6, 0, 9}, {{20, 1, 0, 0}, skin, -1, 7, 1, 10}}},
        {11,
         3,
         {{{20, 16, 16, 19}, skin, PS_PH, 10, 0, 8},
          {{20, 0, 21, 19}, skin, PS_PK, 11, 0, 10},
          {{20, 0, 21, 19}, skin, PS_PK, 12, 1, 10}}},
        // K13 exists only in the tangent form: handle 0 without a tangent stream
        {15, 3, {{{3, 1, 0, 0}, skin | 0x10000, -1, 0, 0, 9}}},
        {16, 2, {{{3, 16, 16, 1}, skin, PS_PJ, 0, 0, 8}, {{3, 16, 16, 1}, skin, PS_PI, 0, 1, 10}}},
        {9, 2, {{{-1}, 0, -1, 0, 0, 0}}},
    };
    for (const Case& c : cases) {
        // The flags are 0 here: skinned kinds get their effect passes without the bit that rigid
        // meshes need.
        const ModelMesh& m = Build(c.kind, 0);
        Expect(m, true, c.count, c.passes, ("skinned kind " + std::to_string(c.kind)).c_str());
        const PassSet* shadow = static_cast<const PassSet*>(m.passSet[1]);
        ASSERT_NE(nullptr, shadow);
        // Skinned meshes take the rigid handle for their shadow as well, not one from the skinned
        // array.
        EXPECT_EQ(shader_State.handles.rigid[13], shadow->pass[0].shader[0]);
    }
    // The base pass of kind 8 lies on the face slot 19.
    const PassSet* k8 = static_cast<const PassSet*>(Build(8, 0).passSet[0]);
    // The rows for kind 8 list two of its three passes, so the third is looked at here.
    ASSERT_NE(nullptr, k8->pass[2].material);
    EXPECT_EQ(19, k8->pass[2].material->slots[0]);
    // A plain skinned mesh with shader batches takes the four light variants.
    const PassSet* plain = static_cast<const PassSet*>(Build(0, 0).passSet[0]);
    EXPECT_EQ(1, plain->count);
    // The variants are expected only when the node has shader batches. The last of the four,
    // shader[3], is skinned[3].
    if (node->shaderBatches) {
        EXPECT_EQ(2, plain->pass[0].flags[2]);
        EXPECT_EQ(shader_State.handles.skinned[3], plain->pass[0].shader[3]);
    }
}

TEST_F(ModelPasses, FullTableLeavesTheMeshUndrawn) {
    Open(false, R3D_SWITCH_NO_VS | R3D_SWITCH_NO_PS);
    if (HasFatalFailure()) return;
    model_ClearPassSets();
    PassSet filler{};
    // Appending reports failure once the table is full, which ends the loop. The count check then
    // proves that it stopped at the limit and not earlier.
    while (model_AppendPassSet(filler)) {}
    ASSERT_EQ(PASSSET_MAX, model_PassSetCount());
    model_BuildMeshPasses(node);
    const RenderModel* rm = node->renderModels[0];
    // With no room left the mesh must get a null set, which model_Draw has to take as nothing to
    // draw.
    EXPECT_EQ(nullptr, rm->meshes[0].passSet[0]);
    std::vector<MatrixF> pose(size_t(rm->segmentCount));
    // The poses are identities, so the segments are visible and the missing draws can only come
    // from the missing set.
    for (MatrixF& m : pose)
        for (int i = 0; i < 4; ++i) m.m[i][i] = 1;
    ClearCalls();
    model_Draw(rm, pose.data());
    int draws = 0;
    for (const GfxCall& c : Calls()) draws += c.op == GFXCALL_DRAW;
    EXPECT_EQ(0, draws);
}
