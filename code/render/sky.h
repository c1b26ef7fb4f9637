// The sky: the cloud dome (a shallow spherical cap of 17 x 17 vertices with two scrolling cloud
// layers that follows the camera), the sun model, the sun glare that fades as terrain and objects
// hide the sun, the glare of the sun's reflection on the water, the star field of night missions,
// the dazzle of looking into the sun, and the glow sprites on the lamp points of models.
//
// Settings come from the environment record (env_State); the camera is the main view
// (view_State.current). World positions are 16.16 with z up; render space is (-y, z, x) / 65536.
#pragma once

#include <cstdint>

struct GfxVertexBuffer;
struct GfxIndexBuffer;
class GTexture;
class GMaterial;
struct ModelNode;
struct DCB;

constexpr int SKY_DOME_SIDE = 17;
constexpr int SKY_DOME_VERTICES = 289;
constexpr int SKY_DOME_INDICES = 1536;
constexpr int SKY_DOME_TRIANGLES = 512;
constexpr uint32_t SKY_DOME_FVF = 0x2C2;
constexpr int SKY_STARS = 256;
constexpr uint32_t SKY_STAR_SEED = 0xA55B1EEDu;

struct CloudDome {
    GfxVertexBuffer* vb;
    GfxIndexBuffer* ib;
    GTexture* cloud1;
    GTexture* cloud2;
    GMaterial* material;
    float height;  // world units
};

struct StarRec {
    int32_t offset[3];     // from the camera, 16.16
    int32_t scale;         // 16.16
    int32_t direction[3];  // unit, 16.16
};

// A running visibility of a glare: one history bit per call, an intensity 0..256.
struct GlareState {
    int32_t counter;
    uint32_t history;
    int32_t intensity;
};

// The sky models (none when not loaded).
struct SkyModels {
    ModelNode* sun;
    ModelNode* glare;
    ModelNode* star;
    ModelNode* glow;
};

// The sky module's record.
struct SkyState {
    CloudDome dome{nullptr, nullptr, nullptr, nullptr, nullptr, 500.0f};
    StarRec stars[SKY_STARS] = {};
    // The star generator's state: kept across missions, so each mission's field differs.
    uint32_t starGenerator = SKY_STAR_SEED;
    GlareState sunGlare{};
    GlareState waterGlare{};
    SkyModels models{};
};
extern SkyState sky_State;
// Puts the record back to its start state. The dome's buffers and textures are forgotten, not
// freed: sky_ReleaseDomeBuffers and sky_FreeCloudTextures free them while the device lives.
void sky_Reset();

// ---- cloud dome
void sky_ConstructDome();
void sky_CreateDomeBuffers();
void sky_ReleaseDomeBuffers();
void sky_BuildDome();
void sky_SetDomeHeight(float height);
// The environment's changes of the frame (env_ApplyChanges), and the dome rebuilt at its new height
// when that changed.
void sky_ApplyEnvironment();
// The dome rebuilt at a 16.16 height (sky_SetDomeHeight with height / 65536).
void trn_SetSkyHeight(int32_t height);
void sky_LoadCloudTextures();
// The sky's second cloud layer takes the named map (the environment's "sky_map2"); while the dome's
// cloud textures are loaded they are loaded afresh, so the layer shows it at once.
void sky_SetCloudMap2(const char* name);
void sky_FreeCloudTextures();
void sky_DrawDome();
void sky_DrawDomeWithSkyFog();

// ---- models, sun and stars
void sky_LoadModels();
void sky_ForgetModels();
void sky_BuildStarField();
void sky_DrawSun();
void sky_DrawSunHalo();
void sky_DrawGlare();
// 1 and the point where the sun is seen mirrored in the water (16.16), or 0 (out untouched) when
// the camera is not above the water height less `a`, or the mirrored ray never meets the water.
int32_t sky_SunReflectionPoint(int32_t a, int32_t out[3]);
void sky_DrawWaterGlare();
// The flash (0..255) and gain darkening (0..40) of looking into the sun (which 0) or its
// reflection (1), faded by the sun fade.
void sky_SunDazzleTerms(int32_t which, int32_t* flash, int32_t* gain);
void sky_UpdateSunDazzle();
void sky_DrawStars();
void sky_DrawGlowSprites(DCB* object, ModelNode* model);

// ---- pieces the drawing uses, open for the tests
// One glare test result into a state: history bit 3, the target 64 x set bits of 0..3, the
// intensity 16 closer to it.
void sky_StepGlare(GlareState* state, bool visible);
// The glow brightness (16.16, 0..65536) at a camera-space depth (16.16, above 0).
int32_t sky_GlowIntensity(int32_t depth);
// The index of the "UPL_INTENSITY" control register.
int32_t sky_IntensityRegister();
