// The mission's environment: light, sky, fog and water settings with fading colour records, the
// weather tick (lightning, quakes, flicker), the rotor downwash volumes and the wind.
#pragma once

#include <cstddef>
#include <cstdint>

#include "engine/util.h"

struct DCB;
struct FixMatrix;
class ParticleSystem;

// A fading colour (48 bytes saved): packed 0xAARRGGBB values, 12.20 channel accumulators and the
// largest change per tick, channels in the order blue, green, red, alpha.
struct EnvColorRecord {
    uint32_t target;
    uint32_t current;
    uint32_t flashAdd;
    uint32_t fileValue;
    int32_t accum[4];
    int32_t maxStep[4];
};
constexpr int ENV_COLOR_RECORD_SIZE = 48;

constexpr int ENV_NAME_SIZE = 16;
constexpr int ENV_FLICKER = 256;
constexpr int ENV_STATE_SIZE = 2764;

constexpr int ENV_DOWNWASH_VOLUMES = 128;
constexpr int32_t ENV_DOWNWASH_ACTIVE = 8192;

// A rotor's downwash volume.
struct DownwashVolume {
    DCB* owner;
    int32_t lastUpdate;
    int32_t boxMin[3], boxMax[3];
    int32_t position[3];
    int32_t placement[16];
    int32_t dustRadius;
    int32_t radius;
    int32_t outerRadius;
    int32_t margin;
    int32_t strength;
    ParticleSystem* dustEffect;
    int32_t dustEffectKind;
};

// The settings and fades a saved game keeps (ENV_STATE_SIZE bytes in the saved layout).
struct EnvSettings {
    char cloudMap1[ENV_NAME_SIZE];
    char cloudMap2[ENV_NAME_SIZE];
    char sunModel[ENV_NAME_SIZE];
    char glareModel[ENV_NAME_SIZE];
    char starModel[ENV_NAME_SIZE];
    int32_t sunSlope;
    int32_t waterHeight;   // 16.16
    int32_t waterOpacity;  // 16.16
    uint32_t lightningColour;
    EnvColorRecord ceiling, cloud, floor, fog, skyFog, sun, sky, ambient, groundTint, gainTint;
    uint32_t sunLightA, sunLightB;
    uint32_t terrainColour;
    uint32_t terrainInverse;
    uint32_t vertexColour;
    uint32_t waterColour;
    uint32_t murkColour;
    int32_t fogType;
    int32_t skyScroll;
    int32_t fogDistance, fogDistanceTarget, fogDistanceStep;  // 16.16
    int32_t sunFade, sunFadeTarget, sunFadeStep;              // 16.16 percent
    int32_t sunFadeDefault;
    int32_t fov, fovTarget;  // 16.16 degrees
    int32_t domeHeight, domeHeightTarget;
    int32_t skySpeed, skySpeedTarget;
    int32_t fogDistanceDefault;
    int32_t quakeTicks;
    int32_t darkening, darkeningDecay;
    int32_t nearFlash, farFlash;
    int32_t flickerAmplitude;
    uint32_t noiseState;
    int32_t flickerIndex;
    int32_t flicker[ENV_FLICKER];
    int32_t flickerSmooth[ENV_FLICKER];
    int32_t fogLevel;      // 16.16
    int32_t fovDefault;    // 16.16
    int32_t skyHeight;     // 16.16
    int32_t skySpeedFile;  // value x 1024
};

// The environment's record: the saved settings and fades, then what the mission keeps beside
// them and no save holds.
struct EnvState : EnvSettings {
    int32_t timeOfDay = 0;  // 0 unset, 1 "dawn", 2 "day", 3 "dusk", 4 "night"
    // The far view distance (16.16): the longest sight line tested; also the player's scan range.
    // 1000 units until the mission sets it.
    int32_t viewdistance = 0x3E80000;
    DownwashVolume downwash[ENV_DOWNWASH_VOLUMES] = {};  // the first ones in use
    int32_t wind[3] = {0, 0, 0};                         // 16.16 units per tick
};

extern EnvState env_State;
// Puts the record back to its start state: no volume in use, no wind, no precipitation.
void env_Reset();

void env_SetDefaults();
// Reads "<settings>.trn" and then "<environment>.env", offering each line to `first` before the
// environment keywords. 0, or -1 when a file is missing or unreadable.
int32_t env_Load(const char* settingsName, const char* environmentName, LineCallback first);
int32_t env_ParseLine(const TokenLine* line, int32_t lineNumber);
void env_ResetColors();
void env_StartMission();
void env_InitColorRecord(EnvColorRecord* record);
void env_StartColorFade(EnvColorRecord* record, int32_t ticks);
// A fade of `record` (one of the record's colours) to `target` over `ticks` ticks.
void env_FadeColorTo(EnvColorRecord* record, uint32_t target, int32_t ticks);
// The script's "sunfade" (percent, seconds).
void env_SunFade(int32_t percent, int32_t seconds);
// The script's other environment actions: the lightning colour; the field of view, sky speed and
// dome height the view moves to; the fog type; the fog distance's target and its step per tick
// (16.16); an earthquake of `ticks` ticks; a flash nearby or far away.
void env_SetLightningColour(uint32_t colour);
void env_SetFovTarget(int32_t fov);
void env_SetSkySpeedTarget(int32_t speed);
void env_SetDomeHeightTarget(int32_t height);
void env_SetFogType(int32_t type);
void env_SetFogTarget(int32_t target, int32_t step);
void env_StartQuake(int32_t ticks);
void env_FlashNear();
void env_FlashFar();
// The second cloud map's name (cut to ENV_NAME_SIZE - 1 characters).
void env_SetCloudMap2(const char* name);
void env_TickColorRecord(EnvColorRecord* record, uint32_t tint);
// The fog's range and colour to the render core when they changed; true when the sky dome's height
// changed since the last call (the frame then rebuilds the dome: sky_ApplyEnvironment).
bool env_ApplyChanges();
void env_Weather();
// The point where the segment crosses the water plane, when it does; 1 then, else 0 (out unchanged).
int env_ClipToWaterLevel(const int32_t start[3], const int32_t end[3], int32_t out[3]);
// The saved settings and fades in their saved byte layout (ENV_STATE_SIZE bytes).
void env_SaveState(uint8_t* destination);
// 0, or -1 when fewer than ENV_STATE_SIZE bytes are given (the record then stays as it was).
int env_LoadState(const uint8_t* source, size_t size);

// ---- rotor downwash ----

void env_ResetDownwash();
// The new volume's handle, or 0 when the table is full.
int32_t env_AddDownwash(DCB* owner, int32_t dustRadius, int32_t radius, int32_t strength);
void env_UpdateDownwash(int32_t handle, DCB* owner, const FixMatrix* placement, int32_t margin, int32_t strength);
void env_TickDownwash();
int32_t env_GetDownwashForce(const int32_t point[3], int32_t* strength, int32_t direction[3]);
void env_DownwashDrift(int32_t handle, int32_t position[3], int32_t velocity[3]);
void env_DownwashBlow(int32_t handle, int32_t position[3], int32_t velocity[3], int32_t* magnitude);
int32_t env_FindDownwashAt(const int32_t point[3]);
DownwashVolume* env_FindNearestDownwash(const int32_t point[3], int32_t radius);

// ---- wind and precipitation ----

void env_SetWind(int32_t degrees, int32_t kmh);
void env_RandomizeWind();
// The precipitation mode the mission flow sets at its start; nothing else reads it.
void env_SetPrecipitation(int32_t mode);
// Called every frame with the player's position; it keeps nothing, since no gust follows the
// player and the sound listener follows him through wsnd_SetListener.
void env_UpdateWind(int32_t x, int32_t y, int32_t z);
void env_ClearPrecipitation();
