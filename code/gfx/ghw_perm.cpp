// Texture-stage permutations: blend words turned into validated stage setups, and their cache.
//
// A record is 43 words: stage count; SRCBLEND, DESTBLEND, ALPHABLENDENABLE; four stages of nine
// words (ALPHAOP, ALPHAARG0..2, COLOROP, COLORARG0..2, result-to-temp); the accepted variant
// index; pixel and vertex shader handles.
#include "gfx/ghw_local.h"

#include <cstring>

namespace {

// The S_ values are offsets inside one nine-word stage block, while W_VARIANT counts from the
// start of the record.
enum {
    W_VARIANT = 40,
    S_ALPHAOP = 0,
    S_ALPHAARG0,
    S_ALPHAARG1,
    S_ALPHAARG2,
    S_COLOROP,
    S_COLORARG0,
    S_COLORARG1,
    S_COLORARG2,
    S_TEMP,
};
// Returns a reference, so builders can write through it. The stage is not range-checked and must
// be 0 to 3.
int32_t& StageWord(GPermRecord* rec, int32_t stage, int word) { return rec->w[GPERM_W_STAGE0 + stage * 9 + word]; }

// ---- variant tables
constexpr int32_t T = 0x100;  // the stage input: TEXTURE in stage 0, CURRENT later
// Unlike T, which Resolve replaces according to the stage, X names the stage's own texture
// wherever it is used.
constexpr int32_t D = GFXTA_DIFFUSE, C = GFXTA_CURRENT, X = GFXTA_TEXTURE, F = GFXTA_TFACTOR, AR = GFXTA_ALPHAREPLICATE;
constexpr int32_t S1 = GFXTOP_SELECTARG1, S2 = GFXTOP_SELECTARG2, MO = GFXTOP_MODULATE, M2 = GFXTOP_MODULATE2X,
                  AD = GFXTOP_ADD, SU = GFXTOP_SUBTRACT, DP = GFXTOP_DOTPRODUCT3;

struct Variant {
    int32_t op, arg1, arg2;
};
// The order of `v` is the order of trial, and entry 0 is also what the unvalidated fallbacks use,
// so the preferred setup belongs first.
struct VariantList {
    int32_t code;
    Variant v[9];
    int count;
};

// Codes are bits 4 to 7 of a blend word, and -1 passes the previous result on. Many variants state
// the same result with swapped arguments or the other select operation, because a device may
// reject one form and accept another. Some later ones are approximations: the third entry of 0x50
// takes the texture alpha alone instead of multiplying it by diffuse.
constexpr VariantList kAlpha[] = {
    {-1, {{S1, C, D}, {S2, D, C}}, 2},
    {0x00, {{S2, D, F}, {S2, D, D}, {S1, D, D}, {S1, T, D}}, 4},
    {0x10, {{S2, D, F}, {S2, D, D}, {S1, D, D}}, 3},
    {0x20, {{S2, T, D}, {S2, D, D}, {S1, D, D}}, 3},
    {0x30, {{S1, T, C}, {S2, C, T}, {S2, D, T}, {S1, T, D}}, 4},
    {0x40, {{MO, T, F}, {MO, F, T}, {MO, D, T}, {MO, T, D}}, 4},
    {0x50, {{MO, T, D}, {MO, D, T}, {S2, D, T}, {S1, T, D}}, 4},
    {0x60, {{S1, X, C}, {S2, C, X}, {S2, D, X}, {S1, X, D}}, 4},
    {0xD0, {{AD, D, X}, {AD, X, D}}, 2},
    {0xE0, {{SU, C, X}}, 1},
    {0xF0, {{MO, C, X}, {MO, X, C}}, 2},
};

// Codes come from bits 8 to 13 of a blend word, except -1 and 0x80000001, which lie outside that
// field and are found only by exact match.
constexpr VariantList kColor[] = {
    {-1, {{S1, C, D}, {S2, D, C}}, 2},
    {0x1000, {{MO, C, C}}, 1},
    {int32_t(0x80000001u), {{MO, X, X | AR}}, 1},
    {0x100, {{S1, F, D}, {S2, D, F}}, 2},
    {0x200,
     {{S2, F, D}, {S1, D, F}, {S1, D, D}, {S2, D, D}, {MO, D, D}, {MO, D, F}, {MO, F, D}, {MO, D, X}, {MO, X, D}},
     9},
    {0x300, {{M2, D, F}, {M2, F, D}}, 2},
    {0x400, {{S1, T, C}, {S2, C, T}, {S1, T, D}, {S2, D, T}, {MO, F, T}, {MO, T, F}, {MO, D, T}, {MO, T, D}}, 8},
    {0x500, {{M2, T, F}, {M2, F, T}}, 2},
    {0x600, {{M2, T, D}, {M2, D, T}}, 2},
    {0x700, {{MO, T | AR, D}, {MO, D, T | AR}}, 2},
    {0x800, {{DP, T, F}, {DP, F, T}}, 2},
    {0x900, {{DP, T, D}, {DP, D, T}}, 2},
    {0xD00, {{AD, D, X}, {AD, X, D}}, 2},
    {0xE00, {{SU, C, X}}, 1},
    {0xF00, {{M2, C, X}, {M2, X, C}}, 2},
    {0x2000, {{M2, T, T | AR}}, 1},
};

struct BlendRow {
    int32_t src, dest, enable;
};
// Indexed by the low four bits of a blend word. Row 2 is not read, since code 2 takes its
// candidates from kBlendCode2.
constexpr BlendRow kBlend[14] = {
    {GFXBLEND_ONE, GFXBLEND_ZERO, 0},
    {GFXBLEND_SRCALPHA, GFXBLEND_INVSRCALPHA, 1},
    {GFXBLEND_ONE, GFXBLEND_ONE, 1},
    {GFXBLEND_ZERO, GFXBLEND_INVSRCALPHA, 1},
    {GFXBLEND_DESTCOLOR, GFXBLEND_ONE, 1},
    {GFXBLEND_SRCALPHA, GFXBLEND_ZERO, 1},
    {GFXBLEND_ZERO, GFXBLEND_SRCCOLOR, 1},
    {GFXBLEND_ZERO, GFXBLEND_ONE, 1},
    {GFXBLEND_DESTCOLOR, GFXBLEND_SRCCOLOR, 1},
    {GFXBLEND_SRCCOLOR, GFXBLEND_ZERO, 1},
    {GFXBLEND_SRCCOLOR, GFXBLEND_ONE, 1},
    {GFXBLEND_ONE, GFXBLEND_SRCALPHA, 1},
    {GFXBLEND_ONE, GFXBLEND_INVSRCALPHA, 1},
    {GFXBLEND_SRCALPHA, GFXBLEND_SRCCOLOR, 1},
};
// Code 2 is the one blend code with alternatives: plain additive first, then additive scaled by
// source alpha, then ordinary alpha blending.
constexpr BlendRow kBlendCode2[3] = {{GFXBLEND_ONE, GFXBLEND_ONE, 1},
                                     {GFXBLEND_SRCALPHA, GFXBLEND_ONE, 1},
                                     {GFXBLEND_SRCALPHA, GFXBLEND_INVSRCALPHA, 1}};

// The exact pass must run first. Alpha code -1 masked with 0xF0 gives 0xF0, which would otherwise
// pick the modulate list instead of the pass-through one. An ordinary word falls to the second
// pass: colour code 0x80431 has the field 0x400. Null means that no list fits.
const VariantList* FindList(const VariantList* lists, int n, int32_t exact, int32_t field) {
    for (int i = 0; i < n; ++i)
        if (lists[i].code == exact) return &lists[i];
    for (int i = 0; i < n; ++i)
        if (lists[i].code == field && lists[i].code != -1) return &lists[i];
    return nullptr;
}

// Replaces the T marker with the real input and keeps an alpha-replicate flag, so T | AR in stage
// 0 becomes TEXTURE | ALPHAREPLICATE. Arguments without the marker pass through unchanged.
int32_t Resolve(int32_t arg, int32_t input) { return (arg & T) ? input | (arg & AR) : arg; }

// Writes variant `variant` of a list into one stage; true when it is the last of the list.
bool WriteVariant(const VariantList* list, int32_t variant, int32_t input, int32_t* op, int32_t* a1, int32_t* a2) {
    // With no list or a variant past its end, the stage words stay as they were, and true stops
    // the caller's loop.
    if (!list || variant >= list->count) return true;
    const Variant& v = list->v[variant];
    *op = v.op;
    *a1 = Resolve(v.arg1, input);
    *a2 = Resolve(v.arg2, input);
    return variant + 1 >= list->count;
}

// ---- cache and last-written blend states

GPermutation g_cache[GPERM_CACHE_MAX];
// Entries below this count are live, and lookups do not read beyond it.
int32_t g_cacheCount = 0;
// No table row has -1 as its enable value, so the first ghw_ApplyBlend always sends the enable
// state.
int32_t g_lastEnable = -1, g_lastSrc = -1, g_lastDest = -1;
int32_t g_appliedStages = 0;

// One dimension of a nested search: which builder, for which code and stage.
enum Builder { BLEND, ALPHA, COLOR };
// The position in a Dim array sets both the nesting level and the hexadecimal digit that records
// the chosen variant. `stage` has no meaning for BLEND.
struct Dim {
    Builder builder;
    int32_t code, stage;
};

// Each builder touches only the words of its own dimension, so the choices of outer dimensions
// survive while inner ones vary. The result tells whether this was the last variant.
bool Build(const Dim& d, int32_t variant, GPermRecord* rec) {
    switch (d.builder) {
    case BLEND: return ghw_BuildBlendVariant(d.code, variant, rec);
    case ALPHA: return ghw_BuildAlphaVariant(d.code, variant, d.stage, rec);
    default: return ghw_BuildColorVariant(d.code, variant, d.stage, rec);
    }
}

// Walks every combination of variants, outer dimension first, until `trial` accepts one.
template <typename Trial>
bool Nest(const Dim* dims, int n, int i, int32_t* v, GPermRecord* rec, Trial& trial) {
    // Every dimension has a variant written into the record by now, so the trial sees a complete
    // candidate.
    if (i == n) return trial();
    for (v[i] = 0;; ++v[i]) {
        // On success the function returns at once, leaving `rec` and `v` at the accepted
        // combination. On failure the number of trials is the product of the list lengths: blend
        // code 0, alpha 0x30 and colour 0x400 give 1 * 4 * 8 = 32.
        bool last = Build(dims[i], v[i], rec);
        if (Nest(dims, n, i + 1, v, rec, trial)) return true;
        if (last) return false;
    }
}

// The first dimension ends up in the highest digit: variants 0, 2, 5 become 0x025. One digit is
// enough because no list has more than nine variants, and seven dimensions use 28 bits, so the
// sign bit stays clear.
int32_t HexDigits(const int32_t* v, int n) {
    int32_t index = 0;
    for (int i = 0; i < n; ++i) index = index * 16 + v[i];
    return index;
}

// ValidateDevice judges the state now set on the device, so a candidate must be applied before
// this call. Without a device the answer is false, which makes searches run through to their
// fallback.
bool Validates(bool needOnePass) {
    uint32_t passes = 0;
    GfxDevice* d = ghw_Device().device;
    return d && d->ValidateDevice(&passes) == GFX_OK && (!needOnePass || passes == 1);
}

void Clear(GPermRecord* rec) { std::memset(rec, 0, sizeof *rec); }

// Builds the record from variant numbers packed as hexadecimal digits, one per dimension.
void BuildFromCode(const Dim* dims, int n, int32_t code, GPermRecord* rec) {
    // The inverse of HexDigits: with three dimensions, 0x025 is shifted by 8, 4 and 0 to give 0, 2
    // and 5. Code 0 selects the first variant everywhere.
    for (int i = 0; i < n; ++i) Build(dims[i], (code >> (4 * (n - 1 - i))) & 0xF, rec);
}

// The table ends at a row whose blend is -1, and a null table simply has no matches. The whole
// word is compared, so callers pass it with bit 0x80000 removed.
const GForcedPerm* FindForced(bool twoTexture, int32_t blend) {
    const GForcedPerm* row = ghw_Device().forcedPerms;
    for (; row && row->blend != -1; ++row)
        if ((row->twoTexture != 0) == twoTexture && row->blend == blend) return row;
    return nullptr;
}

// Runs a nested search twice (passes 0 and 1); `dimsFor(pass)` gives the dimensions of a pass.
template <typename DimsFor, typename Trial>
bool TwoPasses(DimsFor dimsFor, int n, int32_t* v, GPermRecord* rec, Trial trial) {
    // Pass 1 runs only after every combination of pass 0 was refused. The small lambda binds the
    // pass number, because Nest calls its trial without arguments.
    for (int pass = 0; pass < 2; ++pass) {
        const Dim* dims = dimsFor(pass);
        auto t = [&] { return trial(pass); };
        if (Nest(dims, n, 0, v, rec, t)) return true;
    }
    return false;
}

void ForceAll() { ghw_Device().forceAll = 1; }

}  // namespace

// ---- builders

bool ghw_BuildBlendVariant(int32_t code, int32_t variant, GPermRecord* rec) {
    // Codes other than 2 have a single variant. Codes 14 and 15 have no row, so they leave the
    // three blend words untouched and report the end of the list.
    int32_t c = code & 0xF;
    const BlendRow* row = nullptr;
    bool last = true;
    if (c == 2) {
        if (variant < 3) row = &kBlendCode2[variant];
        last = variant >= 2;
    } else if (c < 14 && variant == 0) {
        row = &kBlend[c];
    }
    if (row) {
        rec->w[GPERM_W_SRC] = row->src;
        rec->w[GPERM_W_DEST] = row->dest;
        rec->w[GPERM_W_ENABLE] = row->enable;
    }
    return last;
}

bool ghw_BuildAlphaVariant(int32_t code, int32_t variant, int32_t stage, GPermRecord* rec) {
    const VariantList* list = FindList(kAlpha, int(sizeof kAlpha / sizeof kAlpha[0]), code, code & 0xF0);
    // The top bit of a code makes T mean the stage's own texture even after stage 0;
    // TwoStageSearch uses this for key 7. The code -1 also has that bit set and is therefore
    // excluded.
    int32_t input = stage == 0 || (code != -1 && (uint32_t(code) & 0x80000000u)) ? GFXTA_TEXTURE : GFXTA_CURRENT;
    return WriteVariant(list, variant, input, &StageWord(rec, stage, S_ALPHAOP), &StageWord(rec, stage, S_ALPHAARG1),
                        &StageWord(rec, stage, S_ALPHAARG2));
}

bool ghw_BuildColorVariant(int32_t code, int32_t variant, int32_t stage, GPermRecord* rec) {
    // The mask takes in bits 0x1000 and 0x2000 together with the four-bit colour code. A combined
    // field such as 0x2400 matches no list, which is why the detail searches put a code of their
    // own in stage 0 when 0x2000 is set.
    const VariantList* list = FindList(kColor, int(sizeof kColor / sizeof kColor[0]), code, code & 0x3F00);
    int32_t input = stage == 0 ? GFXTA_TEXTURE : GFXTA_CURRENT;
    return WriteVariant(list, variant, input, &StageWord(rec, stage, S_COLOROP), &StageWord(rec, stage, S_COLORARG1),
                        &StageWord(rec, stage, S_COLORARG2));
}

// ---- applying

void ghw_ApplyBlend(const GPermRecord& rec) {
    GfxDevice* d = ghw_Device().device;
    if (!d) return;
    int32_t src = rec.w[GPERM_W_SRC], dest = rec.w[GPERM_W_DEST], enable = rec.w[GPERM_W_ENABLE];
    intptr_t over;
    // An active override 6 replaces the blend of whatever record is applied, using variant 0 of
    // the override's code. The record itself is not changed.
    if (ghw_GetOverride(6, &over)) {
        GPermRecord o{};
        // Starting from zeros means that an override code without a row turns blending off.
        ghw_BuildBlendVariant(int32_t(over), 0, &o);
        src = o.w[GPERM_W_SRC], dest = o.w[GPERM_W_DEST], enable = o.w[GPERM_W_ENABLE];
    }
    bool force = ghw_Device().forceBlend != 0;
    if (force || enable != g_lastEnable) d->SetRenderState(GFXRS_ALPHABLENDENABLE, uint32_t(enable));
    // The factors have no effect while blending is off, so they are sent only when it is on, even
    // under `force`.
    if (enable && (force || src != g_lastSrc || dest != g_lastDest)) {
        d->SetRenderState(GFXRS_SRCBLEND, uint32_t(src));
        d->SetRenderState(GFXRS_DESTBLEND, uint32_t(dest));
    }
    g_lastEnable = enable, g_lastSrc = src, g_lastDest = dest;
}

static void ApplyStage(GfxDevice* d, const GPermRecord& rec, uint32_t s, bool withArg0) {
    const int32_t* w = &rec.w[GPERM_W_STAGE0 + s * 9];
    d->SetTextureStageState(s, GFXTSS_ALPHAOP, uint32_t(w[S_ALPHAOP]));
    // A zero ARG0 counts as not set. The variant tables never fill these words, so only records
    // made elsewhere can carry them.
    if (withArg0 && w[S_ALPHAARG0]) d->SetTextureStageState(s, GFXTSS_ALPHAARG0, uint32_t(w[S_ALPHAARG0]));
    d->SetTextureStageState(s, GFXTSS_ALPHAARG1, uint32_t(w[S_ALPHAARG1]));
    d->SetTextureStageState(s, GFXTSS_ALPHAARG2, uint32_t(w[S_ALPHAARG2]));
    d->SetTextureStageState(s, GFXTSS_COLOROP, uint32_t(w[S_COLOROP]));
    if (withArg0 && w[S_COLORARG0]) d->SetTextureStageState(s, GFXTSS_COLORARG0, uint32_t(w[S_COLORARG0]));
    d->SetTextureStageState(s, GFXTSS_COLORARG1, uint32_t(w[S_COLORARG1]));
    d->SetTextureStageState(s, GFXTSS_COLORARG2, uint32_t(w[S_COLORARG2]));
    // Written for every applied stage, so that a stage which earlier wrote to TEMP goes back to
    // CURRENT.
    d->SetTextureStageState(s, GFXTSS_RESULTARG, w[S_TEMP] ? GFXTA_TEMP : GFXTA_CURRENT);
}

static void DisableStage(GfxDevice* d, uint32_t s) {
    d->SetTextureStageState(s, GFXTSS_ALPHAOP, GFXTOP_DISABLE);
    d->SetTextureStageState(s, GFXTSS_COLOROP, GFXTOP_DISABLE);
}

void ghw_ApplyPermutation(const GPermRecord& rec) {
    GfxDevice* d = ghw_Device().device;
    if (!d) return;
    ghw_ApplyBlend(rec);
    int32_t count = rec.w[GPERM_W_COUNT];
    int32_t stages = ghw_MaxTextures();
    // Stage 0 is never disabled here: a record with a count of 0 leaves its state alone and only
    // switches off the later stages.
    if (count >= 1) ApplyStage(d, rec, 0, false);
    if (count < 2) DisableStage(d, 1);
    else ApplyStage(d, rec, 1, true);
    if (count > 2) ApplyStage(d, rec, 2, false);
    else if (stages >= 2) DisableStage(d, 2);
    if (count > 3) ApplyStage(d, rec, 3, false);
    else if (stages >= 3) DisableStage(d, 3);
    g_appliedStages = count;
}

// Puts the device into a known state: one stage that outputs the diffuse colour and alpha, with
// blending off because the enable word stays zero.
void ghw_ResetPermutationState() {
    if (ghw_ObjectHooks().clearSystemTextures) ghw_ObjectHooks().clearSystemTextures();
    GPermRecord rec{};
    rec.w[GPERM_W_COUNT] = 1;
    rec.w[GPERM_W_SRC] = GFXBLEND_ONE;
    rec.w[GPERM_W_DEST] = GFXBLEND_ZERO;
    StageWord(&rec, 0, S_ALPHAOP) = StageWord(&rec, 0, S_COLOROP) = GFXTOP_SELECTARG1;
    StageWord(&rec, 0, S_ALPHAARG1) = StageWord(&rec, 0, S_COLORARG1) = GFXTA_DIFFUSE;
    StageWord(&rec, 0, S_ALPHAARG2) = StageWord(&rec, 0, S_COLORARG2) = GFXTA_CURRENT;
    GhwDevice& dev = ghw_Device();
    int32_t saved = dev.forceBlend;
    // Forcing makes ghw_ApplyBlend send the enable state even if the remembered value already
    // matches. The caller's flag is put back straight afterwards.
    dev.forceBlend = 1;
    ghw_ApplyPermutation(rec);
    dev.forceBlend = saved;
}

// ---- searches

void ghw_BuildPermutation1(uint32_t blendWord, GPermRecord* out) {
    // Bit 0x80000 is set by the cache lookups before they build. `plain` drops it so that the word
    // can be compared with forced rows.
    const int32_t blend = int32_t(blendWord), plain = int32_t(blendWord & ~0x80000u);
    Clear(out);
    out->w[GPERM_W_COUNT] = 1;
    const Dim forcedDims[3] = {{BLEND, blend, 0}, {ALPHA, blend, 0}, {COLOR, plain, 0}};
    // A forced row is applied without asking the device. Its variant has one digit each for blend,
    // alpha and colour, so 0x012 means variants 0, 1 and 2.
    if (const GForcedPerm* row = FindForced(false, plain)) {
        ghw_Log("Forced Permutation Match S\n");
        Build(forcedDims[0], (row->variant >> 8) & 0xF, out);
        Build(forcedDims[1], (row->variant >> 4) & 0xF, out);
        Build(forcedDims[2], row->variant & 0xF, out);
        ghw_ApplyPermutation(*out);
        out->w[W_VARIANT] = row->variant;
        return;
    }
    Dim passDims[2][3] = {{{BLEND, blend, 0}, {ALPHA, blend, 0}, {COLOR, blend, 0}},
                          {{BLEND, blend, 0}, {ALPHA, blend, 0}, {COLOR, plain, 0}}};
    int32_t v[3];
    bool ok = TwoPasses([&](int pass) { return passDims[pass]; }, 3, v, out,
                        [&](int pass) {
                            ghw_ApplyPermutation(*out);
                            if (!Validates(false)) return false;
                            // The pass number goes into the top bit, clear of the three digits:
                            // variants 0, 2, 5 accepted in pass 1 are stored as 0x80000025.
                            out->w[W_VARIANT] = int32_t(uint32_t(pass) * 0x80000000u) + HexDigits(v, 3);
                            return true;
                        });
    if (ok) return;
    // The device refused every candidate, so the first variants are applied unvalidated and the
    // caller still gets a filled record.
    BuildFromCode(forcedDims, 3, 0, out);
    ghw_ApplyPermutation(*out);
    out->w[W_VARIANT] = 0;
}

// The fallback of the two-texture searches: one stage of the blend word's first variants.
static void SingleStageFallback(int32_t blend, GPermRecord* out) {
    // A failed search leaves its last candidate in the record, with several stages and a higher
    // count, so it has to be wiped first.
    Clear(out);
    out->w[GPERM_W_COUNT] = 1;
    const Dim dims[3] = {{BLEND, blend, 0}, {ALPHA, blend, 0}, {COLOR, blend, 0}};
    BuildFromCode(dims, 3, 0, out);
    ghw_ApplyPermutation(*out);
    out->w[W_VARIANT] = 0;
}

static bool Stage1TakesCurrent(const GPermRecord& rec, bool alphaToo) {
    // Skips one nine-word block to reach stage 1. The comparison is with plain CURRENT, so an
    // argument carrying a modifier flag does not match.
    const int32_t* w = &rec.w[GPERM_W_STAGE0 + 9];
    return w[S_COLORARG1] == GFXTA_CURRENT || (alphaToo && w[S_ALPHAARG1] == GFXTA_CURRENT);
}

// The subtractive second texture (key 6).
static void BuildSubtractive(int32_t blend, GPermRecord* out) {
    const int32_t plain = int32_t(uint32_t(blend) & ~0x80000u);
    GhwDevice& dev = ghw_Device();
    int32_t v[7];
    if (!dev.threeStageDetail) {
        out->w[GPERM_W_COUNT] = 2;
        // If the word asks for plain texture colour (0x400), stage 0 does that and stage 1
        // subtracts its texture from the result. For other colour codes stage 0 just passes the
        // texture and stage 1 applies the word's own code: 0x80200 gives c0 = 0x400 and c1 =
        // 0x80200, found through its field 0x200.
        int32_t c0 = (blend & 0x400) ? plain : 0x400, c1 = (blend & 0x400) ? 0xE00 : blend;
        const Dim dims[5] = {{BLEND, blend, 0}, {ALPHA, 0xD0, 0}, {COLOR, c0, 0}, {ALPHA, 0xE0, 1}, {COLOR, c1, 1}};
        if (TwoPasses([&](int) { return dims; }, 5, v, out,
                      [&](int) {
                          ghw_ApplyPermutation(*out);
                          if (!Validates(false)) return false;
                          out->w[W_VARIANT] = HexDigits(v, 5);
                          return true;
                      }))
            return;
    }
    out->w[GPERM_W_COUNT] = 3;
    // Stage 0 passes the first texture, stage 1 subtracts the second, and stage 2 applies the
    // blend word to that result, because T resolves to CURRENT there.
    const Dim dims[7] = {{BLEND, blend, 0}, {ALPHA, 0x30, 0},  {COLOR, 0x400, 0}, {ALPHA, 0xE0, 1},
                         {COLOR, 0xE00, 1}, {ALPHA, blend, 2}, {COLOR, plain, 2}};
    if (TwoPasses([&](int) { return dims; }, 7, v, out,
                  [&](int) {
                      ForceAll();
                      ghw_ApplyPermutation(*out);
                      if (!Validates(false)) return false;
                      out->w[W_VARIANT] = HexDigits(v, 7);
                      return true;
                  }))
        return;
    SingleStageFallback(blend, out);
}

static void ApplyForced2(const GForcedPerm& row, int32_t blend, GPermRecord* out) {
    const int32_t plain = int32_t(uint32_t(blend) & ~0x80000u);
    // `twoColor` decides how many digits the row's variant holds: seven for the three-stage
    // layout, five for the two-stage one. A digit beyond the end of its list writes nothing and
    // leaves zeros from the caller's Clear.
    if (row.twoColor) {
        ghw_Log("Forced Permutation Match DC\n");
        out->w[GPERM_W_COUNT] = 3;
        const Dim dims[7] = {{BLEND, blend, 0}, {ALPHA, 0x30, 0},  {COLOR, 0x400, 0}, {ALPHA, 0xF0, 1},
                             {COLOR, 0xF00, 1}, {ALPHA, blend, 2}, {COLOR, plain, 2}};
        BuildFromCode(dims, 7, row.variant, out);
    } else {
        ghw_Log("Forced Permutation Match DS\n");
        out->w[GPERM_W_COUNT] = 2;
        int32_t c0 = (row.blend & 0x80000) && (blend & 0x80000) ? blend : plain;
        const Dim dims[5] = {{BLEND, blend, 0},
                             {ALPHA, blend, 0},
                             {COLOR, c0, 0},
                             {ALPHA, (blend & 0xF0) == 0x20 ? -1 : 0xF0, 1},
                             {COLOR, 0xF00, 1}};
        BuildFromCode(dims, 5, row.variant, out);
    }
    ghw_ApplyPermutation(*out);
    out->w[W_VARIANT] = row.variant;
}

// The two-stage detail search; with `forced` its first candidate is taken.
static bool TwoStageSearch(int32_t blend, int32_t key, bool forced, GPermRecord* out) {
    const int32_t plain = int32_t(uint32_t(blend) & ~0x80000u);
    GhwDevice& dev = ghw_Device();
    int32_t alphaCode = blend & 0xF0;
    // Chooses what stage 1 does with alpha; the key is looked at before the blend word. Key 7
    // repeats the word's alpha code on the second texture, and key 8 passes alpha through.
    // Otherwise 0x60 takes the second texture's alpha alone, 0x20 passes the first result on, and
    // the rest multiply: 0x80430 with key 0 gives 0xF0.
    int32_t a1 = key == 7            ? int32_t(uint32_t(blend) | 0x80000000u)
                 : key == 8          ? -1
                 : alphaCode == 0x60 ? 0x60
                 : alphaCode == 0x20 ? -1
                                     : 0xF0;
    // Kept outside the search because the dimension lambda returns a pointer into it, which must
    // stay valid for the whole walk.
    Dim passDims[2][5];
    for (int pass = 0; pass < 2; ++pass) {
        int32_t c0 = (blend & 0x2000) ? 0x2000 : pass == 1 ? blend : plain;
        const Dim dims[5] = {{BLEND, blend, 0}, {ALPHA, blend, 0}, {COLOR, c0, 0}, {ALPHA, a1, 1}, {COLOR, 0xF00, 1}};
        std::memcpy(passDims[pass], dims, sizeof dims);
    }
    int32_t v[5];
    out->w[GPERM_W_COUNT] = 2;
    return TwoPasses([&](int pass) { return passDims[pass]; }, 5, v, out,
                     [&](int) {
                         int32_t index = HexDigits(v, 5);
                         auto take = [&] {
                             out->w[W_VARIANT] = index;
                             return true;
                         };
                         // Accepts the very first combination, all variants 0, without validation,
                         // so a forced call always succeeds and skips the special cases below.
                         if (forced) {
                             ghw_ApplyPermutation(*out);
                             return take();
                         }
                         // This bit needs a third stage that doubles the result times its own
                         // alpha, so each two-stage candidate starts a small inner search over
                         // stage 2. The variants chosen there stay in the record but are not part
                         // of `index`.
                         if (blend & 0x2000) {
                             out->w[GPERM_W_COUNT] = 3;
                             const Dim extra[2] = {{COLOR, 0x2000, 2}, {ALPHA, -1, 2}};
                             int32_t ev[2];
                             auto trial = [&] {
                                 ghw_ApplyPermutation(*out);
                                 return Validates(false);
                             };
                             return Nest(extra, 2, 0, ev, out, trial) && take();
                         }
                         // Replaces the colour operation of stage 1 with CURRENT times CURRENT and
                         // takes the candidate without validation. The stored index still
                         // describes the variants chosen before the replacement.
                         if (blend & 0x1000) {
                             out->w[GPERM_W_COUNT] = 2;
                             ghw_BuildColorVariant(0x1000, 0, 1, out);
                             ghw_ApplyPermutation(*out);
                             return take();
                         }
                         ghw_ApplyPermutation(*out);
                         if (!Validates(false)) return false;
                         // On devices with this flag a validated candidate is still refused if
                         // stage 1 has CURRENT as a first argument. The swapped variants pass: for
                         // 0xF0 the second entry puts the texture first.
                         if (dev.noCurrentFirstArg && Stage1TakesCurrent(*out, true)) return false;
                         return take();
                     });
}

void ghw_BuildPermutation2(uint32_t blendWord, int32_t key, GPermRecord* out) {
    const int32_t blend = int32_t(blendWord), plain = int32_t(blendWord & ~0x80000u);
    Clear(out);
    // Tested before the forced table, so key 6 is not affected by forced rows.
    if (key == 6) {
        BuildSubtractive(blend, out);
        return;
    }
    if (const GForcedPerm* row = FindForced(true, plain)) {
        ApplyForced2(*row, blend, out);
        return;
    }
    GhwDevice& dev = ghw_Device();
    if (!dev.threeStageDetail && TwoStageSearch(blend, key, false, out)) return;
    out->w[GPERM_W_COUNT] = 3;
    // Stage 0 passes the first texture, stage 1 multiplies it by the second and doubles the
    // colour, and stage 2 applies the blend word to the result. With bit 0x2000, stage 0 instead
    // multiplies the texture colour by its own alpha.
    const Dim dims[7] = {
        {BLEND, blend, 0}, {ALPHA, 0x30, 0},  {COLOR, (blend & 0x2000) ? int32_t(0x80000001u) : 0x400, 0},
        {ALPHA, 0xF0, 1},  {COLOR, 0xF00, 1}, {ALPHA, blend, 2},
        {COLOR, blend, 2}};
    int32_t v[7];
    if (TwoPasses([&](int) { return dims; }, 7, v, out,
                  [&](int) {
                      ForceAll();
                      ghw_ApplyPermutation(*out);
                      // Stricter than the other searches: a setup the device could only draw in
                      // several passes is refused.
                      if (!Validates(true)) return false;
                      if (dev.noCurrentFirstArg && Stage1TakesCurrent(*out, false)) return false;
                      out->w[W_VARIANT] = HexDigits(v, 7);
                      return true;
                  }))
        return;
    // Removes the stage 2 words of the failed search before falling back to an unvalidated
    // two-stage setup.
    Clear(out);
    TwoStageSearch(blend, key, true, out);
}

// ---- cache

static GPermutation* Append(int32_t key, int32_t key2, const GPermRecord& rec) {
    // A full cache evicts nothing and returns null. Entries do not move, so a returned pointer
    // keeps its meaning until ghw_ClearPermutations lets the slots be reused.
    if (g_cacheCount >= GPERM_CACHE_MAX) return nullptr;
    GPermutation& e = g_cache[g_cacheCount++];
    e.key = key;
    e.key2 = key2;
    e.rec = rec;
    return &e;
}

GPermutation* ghw_FindPermutation1(uint32_t blend) {
    // Only the low 14 bits form the key, so 0x80431 and 0x0431 share an entry. The stage count is
    // compared too, because multi-stage entries can have the same key.
    int32_t key = int32_t(blend & 0x3FFF);
    for (int32_t i = 0; i < g_cacheCount; ++i) {
        if (g_cache[i].key == key && g_cache[i].rec.w[GPERM_W_COUNT] == 1) {
            ghw_ApplyPermutation(g_cache[i].rec);
            return &g_cache[i];
        }
    }
    // Checked before building, since a build changes device state and its result could not be
    // stored.
    if (g_cacheCount >= GPERM_CACHE_MAX) return nullptr;
    GPermRecord rec;
    // The build leaves its chosen setup on the device, so a miss ends with the permutation
    // applied, just like a hit.
    ghw_BuildPermutation1(blend | 0x80000u, &rec);
    return Append(key, 0, rec);
}

GPermutation* ghw_FindPermutation2(uint32_t blend, int32_t key2) {
    int32_t key = int32_t(blend & 0x3FFF);
    // A hit only returns the entry and does not touch the device; applying it is up to the caller.
    for (int32_t i = 0; i < g_cacheCount; ++i)
        if (g_cache[i].key == key && g_cache[i].rec.w[GPERM_W_COUNT] > 1 && g_cache[i].key2 == key2) return &g_cache[i];
    if (g_cacheCount >= GPERM_CACHE_MAX) return nullptr;
    GPermRecord rec;
    ghw_BuildPermutation2(blend | 0x80000u, key2, &rec);
    return Append(key, key2, rec);
}

GPermutation* ghw_FindPermutationCustom(const GPermRecord& rec) {
    // Key -1 cannot equal a masked blend key, so custom records never answer the blend lookups.
    // The comparison covers the whole record, so two that differ only in the variant word or a
    // shader handle get separate entries. Nothing is applied here.
    for (int32_t i = 0; i < g_cacheCount; ++i)
        if (g_cache[i].key == -1 && std::memcmp(&g_cache[i].rec, &rec, sizeof rec) == 0) return &g_cache[i];
    return Append(-1, 0, rec);
}

// Only the count is reset. The old entries are overwritten as new ones arrive, so pointers
// obtained earlier must be dropped.
void ghw_ClearPermutations() { g_cacheCount = 0; }
int32_t ghw_PermutationCount() { return g_cacheCount; }
