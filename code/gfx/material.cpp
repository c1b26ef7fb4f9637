// Materials and their selection.
#include "gfx/material.h"

#include "gfx/draw2d.h"
#include "gfx/texture.h"

namespace {
// Head of an intrusive list of the live materials, newest first. The constructor links each one in
// and the destructor takes it out, so membership here is what Validate means by a live material.
GMaterial* g_materials = nullptr;
// Stored as given. BindTextures maps it to two, three or four stages, so any value below 3 still
// binds two.
int32_t g_stages = 2;

// Index 0 stands for "no matrix", so entry 0 of the table can't be reached from a material. An
// index past the table also yields none.
const GfxMatrix* texMatrix(uint8_t index) {
    return index > 0 && index < GHW_TEX_MATRICES ? &ghw_State.texMatrices[index] : nullptr;
}

// The texture of a stage before overrides: a system slot or the material's own.
GTexture* stageTexture(const GMaterial& m, int stage) {
    if (!(m.flagBits & GMAT_SYS_TEXTURES)) return m.textures[stage];
    int32_t slot = m.slots[stage];
    // A slot outside the table gives null, which BindTextures turns into an empty stage. Slot 0 is
    // a real slot, not a way of saying "none".
    return slot >= 0 && slot < GHW_SYS_TEXTURES ? ghw_State.sysTextures[slot] : nullptr;
}

void setStageTexGen(int stage, uint8_t mode, uint8_t matrix) { ghw_SetTexGen(stage, mode, texMatrix(matrix)); }

// Material creation shares one shape: make it, set its textures, optionally the plain
// texture-coordinate mode, then its blend.
template <class Setup>
GMaterial* make(bool plain, Setup setup) {
    // Without a device nothing is allocated and the caller gets null. Each setup passed in sets
    // its textures before its blend, because the blend setters bind the textures at once.
    if (!ghw_GetDevice()) return nullptr;
    GMaterial* m = new GMaterial();
    if (plain) m->SetTexGenAll(1, 0);
    setup(m);
    return m;
}

// Passing slots switches the material to system textures; otherwise the four pointers are used.
// The record is copied so that writing the pixel shader leaves the caller's own untouched. With
// withShader set, a pixelShader of 0 overwrites the shader the record carried.
GMaterial* makeCustom(GTexture* const textures[4], const int32_t* slots, const GPermRecord* record,
                      uint32_t pixelShader, bool withShader, uint32_t blend) {
    if (!record) return nullptr;
    return make(true, [&](GMaterial* m) {
        if (slots) m->SetSysTextures(slots[0], slots[1], slots[2], slots[3]);
        for (int s = 0; s < 4 && textures; ++s) m->SetTexture(s, textures[s]);
        GPermRecord copy = *record;
        if (withShader) copy.w[GHW_PERM_PIXEL_SHADER] = static_cast<int32_t>(pixelShader);
        m->SetCustom(copy, blend);
    });
}
}  // namespace

GMaterial::GMaterial() : head(GHW_KIND_MATERIAL) {
    next = g_materials;
    g_materials = this;
}

// Textures and the permutation are only pointed at, so they outlive the material.
GMaterial::~GMaterial() {
    // The 2D draws never select a material that is gone.
    if (GMaterial* drawing = ghw_SetDrawMaterial(nullptr); drawing != this) ghw_SetDrawMaterial(drawing);
    // Walking the links by address treats the head and a later entry alike: *p is whichever
    // pointer leads to this material.
    for (GMaterial** p = &g_materials; *p; p = &(*p)->next)
        if (*p == this) {
            *p = next;
            break;
        }
}

// Compares addresses and never reads through the argument, so a pointer to a deleted material can
// be tested. It can't tell a deleted material from a new one placed at the same address.
bool GMaterial::Validate(const GMaterial* material) {
    for (GMaterial* m = g_materials; m; m = m->next)
        if (m == material) return true;
    return false;
}

// Also touches the device: BindTextures puts this material's textures on it right away, not just
// at the next Select. A texture set afterwards waits for the next bind.
void GMaterial::SetBlend(uint32_t blendWord) {
    blend = blendWord;
    second = 0;
    BindTextures();
    permutation = ghw_FindPermutation1(blendWord);
}

void GMaterial::SetBlend2(uint32_t blendWord, int32_t key) {
    blend = blendWord;
    second = key;
    BindTextures();
    permutation = ghw_FindPermutation2(blendWord, key);
}

int32_t GMaterial::SetCustom(const GPermRecord& record, uint32_t blendWord) {
    blend = blendWord;
    second = -1;
    BindTextures();
    // Taken before the lookup, which may append; comparing counts is how a new entry is told from
    // a found one. With 12 entries, a new record makes 13 and returns 12, while a known one leaves
    // 12, is applied and returns 0.
    const int32_t entries = ghw_PermutationCount();
    permutation = ghw_FindPermutationCustom(record);
    if (!permutation) return -1;
    if (ghw_PermutationCount() > entries) return entries;  // appended: its index
    ghw_ApplyPermutation(permutation->rec);
    return 0;
}

// From here on stageTexture ignores the textures array, and SetTexture doesn't switch it back.
void GMaterial::SetSysTextures(int32_t s0, int32_t s1, int32_t s2, int32_t s3) {
    flagBits |= GMAT_SYS_TEXTURES;
    slots[0] = s0;
    slots[1] = s1;
    slots[2] = s2;
    slots[3] = s3;
}

void GMaterial::SetTexture(int32_t stage, GTexture* texture) {
    if (stage >= 0 && stage < 4) textures[stage] = texture;
}

void GMaterial::SetTexGen(int32_t stage, int32_t mode, int32_t matrix) {
    if (stage < 0 || stage > 3) return;
    // Both values are cut to a byte, so a matrix of 256 would become 0, meaning none.
    texGenMode[stage] = static_cast<uint8_t>(mode);
    texGenMatrix[stage] = static_cast<uint8_t>(matrix);
}

void GMaterial::SetTexGenAll(int32_t mode, int32_t matrix) {
    for (int s = 0; s < 4; ++s) SetTexGen(s, mode, matrix);
}

void GMaterial::SetLighting(int32_t enable, uint8_t diffuse, uint8_t emissive, uint8_t ambient) {
    flagBits |= GMAT_LIGHTING;
    lighting[0] = enable ? 1 : 0;
    lighting[1] = diffuse;
    lighting[2] = emissive;
    lighting[3] = ambient;
}

// Null still sets the flag, so Select then turns lighting off on the device instead of leaving it
// as it was. The three source bytes are kept.
void GMaterial::CopyLighting(const uint8_t* bytes) {
    flagBits |= GMAT_LIGHTING;
    if (bytes) {
        for (int i = 0; i < 4; ++i) lighting[i] = bytes[i];
    } else {
        lighting[0] = 0;
    }
}

int32_t GMaterial::BindTextures() {
    GfxDevice* dev = ghw_GetDevice();
    if (!dev) return -1;
    GhwStateBlock& desired = ghw_Device().desired;
    // A g_stages of 2 gives 2, 3 gives 3, and 4 or more gives 4.
    int stages = 2 + (g_stages > 2) + (g_stages > 3);
    for (int s = 0; s < stages; ++s) {
        GTexture* t = stageTexture(*this, s);
        intptr_t forced = 0;
        // Overrides 2 to 5 replace the textures of stages 0 to 3. One set to null empties its
        // stage.
        if (ghw_GetOverride(2 + s, &forced)) t = reinterpret_cast<GTexture*>(forced);
        // An empty stage keeps the filter and clamp values the previous texture left in the state
        // block.
        if (!t) {
            dev->SetTexture(static_cast<uint32_t>(s), nullptr);
            continue;
        }
        t->MarkUsed(ghw_FrameCounter());
        dev->SetTexture(static_cast<uint32_t>(s), t->texture);
        desired.filter[s] = (t->flags & GTEX_POINT) ? 0 : 1;
        desired.clamp[s] = (t->flags & GTEX_CLAMP) ? 1 : 0;
    }
    return 0;
}

// BindTextures has to run first: it writes the clamp values from the texture flags, and the flag
// bits further down may then raise them.
int32_t GMaterial::Select(uint32_t extraFlags) {
    BindTextures();
    GfxDevice* dev = ghw_GetDevice();
    GhwDevice& gd = ghw_Device();
    if (dev && permutation) {
        const GPermRecord& rec = permutation->rec;
        uint32_t ps = static_cast<uint32_t>(rec.w[GHW_PERM_PIXEL_SHADER]);
        // A pixel shader takes the place of the fixed texture-stage operations, so only the blend
        // part of the record is applied with one.
        if (ps) {
            ghw_ApplyBlend(rec);
        } else {
            ghw_ApplyPermutation(rec);
        }
        // Set even when 0, or the shader of the previously selected material would stay active.
        // The vertex shader, by contrast, is left as it is when the record has none.
        dev->SetPixelShader(ps);
        if (uint32_t vs = static_cast<uint32_t>(rec.w[GHW_PERM_VERTEX_SHADER])) dev->SetVertexShader(vs);
    }
    // This bit turns lighting off for one selection, whatever the material says. With neither the
    // bit nor GMAT_LIGHTING, the device keeps its current lighting state.
    if (dev && (extraFlags & 0x10000000u)) {
        dev->SetRenderState(GFXRS_LIGHTING, 0);
    } else if (dev && (flagBits & GMAT_LIGHTING)) {
        dev->SetRenderState(GFXRS_LIGHTING, lighting[0] ? 1 : 0);
        if (lighting[0]) {
            dev->SetRenderState(GFXRS_DIFFUSEMATERIALSOURCE, lighting[1]);
            dev->SetRenderState(GFXRS_AMBIENTMATERIALSOURCE, lighting[3]);
            dev->SetRenderState(GFXRS_EMISSIVEMATERIALSOURCE, lighting[2]);
        }
    }
    for (int s = 0; s < 4; ++s) {
        // Without the flag each stage goes back to mode 1. With it, a global stage mode wins over
        // the material's own, and if both are 0 the stage keeps what the last selection left.
        if (!(flagBits & GMAT_TEXGEN)) setStageTexGen(s, 1, 0);
        else if (ghw_State.stageTexGenMode[s]) setStageTexGen(s, ghw_State.stageTexGenMode[s], 0);  // no matrix
        else if (texGenMode[s]) setStageTexGen(s, texGenMode[s], texGenMatrix[s]);
    }
    // The caller's bits are added to the blend word, so they can't clear one it has set. The two
    // depth bits switch things off: a blend of 0x100000 with extra 0x200000 gives 0x300000, hence
    // neither depth write nor depth test.
    uint32_t f = extraFlags | blend;
    GhwStateBlock& d = gd.desired;
    d.zWrite = (f & 0x100000) ? 0 : 1;
    d.zTest = (f & 0x200000) ? 0 : 1;
    d.alphaTest = (f & 0x40000) ? 1 : 0;
    d.fog = (f & 0x20000) ? 1 : 0;
    d.specular = (f & 0x10000) ? 1 : 0;
    if (f & 0x1000000) d.clamp[0] = 1;
    if (f & 0x2000000) d.clamp[1] = 1;
    d.textureFactor = ghw_TextureFactor();
    intptr_t stencil = 0;
    // An override in slot 1 wins over the material's stencil mode, even when its value is 0.
    d.stencilMode = static_cast<uint32_t>(ghw_GetOverride(1, &stencil) ? stencil : stencilMode);
    d.cullMode = (f & 0x400000) ? GFXCULL_NONE : gd.cullClockwise ? GFXCULL_CW : GFXCULL_CCW;
    // Comes last, once the whole block has been filled in.
    gd.FlushStates();
    return 0;
}

// ---------------------------------------------------------------------------------------------

GMaterial* ghw_MaterialCreate(GTexture* texture, uint32_t blend) {
    return make(false, [&](GMaterial* m) {
        m->SetTexture(0, texture);
        m->SetBlend(blend);
    });
}

GMaterial* ghw_MaterialCreatePlain(GTexture* texture, uint32_t blend) {
    return make(true, [&](GMaterial* m) {
        m->SetTexture(0, texture);
        m->SetBlend(blend);
    });
}

static GMaterial* makeTwo(bool plain, GTexture* t0, GTexture* t1, uint32_t blend, int32_t key) {
    return make(plain, [&](GMaterial* m) {
        m->SetTexture(0, t0);
        m->SetTexture(1, t1);
        m->SetBlend2(blend, key);
    });
}

GMaterial* ghw_MaterialCreate2(GTexture* t0, GTexture* t1, uint32_t blend, int32_t key) {
    return makeTwo(false, t0, t1, blend, key);
}

GMaterial* ghw_MaterialCreate2Plain(GTexture* t0, GTexture* t1, uint32_t blend, int32_t key) {
    return makeTwo(true, t0, t1, blend, key);
}

GMaterial* ghw_MaterialCreateSysPlain(int32_t slot, uint32_t blend) {
    return make(true, [&](GMaterial* m) {
        // The zeros name system slot 0, so with more than one stage bound the others take whatever
        // texture that slot holds.
        m->SetSysTextures(slot, 0, 0, 0);
        m->SetBlend(blend);
    });
}

static GMaterial* makeSysTwo(bool plain, int32_t s0, int32_t s1, uint32_t blend, int32_t key) {
    return make(plain, [&](GMaterial* m) {
        m->SetSysTextures(s0, s1, 0, 0);
        m->SetBlend2(blend, key);
    });
}

GMaterial* ghw_MaterialCreateSys2(int32_t s0, int32_t s1, uint32_t blend, int32_t key) {
    return makeSysTwo(false, s0, s1, blend, key);
}

GMaterial* ghw_MaterialCreateSys2Plain(int32_t s0, int32_t s1, uint32_t blend, int32_t key) {
    return makeSysTwo(true, s0, s1, blend, key);
}

GMaterial* ghw_MaterialCreateCustom(GTexture* texture, const GPermRecord* record, uint32_t blend) {
    GTexture* t[4] = {texture, nullptr, nullptr, nullptr};
    return makeCustom(t, nullptr, record, 0, false, blend);
}

GMaterial* ghw_MaterialCreateCustom2(GTexture* t0, GTexture* t1, const GPermRecord* record, uint32_t blend) {
    GTexture* t[4] = {t0, t1, nullptr, nullptr};
    return makeCustom(t, nullptr, record, 0, false, blend);
}

GMaterial* ghw_MaterialCreateCustom2PS(GTexture* t0, GTexture* t1, const GPermRecord* record, uint32_t pixelShader,
                                       uint32_t blend) {
    GTexture* t[4] = {t0, t1, nullptr, nullptr};
    return makeCustom(t, nullptr, record, pixelShader, true, blend);
}

GMaterial* ghw_MaterialCreateCustom3(GTexture* const textures[4], const GPermRecord* record, uint32_t pixelShader,
                                     uint32_t blend) {
    return makeCustom(textures, nullptr, record, pixelShader, true, blend);
}

GMaterial* ghw_MaterialCreateSysCustom(const int32_t slots[4], const GPermRecord* record, uint32_t blend) {
    // Checked here because makeCustom reads null slots as "use the material's own textures".
    if (!slots) return nullptr;
    return makeCustom(nullptr, slots, record, 0, false, blend);
}

// Only null is rejected; the list isn't searched, so the caller must pass a live material.
int32_t ghw_MaterialSelect(GMaterial* material, uint32_t extraFlags) {
    if (!material) return GHW_ERR_BADHANDLE;
    return material->Select(extraFlags);
}

int32_t ghw_MaterialFree(GMaterial* material) {
    // The list check turns a second free of the same pointer into an error code instead of a
    // double delete.
    if (!material || !GMaterial::Validate(material)) return GHW_ERR_BADHANDLE;
    delete material;
    return 0;
}

void ghw_ClearSystemTextures() {
    for (GTexture*& t : ghw_State.sysTextures) t = nullptr;
}

// Each delete moves the list head on, which ends the loop. Materials go before the permutation
// cache because they hold pointers to its entries.
void ghw_MaterialFreeAll() {
    while (g_materials) delete g_materials;
    ghw_ClearPermutations();
    ghw_ClearSystemTextures();
    for (uint8_t& mode : ghw_State.stageTexGenMode) mode = 0;
    ghw_ResetStateCache();
}

void ghw_MaterialSetStages(int32_t stages) { g_stages = stages; }
