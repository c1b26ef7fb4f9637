// The dynamic-light pool: handles, reuse, modes and timers, switches and scales, selection with
// the owner filters, the device and program forms, muzzle flashes, model light points, glows and
// the light textures; a point light beside a lit quad on the headless GL device.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "camera_fixture.h"
#include "engine/math.h"
#include "gfx/ctrlreg.h"
#include "gfx/light.h"
#include "gfx/material.h"
#include "gfx/model.h"
#include "gfx/r3d.h"
#include "gfx/texture.h"
#include "objects_fixture.h"

namespace {

constexpr int32_t ONE = 65536;

uint16_t At(int32_t x, int32_t y, int32_t z, int32_t radius = 2 * ONE, uint32_t colour = 0x808080,
            int32_t mode = LIGHT_PERMANENT, int32_t timer = -1) {
    const int32_t p[3] = {x, y, z};
    return light_Alloc(p, radius, colour, mode, timer);
}

class Lights : public gfxtest::LayerTest {
protected:
    void SetUp() override {
        Start(GFX_BACKEND_NULL);
        light_SetObjectHooks(nullptr);
        light_SetCaps(nullptr);
        light_SetColorScale(0x404040);
        light_Init();
    }
    void TearDown() override {
        light_SetObjectHooks(nullptr);
        light_SetCaps(nullptr);
        light_ResetPool();
        light_SetFixedList(0);
        light_SetOwnerFilter(nullptr, 0);
        light_SetOwnerFilter2(nullptr, 0);
        gfxtest::LayerTest::TearDown();
    }
};

TEST_F(Lights, PoolHandlesReuseAndRefusals) {
    // The 4097th light without frees is refused.
    for (int32_t i = 0; i < LIGHT_POOL_SIZE; ++i) ASSERT_EQ(uint16_t(i | 0x8000), At(0, 0, 0)) << i;
    EXPECT_EQ(0, At(0, 0, 0));
    light_ResetPool();

    // Record 5 of 10 freed is reused; with 2 and 5 free the new light takes 5 (the last found).
    uint16_t h[10];
    for (uint16_t& x : h) x = At(0, 0, 0);
    light_Free(h[5]);
    EXPECT_EQ(h[5], At(0, 0, 0));
    light_Free(h[2]);
    light_Free(h[5]);
    EXPECT_EQ(h[5], At(0, 0, 0));
    EXPECT_EQ(h[2], At(0, 0, 0));
    EXPECT_EQ(uint16_t(10 | 0x8000), At(0, 0, 0));

    // Handles without bit 0x8000, past the pool or of free records are ignored by every call.
    for (uint16_t bad : {uint16_t(0), uint16_t(3), uint16_t(0xFFFF), uint16_t(0x9000), uint16_t(0x8000 | 20)}) {
        light_SetIntensity(bad, 0.0f);
        light_SetFlags(bad, LIGHT_OFF, 0);
        light_SetMode(bad, 2, 3);
        light_SetOwner(bad, &bad, 1);
        const int32_t p[3] = {1, 2, 3};
        light_SetPosition(bad, p);
        light_Free(bad);
        GfxLight l;
        float a[4], b[4], c[4];
        EXPECT_EQ(-1, light_GetD3DLight(bad, &l)) << bad;
        EXPECT_EQ(-1, light_GetParams(bad, a, b, c)) << bad;
        EXPECT_FALSE(light_PassesFilter(bad));
    }
    EXPECT_EQ(0, light_Get(h[3])->flags & LIGHT_OFF);  // handle 3 without the bit did not reach record 3

    // A device that cannot draw the lights gets none.
    GhwCaps caps = ghw_CurrentCaps();
    ASSERT_NE(0, caps.drawPrimTL);
    for (int32_t GhwCaps::*field : {&GhwCaps::drawPrimTL, &GhwCaps::drawPrim2, &GhwCaps::drawPrim2Ex}) {
        GhwCaps c = caps;
        c.*field = 0;
        light_SetCaps(&c);
        EXPECT_EQ(0, At(0, 0, 0));
    }
    caps.multilight = 1;
    light_SetCaps(&caps);
    EXPECT_EQ(0, At(0, 0, 0));
}

TEST_F(Lights, IntensityModesAndTimers) {
    const uint16_t h = At(0, 0, 0);
    light_SetIntensity(h, 0.0005f);
    EXPECT_NE(0, light_Get(h)->flags & LIGHT_OFF);
    light_SetIntensity(h, 0.001f);
    EXPECT_EQ(0, light_Get(h)->flags & LIGHT_OFF);

    // Mode 2: intensity follows the timer, freed when it runs out.
    const uint16_t fade = At(0, 0, 0, ONE, 0xFFFFFF, LIGHT_FADE_FREE, 10);
    for (int t = 0; t < 5; ++t) light_Tick();
    ASSERT_NE(nullptr, light_Get(fade));
    EXPECT_FLOAT_EQ(0.5f, light_Get(fade)->intensity);
    for (int t = 0; t < 5; ++t) light_Tick();
    EXPECT_EQ(nullptr, light_Get(fade));

    // Mode 3 goes off at the next frame; mode 4 becomes a mode-5 fade that stays allocated.
    const uint16_t once = At(0, 0, 0, ONE, 0xFFFFFF, LIGHT_ONE_FRAME, -1);
    const uint16_t start = At(0, 0, 0, ONE, 0xFFFFFF, LIGHT_FADE_START, 4);
    light_Tick();  // 3 left when the frame starts
    light_FrameModes();
    EXPECT_NE(0, light_Get(once)->flags & LIGHT_OFF);
    EXPECT_EQ(0.0f, light_Get(once)->intensity);
    EXPECT_EQ(LIGHT_FADE_OFF, light_Get(start)->mode);
    EXPECT_EQ(3, light_Get(start)->timerTotal);
    light_Tick();
    EXPECT_FLOAT_EQ(2.0f / 3.0f, light_Get(start)->intensity);
    light_Tick();
    light_Tick();
    ASSERT_NE(nullptr, light_Get(start));
    EXPECT_NE(0, light_Get(start)->flags & LIGHT_OFF);
    EXPECT_EQ(0, light_Get(h)->flags & LIGHT_OFF);  // the permanent light is untouched
}

TEST_F(Lights, SwitchesAndScales) {
    EXPECT_EQ(32, model_CtrlRegIndex("LIGHTSWITCH0"));
    EXPECT_EQ(9, model_CtrlRegIndex("FLICKER"));
    EXPECT_EQ(2, light_SetSwitch(2, 0));
    EXPECT_EQ(7, light_SetSwitch(7, 0));  // ignored
    light_FrameSwitches();
    EXPECT_EQ((std::vector<int32_t>{ONE, ONE, 0, ONE}),
              std::vector<int32_t>(model_State.ctrlRegs + 32, model_State.ctrlRegs + 36));
    int32_t saved[4];
    light_SaveSwitches(saved);
    light_Init();
    EXPECT_EQ(ONE, light_Switch(2));
    light_LoadSwitches(saved);
    EXPECT_EQ(0, light_Switch(2));
    light_SaveSwitches(nullptr);
    light_LoadSwitches(nullptr);

    light_SetColorScale(0x408020);
    const float* m = light_ColorMultipliers();
    EXPECT_EQ(1.0f, m[0]);
    EXPECT_EQ(2.0f, m[1]);
    EXPECT_EQ(0.5f, m[2]);
}

TEST_F(Lights, DeviceAndProgramForms) {
    const uint16_t h = At(0x10000, 0x20000, 0x30000, 2 * ONE, 0x808080);
    GfxLight l{};
    ASSERT_EQ(0, light_GetD3DLight(h, &l));
    EXPECT_EQ(uint32_t(GFXLIGHT_POINT), l.type);
    EXPECT_FLOAT_EQ(2.5f, l.range);
    EXPECT_EQ(1.0f, l.attenuation0);
    EXPECT_EQ(0.0f, l.attenuation1);
    EXPECT_FLOAT_EQ(2.4f, l.attenuation2);
    EXPECT_FLOAT_EQ(0.75f, l.diffuse.r);
    EXPECT_FLOAT_EQ(0.75f, l.diffuse.b);
    // render axes: (-y, z, x)
    EXPECT_EQ(-2.0f, l.position.x);
    EXPECT_EQ(3.0f, l.position.y);
    EXPECT_EQ(1.0f, l.position.z);

    float p[4], c[4], a[4];
    ASSERT_EQ(0, light_GetParams(h, p, c, a));
    EXPECT_EQ(0.5f, p[3]);  // 1 / radius
    EXPECT_EQ(0.5f, c[0]);
    EXPECT_EQ(1.0f, c[3]);
    EXPECT_FLOAT_EQ(2.4f, a[2]);
    EXPECT_EQ(1.0f, a[3]);

    // The frame's forms put on the device follow changes made after they were computed.
    const int32_t lo[3] = {0, 0, 0}, hi[3] = {2 * ONE, 2 * ONE, 2 * ONE};
    GfxLight onDevice{};
    light_ApplyAll();
    light_SelectNearest(lo, hi);
    ASSERT_EQ(GFX_OK, ghw_GetDevice()->GetLight(6, &onDevice));
    EXPECT_FLOAT_EQ(0.75f, onDevice.diffuse.r);
    light_SetIntensity(h, 0.5f);
    light_SelectNearest(lo, hi);
    ASSERT_EQ(GFX_OK, ghw_GetDevice()->GetLight(6, &onDevice));
    EXPECT_FLOAT_EQ(0.375f, onDevice.diffuse.r);
    light_SetColorScale(0x808080);
    light_SelectNearest(lo, hi);
    ASSERT_EQ(GFX_OK, ghw_GetDevice()->GetLight(6, &onDevice));
    EXPECT_FLOAT_EQ(0.75f, onDevice.diffuse.r);

    // Switched off or freed: no form.
    light_SetIntensity(h, 0.0f);
    EXPECT_EQ(-1, light_GetD3DLight(h, &l));
    EXPECT_EQ(-1, light_GetParams(h, p, c, a));
}

TEST_F(Lights, SelectionNearestFirstWithinTheBox) {
    const uint16_t far = At(3 * ONE, 0, 0);
    const uint16_t nearA = At(ONE, 0, 0);
    const uint16_t off = At(0, 0, 0);
    light_SetIntensity(off, 0.0f);
    const uint16_t outside = At(50 * ONE, 0, 0);
    const uint16_t nearB = At(-ONE, 0, 0);  // as near as nearA: keeps pool order
    (void)outside;
    const int32_t lo[3] = {-ONE, -ONE, -ONE}, hi[3] = {ONE, ONE, ONE};
    int32_t count = 0;
    const uint16_t* list = light_SelectForObject(lo, hi, &count, 2);
    EXPECT_EQ(2, count);
    EXPECT_EQ((std::vector<uint16_t>{nearA, nearB, far}), std::vector<uint16_t>(list, list + 3));
    int32_t found = 0, used = 0;
    light_Selection(&found, &used);
    EXPECT_EQ(3, found);
    EXPECT_EQ(2, used);

    light_SetFixedList(1);
    light_SelectForObject(lo, hi, &count, 4);
    EXPECT_EQ(0, count);
    light_SetFixedList(0);

    // Past 64 overlapping lights the first 64 in pool order are kept, even when later ones are nearer.
    light_ResetPool();
    for (int i = 0; i < 64; ++i) At(ONE / 2 + i * 16, 0, 0);
    const uint16_t nearest = At(0, 0, 0);
    list = light_SelectForObject(lo, hi, &count, LIGHT_SELECT_MAX);
    EXPECT_EQ(LIGHT_SELECT_MAX, count);
    EXPECT_EQ(uint16_t(0x8000), list[0]);
    EXPECT_EQ(uint16_t(63 | 0x8000), list[63]);
    EXPECT_EQ(list + LIGHT_SELECT_MAX, std::find(list, list + LIGHT_SELECT_MAX, nearest));
    light_ResetPool();
    At(-ONE, 0, 0);
    At(0, 0, 0);

    // The nearest four go on the device as lights 6 + k; disabling takes them off again.
    for (int i = 0; i < 3; ++i) At(0, ONE / 2, 0);
    ClearCalls();
    light_SelectNearest(lo, hi);
    std::vector<uint32_t> on;
    for (const GfxCall& call : Calls())
        if (call.op == GFXCALL_LIGHTENABLE && call.b) on.push_back(call.a);
    EXPECT_EQ((std::vector<uint32_t>{6, 7, 8, 9}), on);
    EXPECT_EQ(4, light_EnabledCount());
    ClearCalls();
    light_DisableSelected();
    int offCalls = 0;
    for (const GfxCall& call : Calls()) offCalls += call.op == GFXCALL_LIGHTENABLE && !call.b;
    EXPECT_EQ(4, offCalls);
    EXPECT_EQ(0, light_EnabledCount());
}

TEST_F(Lights, OwnerFilters) {
    int objectA = 0, objectB = 0, building = 0;
    const uint16_t free = At(0, 0, 0);
    const uint16_t seg3 = At(0, 0, 0);
    light_SetOwner(seg3, &objectA, 3);
    const uint16_t wholeA = At(0, 0, 0);
    light_SetOwner(wholeA, &objectA, 0);
    const uint16_t cell2 = At(0, 0, 0);
    light_SetOwner(cell2, &building, 2);

    struct Case {
        const void* primary;
        int32_t primaryKey;
        const void* secondary;
        int32_t segment;
        bool free, seg3, wholeA, cell2;
    } cases[] = {
        {nullptr, 0, &objectA, 3, true, true, true, false},     // A drawn, segment 3
        {nullptr, 0, &objectA, 1, true, false, true, false},    // A drawn, segment 1
        {nullptr, 0, &objectB, 3, true, false, false, false},   // another object
        {&building, 2, &objectB, 0, true, false, false, true},  // inside the building's cell 2
        {&building, 1, &objectB, 0, true, false, false, false},
        {&building, 0, nullptr, 2, true, false, false, true},  // key 0 compares with the segment
    };
    for (const Case& c : cases) {
        light_SetOwnerFilter(c.primary, c.primaryKey);
        light_SetOwnerFilter2(c.secondary, 0);
        light_SetFilterSegment(c.segment);
        EXPECT_EQ(c.free, light_PassesFilter(free));
        EXPECT_EQ(c.seg3, light_PassesFilter(seg3)) << c.segment;
        EXPECT_EQ(c.wholeA, light_PassesFilter(wholeA));
        EXPECT_EQ(c.cell2, light_PassesFilter(cell2));
    }
    // Enabling puts only the lights that pass on the device.
    const int32_t lo[3] = {-ONE, -ONE, -ONE}, hi[3] = {ONE, ONE, ONE};
    int32_t count = 0;
    light_SelectForObject(lo, hi, &count, 4);
    light_SetOwnerFilter(nullptr, 0);
    light_SetOwnerFilter2(&objectA, 0);
    light_SetFilterSegment(1);
    light_EnableFiltered();
    ASSERT_EQ(2, light_EnabledCount());
    EXPECT_EQ(free, light_EnabledHandle(0));
    EXPECT_EQ(wholeA, light_EnabledHandle(1));
}

// A colour channel driven by the flicker register: the hook's entry for the light's position
// sets "FLICKER" before the channel is read; the terrain scale follows the environment's colour.
TEST_F(Lights, FlickerChannelAndTerrainScale) {
    static int32_t asked = -1;
    LightObjectHooks hooks{};
    hooks.flicker = [](int32_t index) {
        asked = index;
        return 0x8000;  // halfway
    };
    hooks.terrainLightColor = [] { return 0x408000u; };
    light_SetObjectHooks(&hooks);
    // kind 113: weight = control register 9; colour A black, colour B white
    uint8_t channel[12] = {113, 9, 0, 0, 0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0};
    const uint16_t h = At(4 * ONE, 2 * ONE, 8 * ONE, 2 * ONE, 0xFFFFFF);
    light_SetColorChannel(h, channel);
    GfxLight l{};
    ASSERT_EQ(0, light_GetD3DLight(h, &l));
    EXPECT_EQ((2 * ONE >> 14) + (8 * ONE >> 15) + (4 * ONE >> 14), asked);
    EXPECT_EQ(0x8000, model_State.ctrlRegs[9]);
    const float half = float((0xFF * 0x8000) >> 16) / 255.0f;  // 127/255
    EXPECT_FLOAT_EQ(1.5f * 255.0f / 256.0f * half, l.diffuse.g);

    light_Tick();
    const float* t = light_TerrainScale();
    EXPECT_EQ(0.5f, t[0]);
    EXPECT_EQ(1.0f, t[1]);
    EXPECT_EQ(0.0f, t[2]);
}

// The terrain pass projections take camera-space positions to the Gaussian's (u, v) around the
// light, 0.5 at its centre and a radius away at the edge; the shader pass's constant is the colour.
TEST_F(Lights, TerrainPassProjections) {
    gfxtest::LookAlongZ();
    const uint16_t h = At(10 * ONE, 0, 0, 2 * ONE, 0x808080);  // render (0, 0, 10)
    light_SetupTerrainPass(h, 1);
    auto uv = [](int slot, float x, float y, float z) {
        const GfxMatrix& m = ghw_State.texMatrices[slot];
        return std::pair{x * m.m[0][0] + y * m.m[1][0] + z * m.m[2][0] + m.m[3][0],
                         x * m.m[0][1] + y * m.m[1][1] + z * m.m[2][1] + m.m[3][1]};
    };
    const struct {
        int slot;
        float x, y, z, u, v;
    } cases[] = {{17, 0, 0, 10, 0.5f, 0.5f}, {17, 2, 0, 10, 1.0f, 0.5f}, {17, 0, 0, 8, 0.5f, 0.0f},
                 {17, 0, 5, 10, 0.5f, 0.5f}, {18, 0, 2, 10, 1.0f, 0.5f}, {18, 0, -2, 3, 0.0f, 0.5f}};
    for (const auto& c : cases) {
        const auto [u, v] = uv(c.slot, c.x, c.y, c.z);
        EXPECT_FLOAT_EQ(c.u, u) << c.slot << " " << c.x << " " << c.y << " " << c.z;
        EXPECT_FLOAT_EQ(c.v, v) << c.slot << " " << c.x << " " << c.y << " " << c.z;
    }
    light_Tick();  // no environment: terrain scale 1
    light_SetupTerrainPassShader(h, 0);
    float k[4];
    ASSERT_EQ(GFX_OK, ghw_GetDevice()->GetPixelShaderConstant(0, k, 1));
    EXPECT_EQ(0.5f, k[0]);
    EXPECT_EQ(1.0f, k[3]);
    // slot 16: the direction toward the light, scaled by -d = -1/4
    const GfxMatrix& m = ghw_State.texMatrices[16];
    EXPECT_FLOAT_EQ(-0.5f, 2.0f * m.m[0][0] + m.m[3][0]);
    EXPECT_FLOAT_EQ(0.0f, 10.0f * m.m[2][2] + m.m[3][2]);
}

struct Thing {
    uint16_t light = 0;
    const ModelNode* model = nullptr;
    bool building = false;
};

const LightObjectHooks kThingHooks = {
    [](void* o, const ModelNode** model, MatrixF* placement) {
        const Thing* t = static_cast<Thing*>(o);
        if (!t->model) return false;
        *model = t->model;
        *placement = MatrixF{};
        for (int i = 0; i < 4; ++i) placement->m[i][i] = 1.0f;
        placement->m[3][0] = 10.0f;  // render x = -world y
        return true;
    },
    [](void* o) { return static_cast<Thing*>(o)->building; },
    [](const int32_t point[3], const void** owner, int32_t* key) {
        static int house;
        if (point[2] < 0) return false;
        *owner = &house;
        *key = 7;
        return true;
    },
    [](void* o) { return &static_cast<Thing*>(o)->light; },
    nullptr,
    nullptr,
    nullptr,
    nullptr,
};

TEST_F(Lights, MuzzleFlashFadesAndIsKept) {
    Thing gun;
    const int32_t muzzle[3] = {ONE, 2 * ONE, 3 * ONE};
    light_FlashAtObject(&gun, muzzle);  // no hooks: nothing
    EXPECT_EQ(0, gun.light);
    light_SetObjectHooks(&kThingHooks);
    light_FlashAtObject(&gun, muzzle);
    const LightRec* r = light_Get(gun.light);
    ASSERT_NE(nullptr, r);
    EXPECT_EQ(0x18000, r->radius);
    EXPECT_EQ(LIGHT_FADE_START, r->mode);
    EXPECT_EQ(&gun, r->owner);
    EXPECT_EQ(3 * ONE, r->position[2]);
    EXPECT_EQ(1.0f, r->intensity);
    light_FrameModes();
    for (int t = 0; t < 5; ++t) light_Tick();
    EXPECT_NE(0, r->flags & LIGHT_OFF);
    const uint16_t first = gun.light;
    light_FlashAtObject(&gun, muzzle);
    EXPECT_EQ(first, gun.light);
    EXPECT_EQ(0, r->flags & LIGHT_OFF);
    // A pool cleared under the object: the next flash makes a light again.
    light_ResetPool();
    light_FlashAtObject(&gun, muzzle);
    EXPECT_NE(nullptr, light_Get(gun.light));
}

TEST_F(Lights, ModelLightPointsBecomePermanentLights) {
    // Two 48-byte light points after the block's 60-byte head: one with a key, one without.
    std::vector<uint8_t> block(MODEL_LIGHTPOINT_FIRST + 2 * MODEL_LIGHTPOINT_SIZE, 0);
    auto put = [&](int i, float x, float y, float z, float radius, uint8_t key) {
        uint8_t* p = block.data() + MODEL_LIGHTPOINT_FIRST + i * MODEL_LIGHTPOINT_SIZE;
        const float f[3] = {x, y, z};
        std::memcpy(p + 12, f, sizeof f);
        std::memcpy(p + 28, &radius, 4);
        p[32] = key;
    };
    put(0, 0.0f, 1.0f, 0.0f, 2.0f, 4);
    put(1, 0.0f, -5.0f, 0.0f, 0.5f, 0);
    ModelNode model{};
    model.lightPoints = block.data();
    model.lightPointBytes = int32_t(block.size());
    model.lightPointCount = 2;
    Thing lamp;
    lamp.model = &model;
    light_SetObjectHooks(&kThingHooks);
    light_AttachModelLights(&lamp);
    ASSERT_EQ(2, light_State.poolCount);
    const LightRec& a = light_State.pool[0];
    EXPECT_EQ(LIGHT_PERMANENT, a.mode);
    EXPECT_EQ(2 * ONE, a.radius);
    EXPECT_EQ((std::vector<int32_t>{0, -10 * ONE, ONE}), std::vector<int32_t>(a.position, a.position + 3));
    EXPECT_EQ(&lamp, a.owner);
    EXPECT_EQ(4, a.key);
    EXPECT_FLOAT_EQ(255.0f / 256.0f, a.color[1]);
    // The keyless point below ground is in no building: no owner.
    EXPECT_EQ(nullptr, light_State.pool[1].owner);
    EXPECT_EQ(uint16_t(1 | 0x8000), lamp.light);  // the last handle
    // Above ground it belongs to the building that holds it, unless the object is a building.
    light_ResetPool();
    put(1, 0.0f, 5.0f, 0.0f, 0.5f, 0);
    light_AttachModelLights(&lamp);
    EXPECT_EQ(7, light_State.pool[1].key);
    light_ResetPool();
    lamp.building = true;
    light_AttachModelLights(&lamp);
    EXPECT_EQ(nullptr, light_State.pool[1].owner);
}

TEST_F(Lights, LightTextures) {
    GTexture* spot = ghw_TextureFind("texlightspot1d");
    GTexture* gauss = ghw_TextureFind("texlight2d");
    GTexture* corona = ghw_TextureFind("texlightcrn");
    ASSERT_NE(nullptr, spot);
    ASSERT_NE(nullptr, gauss);
    ASSERT_NE(nullptr, corona);
    EXPECT_EQ(spot, ghw_State.sysTextures[22]);
    EXPECT_EQ(gauss, ghw_State.sysTextures[23]);
    std::vector<uint32_t> px(64 * 8);
    ASSERT_EQ(0, ghw_TextureGetPixels(spot, px.data(), 0));
    const struct {
        int row, texel;
        uint32_t want;
    } cases[] = {{0, 0, 0xFFFFFFFF},  {7, 63, 0xFFFFFFFF}, {0, 1, 0xFF000000}, {0, 10, 0xFF050505},
                 {3, 10, 0xFF141414}, {7, 62, 0xFFF8F8F8}, {5, 33, 0xFF636363}};
    for (const auto& c : cases) EXPECT_EQ(c.want, px[size_t(c.row * 64 + c.texel)]) << c.row << " " << c.texel;
    px.assign(64 * 64, 0);
    ASSERT_EQ(0, ghw_TextureGetPixels(gauss, px.data(), 0));
    EXPECT_EQ(0u, px[0]);
    EXPECT_EQ(0u, px[63 * 64 + 10]);
    // texel 31: u = -1/64, so g = 255 e^(-8/4096)
    EXPECT_EQ(0xFF000000u | 254u * 0x010101u, px[31 * 64 + 31]);
    px.assign(128 * 128, 0);
    ASSERT_EQ(0, ghw_TextureGetPixels(corona, px.data(), 0));
    EXPECT_EQ(0xFF000000u | 102u * 0x010101u, px[64 * 128 + 64]);  // 0.4 x 255
    EXPECT_EQ(0xFF000000u, px[64 * 128 + 121]);                    // past the ring
}

TEST_F(Lights, GlowsGoThroughImmediateDrawing) {
    static std::vector<int32_t> batches;
    static std::vector<ImmediateVertex> seen;
    batches.clear();
    seen.clear();
    LightObjectHooks hooks{};
    hooks.drawImmediate = [](int32_t type, const ImmediateVertex* v, int32_t n) {
        EXPECT_EQ(int32_t(GFXPT_TRIANGLELIST), type);
        batches.push_back(n);
        seen.assign(v, v + n);
        return 0;
    };
    light_SetObjectHooks(&hooks);
    gfxtest::LookAlongZ();
    // Render z is world x: ten units ahead of the camera.
    At(10 * ONE, 0, 0, 2 * ONE, 0xFFFFFF);
    light_DrawPass(0);
    ASSERT_EQ((std::vector<int32_t>{18}), batches);
    // colour x 1/16; the first square at 9.8, half-size 1, not faded
    EXPECT_EQ(0xFF101010u, seen[0].diffuse);
    EXPECT_EQ(0.5f, seen[0].u1);
    // Behind the camera or past 100 units: no glow; eleven lights come in batches of at most 192.
    light_ResetPool();
    At(-10 * ONE, 0, 0);
    At(150 * ONE, 0, 0);
    for (int i = 0; i < 11; ++i) At(20 * ONE, i * ONE, 0);
    batches.clear();
    light_DrawPass(0);
    EXPECT_EQ((std::vector<int32_t>{192, 6}), batches);
    batches.clear();
    light_SetFixedList(1);
    light_DrawPass(0);
    EXPECT_TRUE(batches.empty());
}

// A point light in front of a quad whose corners lie at one distance from it: the fixed-function
// light gives every corner 1.5 x colour x (N.L) / (1 + (15 / range²) d²).
class LightPixels : public gfxtest::LayerTest, public ::testing::WithParamInterface<GfxBackend> {};

TEST_P(LightPixels, PointLightFollowsTheAttenuation) {
    Start(GetParam(), 64, 48);
    light_SetCaps(nullptr);
    light_SetColorScale(0x404040);
    light_Init();
    gfxtest::LookAlongZ();
    MatrixF world{};
    for (int i = 0; i < 4; ++i) world.m[i][i] = 1.0f;
    r3d_SetWorldMatrix(&world);
    // The quad at render z = 2 facing the camera; the light 1 unit in front of its centre.
    const uint16_t h = At(ONE, 0, 0, 2 * ONE, 0xFFFFFF);
    const int32_t lo[3] = {2 * ONE - 1, -ONE, -ONE}, hi[3] = {2 * ONE, ONE, ONE};
    GfxDevice* dev = ghw_GetDevice();
    BeginCleared();
    for (auto [state, value] : {std::pair{GFXRS_LIGHTING, 1u},
                                {GFXRS_CULLMODE, GFXCULL_NONE},
                                {GFXRS_ZENABLE, 0u},
                                {GFXRS_ALPHABLENDENABLE, 0u},
                                {GFXRS_FOGENABLE, 0u},
                                {GFXRS_AMBIENT, 0u},
                                {GFXRS_SPECULARENABLE, 0u},
                                {GFXRS_DIFFUSEMATERIALSOURCE, 0u},
                                {GFXRS_AMBIENTMATERIALSOURCE, 0u},
                                {GFXRS_EMISSIVEMATERIALSOURCE, 0u}})
        dev->SetRenderState(state, value);
    dev->SetTexture(0, nullptr);
    dev->SetTextureStageState(0, GFXTSS_COLOROP, GFXTOP_SELECTARG1);
    dev->SetTextureStageState(0, GFXTSS_COLORARG1, GFXTA_DIFFUSE);
    dev->SetTextureStageState(1, GFXTSS_COLOROP, GFXTOP_DISABLE);
    GfxMaterial m{};
    m.diffuse = {1.0f, 1.0f, 1.0f, 1.0f};
    dev->SetMaterial(m);
    if (GetParam() == GFX_BACKEND_NULL) ClearCalls();
    light_ApplyAll();
    light_SelectNearest(lo, hi);
    struct V {
        float x, y, z, nx, ny, nz;
    } quad[4] = {
        {-0.5f, 0.5f, 2, 0, 0, -1}, {0.5f, 0.5f, 2, 0, 0, -1}, {-0.5f, -0.5f, 2, 0, 0, -1}, {0.5f, -0.5f, 2, 0, 0, -1}};
    dev->SetVertexShader(GFXFVF_XYZ | GFXFVF_NORMAL);
    ASSERT_EQ(GFX_OK, dev->DrawPrimitiveUP(GFXPT_TRIANGLESTRIP, 2, quad, sizeof(V)));
    const std::vector<GfxCall> calls = GetParam() == GFX_BACKEND_NULL ? Calls() : std::vector<GfxCall>{};
    const std::vector<uint32_t> px = EndAndSnapshot();
    if (GetParam() == GFX_BACKEND_NULL) {
        int set = 0, enabled = 0;
        for (const GfxCall& c : calls) {
            set += c.op == GFXCALL_LIGHT && c.a == 6;
            enabled += c.op == GFXCALL_LIGHTENABLE && c.a == 6 && c.b;
        }
        EXPECT_EQ(1, set);
        EXPECT_EQ(1, enabled);
    } else {
        const double d2 = 1.0 + 0.5, nl = 1.0 / std::sqrt(d2);
        const double want = 1.5 * 255.0 / 256.0 * nl / (1.0 + 15.0 / (2.5 * 2.5) * d2) * 255.0;
        const int got = int(px[size_t(24 * 64 + 32)] & 255);
        EXPECT_NEAR(want, got, 2.0) << std::hex << px[size_t(24 * 64 + 32)];
        EXPECT_EQ(0u, px[0] & 0xFFFFFF);
    }
    light_Free(h);
    light_ResetPool();
}

INSTANTIATE_TEST_SUITE_P(Backends, LightPixels, ::testing::Values(GFX_BACKEND_GL, GFX_BACKEND_NULL),
                         [](const auto& info) {
                             return info.param == GFX_BACKEND_GL ? std::string("GL") : std::string("Null");
                         });

}  // namespace

namespace {

// The light pixel program on the headless GL device: a light direction equal to the surface normal
// (dot 1) and white falloffs give the light colour of constant 0.
class LightProgram : public gfxtest::LayerTest {};

TEST_F(LightProgram, FullFacingLightGivesTheConstantColour) {
    Start(GFX_BACKEND_GL, 64, 48);
    r3d_MissionInit(1000.0f);
    light_Init();
    EXPECT_EQ(r3d_Caps().hwPixelShaders != 0 && r3d_Caps().maxTextures >= 4, light_HasShaderPasses());
    GfxDevice* dev = ghw_GetDevice();
    uint32_t ps = 0;
    const GfxShaderProgram program{light_PixelProgramText()};
    ASSERT_EQ(GFX_OK, dev->CreatePixelShader(&program, &ps));
    std::vector<uint32_t> up(16, 0xFF8080FFu), white(16, 0xFFFFFFFFu);
    GTexture* n = ghw_TextureCreateFromPixels("test_up", up.data(), 4, 4, 0, 0x40001);
    GTexture* w = ghw_TextureCreateFromPixels("test_white", white.data(), 4, 4, 0, 0x40001);
    ASSERT_TRUE(n && w);
    BeginCleared();
    for (auto [state, value] : {std::pair{GFXRS_LIGHTING, 0u},
                                {GFXRS_CULLMODE, GFXCULL_NONE},
                                {GFXRS_ZENABLE, 0u},
                                {GFXRS_ALPHABLENDENABLE, 0u},
                                {GFXRS_FOGENABLE, 0u},
                                {GFXRS_ALPHATESTENABLE, 0u}})
        dev->SetRenderState(state, value);
    GfxTexture* stages[4] = {n->texture, n->texture, w->texture, w->texture};
    for (uint32_t s = 0; s < 4; ++s) dev->SetTexture(s, stages[s]);
    const float colour[4] = {0.5f, 0.25f, 1.0f, 1.0f};
    dev->SetPixelShaderConstant(0, colour, 1);
    ASSERT_EQ(GFX_OK, dev->SetPixelShader(ps));
    struct V {
        float x, y, z, rhw, u, v;
    } quad[4] = {{0, 0, 0.5f, 1, 0, 0}, {64, 0, 0.5f, 1, 1, 0}, {0, 48, 0.5f, 1, 0, 1}, {64, 48, 0.5f, 1, 1, 1}};
    dev->SetVertexShader(GFXFVF_XYZRHW | GFXFVF_TEX1);
    ASSERT_EQ(GFX_OK, dev->DrawPrimitiveUP(GFXPT_TRIANGLESTRIP, 2, quad, sizeof(V)));
    dev->SetPixelShader(0);
    const std::vector<uint32_t> px = EndAndSnapshot();
    const uint32_t c = px[size_t(24 * 64 + 32)];
    EXPECT_NEAR(0x80, int(c >> 16 & 255), 3) << std::hex << c;
    EXPECT_NEAR(0x40, int(c >> 8 & 255), 3) << std::hex << c;
    EXPECT_NEAR(0xFF, int(c & 255), 3) << std::hex << c;
    light_ResetPool();
}

TEST(ObjectLighting, SettersStoreInRangeAndIgnoreOthers) {
    light_Reset();
    ObjectLighting& l = light_State.objects;
    for (int32_t i = 0; i < 256; ++i) l.tables[0][i] = i, l.tables[1][i] = 1000 + i;
    struct Case {
        int32_t index;
        int32_t first, second;  // the values after the call
    };
    for (const Case& c : {Case{255, 255, 1255}, Case{256, 255, 1255}, Case{-1, 255, 1255}, Case{0, 0, 1000}}) {
        light_SetObjectValues(c.index);
        EXPECT_EQ(c.first, l.values[0]) << c.index;
        EXPECT_EQ(c.second, l.values[1]) << c.index;
    }
    for (int32_t slot : {0, 1, 2, -1}) light_SetObjectSlot(slot, 10 * slot + 1, 10 * slot + 2);
    EXPECT_EQ(1, l.slots[0][0]);
    EXPECT_EQ(2, l.slots[0][1]);
    EXPECT_EQ(11, l.slots[1][0]);
    EXPECT_EQ(12, l.slots[1][1]);
    light_SetObjectExtra(5, 6);
    EXPECT_EQ(5, l.extra[0]);
    EXPECT_EQ(6, l.extra[1]);
    EXPECT_EQ(0, l.frameLight);
    light_Reset();
}

}  // namespace
