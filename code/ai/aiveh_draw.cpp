// Drawing of the AI vehicles: the control registers that pose rotors, gear, turrets, wheels and
// steering; which parts show (rotor blur sets by rotor speed, parts hidden in the air or at rest,
// broken parts); the muzzle flash at the mount that fired in the latest update; and the fast-rope
// hung below a helicopter.
#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <cstring>

#include "ai/ai.h"
#include "ai/aiveh.h"
#include "ai/aiveh_draw_link.h"
#include "character/organic_points.h"
#include "engine/mathf.h"
#include "gfx/ctrlreg.h"
#include "gfx/ghw.h"
#include "gfx/material.h"
#include "gfx/model.h"
#include "gfx/model_cache.h"
#include "gfx/model_draw.h"
#include "gfx/r3d.h"
#include "render/immediate.h"
#include "weapons/ammodef.h"
#include "world/dcb.h"
#include "world/itemdef.h"
#include "world/objdraw.h"
#include "world/services.h"
#include "world/world_state.h"

namespace {

constexpr uint32_t kVdRotorBlur = 42949671u;  // rotor speed that shows the blurred rotor
constexpr int32_t kVdFlashItem = 4402, kVdFlashItemAlt = 4403;
constexpr uint32_t kVdLightFlag1 = 0x800, kVdLightFlag2 = 0x1000, kVdAirborneFlag = 0x2000;

// The control registers the vehicle draws pose. The register name table is fixed, so each index
// is looked up once rather than searched by name for every vehicle drawn.
struct VdRegs {
    int32_t rotor, tailRotor, gear, heloGunYaw, heloGunPitch, wheels, steering, gunYaw, gunPitch;
};
const VdRegs& vdRegs() {
    static const VdRegs regs{model_CtrlRegIndex("HELO_ROTOR"),       model_CtrlRegIndex("HELO_TAILROTOR"),
                             model_CtrlRegIndex("HELO_GEAR"),        model_CtrlRegIndex("HELO_GUNYAW"),
                             model_CtrlRegIndex("HELO_GUNPITCH"),    model_CtrlRegIndex("VEHICLE_WHEELS"),
                             model_CtrlRegIndex("VEHICLE_STEERING"), model_CtrlRegIndex("VEHICLE_GUNYAW"),
                             model_CtrlRegIndex("VEHICLE_GUNPITCH")};
    return regs;
}

void vdReg(int32_t index, int32_t value) {
    if (index > 0) model_SetCtrlReg(index, value);
}

void vdHeloRegs(const DCB* v) {
    const AIVehicleBlock* b = v->vehicle_ai;
    if (!b) return;
    const VdRegs& r = vdRegs();
    const int32_t rotor = static_cast<int32_t>(b->rotorAngle >> 16);
    vdReg(r.rotor, rotor);
    vdReg(r.tailRotor, rotor);
    vdReg(r.gear, b->gear);
    vdReg(r.heloGunYaw, b->aim[3] >> 16);
    vdReg(r.heloGunPitch, b->aim[4] >> 16);
}

void vdGroundRegs(const DCB* v) {
    const AIVehicleBlock* b = v->vehicle_ai;
    if (!b) return;
    const VdRegs& r = vdRegs();
    vdReg(r.wheels, static_cast<int32_t>(b->wheelAngle >> 16));
    vdReg(r.steering, b->steering >> 16);
    vdReg(r.gunYaw, b->aim[3] >> 16);
    vdReg(r.gunPitch, b->aim[4] >> 16);
}

// Light register of a flag: the frame counter modulo 4 (never 0) while the flag is set, else 0.
int32_t vdLight(const DCB* v, uint32_t flag) {
    if (!(v->flags & flag)) return 0;
    const int32_t f = world_State.tickCount & 3;
    return f ? f : 1;
}

uint64_t vdBit(int32_t part) { return part > 0 && part < kObjdrawParts ? 1ull << part : 0; }

uint64_t vdRotorHidden(uint32_t speed, int32_t still1, int32_t still2, int32_t blur1, int32_t blur2) {
    uint64_t hide = 0;
    if (speed > kVdRotorBlur) hide |= vdBit(still1) | vdBit(still2);
    if (speed < kVdRotorBlur) hide |= vdBit(blur1) | vdBit(blur2);
    return hide;
}

// The vehicle's world matrix. With parts broken off, the model is drawn around its first intact
// part: that part's offset from the model's origin is undone first, so what is left of the vehicle
// stands where the vehicle is.
MatrixF vdWorldMatrix(const RenderModel* rm, const DCB* v) {
    MatrixF m;
    const int32_t scale = objdraw_ObjectScale(v);
    if (scale && scale != kFixOne) math_ObjectMatrixScaledF(&m, dcb_Placement(v), scale);
    else math_ObjectMatrixF(&m, dcb_Placement(v));
    if (!v->broken_parts) return m;
    ModelPartInfo parts[kObjdrawParts];
    const int32_t count = std::min(model_GetParts(rm, parts, kObjdrawParts), int32_t(kObjdrawParts));
    for (int32_t i = 0; i < count && i < 32; ++i) {
        if (v->broken_parts & (1u << i)) continue;
        MatrixF undo;
        math_IdentityF(&undo);
        for (int a = 0; a < 3; ++a) undo.m[3][a] = -parts[i].pivot[a];
        return math_MultiplyF(&undo, &m);
    }
    return m;
}

const RenderModel* vdLevel(const ModelNode* model, int32_t lod) {
    if (!model || model->renderModelCount < 1) return nullptr;
    return model->renderModels[std::clamp(lod, 0, model->renderModelCount - 1)];
}

void vdRender(const RenderModel* rm, const MatrixF* palette) {
    if (rm->layoutFlags & RMODEL_SKINNED) model_DrawRenderModel(rm, palette);
    else model_Draw(rm, palette);
}

// Draws the level at the vehicle's matrix with the parts of `hide` and the broken parts hidden.
void vdDrawModel(const RenderModel* rm, const DCB* v, uint64_t hide) {
    const MatrixF m = vdWorldMatrix(rm, v);
    vdRender(rm, objdraw_PoseAll(m, rm->segmentCount, hide | v->broken_parts));
}

void vdDrawFlash(const DCB* v, const ModelPoint* mount, int32_t lod) {
    const int32_t id = (v->flags & kVdLightFlag2) ? kVdFlashItemAlt : kVdFlashItem;
    const ItemDef* def = itemdef_Get(itemdef_FindById(id));
    if (!def || def->id != id || !mount) return;
    const RenderModel* rm = vdLevel(def->models[0], lod);
    MatrixF at;
    if (!rm || !model_GetPointMatrix(&at, dcb_Placement(v), mount, v->model)) return;
    const int32_t parts = std::clamp(rm->segmentCount, 1, kObjdrawPaletteSlots);
    MatrixF palette[kObjdrawPaletteSlots];
    for (int32_t i = 0; i < parts; ++i) palette[i] = at;
    vdRender(rm, palette);
}

// The sine and cosine of base + i x step for i = 0, 1, 2, ... by turning the pair by the step each
// time (angle sums): the rope's waves without two library calls per wave and point.
struct VdWaveStep {
    double ds, dc;
};
struct VdWave {
    double s, c, ds, dc;
    VdWave(double base, const VdWaveStep& step) : s(std::sin(base)), c(std::cos(base)), ds(step.ds), dc(step.dc) {}
    void Next() {
        const double ns = s * dc + c * ds;
        c = c * dc - s * ds;
        s = ns;
    }
};

// How far down the rope each point is, 0 at the top to 1 at the free end.
constexpr std::array<double, kAivehRopePoints> kVdRopeAlong = [] {
    std::array<double, kAivehRopePoints> along{};
    for (int32_t i = 0; i < kAivehRopePoints; ++i) along[size_t(i)] = double(i) / (kAivehRopePoints - 1);
    return along;
}();
// The same as the strip's texture coordinate down the rope.
constexpr std::array<float, kAivehRopePoints> kVdRopeAlongF = [] {
    std::array<float, kAivehRopePoints> along{};
    for (int32_t i = 0; i < kAivehRopePoints; ++i) along[size_t(i)] = static_cast<float>(kVdRopeAlong[size_t(i)]);
    return along;
}();

// The rope's sway in the current game step: four waves in the game step's time, growing toward the
// free end. It is the same for every helicopter, so it is made once a step.
const AIVehRopeSway& vdRopeSway() {
    AIVehRopeSway& sway = aiveh_State.ropeSway;
    const int32_t tick = world_State.tickCount;
    if (sway.valid && sway.tick == tick) return sway;
    const double t = double(tick) * 4.0 / 256.0;
    // The waves' steps along the rope are fixed: their sines and cosines are taken once.
    static const VdWaveStep kSteps[4] = {{std::sin(0.41), std::cos(0.41)},
                                         {std::sin(0.31), std::cos(0.31)},
                                         {std::sin(0.21), std::cos(0.21)},
                                         {std::sin(0.36), std::cos(0.36)}};
    VdWave w1(t * 4.1, kSteps[0]), w2(t * 5.1, kSteps[1]), w3(t * 6.1, kSteps[2]), w4(t * 7.1, kSteps[3]);
    for (int32_t i = 0; i < kAivehRopePoints; ++i) {
        const double along = kVdRopeAlong[size_t(i)];
        sway.nose[i] = (3224.0 * w1.s + 4224.0 * w2.c) * along;
        sway.across[i] = (3224.0 * w3.s + 4224.0 * w4.c) * along;
        w1.Next();
        w2.Next();
        w3.Next();
        w4.Next();
    }
    sway.stretch = 3224.0 / kFixOne * std::cos(t * 4.1 + 14.0);
    sway.tick = tick;
    sway.valid = 1;
    return sway;
}

// The common draw of every kind: registers set by the caller, world matrix, hidden parts, the
// model, then the muzzle flash of a mount that fired in the latest update.
void vdDraw(RenderModel* level, DCB* v, int32_t lod, uint64_t hide) {
    const RenderModel* rm = level ? level : vdLevel(dcb_ShownModel(v), lod);
    if (!rm) return;
    vdDrawModel(rm, v, hide);
    if (const ModelPoint* mount = aiveh_LastFiredMount(v)) vdDrawFlash(v, mount, lod);
}

}  // namespace

const ModelPoint* aiveh_LastFiredMount(const DCB* v) {
    const AIVehicleBlock* b = v ? v->vehicle_ai : nullptr;
    if (!b || !(b->lastFired & 0x80)) return nullptr;
    const int32_t weapon = (b->lastFired & 0x40) ? 0 : 1;
    const int32_t index = b->lastFired & 0x3F;
    if (index >= b->mountCount[weapon] || index >= kAivehMounts) return nullptr;
    return b->mounts[weapon][index];
}

uint64_t aiveh_HeloHiddenParts(const DCB* v) {
    const AIVehicleBlock* b = v ? v->vehicle_ai : nullptr;
    if (!b || !v->def) return 0;
    const ItemHeloValues& p = v->def->kind.helo;
    uint64_t hide = vdRotorHidden(b->rotorSpeed, p.rotor1, p.aux1, p.rotor2, p.aux2);
    if (v->flags & kVdAirborneFlag) hide |= vdBit(p.aux3);
    if (b->rotorSpeed == 0) hide |= vdBit(p.aux4);
    return hide;
}

uint64_t aiveh_PlaneHiddenParts(const DCB* v) {
    const AIVehicleBlock* b = v ? v->vehicle_ai : nullptr;
    if (!b || !v->def) return 0;
    const ItemHeloValues& p = v->def->kind.helo;
    uint64_t hide = vdRotorHidden(b->rotorSpeed, p.rotor1, p.rotor3, p.rotor2, p.rotor4);
    if (v->flags & kVdAirborneFlag) hide |= vdBit(p.aux3);
    else if (!v->vel[0] && !v->vel[1] && !v->vel[2]) hide |= vdBit(p.aux4);
    return hide;
}

void aiveh_HeloDrawPrep(DCB* v) {
    if (!v) return;
    util_ApplyObjectLighting(v);
    vdHeloRegs(v);
}
void aiveh_GroundDrawPrep(DCB* v) {
    if (!v) return;
    util_ApplyObjectLighting(v);
    vdGroundRegs(v);
}
void aiveh_PlaneDrawPrep(DCB* v) {
    if (!v) return;
    util_ApplyObjectLighting(v);
    vdHeloRegs(v);
    vdGroundRegs(v);
}

void aiveh_HeloDraw(RenderModel* level, void*, DCB* v, int32_t lod) {
    if (!v) return;
    vdHeloRegs(v);
    if (v->def && (v->def->attributes & ITEMATTR_FASTROPE)) aiveh_DrawRope(v);
    model_SetFrameSelector(1, vdLight(v, kVdLightFlag1));
    model_SetFrameSelector(2, vdLight(v, kVdLightFlag2));
    vdDraw(level, v, lod, aiveh_HeloHiddenParts(v));
    model_SetFrameSelector(1, 0);
    model_SetFrameSelector(2, 0);
}

void aiveh_GroundDraw(RenderModel* level, void*, DCB* v, int32_t lod) {
    if (!v) return;
    vdGroundRegs(v);
    const RenderModel* rm = level ? level : vdLevel(dcb_ShownModel(v), lod);
    if (const int32_t frame = rm ? objdraw_FrameOf(rm, static_cast<uint32_t>(world_State.tickCount)) : -1; frame >= 0)
        model_SetFrameSelector(1, frame);
    vdDraw(level, v, lod, 0);
    model_SetFrameSelector(1, 0);
}

void aiveh_PlaneDraw(RenderModel* level, void*, DCB* v, int32_t lod) {
    if (!v) return;
    vdHeloRegs(v);
    vdGroundRegs(v);
    const RenderModel* rm = level ? level : vdLevel(dcb_ShownModel(v), lod);
    if (const int32_t frame = rm ? objdraw_FrameOf(rm, static_cast<uint32_t>(world_State.tickCount)) : -1; frame >= 0)
        model_SetFrameSelector(1, frame);
    vdDraw(level, v, lod, aiveh_PlaneHiddenParts(v));
    model_SetFrameSelector(1, 0);
}

namespace {

// What a rope's strip is made from: where it hangs, how long it hangs and the heading it turns with.
struct VdRope {
    double x, y, z;  // the attach point, 16.16
    double length;   // metres, with the swing
    double sy, cy;   // the heading's sine and cosine
};

// The rope the vehicle has lowered (false with none).
bool vdRopeOf(DCB* v, VdRope* rope) {
    const AIVehicleBlock* b = v ? v->vehicle_ai : nullptr;
    if (!b || b->ropeExtent[0] <= 0) return false;
    FixVec attach{v->pos[0], v->pos[1], v->pos[2]};
    organic_GetUserPoint(v, "attach", &attach, nullptr);
    const double extent = double(b->ropeExtent[0]) / kFixOne;
    const double yaw = double(static_cast<uint32_t>(v->yaw)) * (2.0 * 3.14159265358979323846 / 4294967296.0);
    *rope =
        VdRope{double(attach.x), double(attach.y), double(attach.z), 28.0 * (2.0 * extent / 3.0) - vdRopeSway().stretch,
               std::sin(yaw),    std::cos(yaw)};
    return true;
}

using VdPair = double __attribute__((vector_size(16)));
using VdIntPair = int32_t __attribute__((vector_size(8)));
using VdFloatPair = float __attribute__((vector_size(8)));
using VdQuad = float __attribute__((vector_size(16)));
using VdIntQuad = int32_t __attribute__((vector_size(16)));
constexpr uint32_t kVdRopeColour = 0xFF1E1A14u;

// A point's two strip vertices are 18 words; apart from the positions they are the same for every
// rope: words 4-7 (specular, u0 0, v0, u1) and 12-15 (colour, specular, u0 1, v0), made once.
struct VdRopeWords {
    VdIntQuad first[kAivehRopePoints], second[kAivehRopePoints];
};
const VdRopeWords& vdRopeWords() {
    static const VdRopeWords words = [] {
        VdRopeWords w{};
        for (int32_t i = 0; i < kAivehRopePoints; ++i) {
            const float along = kVdRopeAlongF[size_t(i)];
            const ImmediateVertex v[2] = {ImmediateVertex{0, 0, 0, kVdRopeColour, 0, 0.0f, along, 0, 0},
                                          ImmediateVertex{0, 0, 0, kVdRopeColour, 0, 1.0f, along, 0, 0}};
            const auto* bytes = reinterpret_cast<const unsigned char*>(v);
            std::memcpy(&w.first[i], bytes + 16, 16);
            std::memcpy(&w.second[i], bytes + 48, 16);
        }
        return w;
    }();
    return words;
}

// Writes the strip of the rope's first `points` points (two vertices each; at most all of them).
void vdRopeStrip(const VdRope& rope, const float right[3], ImmediateVertex* out, int32_t points) {
    const AIVehRopeSway& sway = vdRopeSway();
    // Each point in 16.16 world units, the sway turned with the helicopter, then turned to renderer
    // axes as math_FixToD3DVector does (a power-of-two scale, so the product is the same as its
    // quotient). Two points at a time: lane by lane the same arithmetic as one at a time.
    // An integer's float times 2^-16 rounds once, as its exact double times 2^-16 made float does.
    constexpr float kToMetres = 1.0f / 65536.0f;
    const double sy = rope.sy, cy = rope.cy, x0 = rope.x, y0 = rope.y, z0 = rope.z;
    const double drop = rope.length * double(kFixOne);
    static_assert(kAivehRopePoints % 2 == 0, "the points go in pairs");
    // Each point's pair straddles the rope by 0.05 m along the view's right: the first vertex is
    // (x, y, z) plus the offset with the colour in its fourth word, the second's positions follow a
    // zero word (the first's v1) as (0, x, y, z) minus the offset. A lane that adds 0 to 0 gives the
    // 0 the vertex holds there.
    const VdQuad toRight = {0.05f * right[0], 0.05f * right[1], 0.05f * right[2], 0.0f};
    const VdQuad toLeft = {0.0f, -0.05f * right[0], -0.05f * right[1], -0.05f * right[2]};
    const VdIntQuad colour = {0, 0, 0, static_cast<int32_t>(kVdRopeColour)};
    const VdFloatPair zeros = {0.0f, 0.0f};
    const VdRopeWords& fixed = vdRopeWords();
    const int32_t n = std::clamp(points, 0, kAivehRopePoints);
    static_assert(sizeof(ImmediateVertex) == 36, "two vertices are 18 words");
    auto* dst = reinterpret_cast<unsigned char*>(out);
    auto put = [&](int32_t i, const VdQuad& p) {
        const VdQuad first = p + toRight;
        const VdQuad second = __builtin_shufflevector(p, p, 3, 0, 1, 2) + toLeft;
        VdIntQuad firstBits;
        std::memcpy(&firstBits, &first, sizeof first);
        firstBits |= colour;
        unsigned char* at = dst + 72 * i;
        std::memcpy(at, &firstBits, 16);             // x, y, z, colour
        std::memcpy(at + 16, &fixed.first[i], 16);   // specular, u0, v0, u1
        std::memcpy(at + 32, &second, 16);           // v1; the second's x, y, z
        std::memcpy(at + 48, &fixed.second[i], 16);  // colour, specular, u0, v0
        std::memset(at + 64, 0, 8);                  // u1, v1
    };
    for (int32_t i = 0; i < n; i += 2) {
        VdPair a, c, along;
        std::memcpy(&a, &sway.nose[i], sizeof a);
        std::memcpy(&c, &sway.across[i], sizeof c);
        std::memcpy(&along, &kVdRopeAlong[size_t(i)], sizeof along);
        const VdIntPair px = __builtin_convertvector(x0 + a * cy - c * sy, VdIntPair);
        const VdIntPair py = __builtin_convertvector(y0 + a * sy + c * cy, VdIntPair);
        const VdIntPair pz = __builtin_convertvector(z0 - along * drop, VdIntPair);
        const VdFloatPair x = -__builtin_convertvector(py, VdFloatPair) * kToMetres;
        const VdFloatPair y = __builtin_convertvector(pz, VdFloatPair) * kToMetres;
        const VdFloatPair z = __builtin_convertvector(px, VdFloatPair) * kToMetres;
        // (x0, y0, x1, y1) and (z0, 0, z1, 0) make the two points as (x, y, z, 0).
        const VdQuad xy = __builtin_shufflevector(x, y, 0, 2, 1, 3);
        const VdQuad zw = __builtin_shufflevector(z, zeros, 0, 2, 1, 3);
        put(i, __builtin_shufflevector(xy, zw, 0, 1, 4, 5));
        if (i + 1 < n) put(i + 1, __builtin_shufflevector(xy, zw, 2, 3, 6, 7));
    }
}

}  // namespace

int32_t aiveh_RopeVertices(DCB* v, const float right[3], ImmediateVertex* out) {
    VdRope rope;
    if (!vdRopeOf(v, &rope)) return 0;
    vdRopeStrip(rope, right, out, kAivehRopePoints);
    return 2 * kAivehRopePoints - 2;
}

int32_t aiveh_DrawRope(DCB* v) {
    VdRope rope;
    GfxDevice* device = ghw_GetDevice();
    if (!vdRopeOf(v, &rope) || !device) return 0;
    const MatrixF& toWorld = r3d_Camera().viewInverse;
    const float right[3] = {toWorld.m[0][0], toWorld.m[0][1], toWorld.m[0][2]};
    // The strip is the first 29 points' pairs, written straight into the shared buffer.
    constexpr int32_t kCount = 2 * kAivehRopePoints - 2;
    device->SetTransform(GFXTS_WORLD, r3d_ToGfx(r3d_IdentityF()));
    ghw_SetFogMode(8);
    ghw_MaterialSelect(ghw_GetSysMaterial(1), 0);
    int32_t start = 0;
    ImmediateVertex* out = render_BeginImmediate(kCount, &start);
    if (out) vdRopeStrip(rope, right, out, kAivehRopePoints - 1);
    const int32_t result = out ? render_EndImmediate(5, start, kCount) : -1;
    ghw_SetFogMode(0);
    return result == 0 ? kCount : 0;
}

bool aiveh_HeloWeaponIs(const DCB* v, const char* weapon) {
    const AIVehicleBlock* b = v ? v->vehicle_ai : nullptr;
    if (!b || !b->params || !weapon || b->params->weapons[0].ammo <= 0) return false;
    const AmmoDef* ammo = ammodef_Get(b->params->weapons[0].ammo);
    if (!ammo) return false;
    const char* a = ammo->name;
    const char* w = weapon;
    for (; *a && *w; ++a, ++w)
        if (std::tolower(static_cast<unsigned char>(*a)) != std::tolower(static_cast<unsigned char>(*w))) return false;
    return *a == *w;
}
