/*
 * Keeps two fixed tables, a ring of flying pieces and a set of periodic object sounds, and steps
 * both from debris_Update. A piece is taken from the ring, given a model, motion and an update
 * function, and moved until it rests or its model is nulled, which frees the record. For drawing,
 * debris_CullForFrame must run first: it fills the list that debris_DrawPlacedModels walks, and
 * both ways of drawing end in drawPieceAt, which fills one shared pose palette. Sounds, effects
 * and scorches leave through the function pointers in debris_State.outputs, each tested for null
 * before its call.
 */
#include "world/debris.h"

#include <strings.h>
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "engine/mathf.h"
#include "engine/wsnd.h"
#include "gfx/model_cache.h"
#include "gfx/model_draw.h"
#include "particles/pfx.h"
#include "particles/ptlmgr.h"
#include "terrain/env.h"
#include "terrain/trn.h"
#include "terrain/view.h"
#include "world/dcb.h"
#include "world/digest.h"
#include "world/soundsets.h"

namespace {

// Fills the effect columns a class leaves empty; debris_SpawnStock and debris_StartTrail both
// refuse a negative index.
constexpr int32_t N = -1;
// A row's position is its class index. Row 0 is what debris_FindClass and debris_GetClass fall
// back to, so HULL must stay first.
const DebrisClass kClasses[kDebrisClassCount] = {
    {"HULL", 1.0f, 0.0f, 0.0f, 0.0f, 1.0f, 1, 0.0f, N, N, N, N, nullptr, nullptr, nullptr, 0},
    {"WHEEL", 0.3f, 0.0f, 3.5f, 14.0f, 0.5f, 48, 0.45f, PFX_VEXPM, PFX_DUSTBOUNCEF, PFX_SMLSPLASH, PFX_BURNSCAR,
     "IMP_DEBMED_LAND", "IMP_DEBMED_WATER", nullptr, kDebrisRests},
    {"CHUNK_S", 0.5f, 0.75f, 2.5f, 16.0f, 1.0f, 12, 0.35f, PFX_VEXPS, PFX_DUSTBOUNCES, PFX_SMLSPLASH, N,
     "IMP_DEBSML_LAND", "IMP_DEBSML_WATER", nullptr, 0},
    {"CHUNK_M", 0.4f, 0.5f, 1.5f, 4.0f, 1.0f, 6, 0.25f, PFX_VEXPM, PFX_DUSTBOUNCES, PFX_MEDSPLASH, N, "IMP_DEBMED_LAND",
     "IMP_DEBMED_WATER", nullptr, 0},
    {"CHUNK_L", 0.15f, 0.25f, 0.5f, 1.5f, 1.0f, 1, 0.1f, PFX_VEXPL, PFX_DUSTBOUNCEF, PFX_LARGESPLASH, N,
     "IMP_DEBLRG_LAND", "IMP_DEBLRG_WATER", nullptr, kDebrisRests},
    {"ROCK_S", 0.2f, 0.5f, 1.5f, 4.0f, 1.0f, 12, 0.2f, PFX_PDUST_S, PFX_DUSTBOUNCE, PFX_SMLSPLASH, N, "IMP_DEBSML_LAND",
     "IMP_DEBSML_WATER", nullptr, 0},
    {"ROCK_M", 0.1f, 0.25f, 1.5f, 3.0f, 1.0f, 6, 0.15f, PFX_PDUST_M, PFX_DUSTBOUNCE, PFX_MEDSPLASH, N,
     "IMP_DEBMED_LAND", "IMP_DEBMED_WATER", nullptr, 0},
    {"ROCK_L", 0.05f, 0.1f, 0.5f, 1.5f, 1.0f, 2, 0.1f, N, PFX_DUSTBOUNCE, PFX_LARGESPLASH, N, "IMP_DEBLRG_LAND",
     "IMP_DEBLRG_WATER", nullptr, kDebrisRests},
    {"CHUNKNP_S", 0.5f, 0.75f, 2.5f, 16.0f, 1.0f, 12, 0.35f, N, PFX_DUSTBOUNCES, PFX_SMLSPLASH, N, "IMP_DEBSML_LAND",
     "IMP_DEBSML_WATER", nullptr, 0},
    {"CHUNKNP_M", 0.4f, 0.5f, 1.5f, 4.0f, 1.0f, 6, 0.25f, N, PFX_DUSTBOUNCES, PFX_MEDSPLASH, N, "IMP_DEBMED_LAND",
     "IMP_DEBMED_WATER", nullptr, 0},
    {"CHUNKNP_L", 0.15f, 0.25f, 0.5f, 1.5f, 1.0f, 1, 0.1f, N, PFX_DUSTBOUNCEF, PFX_LARGESPLASH, N, "IMP_DEBLRG_LAND",
     "IMP_DEBLRG_WATER", nullptr, kDebrisRests},
    {"CHUNKSF_M", 0.4f, 0.5f, 1.5f, 4.0f, 1.0f, 6, 0.25f, PFX_VEXPSL, PFX_DUSTBOUNCES, PFX_MEDSPLASH, N,
     "IMP_DEBMED_LAND", "IMP_DEBMED_WATER", nullptr, 0},
};

DebrisPiece g_pieces[kDebrisPieceCount];
DebrisDrawEntry g_drawList[kDebrisPieceCount];
int32_t g_drawCount = 0;
constexpr int32_t kPaletteSize = 50;
// The renderer reads a matrix for every segment of a model, up to its bone limit: the palette holds
// that many, and the parts past the 50 a piece may use stay hidden.
MatrixF g_debrisPose[MODEL_MAX_BONES];

// A 0 in m[3][3] marks a part as hidden. Each matrix is reset first, so nothing of an earlier
// model with more parts is left in it.
void hidePastParts(int32_t count) {
    for (int32_t i = count; i < MODEL_MAX_BONES; ++i) {
        g_debrisPose[i] = MatrixF{};
        g_debrisPose[i].m[3][3] = 0.0f;
    }
}
int32_t g_poseCount = 0;
ObjectSoundSlot g_sounds[kObjSoundSlots];
// One past the highest sound slot taken since the slots were last cleared: the slots above it hold
// no object, so removing an object's sounds stops there.
int32_t g_soundHigh = 0;
// The record the next debris_AllocPiece hands out, whether or not a piece still uses it.
int32_t g_next = 0;

void playWeaponSound(const char* name, const int32_t* pos, const DCB* source) {
    if (SndTrigSet* set = wpnsnd_Find(name)) wsnd_PlayDistant(set, pos, source);
}

// Adds as unsigned, so a coordinate or angle past the int32 range wraps around; signed overflow
// would be undefined.
void addWrapped(int32_t* v, int32_t d) {
    *v = static_cast<int32_t>(static_cast<uint32_t>(*v) + static_cast<uint32_t>(d));
}

// The callback value of a trail: the record index and its generation in one word.
void* trailValue(const DebrisPiece* p) {
    // The index needs less than 8 bits for 128 records, and the generation sits above them: record
    // 5 at generation 3 gives 0x305, which debris_TrailEnded takes apart again.
    const uintptr_t index = static_cast<uintptr_t>(p - g_pieces);
    return reinterpret_cast<void*>((static_cast<uintptr_t>(p->generation) << 8) | index);
}

void stopTrail(DebrisPiece* p) {
    if (!p->trail) return;
    // The handle is dropped even when no stop output is set, so a second call does nothing.
    if (debris_State.outputs.stop) debris_State.outputs.stop(p->trail);
    p->trail = nullptr;
}

// The null model is what marks the record free. The other fields keep their last values until
// debris_AllocPiece or debris_Clear resets them.
void freePiece(DebrisPiece* p) {
    stopTrail(p);
    p->model = nullptr;
    p->update = nullptr;
}

void playClassSound(const char* name, const int32_t pos[3]) {
    if (name && debris_State.outputs.playNamed) debris_State.outputs.playNamed(name, pos, nullptr);
}

// Draws a piece's level with every part at `m`, first moved so that the piece's part pivot sits at
// the origin when `aboutPart` holds; the parts the piece hides (and those past the palette) are
// hidden.
void drawPieceAt(const DebrisPiece* p, int32_t level, MatrixF m, bool aboutPart) {
    // A level outside the table, or one without a render model, draws nothing and leaves the pose
    // of the previous piece in place.
    const RenderModel* rm = level >= 0 && level < MODEL_MAX_LEVELS ? p->model->renderModels[level] : nullptr;
    if (!rm) return;
    ModelPartInfo parts[kPaletteSize];
    // The clamp keeps the loops below inside `parts` even when the model reports more than 50.
    const int32_t count = std::min(model_GetParts(rm, parts, kPaletteSize), kPaletteSize);
    if (aboutPart && p->part < count) {
        MatrixF back;
        math_TranslationF(&back, -parts[p->part].pivot[0], -parts[p->part].pivot[1], -parts[p->part].pivot[2]);
        m = math_MultiplyF(&back, &m);
    }
    for (int32_t i = 0; i < count; ++i) {
        g_debrisPose[i] = m;
        // A mask of 0x5 hides parts 0 and 2. The i < 32 test keeps the shift within the mask's
        // width, so parts from 32 up cannot be hidden this way.
        if (i < 32 && (p->hiddenParts >> i) & 1) g_debrisPose[i].m[3][3] = 0.0f;
    }
    hidePastParts(count);
    g_poseCount = count;
    model_Draw(rm, g_debrisPose);
}

// A model piece is drawn whole by its own matrix, a non-zero part first moved onto the origin.
void drawModelPiece(const DebrisDrawEntry* entry, int32_t level) {
    const DebrisPiece* p = entry->piece;
    MatrixF m;
    math_FixToD3DMatrix(&m, &p->matrix);
    drawPieceAt(p, level, m, p->part > 0);
}

// Steps the classless pieces made by debris_SpawnModelPiece. The position is advanced in the
// matrix's last column and copied to pos for the height tests, while the orientation is built up
// by multiplying in one small turn per step.
void modelPieceUpdate(DebrisPiece* p) {
    p->vel[2] -= 334;
    for (int i = 0; i < 3; ++i) addWrapped(&p->matrix.m[i][3], p->vel[i]);
    // The drawn orientation comes from the matrix; these angles are still folded in by
    // debris_Digest.
    addWrapped(&p->angles[0], p->spin[0]);
    addWrapped(&p->angles[1], p->spin[1]);
    for (int i = 0; i < 3; ++i) p->pos[i] = p->matrix.m[i][3];
    FixMatrix turn;
    math_IdentityFix(&turn);
    for (int axis = 0; axis < 3; ++axis) {
        int32_t s = 0, c = 0;
        math_SinCos(static_cast<uint32_t>(p->spin[axis]), &s, &c);
        FixMatrix r;
        math_IdentityFix(&r);
        math_AxisRotationFix(&r, axis, c, s);
        math_MultiplyFix(&turn, &r, &turn);
    }
    math_MultiplyFix(&p->matrix, &turn, &p->matrix);
    // 1638 raw units are about 0.025 unit of clearance. The sum is 64-bit so that the margin
    // cannot overflow a height near the int32 limit.
    const int64_t ground = int64_t{trn_GetHeightSmooth(p->pos[0], p->pos[1])} + 1638;
    // On the bed under water the piece just goes; on dry ground it leaves a scorch first.
    if (p->pos[2] < env_State.waterHeight) {
        if (p->pos[2] < ground) return freePiece(p);
    } else if (p->pos[2] < ground) {
        if (debris_State.outputs.scorch) debris_State.outputs.scorch(p->pos[0], p->pos[1], 7);
        return freePiece(p);
    }
    // The product with `turn` need not preserve the translation column, so the position saved in
    // pos is written back.
    for (int i = 0; i < 3; ++i) p->matrix.m[i][3] = p->pos[i];
}

// The entries are positional and must follow the field order of DebrisOutputs.
constexpr DebrisOutputs kDebrisOutputs = {wsnd_PlayDistant, playWeaponSound, pfx_Spawn,
                                          trn_AddScorch,    pfx_Stop,        pfx_MoveEffect};

}  // namespace

DebrisState debris_State = {kDebrisOutputs};

// Restores the outputs alone; the pieces and sound slots are left to debris_Clear.
void debris_Reset() { debris_State = DebrisState{kDebrisOutputs}; }

// Null and unknown names also give 0, so a caller cannot tell them from a real HULL.
int32_t debris_FindClass(const char* name) {
    if (!name) return 0;
    for (int32_t i = 0; i < kDebrisClassCount; ++i)
        if (strcasecmp(kClasses[i].name, name) == 0) return i;
    return 0;
}

const DebrisClass* debris_GetClass(int32_t index) {
    return &kClasses[index >= 0 && index < kDebrisClassCount ? index : 0];
}

// Generations are raised instead of zeroed: a trail begun before the clear may still report its
// end, and from a zeroed count a later piece could reach the same number and lose its own trail.
void debris_Clear() {
    for (DebrisPiece& p : g_pieces) {
        const uint32_t generation = p.generation + 1;
        p = DebrisPiece{};
        p.generation = generation;
    }
    for (ObjectSoundSlot& s : g_sounds) s = ObjectSoundSlot{};
    g_soundHigh = 0;
    g_next = 0;
}

// The record comes back with a null model, so it counts as free and is neither updated nor drawn
// until the caller sets one.
DebrisPiece* debris_AllocPiece() {
    DebrisPiece* p = &g_pieces[g_next];
    g_next = (g_next + 1) % kDebrisPieceCount;
    // The old piece's trail may still be live: it is left to finish, and its end callback no
    // longer matches this record's generation.
    const uint32_t generation = p->generation + 1;
    *p = DebrisPiece{};
    p->generation = generation;
    p->scale = 1.0f;
    return p;
}

DebrisPiece* debris_Piece(int32_t index) {
    return index >= 0 && index < kDebrisPieceCount ? &g_pieces[index] : nullptr;
}

int32_t debris_LiveCount() {
    int32_t n = 0;
    for (const DebrisPiece& p : g_pieces) n += p.model != nullptr;
    return n;
}

// The word 0x305 means record 5 at generation 3. The generation test rejects a reused record, and
// the effect test rejects a trail the piece has since dropped or replaced.
void debris_TrailEnded(ParticleSystem* effect, void* value) {
    const uintptr_t word = reinterpret_cast<uintptr_t>(value);
    DebrisPiece* p = debris_Piece(static_cast<int32_t>(word & 0xFF));
    if (p && p->generation == static_cast<uint32_t>(word >> 8) && p->trail == effect) p->trail = nullptr;
}

// Returns null without spawning for the -1 of the class table, an index past the stock list or a
// missing spawn output, so callers can pass class columns unchecked.
ParticleSystem* debris_SpawnStock(int32_t stock, const int32_t pos[3], const int32_t* dir, DCB* owner) {
    if (stock < 0 || stock >= PFX_STOCK_COUNT || !debris_State.outputs.spawn) return nullptr;
    EffectSpawn r{};
    r.handle = pfx_State.stockEffects.handle[stock];
    r.name = pfx_StockNames[stock];
    r.owner = owner;
    std::memcpy(r.pos, pos, sizeof r.pos);
    if (dir) {
        r.flags = 2;
        std::memcpy(r.dir, dir, sizeof r.dir);
    }
    return debris_State.outputs.spawn(&r, nullptr);
}

// Compares the heights before and after the move to find the step that enters water. Water is
// tested before ground, so a submerged piece never bounces: it sinks until the bed frees it.
void debris_UpdatePiece(DebrisPiece* p) {
    if (!p || !p->model) return;
    // A classless piece runs by the HULL row, which has no effects or sounds, so `cls` is never
    // null below.
    const DebrisClass* cls = p->cls ? p->cls : debris_GetClass(0);
    const int32_t startZ = p->pos[2];
    debris_MovePiece(p);
    // 1024 raw units are 1/64 unit of clearance above the terrain.
    const int64_t ground = int64_t{trn_GetHeightSmooth(p->pos[0], p->pos[1])} + 1024;
    const int32_t water = env_State.waterHeight;
    if (p->pos[2] < water) {
        // Starting at or above the surface and ending below it happens in one step per entry, so
        // the splash plays once. It is placed at water level, not at the deeper position the piece
        // has reached.
        if (startZ >= water) {
            stopTrail(p);
            const int32_t at[3] = {p->pos[0], p->pos[1], water};
            debris_SpawnStock(cls->waterEffect, at, nullptr, nullptr);
            playClassSound(cls->waterSound, at);
        }
        if (p->pos[2] < ground) freePiece(p);
        return;
    }
    if (p->pos[2] < ground) {
        // The count is tested before it is lowered, so a piece set to 1 bounces once and ends at
        // its second landing.
        if (p->bouncesLeft == 0) {
            stopTrail(p);
            if (debris_State.outputs.scorch) debris_State.outputs.scorch(p->pos[0], p->pos[1], 7);
            playClassSound(cls->finalSound, p->pos);
            debris_SpawnStock(cls->finalEffect, p->pos, nullptr, nullptr);
            // A resting piece keeps its model and so is still drawn and counted, while the null
            // update takes it out of debris_Update. It stays until its ring record is reused or
            // cleared.
            if (cls->flags & kDebrisRests) {
                std::memset(p->vel, 0, sizeof p->vel);
                std::memset(p->spin, 0, sizeof p->spin);
                p->update = nullptr;
            } else {
                freePiece(p);
            }
            return;
        }
        --p->bouncesLeft;
        for (int32_t& s : p->spin) s /= 2;
        p->vel[0] = static_cast<int32_t>(p->vel[0] * 0.95f);
        p->vel[1] = static_cast<int32_t>(p->vel[1] * 0.95f);
        // With restitution 0.25 a fall of -1000 turns into a rise of 250.
        p->vel[2] = static_cast<int32_t>(-static_cast<float>(p->vel[2]) * cls->restitution);
        // Lifted back to the landing height, or the depth it sank in this step could make a weak
        // bounce count as another landing in the next.
        p->pos[2] = static_cast<int32_t>(ground);
        debris_SpawnStock(cls->bounceEffect, p->pos, nullptr, nullptr);
        // Computed in doubles because the square of a raw speed above 46340 no longer fits an
        // int32. Bounces at 80 or slower make no sound.
        const double speed =
            std::sqrt(double(p->vel[0]) * p->vel[0] + double(p->vel[1]) * p->vel[1] + double(p->vel[2]) * p->vel[2]);
        if (speed > 80.0) playClassSound(cls->bounceSound, p->pos);
        return;
    }
    // Reached only in the air: the water and landing branches have returned by now.
    if (p->trail && debris_State.outputs.move) debris_State.outputs.move(p->trail, p->pos, 0);
}

// Call it after the position is set, since the position is copied into the request, and after
// debris_AllocPiece, since the callback value carries the record's current generation.
void debris_StartTrail(DebrisPiece* p) {
    if (!p || !p->cls || p->cls->trail < 0 || !debris_State.outputs.spawn) return;
    EffectSpawn r{};
    r.handle = pfx_State.stockEffects.handle[p->cls->trail];
    r.name = pfx_StockNames[p->cls->trail];
    std::memcpy(r.pos, p->pos, sizeof r.pos);
    r.release_callback = debris_TrailEnded;
    r.release_value = trailValue(p);
    p->trail = debris_State.outputs.spawn(&r, nullptr);
}

// posAngles holds the position in its first three words and the angles in the last three.
DebrisPiece* debris_SpawnModelPiece(ModelNode* model, int32_t part, const int32_t vel[3], const int32_t posAngles[6]) {
    DebrisPiece* p = debris_AllocPiece();
    p->model = model;
    p->part = static_cast<uint8_t>(part);
    // Converts to 16.16 fixed point: a radius of 2.5 units is stored as 163840.
    p->radius = model ? static_cast<int32_t>(model_GetRadius(model) * 65536.0f) : 0;
    std::memcpy(p->pos, posAngles, sizeof p->pos);
    std::memcpy(p->angles, posAngles + 3, sizeof p->angles);
    math_IdentityFix(&p->matrix);
    for (int i = 0; i < 3; ++i) p->matrix.m[i][3] = p->pos[i];
    std::memcpy(p->vel, vel, sizeof p->vel);
    for (int32_t& s : p->spin) {
        // A full turn is 2^32, so each axis spins between 1.5 and just under 3 degrees a step.
        // Draws of 0 to 49 are raised to the 1.5 degree floor; a draw of 75 gives 26843544, or
        // 2.25 degrees.
        const int32_t r = static_cast<int32_t>((particle_Random() % 100) * 0.01 * 35791392.0);
        s = r < 17895696 ? 17895696 : r;
    }
    p->update = modelPieceUpdate;
    p->draw = drawModelPiece;
    return p;
}

namespace {
// The object detail setting (0..2) the placed pieces draw at: the highest, as no option changes it.
constexpr int32_t kObjectDetail = 2;
}  // namespace

// Entries point into the ring, so the list must be rebuilt before each frame's drawing. Without a
// valid view each live piece is listed with lod 1.0 and zeros in the view fields.
int32_t debris_CullForFrame() {
    g_drawCount = 0;
    const ViewFrustum* view = &view_State.current;
    for (DebrisPiece& p : g_pieces) {
        if (!p.model) continue;
        DebrisDrawEntry e{&p, 1.0f, 0, 0, 0, 0};
        if (view_State.currentValid) {
            // Cheap axis bounds first, then the view-space x, then the frustum.
            const int64_t bound = int64_t{p.radius} + env_State.viewdistance;
            // The differences are taken in 64 bits, since two int32 positions can lie further
            // apart than an int32 holds.
            if (std::llabs(int64_t{p.pos[0]} - view->position[0]) > bound ||
                std::llabs(int64_t{p.pos[1]} - view->position[1]) > bound)
                continue;
            const FixVec world{p.pos[0], p.pos[1], p.pos[2]};
            FixVec local{};
            math_TransformFix(&view->view, &world, &local);
            if (std::llabs(int64_t{local.x}) > bound) continue;
            const int32_t flags = view_TestCurrent(&local, p.radius);
            // A result of 1 drops the piece; other results travel on in planeFlags.
            if (flags == 1) continue;
            e.lod = static_cast<float>(view->projected_radius) / 65536.0f;
            e.planeFlags = flags;
            // The shift keeps whole units and rounds down, so -0.5 unit becomes -1.
            e.viewX = static_cast<int16_t>(local.x >> 16);
            e.viewY = static_cast<int16_t>(local.y >> 16);
            e.depth = local.z;
        }
        // Cannot overrun: each record adds at most one entry and the list is as long as the ring.
        g_drawList[g_drawCount++] = e;
    }
    return g_drawCount;
}

const DebrisDrawEntry* debris_DrawList(int32_t* count) {
    if (count) *count = g_drawCount;
    return g_drawList;
}

int32_t debris_ChooseLevel(const ModelNode* model, float v) {
    const int32_t levels = model ? model->renderModelCount : 0;
    if (levels <= 0) return 0;
    const double fixed = double(v) * 65536.0;
    // Model thresholds are compared in 16.16, hence the scaling of v by 65536.
    const auto above = [&](int32_t level) { return fixed > double(model_LevelThreshold(model, level)); };
    int32_t level = 3;
    if (levels == 1 || above(0)) level = 0;
    else if (above(1)) level = 1;
    else if (levels >= 3 && above(2)) level = 2;
    // When no threshold is passed, 3 is cut to the last level: 1 for a model with two levels, 2
    // for one with three.
    return std::min(level, levels - 1);
}

void debris_DrawPlacedModels() {
    // At detail 2 the factor comes to 1.0, so a piece is skipped when its lod is 0.75 or less; the
    // 1.0 given without a view passes.
    const float detail = 0.33f * static_cast<float>(kObjectDetail) + 0.34f;
    for (int32_t i = 0; i < g_drawCount; ++i) {
        const DebrisDrawEntry& e = g_drawList[i];
        // The model is tested again because a piece may have been freed since the list was built.
        if (!e.piece->model || detail * e.lod <= 0.75f) continue;
        if (e.piece->model->renderModelCount <= 0) continue;
        const int32_t level = debris_ChooseLevel(e.piece->model, detail * e.lod);
        if (e.piece->draw) e.piece->draw(&e, level);
        else debris_DrawPiece(&e, level);
    }
}

// Builds the matrix from position, angles and scale, where drawModelPiece uses the stored one. A
// piece with a class turns about its part's pivot, a classless one about the model's origin.
void debris_DrawPiece(const DebrisDrawEntry* entry, int32_t level) {
    if (!entry || !entry->piece || !entry->piece->model) return;
    const DebrisPiece* p = entry->piece;
    const PosRecord at{p->pos[0], p->pos[1], p->pos[2], p->angles[0], p->angles[1], p->angles[2]};
    MatrixF m;
    math_ObjectMatrixScaledF(&m, &at, static_cast<int32_t>(p->scale * 65536.0f));
    drawPieceAt(p, level, m, p->cls != nullptr);
}

// Points at the shared palette, which the next piece drawn overwrites.
const MatrixF* debris_LastPose(int32_t* count) {
    if (count) *count = g_poseCount;
    return g_debrisPose;
}

// Takes 0 to 99 hundredths of `high` and raises the result to `low`, so the low end comes up more
// often: for 3.5 and 14 a draw of 10 gives 1.4 degrees and becomes 3.5.
int32_t debris_RandAngle(float low, float high) {
    float deg = static_cast<float>(particle_Random() % 100) * 0.01f * high;
    if (deg < low) deg = low;
    // 11930464 is about 2^32 / 360. Going through int64 lets angles above 180 degrees wrap to
    // negative values, where a direct cast from float would be undefined.
    return static_cast<int32_t>(static_cast<int64_t>(deg * 11930464.0f));
}

void debris_Update() {
    for (DebrisPiece& p : g_pieces)
        if (p.model && p.update) p.update(&p);
    objsnd_Update();
}

// A null set still takes a slot, though objsnd_Update passes over it. The random first countdown
// of 0 to 61 steps spreads out sounds added in the same step.
void objsnd_Add(int32_t minSeconds, int32_t maxSeconds, SndTrigSet* set, DCB* object) {
    if (!object) return;
    for (ObjectSoundSlot& s : g_sounds) {
        if (s.object) continue;
        s.minSeconds = minSeconds;
        s.maxSeconds = maxSeconds < 1 ? 1 : maxSeconds;
        s.countdown = particle_Random() % 62;
        s.object = object;
        s.set = set;
        // Taking slot 4 raises the mark to 5. Removals leave it as it is, and debris_Clear sets it
        // back to 0.
        g_soundHigh = std::max(g_soundHigh, static_cast<int32_t>(&s - g_sounds) + 1);
        return;
    }
}

// Must run before the object goes away, since objsnd_Update reads the position through the stored
// pointer.
void objsnd_RemoveAll(const DCB* object) {
    if (!object) return;
    for (int32_t i = 0; i < g_soundHigh; ++i)
        if (g_sounds[i].object == object) g_sounds[i] = ObjectSoundSlot{};
}

void objsnd_Remove(const DCB* object, const SndTrigSet* set) {
    if (!object) return;
    for (ObjectSoundSlot& s : g_sounds)
        if (s.object == object && s.set == set) s = ObjectSoundSlot{};
}

void objsnd_Update() {
    for (ObjectSoundSlot& s : g_sounds) {
        if (!s.object || !s.set) continue;
        // A countdown of n plays on the n-th update; 0 and 1 both play at once.
        if (s.countdown > 1) {
            --s.countdown;
            continue;
        }
        if (debris_State.outputs.playSet) debris_State.outputs.playSet(s.set, s.object->pos, s.object);
        const int64_t span = int64_t{s.maxSeconds} - s.minSeconds;
        // The upper bound is exclusive: 5 and 10 give 5 to 9 seconds. A maximum at or below the
        // minimum gives the minimum.
        const int64_t seconds = span > 0 ? s.minSeconds + particle_Random() % span : s.minSeconds;
        // 62 steps make one second, so 5 seconds become 310 steps. The product is 64-bit and is
        // then clamped to 0 and INT32_MAX.
        const int64_t steps = seconds * 62;
        s.countdown = static_cast<int32_t>(steps > INT32_MAX ? INT32_MAX : steps < 0 ? 0 : steps);
    }
}

const ObjectSoundSlot* objsnd_Slot(int32_t index) {
    return index >= 0 && index < kObjSoundSlots ? &g_sounds[index] : nullptr;
}

int32_t objsnd_Count(const DCB* object) {
    int32_t n = 0;
    // Free slots hold a null object, so without the first test a null argument would count them.
    for (const ObjectSoundSlot& s : g_sounds) n += object && s.object == object;
    return n;
}

bool dcb_PointNamed(const ModelPoint* point, const char* name) {
    // The limit stops the compare at the end of the field, so a name that fills it needs no
    // terminator. A longer `name` matches when it agrees over the field's length.
    return point && name && strncasecmp(point->name, name, sizeof point->name) == 0;
}

void dcb_PointToWorld(DCB* object, const ModelPoint* point, int32_t out[3]) {
    // Without the refresh the point could be placed by the object's earlier pose.
    dcb_RefreshMatrix(object);
    const FixVec local{point->pos[0], point->pos[1], point->pos[2]};
    FixVec world{};
    math_TransformFix(&object->matrix, &local, &world);
    out[0] = world.x, out[1] = world.y, out[2] = world.z;
}

int32_t dcb_GetNamedPoint(DCB* object, const ModelNode* model, const char* name, int32_t out[3], int32_t n) {
    if (!object || !model || !name || !out || n < 0) return 0;
    int32_t seen = 0;
    for (int32_t i = 1; i <= model->pointCount; ++i) {
        const ModelPoint* point = model_GetPoint(model, i);
        // Only a matching name reaches seen++, so it counts matches. For n = 1 the first match (0
        // < 1) is skipped and the second (1 < 1) is used. `out` stays untouched when none
        // qualifies.
        if (!dcb_PointNamed(point, name) || seen++ < n) continue;
        dcb_PointToWorld(object, point, out);
        return 1;
    }
    return 0;
}

// Folds in slot indices and plain values but no pointers, whose addresses can differ between runs.
// With the index included, the same piece in another slot changes the digest.
uint32_t debris_Digest(uint32_t crc) {
    for (int32_t i = 0; i < kDebrisPieceCount; ++i) {
        const DebrisPiece& p = g_pieces[i];
        if (!p.model) continue;
        crc = world_DigestWord(crc, i);
        for (int32_t v : p.pos) crc = world_DigestWord(crc, v);
        for (int32_t v : p.angles) crc = world_DigestWord(crc, v);
        for (int32_t v : p.vel) crc = world_DigestWord(crc, v);
        // Three bounces left, part 2 and an active update pack to 0x10203.
        crc = world_DigestWord(crc, p.bouncesLeft | (p.part << 8) | (p.update ? 0x10000 : 0));
    }
    for (int32_t i = 0; i < kObjSoundSlots; ++i) {
        const ObjectSoundSlot& s = g_sounds[i];
        if (!s.object) continue;
        crc = world_DigestWord(crc, i);
        crc = world_DigestWord(crc, dcb_PersonIndex(s.object));
        crc = world_DigestWord(crc, s.countdown);
        crc = world_DigestWord(crc, s.minSeconds);
        crc = world_DigestWord(crc, s.maxSeconds);
    }
    return crc;
}

namespace {
// modelPieceUpdate has the same 334 as a literal, so a change here does not reach its pieces.
constexpr int32_t kDebrisPieceGravity = 334;
constexpr int32_t kDebrisPieceSink = -4096;
int32_t debrisWrapAdd(int32_t a, int32_t b) {
    return static_cast<int32_t>(static_cast<uint32_t>(a) + static_cast<uint32_t>(b));
}
}  // namespace

// The water test uses the height before the move, so the step that enters water still falls by
// gravity and sinking starts with the next.
void debris_MovePiece(DebrisPiece* piece) {
    if (!piece) return;
    if (piece->pos[2] < env_State.waterHeight) {
        // Division rounds toward zero, so the drift dies out in both directions; a right shift
        // would leave a negative speed stuck at -1.
        piece->vel[0] /= 2;
        piece->vel[1] /= 2;
        piece->vel[2] = kDebrisPieceSink;
    } else {
        piece->vel[2] -= kDebrisPieceGravity;
    }
    for (int i = 0; i < 3; ++i) {
        piece->pos[i] = debrisWrapAdd(piece->pos[i], piece->vel[i]);
        piece->angles[i] = debrisWrapAdd(piece->angles[i], piece->spin[i]);
    }
}

// The slot is written only while it still holds this effect: a slot whose owner was freed and
// reused, or that already took another effect, is left alone.
void debris_EffectEnded(ParticleSystem* effect, void* value) {
    // The slot is read before it is compared, so its storage must outlive the effect.
    auto** slot = static_cast<ParticleSystem**>(value);
    if (slot && effect && *slot == effect) *slot = nullptr;
}
