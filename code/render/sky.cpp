// The sky (see sky.h).
//
// Dome buffers: 289 vertices of 36 bytes (format 0x2C2: position, diffuse, specular, two texture
// pairs), vertex 17 i + j on ring i (radius 80 i) at angle j pi / 8; 1536 16-bit indices, two
// triangles (c, c + 18, c + 17) and (c, c + 1, c + 18) for each quad c = 17 i + j, i, j < 16.
#include "render/sky.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>

#include "character/player.h"
#include "engine/bytes.h"
#include "engine/math.h"
#include "engine/mathf.h"
#include "engine/mission_clock.h"
#include "gfx/ctrlreg.h"
#include "gfx/ghw.h"
#include "gfx/material.h"
#include "gfx/model.h"
#include "gfx/model_cache.h"
#include "gfx/model_draw.h"
#include "gfx/r3d.h"
#include "gfx/texture.h"
#include "platform/bytes.h"
#include "render/fade.h"
#include "terrain/env.h"
#include "terrain/trn.h"
#include "terrain/view.h"
#include "weapons/round_trace.h"
#include "world/dcb.h"
#include "world/itemdef.h"
#include "world/local_person.h"
#include "world/query.h"

SkyState sky_State;

// The star generator goes back to SKY_STAR_SEED too, so the first star field built after a reset
// repeats the first one of the run.
void sky_Reset() { sky_State = SkyState{}; }

namespace {

constexpr double kCapRadiusSq = 14745600.0;      // 3840^2
// The rim is ring 16, at radius 80 x 16 = 1280, and 3840^2 - 1280^2 = 13107200. A change of the
// ring step or ring count needs a new value here, or the rim leaves height 0.
constexpr double kRimBase = 3620.3867196751235;  // sqrt(13107200): the cap's height at the rim
constexpr int32_t kGlowReach = 0x300000;         // 48 units
constexpr int32_t kViewNear = 2048;              // the main view's near distance

inline int64_t clamp64(int64_t v, int64_t lo, int64_t hi) { return std::min(std::max(v, lo), hi); }

// The clamp is part of the callers' arithmetic: sky_DrawWaterGlare can pass a negative value away
// from the reflection and relies on it becoming 0. 65536 is full brightness.
inline void setIntensity(int64_t value) {
    model_SetCtrlReg(sky_IntensityRegister(), static_cast<int32_t>(clamp64(value, 0, 65536)));
}

// (6553600 - sun fade) >> 8: 25600 with no fade, 0 at a fade of 100.
inline int64_t fadeFactor() { return (int64_t{6553600} - env_State.sunFade) >> 8; }

FixVec sunDirection() {
    int32_t d[3];
    r3d_DefaultLightDirFixed(d);
    return {d[0], d[1], d[2]};
}
FixVec cameraPosition() {
    const int32_t* at = view_State.current.position;
    return {at[0], at[1], at[2]};
}

// C + k d for a 16.16 point and a unit direction, in 64 bits then kept to 32.
FixVec along(const FixVec& c, const FixVec& d, int64_t k) {
    return {static_cast<int32_t>(c.x + k * d.x), static_cast<int32_t>(c.y + k * d.y),
            static_cast<int32_t>(c.z + k * d.z)};
}

MatrixF translationAt(const FixVec& p) {
    Vec3F v;
    math_FixToD3DVector(&v, &p);
    MatrixF m;
    math_TranslationF(&m, v.x, v.y, v.z);
    return m;
}

// Draws a model's first level with every segment at `world`.
void drawModelAt(ModelNode* model, const MatrixF& world) {
    if (!model || model->renderModelCount < 1 || !model->renderModels[0]) return;
    const RenderModel* rm = model->renderModels[0];
    static MatrixF pose[RMODEL_MAX_SEGMENTS];
    const int32_t n = std::clamp(rm->segmentCount, 1, int32_t{RMODEL_MAX_SEGMENTS});
    // Each segment gets the same matrix, so the model is drawn rigid. The array is static and
    // refilled on each call, and a segment count of 0 still fills one entry.
    for (int32_t i = 0; i < n; ++i) pose[i] = world;
    model_Draw(rm, pose);
}

// The object part of the glare tests: clear when the segment from C to E' is too short to test
// or passes the decorations, items and people (the local player's character ignored).
bool objectsClear(const FixVec& c, const FixVec& e, int32_t counter) {
    // The two low counter bits pick one of four corners, 2 units either way in x and y: counter 0
    // tests (-2, -2), 1 tests (+2, -2), 2 tests (-2, +2) and 3 tests (+2, +2). Over four frames a
    // partly hidden sun thus passes some of the tests and fails others.
    const int32_t end[3] = {e.x + ((counter & 1) ? 0x20000 : -0x20000), e.y + ((counter & 2) ? 0x20000 : -0x20000),
                            e.z};
    const int32_t start[3] = {c.x, c.y, c.z};
    SegmentQuery q{};
    if (query_InitSegment(&q, start, end, 0) != 0) return true;
    // Without this the local player's own body could block the segment, which starts at the
    // camera.
    q.ignored[0] = localperson_State.object;
    const DcbArrays& a = dcb_Arrays;
    if (a.decorations && !query_SegmentVsObjects(a.decorations, a.decorationCount, &q)) return false;
    if (a.items && !query_SegmentVsObjects(a.items, a.itemCount, &q)) return false;
    if (a.people && !query_SegmentVsObjects(a.people, a.peopleCount, &q)) return false;
    return true;
}

// The cosine between the view axis and a direction, from the view's fixed camera matrix.
int64_t viewCosine(const FixVec& d) {
    FixVec v;
    math_RotateFix(&view_State.current.view, &d, &v);
    // The camera looks along its x axis, so the rotated x is the 16.16 cosine: 65536 straight
    // ahead, 0 at a right angle, negative behind.
    return v.x;
}

// Squares a 16.16 number: 46341 (the cosine of 45 degrees) gives 32768, one half. The sign is
// lost, so callers rule out negative cosines first.
inline int64_t square16(int64_t x) { return (x * x) >> 16; }

int64_t roundedSqrt(int64_t q) { return q <= 0 ? 0 : std::llround(std::sqrt(static_cast<double>(q))); }

// Normalises a 16.16 direction as the star code does: components >> 8, length to the nearest
// integer << 8, then each component x (2^32 / length) >> 16.
FixVec starNormal(int64_t x, int64_t y, int64_t z) {
    int64_t v[3] = {x >> 8, y >> 8, z >> 8};
    // A vector of 3.0 along x has 768 after the shift; the squares give 9, the root 3 and the
    // length 768. The reciprocal is then 5592405 and the component comes out as 65535, one step
    // under 1.0.
    const int64_t length = roundedSqrt((v[0] * v[0] + v[1] * v[1] + v[2] * v[2]) >> 16) << 8;
    if (length != 0) {
        const int64_t q = (int64_t{1} << 32) / length;
        for (int64_t& c : v) c = (c * q) >> 16;
    }
    return {static_cast<int32_t>(v[0]), static_cast<int32_t>(v[1]), static_cast<int32_t>(v[2])};
}

// Advances the one shared generator and returns its low 16 bits, 0..65535. The full 32-bit state
// carries on, so one call more or less changes every later star.
uint32_t starStep() {
    sky_State.starGenerator = std::rotl(std::rotl(sky_State.starGenerator, 11) + sky_State.starGenerator, 4) ^ 1u;
    return sky_State.starGenerator & 0xFFFF;
}

}  // namespace

int32_t sky_IntensityRegister() {
    // The name is looked up on the first call only, and the index is kept for the rest of the run.
    static const int32_t index = model_CtrlRegIndex("UPL_INTENSITY");
    return index;
}

// ---------------------------------------------------------------- cloud dome

void sky_ConstructDome() { sky_State.dome = CloudDome{nullptr, nullptr, nullptr, nullptr, nullptr, 500.0f}; }

void sky_CreateDomeBuffers() {
    GfxDevice* dev = ghw_GetDevice();
    if (!dev) return;
    // The old buffers must go before the new pointers are written over them, or they would leak. A
    // buffer that cannot be created stays null, and then both the build and the drawing of the
    // dome return early.
    sky_ReleaseDomeBuffers();
    if (dev->CreateIndexBuffer(SKY_DOME_INDICES * 2, GFXUSAGE_WRITEONLY, GFXFMT_INDEX16, GFXPOOL_DEFAULT,
                               &sky_State.dome.ib) != GFX_OK)
        sky_State.dome.ib = nullptr;
    if (dev->CreateVertexBuffer(SKY_DOME_VERTICES * sizeof(ImmediateVertex), GFXUSAGE_WRITEONLY, SKY_DOME_FVF,
                                GFXPOOL_DEFAULT, &sky_State.dome.vb) != GFX_OK)
        sky_State.dome.vb = nullptr;
    sky_BuildDome();
}

void sky_ReleaseDomeBuffers() {
    // With no device left the pointers are only dropped, as nothing remains to release them
    // through.
    if (GfxDevice* dev = ghw_GetDevice()) {
        if (sky_State.dome.ib) dev->Release(sky_State.dome.ib);
        if (sky_State.dome.vb) dev->Release(sky_State.dome.vb);
    }
    sky_State.dome.ib = nullptr;
    sky_State.dome.vb = nullptr;
}

// Rewrites both buffers in full from the fixed grid and the current dome height, so it can run
// again whenever the height changes. If the index lock fails the vertices are still written.
void sky_BuildDome() {
    GfxDevice* dev = ghw_GetDevice();
    if (!dev || !sky_State.dome.vb || !sky_State.dome.ib) return;
    void* data = nullptr;
    if (dev->LockIndexBuffer(sky_State.dome.ib, 0, SKY_DOME_INDICES * 2, &data, 0) == GFX_OK) {
        auto* out = static_cast<uint16_t*>(data);
        for (int i = 0; i < 16; ++i)
            for (int j = 0; j < 16; ++j) {
                const uint16_t c = static_cast<uint16_t>(SKY_DOME_SIDE * i + j);
                const uint16_t quad[6] = {c, uint16_t(c + 18), uint16_t(c + 17), c, uint16_t(c + 1), uint16_t(c + 18)};
                std::memcpy(out, quad, sizeof quad);
                out += 6;
            }
        dev->UnlockIndexBuffer(sky_State.dome.ib);
    }
    if (dev->LockVertexBuffer(sky_State.dome.vb, 0, SKY_DOME_VERTICES * sizeof(ImmediateVertex), &data, 0) != GFX_OK)
        return;
    auto* v = static_cast<ImmediateVertex*>(data);
    // Stretches the cap so that its top is exactly `height` above its rim: at height 500 the
    // factor is 500 / 219.61, about 2.277.
    const float k = static_cast<float>(sky_State.dome.height / (3840.0 - kRimBase));
    for (int i = 0; i < SKY_DOME_SIDE; ++i)
        for (int j = 0; j < SKY_DOME_SIDE; ++j) {
            const float r = 80.0f * float(i);
            // Column 16 is at a full turn and repeats the place of column 0, so the quads of
            // column 15 close the ring without wrapping their indices. On ring 0 all the columns
            // meet at the top.
            const float theta = float(j) * 0.39269909f;
            ImmediateVertex& o = v[SKY_DOME_SIDE * i + j];
            o.x = r * std::sin(theta);
            o.z = r * std::cos(theta);
            // Height on the sphere less the rim's height, then stretched. Ring 8 has r = 640:
            // sqrt(14336000) is about 3786.3, less 3620.4 leaves 165.9, which becomes about 378 at
            // height 500. Ring 16 comes out at 0.
            o.y = static_cast<float>(std::sqrt(kCapRadiusSq - double(r) * r) - kRimBase) * k;
            o.diffuse = 0xFF606060u;
            o.specular = 0;
            // The coordinates are flat projections from above: the first layer spans one texture
            // in 480 units and the second in 1024, so the two layers do not line up.
            o.u0 = o.x * 0.0020833334f;
            o.v0 = o.z * 0.0020833334f;
            o.u1 = o.x * 0.0009765625f;
            o.v1 = o.z * 0.0009765625f;
        }
    dev->UnlockVertexBuffer(sky_State.dome.vb);
}

void sky_SetDomeHeight(float height) {
    // The height is kept even when there are no buffers yet; sky_CreateDomeBuffers then builds
    // with it.
    sky_State.dome.height = height;
    sky_BuildDome();
}

void sky_ApplyEnvironment() {
    if (env_ApplyChanges()) trn_SetSkyHeight(env_State.domeHeight);
}

void trn_SetSkyHeight(int32_t height) { sky_SetDomeHeight(static_cast<float>(height) / 65536.0f); }

void sky_LoadCloudTextures() {
    // Freeing first lets this run again for changed map names without leaking the earlier
    // textures.
    sky_FreeCloudTextures();
    CloudDome& d = sky_State.dome;
    d.cloud1 = r3d_LoadTextureDir(env_State.cloudMap1, "", 0, 0x100000);
    d.cloud2 = r3d_LoadTextureDir(env_State.cloudMap2, "", 0, 0x100000);
    // Both maps give a two-layer material and the first alone a single layer. With only the second
    // map no material is made, and sky_DrawDome then draws nothing.
    if (d.cloud1 && d.cloud2) d.material = ghw_MaterialCreate2Plain(d.cloud1, d.cloud2, 0x20600, 2);
    else if (d.cloud1) d.material = ghw_MaterialCreatePlain(d.cloud1, 0x20600);
    if (d.material) d.material->SetLighting(1, 0, 0, 0);
}

void sky_SetCloudMap2(const char* name) {
    if (!name) return;
    // The name has to be stored before the reload below, which takes both map names from
    // env_State. When no cloud texture is loaded, the name just waits for the next load.
    env_SetCloudMap2(name);
    if (sky_State.dome.cloud1 || sky_State.dome.cloud2) sky_LoadCloudTextures();
}

void sky_FreeCloudTextures() {
    // The material goes before the textures it was made from. The pointers are cleared afterwards,
    // so a second call finds nothing to free.
    if (sky_State.dome.material) ghw_MaterialFree(sky_State.dome.material);
    if (sky_State.dome.cloud1) ghw_TextureFree(sky_State.dome.cloud1);
    if (sky_State.dome.cloud2) ghw_TextureFree(sky_State.dome.cloud2);
    sky_State.dome.material = nullptr;
    sky_State.dome.cloud1 = sky_State.dome.cloud2 = nullptr;
}

void sky_DrawDome() {
    GfxDevice* dev = ghw_GetDevice();
    if (!dev || !sky_State.dome.material || !sky_State.dome.vb || !sky_State.dome.ib) return;
    const FixVec c = cameraPosition();
    // The dome follows the camera fully in x and y but only by a quarter of its height: a climb of
    // 100 units lifts the dome by 25, so the clouds come 75 units nearer.
    const MatrixF world = translationAt({c.x, c.y, c.z >> 2});
    r3d_SetWorldMatrix(&world);
    ghw_SetFogMode(0);
    const uint32_t cloud = env_State.cloud.current;
    GfxMaterial m{};
    m.diffuse = {0, 0, 0, 1.0f};
    // The cloud colour goes in as the ambient term, with black diffuse, and the white ambient
    // light set below leaves it unscaled. A channel of 128 becomes about 0.502.
    m.ambient = {float((cloud >> 16) & 255) / 255.0f, float((cloud >> 8) & 255) / 255.0f, float(cloud & 255) / 255.0f,
                 0};
    dev->SetMaterial(m);
    dev->SetRenderState(GFXRS_AMBIENT, 0xFFFFFF);
    ghw_MaterialSelect(sky_State.dome.material, 0x300000);
    const int32_t s = env_State.skyScroll;
    auto offsetMatrix = [](float du, float dv) {
        GfxMatrix t{};
        for (int i = 0; i < 4; ++i) t.m[i][i] = 1.0f;
        // Two-component texture coordinates are transformed as (u, v, 1), so the offset belongs in
        // the third row, not the fourth.
        t.m[2][0] = du;
        t.m[2][1] = dv;
        return t;
    };
    const float unit = 1.0f / 1048576.0f;  // 2^-20
    // At a scroll of 2^30 the first layer has moved by (1, 1) textures and the second by (0.5,
    // -0.25). The differing directions make the layers slide across each other.
    const GfxMatrix t0 = offsetMatrix(float(s >> 10) * unit, float(s >> 10) * unit);
    const GfxMatrix t1 = offsetMatrix(float(s >> 11) * unit, -float(s >> 12) * unit);
    ghw_SetTexGen(0, 8, &t0);
    ghw_SetTexGen(1, 8, &t1);
    dev->SetStreamSource(0, sky_State.dome.vb, sizeof(ImmediateVertex));
    dev->SetIndices(sky_State.dome.ib, 0);
    dev->SetVertexShader(SKY_DOME_FVF);
    r3d_DrawIndexed(GFXPT_TRIANGLELIST, 0, SKY_DOME_VERTICES, 0, SKY_DOME_INDICES);
    // Both stages must lose their scrolling transform here, or later draws would have their
    // texture coordinates moved with the clouds.
    ghw_SetTexGen(0, 1, nullptr);
    ghw_SetTexGen(1, 1, nullptr);
    ghw_MaterialSelect(ghw_GetSysMaterial(1), 0);
}

void sky_DrawDomeWithSkyFog() {
    ghw_SetFogColor(env_State.skyFog.current);
    sky_DrawDome();
    // The colour put back is the environment's current fog, not whatever was set before the call,
    // so a caller with a fog colour of its own must set it again.
    ghw_SetFogColor(env_State.fog.current);
}

// ---------------------------------------------------------------- models, sun and stars

void sky_LoadModels() {
    struct Entry {
        ModelNode** slot;
        const char* name;
        bool noDepth;
    };
    // The load options are put back only after the loop, so an entry without noDepth has to stand
    // before those with it.
    const Entry entries[] = {{&sky_State.models.sun, env_State.sunModel, false},
                             {&sky_State.models.glare, env_State.glareModel, true},
                             {&sky_State.models.star, env_State.starModel, true},
                             {&sky_State.models.glow, "upl.3di", true}};
    for (const Entry& e : entries) {
        // A slot already filled keeps its model even if the name has changed; sky_ForgetModels
        // must empty the slots before other models can load.
        if (*e.slot || !e.name[0]) continue;
        if (e.noDepth) model_SetLoadOptions(0x300000, 0);
        *e.slot = model_Load(e.name, nullptr);
    }
    model_SetLoadOptions(0, 0);
    // The star field is drawn anew on each call, whether or not a star model was loaded.
    sky_BuildStarField();
}

// Only drops the pointers; the models themselves are not freed here.
void sky_ForgetModels() { sky_State.models = SkyModels{}; }

void sky_BuildStarField() {
    for (StarRec& s : sky_State.stars) {
        // Six numbers are drawn per star though only four are used. Drawing fewer would shift the
        // sequence and change all the stars after the first.
        uint32_t r[6];
        for (uint32_t& v : r) v = starStep();
        const int64_t x = (int64_t(r[0]) - 0x8000) * 512, y = (int64_t(r[1]) - 0x8000) * 512;
        // x and y reach 256 units either way. z starts between 128 and 192 units and loses an
        // eighth of |x| + |y|, at most 64, so the field sags towards its edges yet stays at least
        // 64 units above the camera.
        const int64_t z = ((int64_t(r[2]) + 0x20000) << 6) - ((std::llabs(x) + std::llabs(y)) >> 3);
        s.offset[0] = static_cast<int32_t>(x);
        s.offset[1] = static_cast<int32_t>(y);
        s.offset[2] = static_cast<int32_t>(z);
        // The scale runs from 0x3000 to 0x33FF, about 0.19 to 0.20.
        s.scale = static_cast<int32_t>((r[3] & 0x3FF) + 0x3000);
        const FixVec d = starNormal(x, y, z);
        s.direction[0] = d.x;
        s.direction[1] = d.y;
        s.direction[2] = d.z;
    }
}

namespace {
// The sun sits 64 units from the camera along the light direction and moves with it, so walking
// never brings it nearer.
MatrixF sunMatrix() { return translationAt(along(cameraPosition(), sunDirection(), 64)); }
}  // namespace

void sky_DrawSun() {
    if (!sky_State.models.sun) return;
    // Gives 65536 with no fade and 32768 at a fade of 50 (3276800).
    setIntensity((int64_t{6553600} - env_State.sunFade) / 100);
    drawModelAt(sky_State.models.sun, sunMatrix());
}

void sky_DrawSunHalo() {
    if (!sky_State.models.glare) return;
    // The halo peaks at 49152, three quarters of full brightness.
    setIntensity(fadeFactor() * 49152 / 25600);
    drawModelAt(sky_State.models.glare, sunMatrix());
}

// The four history bits span one full cycle of the callers' four test points, so a sun seen from
// two of them settles at 128. From rest, steady sight raises the target to 256 in four calls,
// while the intensity climbs by 16 a call and arrives on the sixteenth.
void sky_StepGlare(GlareState* g, bool visible) {
    g->history = (g->history >> 1) | (visible ? 8u : 0u);
    const int32_t target = 64 * std::popcount(g->history & 15u);
    if (g->intensity < target) g->intensity = std::min(g->intensity + 16, target);
    else if (g->intensity > target) g->intensity = std::max(g->intensity - 16, target);
}

void sky_DrawGlare() {
    GlareState& g = sky_State.sunGlare;
    ++g.counter;
    const FixVec c = cameraPosition(), d = sunDirection();
    // The start is raised by 1, 1.5, 2 or 2.5 units in turn, so a ridge that just cuts the sun
    // dims the glare by degrees.
    const TrnPoint start{c.x, c.y, static_cast<int32_t>(c.z + int64_t((g.counter & 3) + 2) * 0x8000)};
    const FixVec e = along(c, d, 1024);
    const TrnPoint end{e.x, e.y, e.z};
    const bool visible = trn_SegmentClear(&start, &end) && objectsClear(c, e, g.counter);
    // The state is stepped before the model check because sky_SunDazzleTerms reads the intensity
    // even when no glare model is loaded.
    sky_StepGlare(&g, visible);
    if (g.intensity == 0 || !sky_State.models.glare) return;
    const int64_t vx = viewCosine(d);
    // Half the fourth power of the cosine: 32768 when looking straight at the sun, falling off
    // quickly to the side. The sign test is needed because an even power would also light up a sun
    // behind the camera.
    const int64_t f = vx > 0 ? square16(square16(vx)) >> 1 : 0;
    setIntensity(((f * g.intensity) >> 8) * fadeFactor() / 25600);
    drawModelAt(sky_State.models.glare, sunMatrix());
}

int32_t sky_SunReflectionPoint(int32_t a, int32_t out[3]) {
    const int64_t w = env_State.waterHeight;
    const FixVec c = cameraPosition(), d = sunDirection();
    // The camera's height is mirrored in the water plane, so the bent path by way of the water
    // becomes a straight ray from below it to the sun point 2048 units away. Water at 0, a camera
    // at 10 and a sun 30 degrees up give mirrored = -10, rise = 1044 and t of about 0.0096,
    // placing the point about 17 units ahead.
    const int64_t mirrored = 2 * w - c.z - a;
    if (mirrored >= w) return 0;
    const int64_t rise = int64_t{c.z} + 2048 * int64_t{d.z} - mirrored;
    // A ray level with the water never meets it: no point.
    if (rise == 0) return 0;
    const double t = double(w - mirrored) / double(rise);
    const double p[3] = {double(c.x) + std::trunc(t * double(2048 * int64_t{d.x})),
                         double(c.y) + std::trunc(t * double(2048 * int64_t{d.y})),
                         double(mirrored) + std::trunc(t * double(rise))};
    // A nearly level ray makes t huge, and converting a double outside the int32 range is
    // undefined, so such points are refused before `out` is touched.
    for (double v : p)
        if (!(std::fabs(v) < 2147483647.0)) return 0;  // beyond the world's coordinates
    for (int i = 0; i < 3; ++i) out[i] = static_cast<int32_t>(p[i]);
    return 1;
}

void sky_DrawWaterGlare() {
    GlareState& g = sky_State.waterGlare;
    ++g.counter;
    const FixVec c = cameraPosition(), d = sunDirection();
    const FixVec e = along(c, d, 2048);
    int32_t r[3];
    // The offset steps through 0, 0.25, 0.5 and 0.75 units, which moves the tested point on the
    // water from frame to frame.
    bool visible = sky_SunReflectionPoint((g.counter & 3) * 0x4000, r) != 0;
    if (visible) {
        const TrnPoint from{r[0], r[1], r[2]}, to{e.x, e.y, e.z};
        // Terrain is tested from the water point to the sun, objects from the camera to the water
        // point.
        visible = trn_SegmentClear(&from, &to) && objectsClear(c, {r[0], r[1], r[2]}, g.counter);
    }
    sky_StepGlare(&g, visible);
    if (g.intensity == 0 || !sky_State.models.glare) return;
    const FixVec mirror{d.x, d.y, -d.z};
    const int64_t vx = viewCosine(mirror);
    // The fourth power of the cosine less 0.4375: the peak is 36864, and beyond about 36 degrees
    // from the mirrored sun the value is negative, which setIntensity turns into 0.
    const int64_t f = vx > 0 ? square16(square16(vx)) - 0x7000 : 0;
    setIntensity(((f * g.intensity) >> 8) * fadeFactor() / 25600);
    drawModelAt(sky_State.models.glare, translationAt(along(c, mirror, 128)));
}

void sky_SunDazzleTerms(int32_t which, int32_t* flash, int32_t* gain) {
    *flash = *gain = 0;
    FixVec v = sunDirection();
    int64_t intensity = sky_State.sunGlare.intensity;
    if (which == 1) {
        int32_t r[3];
        if (!sky_SunReflectionPoint(0, r)) return;
        const FixVec c = cameraPosition();
        const int64_t dv[3] = {int64_t(r[0]) - c.x, int64_t(r[1]) - c.y, int64_t(r[2]) - c.z};
        const int64_t length =
            static_cast<int64_t>(std::sqrt(double(dv[0]) * dv[0] + double(dv[1]) * dv[1] + double(dv[2]) * dv[2]));
        v = {0, 0, 0};
        // A zero length leaves a zero vector, whose cosine of 0 ends the function below with both
        // terms at 0.
        if (length != 0)
            v = {static_cast<int32_t>((dv[0] << 16) / length), static_cast<int32_t>((dv[1] << 16) / length),
                 static_cast<int32_t>((dv[2] << 16) / length)};
        intensity = sky_State.waterGlare.intensity;
    }
    FixMatrix inverse;
    math_InvertRigidFix(&view_State.current.view, &inverse);
    FixVec w;
    // Takes the view axis in world space from the inverse, so it can be compared directly with the
    // world direction `v`.
    math_ColumnToVector(&inverse, &w);
    const int64_t c = (int64_t(w.x) * v.x + int64_t(w.y) * v.y + int64_t(w.z) * v.z) >> 16;
    if (c <= 0) return;
    // Three squarings give the eighth power of the cosine, so the dazzle is confined to a narrow
    // cone around the view axis.
    const int64_t p = square16(square16(square16(c)));
    const int64_t a = (p * intensity) >> 8;
    const int64_t f = std::min<int64_t>(255, (a * 192) >> 16);
    // The gain falls with the cube of the glare intensity, the flash only in proportion. Looking
    // straight at it, intensity 256 gives flash 192 and gain 40, while 128 gives flash 96 and gain
    // 5.
    const int64_t g = std::min<int64_t>(40, (((((a * a) >> 16) * intensity) >> 8) * 40) >> 16);
    *flash = static_cast<int32_t>(f * fadeFactor() / 25600);
    *gain = static_cast<int32_t>(g * fadeFactor() / 25600);
}

void sky_UpdateSunDazzle() {
    if (!sky_State.models.sun) return;
    int32_t f = 0, g = 0;
    sky_SunDazzleTerms(0, &f, &g);
    // A water height of exactly 0 counts as no water, so no reflection is added.
    if (env_State.waterHeight != 0) {
        int32_t f1 = 0, g1 = 0;
        sky_SunDazzleTerms(1, &f1, &g1);
        f += f1;
        g += g1;
    }
    if (f > 2) render_DrawFade(nullptr, 0, 0, uint32_t(std::min(f, 255)) << 24 | 0xFFFFFFu, 1);
    if (g > 0) {
        // The limit of 40 keeps the subtraction inside each colour byte: 40 gives 60, and 0x40 -
        // 60 leaves 4. A sum above 43 would borrow from the neighbouring channel.
        const uint32_t darker = uint32_t((3 * std::min(g, 40)) >> 1);
        env_FadeColorTo(&env_State.gainTint, 0x404040u - darker * 0x010101u, 8);
    } else if (env_State.gainTint.target != 0x404040u) {
        env_FadeColorTo(&env_State.gainTint, 0x404040u, 124);
    }
}

void sky_DrawStars() {
    if (!sky_State.models.star) return;
    const FixVec d0 = sunDirection();
    const FixVec d = starNormal(d0.x, d0.y, d0.z);
    const FixVec c = cameraPosition();
    for (const StarRec& s : sky_State.stars) {
        const int64_t dot =
            (int64_t(s.direction[0]) * d.x + int64_t(s.direction[1]) * d.y + int64_t(s.direction[2]) * d.z) >> 16;
        // 64225 is a cosine of about 0.98, so stars within roughly 11.5 degrees of the sun's
        // direction are left out.
        if (dot > 64225) continue;
        // Adding the offset to the camera position keeps the star at a fixed distance, and the
        // camera's yaw and pitch turn it with the view.
        const PosRecord rec{
            static_cast<int32_t>(int64_t(c.x) + s.offset[0]), static_cast<int32_t>(int64_t(c.y) + s.offset[1]),
            static_cast<int32_t>(int64_t(c.z) + s.offset[2]), static_cast<int32_t>(view_State.current.yaw),
            static_cast<int32_t>(view_State.current.pitch),   0};
        MatrixF m;
        math_ObjectMatrixScaledF(&m, &rec, s.scale);
        drawModelAt(sky_State.models.star, math_MultiplyF(&view_State.current.float_matrix, &m));
    }
}

int32_t sky_GlowIntensity(int32_t depth) {
    if (depth <= 0) return 0;
    // The brightness falls as one over the depth, in steps of 255: 48960 at 1 unit, 3060 at 16 and
    // 765 at 48. From about 0.74 units inwards it is held at 65536.
    const uint64_t v = (((uint64_t{0x80000000u} / uint64_t(depth)) * 3) >> 9) * 255;
    return static_cast<int32_t>(std::min<uint64_t>(v, 65536));
}

void sky_DrawGlowSprites(DCB* object, ModelNode* model) {
    if (!object || !model || model->pointCount <= 0 || !model->points || !sky_State.models.glow) return;
    const PosRecord place{object->pos[0], object->pos[1], object->pos[2], object->yaw, object->pitch, object->roll};
    FixMatrix placement;
    // The object's own scale wins over its definition's; a 0 in both means unscaled.
    if (object->scale) math_MatrixFromPositionScaled(&placement, &place, object->scale);
    else if (object->def && object->def->scale) math_MatrixFromPositionScaled(&placement, &place, object->def->scale);
    else math_MatrixFromPosition(&placement, &place);
    const FixVec c = cameraPosition();
    const int32_t t = mission_DrawnFrames;
    for (int32_t i = 0; i < model->pointCount; ++i) {
        uint8_t* point = model->points + int64_t{i} * MODEL_POINT_SIZE;
        // Only points whose bytes 28 and 29 are 'L' and zero are lamps; the rest are passed over.
        if (point[28] != 'L' || point[29] != 0) continue;
        const FixVec local{get_i32le(point), get_i32le(point + 4), get_i32le(point + 8)};
        FixVec p;
        math_TransformFix(&placement, &local, &p);
        // Shifts the point by 1/128 unit in one of four directions, chosen by the frame count, so
        // the sight test varies slightly between frames.
        switch (t & 3) {
        case 0: p.x += 512; break;
        case 1: p.x -= 512; break;
        case 2: p.y += 512; break;
        default: p.y -= 512; break;
        }
        const int64_t dv[3] = {int64_t(p.x) - c.x, int64_t(p.y) - c.y, int64_t(p.z) - c.z};
        const int64_t q = (dv[0] * dv[0] + dv[1] * dv[1] + dv[2] * dv[2]) >> 16;
        // The root of a 16.16 square has 8 fraction bits, hence the shift by 8. Up to 128 square
        // units (about 11.3 units) the square is widened first, which gains four more bits of
        // precision.
        const int64_t distance = q > 0x800000 ? roundedSqrt(q) << 8 : roundedSqrt(q << 8) << 4;
        // The zero test also protects the division by the distance further down.
        if (distance == 0 || distance > kGlowReach) continue;
        int32_t visible = 1;
        // A lamp within 0.3125 units counts as visible untested. This also keeps the length below
        // positive, as 0.25 is taken from it.
        if (distance > 0x5000) {
            RoundTrace seg{};
            seg.start[0] = c.x;
            seg.start[1] = c.y;
            seg.start[2] = c.z;
            for (int k = 0; k < 3; ++k) {
                seg.direction[k] = static_cast<int32_t>((dv[k] << 16) / distance);
                // The segment stops a quarter unit short of the lamp, so geometry right around the
                // point does not hide it. The length below is shortened by the same amount and
                // must stay in step.
                seg.end[k] = static_cast<int32_t>((k == 0 ? p.x : k == 1 ? p.y : p.z) - seg.direction[k] / 4);
                seg.boxMin[k] = std::min(seg.start[k], seg.end[k]);
                seg.boxMax[k] = std::max(seg.start[k], seg.end[k]);
            }
            seg.length = static_cast<int32_t>(distance - 0x4000);
            const DcbArrays& a = dcb_Arrays;
            if (a.decorations && !round_SegmentClearOfObjects(a.decorations, a.decorationCount, &seg)) visible = 0;
        }
        // The last eight results are kept in the model's own point data, so objects that share a
        // model also share this byte.
        point[31] = static_cast<uint8_t>((point[31] << 1) | visible);
        if (!visible) continue;
        FixVec pc;
        math_TransformFix(&view_State.current.view, &p, &pc);
        // The depth along the view axis must exceed 1/32 unit, which also drops lamps behind the
        // camera.
        if (pc.x <= kViewNear) continue;
        const PosRecord at{p.x, p.y, p.z, 0, 0, 0};
        MatrixF m;
        math_ObjectMatrixScaledF(&m, &at, 0x4000);
        setIntensity(sky_GlowIntensity(pc.x));
        drawModelAt(sky_State.models.glow, m);
    }
}
