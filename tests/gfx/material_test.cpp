/*
 * Builds materials on a null device that records the calls it gets, then checks what selecting
 * them sends. A typical test starts the device, creates textures and materials, clears the log,
 * selects with a set of flags and reads back the last value of a state or the list of texture
 * calls. A read-back of -1 means that nothing was sent since the clear, so where the clear stands
 * decides what a check proves. Overrides, system texture slots and the permutation cache are
 * shared by the materials of a test, so the order of steps matters. The closing tests cover
 * creation without a device and the table of function pointers.
 */
#include "gfx/material.h"

#include <gtest/gtest.h>

#include "gfx/draw2d.h"
#include "gfx/texture.h"
#include "objects_fixture.h"

namespace {

class Materials : public gfxtest::LayerTest {
protected:
    GTexture* Tex(const char* name, uint32_t flags = 0) {
        // Four zero texels are exactly the 2x2 image passed below; the tests look at bindings and
        // frame stamps, not at pixels.
        static const uint32_t px[4] = {};
        return ghw_TextureCreateFromPixels(name, px, 2, 2, 0, flags);
    }
    // Stage -> whether SetTexture gave it a texture, for every SetTexture call since the clear.
    std::vector<std::pair<uint32_t, uint32_t>> TextureCalls() const {
        std::vector<std::pair<uint32_t, uint32_t>> out;
        for (const GfxCall& c : Calls())
            if (c.op == GFXCALL_TEXTURE) out.emplace_back(c.a, c.b);
        return out;
    }
};

using Pairs = std::vector<std::pair<uint32_t, uint32_t>>;

}  // namespace

TEST_F(Materials, BindsOnlyTheStagesTheDeviceHas) {
    // The lambda lowers the adapter's limit to two stages, so of the four textures given to the
    // material just the first two may be bound.
    Start(GFX_BACKEND_NULL, 64, 48, [](GfxNullAdapter& a) { a.caps.maxSimultaneousTextures = 2; });
    GTexture* t[4] = {Tex("a"), Tex("b"), Tex("c"), Tex("d")};
    GPermRecord rec{};
    rec.w[0] = 1;
    GMaterial* m = ghw_MaterialCreateCustom3(t, &rec, 0, 0);
    ASSERT_NE(nullptr, m);
    ClearCalls();
    EXPECT_EQ(0, ghw_MaterialSelect(m, 0));
    // Stages 2 and 3 must get no call at all, not even one that clears them. On the default
    // adapter, as in the next test, empty stages do get a call with 0.
    EXPECT_EQ((Pairs{{0, 1}, {1, 1}}), TextureCalls());
}

TEST_F(Materials, OverrideSlotReplacesAStageTexture) {
    Start(GFX_BACKEND_NULL);
    GTexture* forced = Tex("forced");
    GMaterial* m = ghw_MaterialCreate(Tex("own"), 0x221);
    // The override value is an integer, so the texture pointer travels as intptr_t. Slot 3 shows
    // up on stage 1: the pair {1, 1} below turns into {1, 0} once the override is gone.
    ASSERT_EQ(0, ghw_SetOverride(3, reinterpret_cast<intptr_t>(forced)));
    ClearCalls();
    // A stale number is planted so that the stamp written by the select can be told from what was
    // there before.
    forced->lastFrame = 12345;
    ghw_MaterialSelect(m, 0);
    EXPECT_EQ((Pairs{{0, 1}, {1, 1}, {2, 0}, {3, 0}}), TextureCalls());
    EXPECT_EQ(ghw_FrameCounter(), forced->lastFrame) << "the forced texture is the one stamped";
    ghw_TextureFree(forced);  // freeing clears the override
    ClearCalls();
    ghw_MaterialSelect(m, 0);
    EXPECT_EQ((Pairs{{0, 1}, {1, 0}, {2, 0}, {3, 0}}), TextureCalls());
}

TEST_F(Materials, TexGenPlainAndOwnModes) {
    Start(GFX_BACKEND_NULL);
    GMaterial* plain = ghw_MaterialCreatePlain(nullptr, 0x221);
    GMaterial* own = ghw_MaterialCreate(nullptr, 0x221);
    // Selecting the plain material first brings the stages to a known state; the clear after it
    // makes sure a -1 speaks for the next select alone.
    ghw_MaterialSelect(plain, 0);
    ClearCalls();
    ghw_MaterialSelect(own, 0);
    EXPECT_EQ(-1, LastStageState(0, GFXTSS_TEXCOORDINDEX)) << "no modes set: stages left alone";
    // The first argument is the stage and the second the mode: mode 2 on stage 1 reads coordinate
    // set 0, where a plain material has stage 1 read set 1.
    own->SetTexGen(1, 2, 0);
    own->SetTexGen(7, 3, 0);  // ignored
    ghw_MaterialSelect(own, 0);
    EXPECT_EQ(0, LastStageState(1, GFXTSS_TEXCOORDINDEX)) << "mode 2 takes coordinate set 0";
    ClearCalls();
    ghw_MaterialSelect(plain, 0);
    EXPECT_EQ(1, LastStageState(1, GFXTSS_TEXCOORDINDEX)) << "plain puts stage 1 back on its own set";
    // A non-zero entry here beats the material's own mode. The log is not cleared before the next
    // select, so the 1 may still be the plain material's; without the override, mode 2 would have
    // sent a 0 after it.
    ghw_State.stageTexGenMode[1] = 3;
    ghw_MaterialSelect(own, 0);
    EXPECT_EQ(1, LastStageState(1, GFXTSS_TEXCOORDINDEX)) << "the stage override wins: mode 3 takes set 1";
    // The entry lives in the shared ghw_State, not in the material, so it would bend later selects
    // if it stayed set.
    ghw_State.stageTexGenMode[1] = 0;
}

TEST_F(Materials, FlagsBecomeCachedStates) {
    Start(GFX_BACKEND_NULL);
    GMaterial* m = ghw_MaterialCreate(Tex("clamped point", GTEX_CLAMP | GTEX_POINT), 0x221);
    ClearCalls();
    // Filter and addressing come from the texture's creation flags, while depth writing, depth
    // test and culling follow from the bits passed to the select.
    ghw_MaterialSelect(m, 0x300000);
    EXPECT_EQ(GFXTEXF_POINT, LastStageState(0, GFXTSS_MINFILTER));
    EXPECT_EQ(GFXTADDRESS_CLAMP, LastStageState(0, GFXTSS_ADDRESSU));
    EXPECT_EQ(0, LastRenderState(GFXRS_ZWRITEENABLE));
    EXPECT_EQ(GFXCMP_ALWAYS, LastRenderState(GFXRS_ZFUNC));
    EXPECT_EQ(GFXCULL_CCW, LastRenderState(GFXRS_CULLMODE));
    ClearCalls();
    // Depth writing and culling must both come out different from the select before, which shows
    // that a material does not hang on to earlier select flags.
    ghw_MaterialSelect(m, 0x400000 | 0x40000 | 0x20000);
    EXPECT_EQ(1, LastRenderState(GFXRS_ZWRITEENABLE));
    EXPECT_EQ(GFXCULL_NONE, LastRenderState(GFXRS_CULLMODE));
    EXPECT_EQ(1, LastRenderState(GFXRS_ALPHATESTENABLE));
    EXPECT_EQ(1, LastRenderState(GFXRS_FOGENABLE));
}

TEST_F(Materials, LightingSources) {
    Start(GFX_BACKEND_NULL);
    GMaterial* m = ghw_MaterialCreate(nullptr, 0x221);
    // The three sources are given in the order diffuse, emissive, ambient, as the checks below
    // read them back.
    m->SetLighting(5, GFXMCS_COLOR1, GFXMCS_COLOR2, GFXMCS_MATERIAL);
    ClearCalls();
    ghw_MaterialSelect(m, 0);
    EXPECT_EQ(1, LastRenderState(GFXRS_LIGHTING));
    EXPECT_EQ(GFXMCS_COLOR1, LastRenderState(GFXRS_DIFFUSEMATERIALSOURCE));
    EXPECT_EQ(GFXMCS_COLOR2, LastRenderState(GFXRS_EMISSIVEMATERIALSOURCE));
    EXPECT_EQ(GFXMCS_MATERIAL, LastRenderState(GFXRS_AMBIENTMATERIALSOURCE));
    ClearCalls();
    // This bit switches lighting off for one select without touching the settings stored in the
    // material.
    ghw_MaterialSelect(m, 0x10000000);
    EXPECT_EQ(0, LastRenderState(GFXRS_LIGHTING));
    // Copying from null drops the material's lighting: the next select sends lighting as 0 and
    // leaves the diffuse source unsent, hence the -1.
    m->CopyLighting(nullptr);
    ClearCalls();
    ghw_MaterialSelect(m, 0);
    EXPECT_EQ(0, LastRenderState(GFXRS_LIGHTING));
    EXPECT_EQ(-1, LastRenderState(GFXRS_DIFFUSEMATERIALSOURCE));
}

TEST_F(Materials, SystemSlotsCustomRecordsAndFreeing) {
    Start(GFX_BACKEND_NULL);
    GTexture* slotTex = Tex("slot");
    // The material is created from the slot number 7 and never sees the texture pointer, so the
    // new frame stamp below proves that the select went through the slot.
    ghw_State.sysTextures[7] = slotTex;
    GMaterial* sys = ghw_MaterialCreateSysPlain(7, 0x221);
    slotTex->lastFrame = 999;
    ghw_MaterialSelect(sys, 0);
    EXPECT_EQ(ghw_FrameCounter(), slotTex->lastFrame);

    GPermRecord rec{};
    rec.w[0] = 1;
    const GfxShaderProgram program{"vec4 gfx_ps() { return v_diffuse; }"};
    uint32_t shader = 0;
    ASSERT_EQ(GFX_OK, ghw_GetDevice()->CreatePixelShader(&program, &shader));
    // Both materials start from the same record, but here the shader handle is written into the
    // permutation's own copy. The two records then differ, so a and b must not share an entry.
    GMaterial* a = ghw_MaterialCreateCustom2PS(nullptr, nullptr, &rec, shader, 0);
    GMaterial* b = ghw_MaterialCreateCustom(nullptr, &rec, 0);
    ASSERT_NE(nullptr, a);
    EXPECT_EQ(int32_t(shader), a->permutation->rec.w[GHW_PERM_PIXEL_SHADER]);
    EXPECT_EQ(0, rec.w[GHW_PERM_PIXEL_SHADER]) << "the caller's record is copied";
    EXPECT_EQ(-1, b->second);
    EXPECT_NE(a->permutation, b->permutation);
    ClearCalls();
    ghw_MaterialSelect(a, 0);
    // The whole log is searched because the position of the shader call among the others is not
    // part of the rule.
    bool shaderSet = false;
    for (const GfxCall& c : Calls()) shaderSet = shaderSet || (c.op == GFXCALL_PIXELSHADER && c.a == shader);
    EXPECT_TRUE(shaderSet);

    // A local int gives a non-null pointer that no material was created at. It is far smaller than
    // a GMaterial, so the handle has to be refused without relying on its fields.
    int fake = 0;
    EXPECT_EQ(GHW_ERR_BADHANDLE, ghw_MaterialFree(reinterpret_cast<GMaterial*>(&fake)));
    EXPECT_EQ(GHW_ERR_BADHANDLE, ghw_MaterialSelect(nullptr, 0));
    EXPECT_EQ(0, ghw_MaterialFree(sys));
    EXPECT_TRUE(ghw_TextureValid(slotTex)) << "freeing a material keeps its textures";
    // Materials a and b are still alive here; this call has to release them, empty the system
    // slots and drop the permutations in one go.
    ghw_MaterialFreeAll();
    EXPECT_EQ(nullptr, ghw_State.sysTextures[7]);
    EXPECT_EQ(0, ghw_LiveCount(GHW_KIND_MATERIAL));
    EXPECT_EQ(0, ghw_PermutationCount());
}

TEST_F(Materials, SetCustomGivesTheNewIndexOrAppliesAKnownRecord) {
    Start(GFX_BACKEND_NULL);
    GMaterial* m = ghw_MaterialCreate(nullptr, 0x221);
    // New entries go at the end of the cache, so the count before the call is the index the new
    // entry gets: with 1 entry present, the answer is 1.
    const int32_t before = ghw_PermutationCount();
    GPermRecord rec{};
    rec.w[0] = 1;
    rec.w[4] = GFXTOP_SELECTARG2;  // stage 0 alpha operation
    EXPECT_EQ(before, m->SetCustom(rec, 0x700000)) << "a new record answers with its entry's index";
    EXPECT_EQ(-1, m->second);
    EXPECT_EQ(0x700000u, m->blend);
    GPermutation* entry = m->permutation;
    ASSERT_NE(nullptr, entry);
    EXPECT_EQ(-1, entry->key);

    ClearCalls();
    GMaterial* again = ghw_MaterialCreate(nullptr, 0x221);
    // No select follows, so the alpha operation checked below has to reach the device from
    // SetCustom itself.
    EXPECT_EQ(0, again->SetCustom(rec, 0)) << "a known record is applied";
    EXPECT_EQ(entry, again->permutation);
    EXPECT_EQ(GFXTOP_SELECTARG2, LastStageState(0, GFXTSS_ALPHAOP));

    // Fills the cache to its limit. Each filler carries a different non-zero w[39], so none
    // matches an earlier one and every call adds an entry.
    for (int32_t i = ghw_PermutationCount(); i < GPERM_CACHE_MAX; ++i) {
        GPermRecord filler{};
        filler.w[39] = i + 1;
        ASSERT_NE(nullptr, ghw_FindPermutationCustom(filler));
    }
    GPermRecord other{};
    // The value 2 matches neither rec, which has 1 here, nor the fillers, which have 0, so the
    // lookup needs a new entry and finds no room.
    other.w[0] = 2;
    EXPECT_EQ(-1, again->SetCustom(other, 0)) << "a full cache leaves the material without a permutation";
    EXPECT_EQ(nullptr, again->permutation);
}

// Uses plain TEST instead of the fixture, so no device is started; the first check makes sure that
// none is left over from another test.
TEST(MaterialsWithoutDevice, CreationGivesNone) {
    EXPECT_EQ(nullptr, ghw_GetDevice());
    EXPECT_EQ(nullptr, ghw_MaterialCreate(nullptr, 0x221));
    EXPECT_EQ(nullptr, ghw_MaterialCreateSysPlain(0, 0x221));
}

TEST_F(Materials, InterfaceTableSlots) {
    Start(GFX_BACKEND_NULL);
    Ghw table;
    int keep = 0;
    // Every slot first points at a local marker, which makes a slot the call left alone
    // distinguishable from one it wrote.
    for (void*& s : table.slot) s = &keep;
    ASSERT_EQ(0, ghw_GetInterface(&table, GHW_INTERFACE_VERSION));
    const std::pair<int, void*> filled[] = {
        {15, reinterpret_cast<void*>(&ghw_TextureCreateFromFile)},
        {20, reinterpret_cast<void*>(&ghw_TextureFree)},
        {21, reinterpret_cast<void*>(&ghw_MaterialCreate)},
        {23, reinterpret_cast<void*>(&ghw_MaterialCreate2)},
        {25, reinterpret_cast<void*>(&ghw_MaterialSelect)},
        {29, reinterpret_cast<void*>(&ghw_SetDrawColor)},
        {39, reinterpret_cast<void*>(&ghw_DrawLine)},
        {42, reinterpret_cast<void*>(&ghw_DrawPrimitive)},
        {44, reinterpret_cast<void*>(&ghw_DrawTexturedRect)},
    };
    for (auto [slot, fn] : filled) EXPECT_EQ(fn, table.slot[slot]) << "slot " << slot;
    for (int slot = 0; slot < GHW_INTERFACE_SLOTS; ++slot) {
        // These three slots must still hold the marker, and the comparison works both ways: any
        // other slot that still holds it fails too.
        bool unfilled = slot == 13 || slot == 22 || slot == 24;
        EXPECT_EQ(unfilled, table.slot[slot] == &keep) << "slot " << slot;
    }
    // Calls through the table with the signature of ghw_MaterialSelect; the bad-handle answer
    // shows that the entry really works as that function.
    auto select = reinterpret_cast<int32_t (*)(GMaterial*, uint32_t)>(table.slot[25]);
    EXPECT_EQ(GHW_ERR_BADHANDLE, select(nullptr, 0));
}
