// The render-state cache, fog, small states, overrides, texture-coordinate generation and the
// texture-stage permutations, on the null device.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <initializer_list>

#include "gfx/ghw.h"
#include "gfx_fixture.h"
#include "recorded_calls.h"

namespace {

using gfxtest::CountOf;

// Runs each test on a fresh null device with an empty call record, so that every recorded write
// comes from the test's own calls.
class GhwState : public gfxtest::GhwNull {
protected:
    void SetUp() override {
        // The base fixture has to start the layer first, and the block is cleared before Create
        // because creating the device writes the wished-for states out.
        GhwNull::SetUp();
        // The wished-for states outlive a device; every test starts from the zero block.
        ghw_Device().desired = GhwStateBlock{};
        ASSERT_EQ(0, Create());
        gfxnull_ClearCalls(ghw_GetDevice());
    }
    int Count(GfxCallOp op) const {
        int n = 0;
        for (const GfxCall& c : Calls()) n += c.op == op;
        return n;
    }
    // The last value written to a render state, or -1 when none was written.
    int64_t Written(uint32_t state) const { return gfxtest::lastRenderState(Calls(), state); }
    // Like Written, it reads the whole record since the last Clear. A test that wants to know
    // whether something was written again therefore has to clear first.
    int64_t WrittenStage(uint32_t stage, uint32_t type) const { return gfxtest::lastStageState(Calls(), stage, type); }
    void Clear() { gfxnull_ClearCalls(ghw_GetDevice()); }
};

TEST_F(GhwState, FlushWritesOnlyChangesExceptWhenForced) {
    GhwDevice& d = ghw_Device();
    d.FlushStates();  // device creation forced everything once
    Clear();
    d.FlushStates();
    EXPECT_TRUE(Calls().empty());
    d.desired.zWrite = 1;
    d.desired.clamp[2] = 1;
    d.FlushStates();
    EXPECT_EQ(1, Written(GFXRS_ZWRITEENABLE));
    EXPECT_EQ(int64_t(GFXTADDRESS_CLAMP), WrittenStage(2, GFXTSS_ADDRESSW));
    // One write for the z state and three for the clamp, which sets an address mode for each of
    // the three texture axes.
    EXPECT_EQ(4, int(Calls().size()));
    Clear();
    // Beginning a scene makes the next flush write every state, even those that have not changed.
    ASSERT_EQ(0, ghw_BeginScene());
    d.FlushStates();
    // The scene, then all 17 states: 8 single writes, four filters and four clamps of 3 writes
    // each, and stencil mode 0 with 6.
    EXPECT_EQ(1 + 8 + 4 * 3 + 4 * 3 + 6, int(Calls().size()));
    EXPECT_EQ(int64_t(GFXCMP_ALWAYS), Written(GFXRS_ZFUNC));
    ghw_EndScene();
}

TEST_F(GhwState, StencilModeWrittenOnlyWithStencilBits) {
    GhwDevice& d = ghw_Device();
    d.FlushStates();
    Clear();
    // Without stencil bits nothing is sent, yet applied takes over the new mode, so the same mode
    // is not tried again at each flush.
    d.stencilBits = 0;
    d.desired.stencilMode = 4;
    d.FlushStates();
    EXPECT_TRUE(Calls().empty());
    EXPECT_EQ(4u, d.applied.stencilMode);
    d.stencilBits = 8;
    // Mode 3 differs from the 4 recorded as applied, so this flush sees a change and writes it.
    // The write mask is not among the states of this mode, hence the -1 below.
    d.desired.stencilMode = 3;
    d.FlushStates();
    EXPECT_EQ(int64_t(GFXCMP_ALWAYS), Written(GFXRS_STENCILFUNC));
    EXPECT_EQ(int64_t(GFXSTENCILOP_DECRSAT), Written(GFXRS_STENCILPASS));
    EXPECT_EQ(-1, Written(GFXRS_STENCILWRITEMASK));
}

TEST_F(GhwState, FogRanges) {
    // An empty range turns fog off: both sets get the mode NONE and a start and end of 1000 and
    // 1001, which keeps the two apart.
    ghw_SetFogRange(500, 500, 1);
    for (int s = 0; s < 2; ++s) {
        EXPECT_EQ(1000.0f, ghw_FogSet(s).start);
        EXPECT_EQ(1001.0f, ghw_FogSet(s).end);
        EXPECT_EQ(uint32_t(GFXFOG_NONE), ghw_FogSet(s).tableMode);
    }
    ghw_SetFogRange(10, 100, 1);
    EXPECT_EQ(100.0f, ghw_FogSet(0).end);
    // The second set reaches three times as far as the first, 300 against 100.
    EXPECT_EQ(300.0f, ghw_FogSet(1).end);
    EXPECT_EQ(1u, ghw_FogSet(1).rangeFog);
    ghw_SetFogRange(0, 1000, 0);
    // The density falls with distance: 4.1588 / 1000 for the first set and a third of that for the
    // second, which again fits a reach three times as long.
    EXPECT_NEAR(0.0041588, ghw_FogSet(0).density, 1e-6);
    EXPECT_NEAR(0.0013862, ghw_FogSet(1).density, 1e-6);
    EXPECT_EQ(uint32_t(GFXFOG_EXP), ghw_FogSet(0).tableMode);  // the adapter has table fog
    EXPECT_EQ(10.0f, ghw_FogSet(0).start);                     // left as it was
}

TEST_F(GhwState, FogModeWritesASetOncePerGroup) {
    ghw_SetFogRange(10, 100, 1);
    ghw_SetFogColor(0xFF112233u);
    ghw_SetFogMode(0);
    EXPECT_EQ(gfx_FloatBits(100.0f), Written(GFXRS_FOGEND));
    EXPECT_EQ(0xFF112233u, ghw_Device().desired.fogColor);
    Clear();
    // Modes 0 and 1 share the first fog set, which the device already has, so nothing is written.
    // What changes is the wished-for colour, which goes out with a later flush.
    ghw_SetFogMode(1);
    EXPECT_TRUE(Calls().empty());
    EXPECT_EQ(0xFF7F7F7Fu, ghw_Device().desired.fogColor);
    // Mode 5 belongs to the group that uses the second set, so its end of 300 is written.
    ghw_SetFogMode(5);
    EXPECT_EQ(gfx_FloatBits(300.0f), Written(GFXRS_FOGEND));
    Clear();
    // Writes nothing itself but forgets which set the device holds, so the same mode 5 afterwards
    // sends all six fog states again.
    ghw_SetFogMode(-1);
    EXPECT_TRUE(Calls().empty());
    ghw_SetFogMode(5);
    EXPECT_EQ(6, Count(GFXCALL_RENDERSTATE));
    // Mode 10 turns the fog off in the device and asks for opaque black.
    ghw_SetFogMode(10);
    EXPECT_EQ(int64_t(GFXFOG_NONE), Written(GFXRS_FOGVERTEXMODE));
    EXPECT_EQ(0xFF000000u, ghw_Device().desired.fogColor);
}

TEST_F(GhwState, AlphaReferenceSignPicksTheComparison) {
    // The sign chooses the comparison and the magnitude is the reference: -128 gives LESSEQUAL
    // with 128. Zero counts as positive.
    ghw_SetAlphaRef(-128);
    EXPECT_EQ(int64_t(GFXCMP_LESSEQUAL), Written(GFXRS_ALPHAFUNC));
    EXPECT_EQ(128, Written(GFXRS_ALPHAREF));
    ghw_SetAlphaRef(0);
    EXPECT_EQ(int64_t(GFXCMP_GREATER), Written(GFXRS_ALPHAFUNC));
    EXPECT_EQ(0, Written(GFXRS_ALPHAREF));
    EXPECT_EQ(0x80FF0000u, ghw_SetTextureFactor(0x80FF0000u));
}

TEST_F(GhwState, OverrideSlots) {
    // Slots run from 1 to 6, so 0 and 7 are the nearest ones refused.
    EXPECT_EQ(-1, ghw_SetOverride(0, 5));
    EXPECT_EQ(-1, ghw_SetOverride(7, 5));
    int texture;  // stands for a texture handle
    auto* handle = reinterpret_cast<const GTexture*>(&texture);
    intptr_t v = 0;
    // The same handle goes into two slots. Slot 3 is emptied by hand with -1, and slot 4 must be
    // emptied by forgetting the texture.
    EXPECT_EQ(0, ghw_SetOverride(3, reinterpret_cast<intptr_t>(handle)));
    EXPECT_EQ(0, ghw_SetOverride(4, reinterpret_cast<intptr_t>(handle)));
    ASSERT_TRUE(ghw_GetOverride(3, &v));
    EXPECT_EQ(reinterpret_cast<intptr_t>(handle), v);
    EXPECT_EQ(0, ghw_SetOverride(3, -1));
    EXPECT_FALSE(ghw_GetOverride(3, &v));
    // A freed texture leaves no slot behind.
    ghw_ForgetTexture(handle);
    EXPECT_FALSE(ghw_GetOverride(4, &v));
}

TEST_F(GhwState, TexGenModes) {
    struct Case {
        int32_t mode;
        int64_t index, flags;
        bool flagsFirst;
    } cases[] = {
        {3, 1, GFXTTFF_DISABLE, false},
        {8, 2, GFXTTFF_COUNT2, false},
        {9, 2, GFXTTFF_COUNT3, false},
        {12, GFXTSS_TCI_CAMERASPACEPOSITION, GFXTTFF_COUNT2, true},
        {14, GFXTSS_TCI_CAMERASPACEPOSITION, GFXTTFF_COUNT3 | GFXTTFF_PROJECTED, true},
        {17, GFXTSS_TCI_CAMERASPACEREFLECTIONVECTOR, GFXTTFF_COUNT3, true},
        {1, 2, GFXTTFF_DISABLE, false},
    };
    for (const Case& c : cases) {
        Clear();
        ghw_SetTexGen(2, c.mode, nullptr);
        // A changed mode costs two writes, the coordinate index and the transform flags. Their
        // order depends on the mode, and the first recorded call shows it.
        ASSERT_EQ(2u, Calls().size()) << c.mode;
        EXPECT_EQ(c.index, WrittenStage(2, GFXTSS_TEXCOORDINDEX)) << c.mode;
        EXPECT_EQ(c.flags, WrittenStage(2, GFXTSS_TEXTURETRANSFORMFLAGS)) << c.mode;
        EXPECT_EQ(c.flagsFirst ? uint32_t(GFXTSS_TEXTURETRANSFORMFLAGS) : uint32_t(GFXTSS_TEXCOORDINDEX), Calls()[0].b);
    }
    Clear();
    // Mode 1 was the last in the table, so the stage already has it and nothing is written.
    ghw_SetTexGen(2, 1, nullptr);
    EXPECT_TRUE(Calls().empty());
    GfxMatrix m{};
    // A matrix is sent even though the mode is unchanged; the mode cache does not hold it back.
    ghw_SetTexGen(2, 1, &m);
    EXPECT_EQ(1, Count(GFXCALL_TRANSFORM));
    // There are four stages, 0 to 3, so stage 4 is refused.
    EXPECT_EQ(-1, ghw_SetTexGen(4, 2, nullptr));
    // The cache keeps the whole mode: 256 + 3 is not 3, so 3 after it is written.
    ghw_SetTexGen(2, 256 + 3, nullptr);
    Clear();
    ghw_SetTexGen(2, 3, nullptr);
    ASSERT_EQ(2u, Calls().size());
    EXPECT_EQ(1, WrittenStage(2, GFXTSS_TEXCOORDINDEX));
    Clear();
    ghw_SetTexGen(2, 256 + 3, nullptr);
    // 259 is not treated as 3: it selects index 2, the stage's own coordinates, as mode 1 does.
    EXPECT_EQ(2, WrittenStage(2, GFXTSS_TEXCOORDINDEX));
}

// ---- permutations

const int32_t kStage0 = 4, kStage1 = 13;

TEST_F(GhwState, BlendWordBecomesStageSetup) {
    // The word is read by hex digits: 1 is the blend code, 0x20 the alpha code and 0x200 the
    // colour code.
    GPermutation* p = ghw_FindPermutation1(0x221);
    ASSERT_NE(nullptr, p);
    // In the record w[0] is the number of stages and w[1] and w[2] are the blend factors. Each
    // stage then has nine words, with the alpha operation at 0 and its arguments at 2 and 3, the
    // colour operation at 4 and its arguments at 6 and 7. Word 40 tells which variants were
    // chosen.
    const int32_t* w = p->rec.w;
    EXPECT_EQ(1, w[0]);
    EXPECT_EQ(int32_t(GFXBLEND_SRCALPHA), w[1]);
    EXPECT_EQ(int32_t(GFXBLEND_INVSRCALPHA), w[2]);
    EXPECT_EQ(1, w[3]);
    EXPECT_EQ(int32_t(GFXTOP_SELECTARG2), w[kStage0 + 0]);
    EXPECT_EQ(int32_t(GFXTA_TEXTURE), w[kStage0 + 2]);
    EXPECT_EQ(int32_t(GFXTA_DIFFUSE), w[kStage0 + 3]);
    EXPECT_EQ(int32_t(GFXTOP_SELECTARG2), w[kStage0 + 4]);
    EXPECT_EQ(int32_t(GFXTA_TFACTOR), w[kStage0 + 6]);
    EXPECT_EQ(int32_t(GFXTA_DIFFUSE), w[kStage0 + 7]);
    EXPECT_EQ(0, w[40]);
    // The setup went to the device; stage 1 is off.
    EXPECT_EQ(int64_t(GFXTOP_SELECTARG2), WrittenStage(0, GFXTSS_COLOROP));
    EXPECT_EQ(int64_t(GFXTOP_DISABLE), WrittenStage(1, GFXTSS_COLOROP));

    GPermutation* none = ghw_FindPermutation1(0x001);  // colour code 0 has no variants
    ASSERT_NE(nullptr, none);
    // A code without variants still yields a permutation, with the colour operation left at 0.
    EXPECT_EQ(0, none->rec.w[kStage0 + 4]);
}

TEST_F(GhwState, SearchTakesTheFirstVariantTheDeviceAccepts) {
    // The device refuses the texture factor as first colour argument: colour variant 0,
    // SELECTARG2(TFACTOR, DIFFUSE), fails and variant 1, SELECTARG1(DIFFUSE, TFACTOR), is taken.
    gfxnull_Config().validate = [](GfxDevice* d, uint32_t*) {
        return d->GetTextureStageState(0, GFXTSS_COLORARG1) == GFXTA_TFACTOR ? GFX_ERR_UNSUPPORTEDCOLOROPERATION
                                                                             : GFX_OK;
    };
    GPermutation* p = ghw_FindPermutation1(0x221);
    ASSERT_NE(nullptr, p);
    EXPECT_EQ(int32_t(GFXTOP_SELECTARG1), p->rec.w[kStage0 + 4]);
    EXPECT_EQ(int32_t(GFXTA_DIFFUSE), p->rec.w[kStage0 + 6]);
    // The lowest hex digit holds the colour variant, here 1; the alpha and blend digits stay 0
    // because their first variants were accepted.
    EXPECT_EQ(0x001, p->rec.w[40]);
    // Nothing accepted at all: the first variants, index 0.
    gfxnull_Config().validate = [](GfxDevice*, uint32_t*) { return GFX_ERR_CONFLICTINGRENDERSTATE; };
    GPermutation* q = ghw_FindPermutation1(0x531);
    // The search never comes back empty-handed: if the device refuses all combinations, the first
    // one is used anyway.
    ASSERT_NE(nullptr, q);
    EXPECT_EQ(0, q->rec.w[40]);
    EXPECT_EQ(int32_t(GFXTOP_MODULATE2X), q->rec.w[kStage0 + 4]);
}

TEST_F(GhwState, CacheKeysAndLimits) {
    GPermutation* a = ghw_FindPermutation1(0x221);
    EXPECT_EQ(a, ghw_FindPermutation1(0x221 | 0x100000));  // no-z-write is not part of the key
    GPermutation* two = ghw_FindPermutation2(0x221, 0);
    ASSERT_NE(nullptr, two);
    EXPECT_NE(a, two);
    EXPECT_EQ(2, two->rec.w[0]);
    EXPECT_EQ(two, ghw_FindPermutation2(0x221, 0));
    // The second texture's word is part of the key, so another one makes another entry.
    EXPECT_NE(two, ghw_FindPermutation2(0x221, 7));

    GPermRecord custom{};
    custom.w[0] = 1;
    custom.w[kStage0 + 4] = 26;  // any raw value
    GPermutation* c = ghw_FindPermutationCustom(custom);
    ASSERT_NE(nullptr, c);
    // A custom record has no blend word to be found by, so its key is -1 and the second lookup
    // finds it by its contents.
    EXPECT_EQ(-1, c->key);
    EXPECT_EQ(c, ghw_FindPermutationCustom(custom));

    // Starts from an empty cache so that the loop fills it exactly. One more new word then gets
    // null, while words already cached keep working.
    ghw_ClearPermutations();
    for (uint32_t b = 0; b < GPERM_CACHE_MAX; ++b) ASSERT_NE(nullptr, ghw_FindPermutation1(b));
    EXPECT_EQ(nullptr, ghw_FindPermutation1(GPERM_CACHE_MAX));
    EXPECT_NE(nullptr, ghw_FindPermutation1(5));  // a cached word is still found
}

TEST_F(GhwState, BlendOverrideAndForcedWrites) {
    GPermRecord rec{};
    rec.w[0] = 1;
    ghw_BuildBlendVariant(1, 0, &rec);
    // Slot 6 replaces the record's blend by blend code 2, ONE and ONE, although the record was
    // built with code 1.
    ghw_SetOverride(6, 2);
    ghw_ApplyPermutation(rec);
    EXPECT_EQ(int64_t(GFXBLEND_ONE), Written(GFXRS_SRCBLEND));
    EXPECT_EQ(int64_t(GFXBLEND_ONE), Written(GFXRS_DESTBLEND));
    ghw_SetOverride(6, -1);
    Clear();
    // The first apply has to restore the record's own blend after the override. The second finds
    // it in place.
    ghw_ApplyPermutation(rec);
    ghw_ApplyPermutation(rec);
    int blendWrites = 0;
    for (const GfxCall& c : Calls()) blendWrites += c.op == GFXCALL_RENDERSTATE && c.a == GFXRS_SRCBLEND;
    EXPECT_EQ(1, blendWrites);  // the second apply changed nothing
    // Forcing writes the blend even though the device already has it.
    ghw_Device().forceBlend = 1;
    Clear();
    ghw_ApplyPermutation(rec);
    EXPECT_EQ(int64_t(GFXBLEND_SRCALPHA), Written(GFXRS_SRCBLEND));
    EXPECT_EQ(1, Written(GFXRS_ALPHABLENDENABLE));
}

// A device made anew knows nothing of the blend the last one had: the first permutation writes it.
TEST_F(GhwState, NewDeviceGetsTheBlendWrittenAgain) {
    GPermRecord rec{};
    rec.w[0] = 1;
    ghw_BuildBlendVariant(2, 0, &rec);
    ghw_ApplyPermutation(rec);
    ASSERT_EQ(int64_t(GFXBLEND_ONE), Written(GFXRS_DESTBLEND));
    ghw_DestroyDevice();
    ASSERT_EQ(0, Create());
    // Drops the writes made by creating the device, so those checked below come from applying the
    // permutation.
    Clear();
    ghw_ApplyPermutation(rec);
    EXPECT_EQ(1, Written(GFXRS_ALPHABLENDENABLE));
    EXPECT_EQ(int64_t(GFXBLEND_ONE), Written(GFXRS_SRCBLEND));
    EXPECT_EQ(int64_t(GFXBLEND_ONE), Written(GFXRS_DESTBLEND));
}

TEST_F(GhwState, BuildersAnswerLastAndLeaveUnknownCodesAlone) {
    GPermRecord rec{};
    struct Case {
        bool (*build)(int32_t, int32_t, int32_t, GPermRecord*);
        int32_t code, variants;
    } cases[] = {
        {ghw_BuildAlphaVariant, 0x00, 4},   {ghw_BuildAlphaVariant, 0xE0, 1},   {ghw_BuildAlphaVariant, -1, 2},
        {ghw_BuildAlphaVariant, 0x70, 0},   {ghw_BuildColorVariant, 0x200, 9},  {ghw_BuildColorVariant, 0xA00, 0},
        {ghw_BuildColorVariant, 0x1000, 1}, {ghw_BuildColorVariant, 0x2000, 1},
    };
    for (const Case& c : cases) {
        // A builder answers true when the variant asked for is the last one, which is how the
        // search knows when to stop. Each earlier variant must answer false.
        for (int32_t v = 0; v < c.variants - 1; ++v) EXPECT_FALSE(c.build(c.code, v, 1, &rec)) << c.code << " " << v;
        // Cleared so that a code without variants can be seen to leave the stage words at 0.
        std::memset(&rec, 0, sizeof rec);
        EXPECT_TRUE(c.build(c.code, std::max(c.variants - 1, 0), 1, &rec)) << c.code;
        // A number past the end also answers true, so a loop over variants ends even if it
        // overshoots.
        EXPECT_TRUE(c.build(c.code, c.variants + 3, 1, &rec)) << c.code;
        if (c.variants == 0) {
            EXPECT_EQ(0, rec.w[kStage1 + 0] | rec.w[kStage1 + 4]) << c.code;
        }
    }
    // The stage input: TEXTURE in stage 0, CURRENT later, TEXTURE everywhere with bit 31.
    ghw_BuildAlphaVariant(0x30, 0, 0, &rec);
    EXPECT_EQ(int32_t(GFXTA_TEXTURE), rec.w[kStage0 + 2]);
    ghw_BuildAlphaVariant(0x30, 0, 1, &rec);
    EXPECT_EQ(int32_t(GFXTA_CURRENT), rec.w[kStage1 + 2]);
    ghw_BuildAlphaVariant(int32_t(0x80000030u), 0, 1, &rec);
    EXPECT_EQ(int32_t(GFXTA_TEXTURE), rec.w[kStage1 + 2]);
    ghw_BuildColorVariant(int32_t(0x80000001u), 0, 1, &rec);
    EXPECT_EQ(int32_t(GFXTA_TEXTURE | GFXTA_ALPHAREPLICATE), rec.w[kStage1 + 7]);
    // Blend code 2 has three variants, codes 14 and 15 none.
    EXPECT_FALSE(ghw_BuildBlendVariant(2, 1, &rec));
    EXPECT_TRUE(ghw_BuildBlendVariant(2, 2, &rec));
    // The marker 77 shows that an unknown blend code leaves the record alone while still answering
    // that it is done.
    rec.w[1] = 77;
    EXPECT_TRUE(ghw_BuildBlendVariant(14, 0, &rec));
    EXPECT_EQ(77, rec.w[1]);
}

TEST_F(GhwState, ForcedRowsOfAnAdapter) {
    // The adapter is identified while a device is created, so the old device goes first and the
    // new identity is set in between. The fixture's TearDown resets the configuration.
    ghw_DestroyDevice();
    gfxnull_Config().adapters[0].identifier.vendorId = 0x1002;
    gfxnull_Config().adapters[0].identifier.deviceId = 0x4C42;  // table ATI-B
    ASSERT_EQ(0, Create());
    GPermutation* p = ghw_FindPermutation1(0x251);
    ASSERT_NE(nullptr, p);
    // The forced row picks colour variant 8 outright, although the null device would have accepted
    // variant 0.
    EXPECT_EQ(0x8, p->rec.w[40]);
    EXPECT_EQ(int32_t(GFXTOP_MODULATE), p->rec.w[kStage0 + 4]);  // colour 0x200 variant 8: MODULATE(TEXTURE, DIFFUSE)
    EXPECT_EQ(int32_t(GFXTA_TEXTURE), p->rec.w[kStage0 + 6]);
    EXPECT_EQ(1, CountOf(Log(), "Forced Permutation Match S\n"));

    ghw_DestroyDevice();
    gfxnull_Config().adapters[0].identifier.vendorId = 0x121A;
    gfxnull_Config().adapters[0].identifier.deviceId = 2;  // table 3DFX-A (no GUID of the B list)
    ASSERT_EQ(0, Create());
    GPermutation* d = ghw_FindPermutation2(0x600, 0);
    ASSERT_NE(nullptr, d);
    // Two textures normally take two stages, as in the cache test; this adapter's row turns the
    // same kind of request into three.
    EXPECT_EQ(3, d->rec.w[0]);  // three-stage detail on this adapter
}

TEST_F(GhwState, TwoTextureSearchRefusesCurrentFirstArgumentWhereFlagged) {
    ghw_Device().noCurrentFirstArg = 1;
    GPermutation* p = ghw_FindPermutation2(0x431, 0);
    ASSERT_NE(nullptr, p);
    EXPECT_NE(int32_t(GFXTA_CURRENT), p->rec.w[kStage1 + 6]);
    ghw_Device().noCurrentFirstArg = 0;
    // Uses another word than above because 0x431 is already cached with the result found under the
    // flag.
    GPermutation* q = ghw_FindPermutation2(0x432, 0);
    ASSERT_NE(nullptr, q);
    EXPECT_EQ(int32_t(GFXTA_CURRENT), q->rec.w[kStage1 + 6]);
    EXPECT_EQ(int32_t(GFXTOP_MODULATE2X), q->rec.w[kStage1 + 4]);
}

TEST(GhwTables, SettersFillTheirSlotAndIgnoreOthers) {
    ghw_Reset();
    // Stands in for a texture by its address; the setter stores the pointer and the test compares
    // it.
    alignas(8) static uint8_t fakeTexture[8];
    GTexture* const texture = reinterpret_cast<GTexture*>(fakeTexture);
    const GfxMatrix zero{};
    GfxMatrix marked{};
    // One element that is not 0 is enough to tell this matrix from the zeroed ones.
    marked.m[3][3] = 7.0f;
    for (int32_t slot : std::initializer_list<int32_t>{0, 9, GHW_SYS_TEXTURES - 1, GHW_SYS_TEXTURES, -1})
        ghw_SetSysTexture(slot, texture);
    for (int32_t index : std::initializer_list<int32_t>{1, GHW_TEX_MATRICES - 1, GHW_TEX_MATRICES, -1})
        ghw_SetTexMatrix(index, marked);
    // Goes through the whole table and not just the slots set, so a write from an index out of
    // range that landed in another slot would show.
    for (int32_t i = 0; i < GHW_SYS_TEXTURES; ++i)
        EXPECT_EQ(i == 0 || i == 9 || i == GHW_SYS_TEXTURES - 1 ? texture : nullptr, ghw_State.sysTextures[i]) << i;
    for (int32_t i = 0; i < GHW_TEX_MATRICES; ++i)
        EXPECT_EQ(0, std::memcmp(i == 1 || i == GHW_TEX_MATRICES - 1 ? &marked : &zero, &ghw_State.texMatrices[i],
                                 sizeof(GfxMatrix)))
            << i;
    for (uint8_t mode : ghw_State.stageTexGenMode) EXPECT_EQ(0, mode);
    ghw_SetSysTexture(9, nullptr);
    EXPECT_EQ(nullptr, ghw_State.sysTextures[9]);
    ghw_Reset();
}

}  // namespace
