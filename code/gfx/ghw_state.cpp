// The render-state cache, fog, the alpha reference, the texture factor, cull direction, override
// slots and texture-coordinate generation.
#include "gfx/ghw_local.h"

#include <cmath>
#include <cstring>
#include <initializer_list>

namespace {

// Fog off: linear vertex fog that starts beyond anything a scene draws. Both sets start this way,
// so a draw before the first fog range (the menus' 3D pictures) is never fogged.
constexpr GhwFogSet kFogOff{GFXFOG_NONE, GFXFOG_LINEAR, 0, 1000.0f, 1001.0f, 0.0f};

// Two fog ranges built together by ghw_SetFogRange: [0] holds the range as given, [1] the same fog
// reaching three times as far. ghw_SetFogMode picks one of them by the group of its type.
GhwFogSet g_fog[2] = {kFogOff, kFogOff};
// All ones means no mode has been written. A quarter of it, 0x3FFFFFFF, equals none of the groups
// 0 to 2, so the next ghw_SetFogMode with a device writes its group in full.
uint32_t g_fogType = 0xFFFFFFFFu;
uint32_t g_sceneFogColor = 0;
int32_t g_texGen[4] = {};  // the last mode written per stage, whole (modes are not bytes)
int32_t g_alphaRef = 0;
uint32_t g_textureFactor = 0;

// Writes one cached state to the device as its table says.
void WriteState(GfxDevice* d, int index, const GhwStateBlock& b, int32_t stencilBits, uint32_t zCompare) {
    switch (index) {
    case 0: d->SetRenderState(GFXRS_ZWRITEENABLE, b.zWrite); break;
    // Switching the test off selects a compare that passes everything, so depth writing stays a
    // separate choice, made by case 0.
    case 1: d->SetRenderState(GFXRS_ZFUNC, b.zTest ? zCompare : GFXCMP_ALWAYS); break;
    case 2: d->SetRenderState(GFXRS_FOGENABLE, b.fog ? 1 : 0); break;
    case 3: d->SetRenderState(GFXRS_ALPHATESTENABLE, b.alphaTest ? 1 : 0); break;
    case 4: d->SetRenderState(GFXRS_SPECULARENABLE, b.specular ? 1 : 0); break;
    case 5: d->SetRenderState(GFXRS_TEXTUREFACTOR, b.textureFactor); break;
    case 6: d->SetRenderState(GFXRS_CULLMODE, b.cullMode); break;
    case 7:
    case 8:
    case 9:
    case 10: {
        // Indices 7 to 10 are stages 0 to 3, so index 9 sets stage 2. One flag drives both
        // minifying and magnifying; the mip filter is point either way.
        uint32_t s = uint32_t(index - 7), f = b.filter[s] ? GFXTEXF_LINEAR : GFXTEXF_POINT;
        d->SetTextureStageState(s, GFXTSS_MINFILTER, f);
        d->SetTextureStageState(s, GFXTSS_MAGFILTER, f);
        d->SetTextureStageState(s, GFXTSS_MIPFILTER, GFXTEXF_POINT);
        break;
    }
    case 11:
    case 12:
    case 13:
    case 14: {
        uint32_t s = uint32_t(index - 11), a = b.clamp[s] ? GFXTADDRESS_CLAMP : GFXTADDRESS_WRAP;
        d->SetTextureStageState(s, GFXTSS_ADDRESSU, a);
        d->SetTextureStageState(s, GFXTSS_ADDRESSV, a);
        d->SetTextureStageState(s, GFXTSS_ADDRESSW, a);
        break;
    }
    case 15: {
        // Without stencil bits there is nothing to set up, and the mode in the block has no effect
        // on the device.
        if (stencilBits == 0) break;
        struct Mode {
            uint32_t func, fail, pass;
        };
        // Indexed by stencilMode. The reference is set to 0 below, so the REPLACE modes (1 and 4)
        // write zero, while 2 and 3 count up and down with saturation.
        static const Mode kModes[6] = {{GFXCMP_ALWAYS, GFXSTENCILOP_KEEP, GFXSTENCILOP_KEEP},
                                       {GFXCMP_ALWAYS, GFXSTENCILOP_REPLACE, GFXSTENCILOP_REPLACE},
                                       {GFXCMP_ALWAYS, GFXSTENCILOP_INCRSAT, GFXSTENCILOP_INCRSAT},
                                       {GFXCMP_ALWAYS, GFXSTENCILOP_DECRSAT, GFXSTENCILOP_DECRSAT},
                                       {GFXCMP_LESS, GFXSTENCILOP_REPLACE, GFXSTENCILOP_REPLACE},
                                       {GFXCMP_LESS, GFXSTENCILOP_KEEP, GFXSTENCILOP_KEEP}};
        // Keeps the table lookup in range; a mode above 5 leaves the device's stencil setup as it
        // was.
        if (b.stencilMode > 5) break;
        const Mode& m = kModes[b.stencilMode];
        d->SetRenderState(GFXRS_STENCILFUNC, m.func);
        d->SetRenderState(GFXRS_STENCILREF, 0);
        d->SetRenderState(GFXRS_STENCILMASK, 0xFFFFFFFFu);
        d->SetRenderState(GFXRS_STENCILFAIL, m.fail);
        d->SetRenderState(GFXRS_STENCILPASS, m.pass);
        if (b.stencilMode == 0) d->SetRenderState(GFXRS_STENCILWRITEMASK, 0xFFFFFFFFu);
        break;
    }
    case 16: d->SetRenderState(GFXRS_FOGCOLOR, b.fogColor); break;
    }
}

// Whether state `index` (in flush order) differs between two blocks.
bool StateDiffers(int index, const GhwStateBlock& a, const GhwStateBlock& b) {
    // The numbering must match WriteState case by case: a state compared under one index and
    // written under another would go stale on the device. The default stands for index 16, the fog
    // colour.
    switch (index) {
    case 0: return a.zWrite != b.zWrite;
    case 1: return a.zTest != b.zTest;
    case 2: return a.fog != b.fog;
    case 3: return a.alphaTest != b.alphaTest;
    case 4: return a.specular != b.specular;
    case 5: return a.textureFactor != b.textureFactor;
    case 6: return a.cullMode != b.cullMode;
    case 7:
    case 8:
    case 9:
    case 10: return a.filter[index - 7] != b.filter[index - 7];
    case 11:
    case 12:
    case 13:
    case 14: return a.clamp[index - 11] != b.clamp[index - 11];
    case 15: return a.stencilMode != b.stencilMode;
    default: return a.fogColor != b.fogColor;
    }
}

// Render states take 32-bit integers, so the floats go over as their bit patterns, not as
// converted values.
void WriteFogSet(GfxDevice* d, const GhwFogSet& s) {
    d->SetRenderState(GFXRS_FOGTABLEMODE, s.tableMode);
    d->SetRenderState(GFXRS_FOGVERTEXMODE, s.vertexMode);
    d->SetRenderState(GFXRS_FOGSTART, gfx_FloatBits(s.start));
    d->SetRenderState(GFXRS_FOGEND, gfx_FloatBits(s.end));
    d->SetRenderState(GFXRS_FOGDENSITY, gfx_FloatBits(s.density));
    d->SetRenderState(GFXRS_RANGEFOGENABLE, s.rangeFog);
}

}  // namespace

// Brings the device up to the desired block, so setters that only change `desired` take effect
// here. The stencil depth and the depth compare are not part of the comparison: a change of either
// reaches the device only with forceAll or when zTest or stencilMode changes too.
int32_t GhwDevice::FlushStates() {
    // A block equal to the applied one (the usual case between draws) writes nothing.
    if (device && (forceAll || std::memcmp(&desired, &applied, sizeof desired) != 0)) {
        // Walks indices 0 to 16. A new state needs a case in both WriteState and StateDiffers and
        // a higher bound here.
        for (int i = 0; i < 17; ++i)
            if (forceAll || StateDiffers(i, desired, applied)) WriteState(device, i, desired, stencilBits, zCompare);
    }
    applied = desired;
    forceAll = 0;
    return 0;
}

// Forgets what was last written for the fog mode and texture coordinates, but keeps the fog ranges
// and colours. Zeroing g_texGen means mode 0 counts as already set, so this relies on the device
// having each stage on its own coordinates with no transform.
void ghw_ResetStateCache() {
    g_fogType = 0xFFFFFFFFu;
    for (int32_t& m : g_texGen) m = 0;
}

// The scene colour is kept apart from the block because ghw_SetFogMode may put a fixed colour
// there and later has to bring this one back. The device sees it at the next FlushStates.
void ghw_SetFogColor(uint32_t color) {
    g_sceneFogColor = color;
    ghw_Device().desired.fogColor = color;
}

// Only fills the two sets. ghw_SetFogMode writes a set when the group changes, so a new range does
// not reach the device while the same group stays selected.
void ghw_SetFogRange(float start, float end, int32_t linear) {
    GhwFogSet& a = g_fog[0];
    GhwFogSet& b = g_fog[1];
    // Equal ends would make a ramp of no length, so they mean no fog.
    if (start == end) {
        a = b = kFogOff;
    } else if (linear) {
        a = GhwFogSet{GFXFOG_NONE, GFXFOG_LINEAR, 1, start, end, 0.0f};
        // Both ramps begin at the same distance: start 100 and end 500 give a second set from 100
        // to 1500.
        b = GhwFogSet{GFXFOG_NONE, GFXFOG_LINEAR, 1, start, end * 3.0f, 0.0f};
    } else {
        // Exponential fog runs per pixel from the fog table where the device has one, otherwise
        // per vertex; one of the two modes is always NONE. The old start and end stay in the sets,
        // as this kind of fog uses the density alone.
        bool table = ghw_CurrentCaps().fogTable != 0;
        for (GhwFogSet* s : {&a, &b}) {
            s->tableMode = table ? GFXFOG_EXP : GFXFOG_NONE;
            s->vertexMode = table ? GFXFOG_NONE : GFXFOG_EXP;
            s->rangeFog = 0;
        }
        // Exponential fog leaves e^(-distance * density) of the scene colour, so ln 64 / end
        // leaves 1/64 at `end`. For end 1000 the densities are about 0.00416 and 0.00139. `end`
        // must not be 0 here.
        a.density = float(std::log(64.0) / end);
        b.density = float(std::log(64.0) / (3.0 * end));
    }
}

const GhwFogSet& ghw_FogSet(int32_t which) { return g_fog[which ? 1 : 0]; }

// The type packs two choices: type / 4 is the group (0 and 1 the fog sets, 2 no fog formula) and
// type % 4 the colour. Type 6 is thus the second set with black fog. A negative type turns into a
// huge unsigned one and changes neither the device nor the colour.
void ghw_SetFogMode(int32_t type) {
    uint32_t t = uint32_t(type);
    GfxDevice* d = ghw_Device().device;
    uint32_t group = t / 4;
    if (group != g_fogType / 4 && d) {
        if (group == 0 || group == 1) {
            WriteFogSet(d, g_fog[group]);
        } else if (group == 2) {
            // Clears only the formulas; GFXRS_FOGENABLE belongs to the cached block and is left
            // alone.
            d->SetRenderState(GFXRS_FOGTABLEMODE, GFXFOG_NONE);
            d->SetRenderState(GFXRS_FOGVERTEXMODE, GFXFOG_NONE);
        }
    }
    if (t <= 11) {
        // Entry 0 is a placeholder, since colour 0 takes the scene's fog colour instead.
        static const uint32_t kColors[4] = {0, 0xFF7F7F7Fu, 0xFF000000u, 0xFFFFFFFFu};
        ghw_Device().desired.fogColor = t % 4 == 0 ? g_sceneFogColor : kColors[t % 4];
    }
    g_fogType = t;
}

// Goes straight to the device, past the cached block. The sign picks the compare: 128 passes alpha
// above 128, -128 passes alpha up to and including 128.
void ghw_SetAlphaRef(int32_t reference) {
    g_alphaRef = reference;
    GfxDevice* d = ghw_Device().device;
    if (!d) return;
    d->SetRenderState(GFXRS_ALPHAFUNC, reference < 0 ? GFXCMP_LESSEQUAL : GFXCMP_GREATER);
    // Widened before negating, because the lowest 32-bit value has no positive counterpart.
    d->SetRenderState(GFXRS_ALPHAREF, uint32_t(reference < 0 ? -int64_t(reference) : reference));
}

// Only remembers the colour; the cached block has a textureFactor of its own, which this does not
// change.
uint32_t ghw_SetTextureFactor(uint32_t color) { return g_textureFactor = color; }
uint32_t ghw_TextureFactor() { return g_textureFactor; }

void ghw_SetCullClockwise(int32_t flag) { ghw_Device().cullClockwise = flag; }

// Slots run from 1 to 6, and -1 empties one. A -1 that was widened from 32 bits without its sign
// arrives as 0xFFFFFFFF and is taken the same way. Zero is a real value, which is why overrideSet
// is kept beside it.
int32_t ghw_SetOverride(int32_t index, intptr_t value) {
    if (index < 1 || index > 6) return -1;
    GhwDevice& d = ghw_Device();
    d.overrideSet[index] = value != -1 && uint32_t(value) != 0xFFFFFFFFu;
    d.overrideValue[index] = d.overrideSet[index] ? value : 0;
    return 0;
}

// `value` may be null to ask only whether the slot is set; it is left untouched when the answer is
// false.
bool ghw_GetOverride(int32_t index, intptr_t* value) {
    if (index < 1 || index > 6 || !ghw_Device().overrideSet[index]) return false;
    if (value) *value = ghw_Device().overrideValue[index];
    return true;
}

// Empties the slots from 2 to 5 that hold this texture's address, so that none goes on naming it.
void ghw_ForgetTexture(const GTexture* texture) {
    GhwDevice& d = ghw_Device();
    for (int i = 2; i <= 5; ++i)
        if (d.overrideSet[i] && d.overrideValue[i] == reinterpret_cast<intptr_t>(texture)) ghw_SetOverride(i, -1);
}

int32_t ghw_SetTexGen(int32_t stage, int32_t mode, const GfxMatrix* matrix) {
    GfxDevice* d = ghw_Device().device;
    if (stage < 0 || stage > 3 || !d) return -1;
    uint32_t s = uint32_t(stage);
    // When the mode is unchanged and no matrix is given, the caller gets the current mode back;
    // otherwise the result of the last device call.
    int32_t result = g_texGen[s];
    if (mode != g_texGen[s]) {
        uint32_t index = s, flags = GFXTTFF_DISABLE;
        // Selects which of the two stage states is written first; the second one supplies the
        // result.
        bool flagsFirst = true;
        switch (mode) {
        case 2:
        case 3:
        case 4:
        case 5:
            // Modes 2 to 5 read coordinate set 0 to 3 whatever the stage, so mode 4 reads set 2.
            index = uint32_t(mode - 2);
            flagsFirst = false;
            break;
        case 8:
            flags = GFXTTFF_COUNT2;
            flagsFirst = false;
            break;
        case 9:
            flags = GFXTTFF_COUNT3;
            flagsFirst = false;
            break;
        case 12:
            index = GFXTSS_TCI_CAMERASPACEPOSITION;
            flags = GFXTTFF_COUNT2;
            break;
        case 13:
            index = GFXTSS_TCI_CAMERASPACEPOSITION;
            flags = GFXTTFF_COUNT3;
            break;
        case 14:
            index = GFXTSS_TCI_CAMERASPACEPOSITION;
            flags = GFXTTFF_COUNT3 | GFXTTFF_PROJECTED;
            break;
        case 16:
            index = GFXTSS_TCI_CAMERASPACEREFLECTIONVECTOR;
            flags = GFXTTFF_COUNT2;
            break;
        case 17:
            index = GFXTSS_TCI_CAMERASPACEREFLECTIONVECTOR;
            flags = GFXTTFF_COUNT3;
            break;
        case 18:
            index = GFXTSS_TCI_CAMERASPACEREFLECTIONVECTOR;
            flags = GFXTTFF_COUNT3 | GFXTTFF_PROJECTED;
            break;
        // Mode 0 and unlisted modes use the stage's own coordinate set with no transform.
        default: flagsFirst = false; break;
        }
        if (flagsFirst) {
            d->SetTextureStageState(s, GFXTSS_TEXTURETRANSFORMFLAGS, flags);
            result = d->SetTextureStageState(s, GFXTSS_TEXCOORDINDEX, index);
        } else {
            d->SetTextureStageState(s, GFXTSS_TEXCOORDINDEX, index);
            result = d->SetTextureStageState(s, GFXTSS_TEXTURETRANSFORMFLAGS, flags);
        }
        g_texGen[s] = mode;
    }
    // Outside the mode check, so a matrix that changes from draw to draw is sent even when the
    // mode stays the same.
    if (matrix) result = d->SetTransform(GFXTS_TEXTURE0 + s, *matrix);
    return result;
}
