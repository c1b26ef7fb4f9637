// The environment record, its keywords, fades and weather tick, its saved form, the downwash
// volumes and the wind.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "engine/bytes.h"
#include "engine/file.h"
#include "engine/math.h"
#include "gfx/light.h"
#include "gfx/r3d.h"
#include "mission/mission.h"
#include "mission/mission_env.h"
#include "scratch.h"
#include "terrain/cfg_detail.h"
#include "terrain/env.h"
#include "terrain/trn.h"
#include "terrain_fixture.h"

namespace {

// Every call starts again from a reset record with the defaults in place, so no value from an
// earlier text in the same test can satisfy a later check. A last line without a newline still
// counts: end becomes the text's size, and start then steps past it and ends the loop.
void parseEnv(const std::string& text) {
    env_Reset();
    env_SetDefaults();
    size_t start = 0;
    int n = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(start, end - start);
        TokenLine t = util_Tokenize(line.c_str());
        // Only lines that hold tokens raise the number handed to the parser, so it is a count of
        // filled lines and not the position in the text.
        if (t.count) env_ParseLine(&t, ++n);
        start = end + 1;
    }
}

// Reads the saved record byte by byte as little-endian, which keeps the check independent of the
// struct's layout in memory. The caller must leave four bytes from offset on.
uint32_t word(const std::vector<uint8_t>& b, size_t offset) { return get_u32le(&b[offset]); }

}  // namespace

// Pins the saved form to fixed byte offsets. The odd markers written after the defaults show that
// a field lands in its own place, while the untouched fields show the default values.
TEST(EnvState, SavedLayoutOffsetsAndDefaults) {
    env_SetDefaults();
    env_State.fog.current = 0x11223344;
    env_State.gainTint.maxStep[3] = 0x55;
    env_State.fogLevel = 0x66;
    env_State.skySpeedFile = 0x77;
    env_State.flicker[255] = 0x88;
    // Four spare bytes of 0xEE follow the record, so a save that runs over its size changes the
    // first of them.
    std::vector<uint8_t> b(ENV_STATE_SIZE + 4, 0xEE);
    env_SaveState(b.data());
    EXPECT_EQ(b[ENV_STATE_SIZE], 0xEE);  // nothing past the record
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(&b[0])), "cld_day1.pcx");
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(&b[16])), "cld_day1b.pcx");
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(&b[64])), "fstar.3di");
    // The colour records begin at byte 96 and lie 48 bytes apart: fog is number 3, so its current
    // colour is at 96 + 144 + 4 = 244. The flicker table takes four bytes an entry from 700, which
    // puts entry 255 at 1720.
    struct Case {
        size_t offset;
        uint32_t value;
    } cases[] = {
        {80, 60},                       // sun slope
        {92, 0x808080},                 // lightning
        {96, 0x333640},                 // ceiling target
        {96 + 3 * 48 + 4, 0x11223344},  // fog current
        {96 + 4 * 48, 0xC0C0FF},        // sky fog target
        {96 + 9 * 48 + 44, 0x55},       // gain tint, alpha step
        {584, 0xFFFFFF},                // terrain colour
        {588, 0x808080},                // terrain inverse
        {596, 0x4080C0},                // water
        {600, 0x308080},                // murk
        {604, 1},                       // fog type
        {664, 0x4000000},               // fog distance default
        {688, 256},                     // flicker amplitude
        {692, 0x12333333},              // noise
        {700 + 255 * 4, 0x88},          // last flicker entry
        {2748, 0x66},                   // fog level
        {2752, 0x500000},               // field of view default
        {2756, 200},                    // sky height
        {2760, 0x77},                   // sky speed
    };
    for (const Case& c : cases) EXPECT_EQ(word(b, c.offset), c.value) << c.offset;

    // Loading restores the record; names are re-terminated, short sources refused.
    std::vector<uint8_t> copy(b.begin(), b.begin() + ENV_STATE_SIZE);
    // Fills all 16 bytes of the second cloud name and leaves no terminator; the load has to end it
    // at the last byte, so 15 letters remain.
    std::memset(&copy[16], 'A', 16);
    env_SetDefaults();
    EXPECT_EQ(env_LoadState(copy.data(), copy.size() - 1), -1);
    // A source one byte short must leave the record alone: it still has the defaults, where
    // current equals target, and not the saved 0x11223344.
    EXPECT_EQ(env_State.fog.current, env_State.fog.target);
    ASSERT_EQ(env_LoadState(copy.data(), copy.size()), 0);
    EXPECT_EQ(env_State.fog.current, 0x11223344u);
    EXPECT_EQ(std::string(env_State.cloudMap2), std::string(15, 'A'));
    EXPECT_EQ(env_State.skySpeedFile, 0x77);
}

TEST(EnvFile, Keywords) {
    parseEnv(
        "terrain_rgb 0 64 255\nwater_height 10\nwater_opacity 0.5\nsky_map1 clouds_with_a_long_name\n"
        "fog_level 0\nsky_height 300\nsky_speed 2\nsun_3di mysun.3di\nlightning_rgb 1 2 3\nground_rgb 9 9 9\n");
    EXPECT_EQ(env_State.terrainColour, 0x0040FFu);
    // The values follow 128 * 255 / channel: 64 gives 510 and 255 gives 128. Zero cannot be a
    // divisor and takes 128.
    EXPECT_EQ(env_State.terrainInverse, 0x80FF80u);  // 128 for 0, 510 capped at 255, 128
    // The file's height counts half units: 10 becomes 5.0 in 16.16 fixed point.
    EXPECT_EQ(env_State.waterHeight, 0x50000);
    EXPECT_EQ(env_State.waterOpacity, 0x8000);
    EXPECT_STREQ(env_State.cloudMap1, "clouds_with_a_l");  // bounded into 16 bytes
    EXPECT_EQ(env_State.fogLevel, 0x10000);                // at least one unit
    EXPECT_EQ(env_State.skyHeight, 300 << 16);
    // Speed is kept in steps of 1/1024, so 2 becomes 2048.
    EXPECT_EQ(env_State.skySpeedFile, 2048);
    EXPECT_STREQ(env_State.sunModel, "mysun.3di");
    EXPECT_EQ(env_State.lightningColour, 0x010203u);
    EXPECT_EQ(env_State.ambient.fileValue, 0x090909u);
    parseEnv("sky_map2 night\n");
    // A name given without an extension gets ".pcx"; the long name above has no room left for it.
    EXPECT_STREQ(env_State.cloudMap2, "night.pcx");

    parseEnv("fog_rgb 255 0 0\n");
    EXPECT_EQ(env_State.fog.fileValue, 0xFF0000u);
    // Without a skyfog_rgb line the sky fog takes the fog's colour.
    EXPECT_EQ(env_State.skyFog.fileValue, 0xFF0000u);
    // The sky fog comes first here on purpose: a later fog_rgb must not overwrite a colour the
    // file set for the sky itself.
    parseEnv("skyfog_rgb 0 0 255\nfog_rgb 255 0 0\n");
    EXPECT_EQ(env_State.fog.fileValue, 0xFF0000u);
    EXPECT_EQ(env_State.skyFog.fileValue, 0x0000FFu);

    struct Case {
        const char* word;
        int32_t value;
    } days[] = {{"dawn", 1}, {"day", 2}, {"DUSK", 3}, {"night", 4}, {"noon", 0}};
    // Upper case matches as well, and an unknown word such as "noon" ends as 0.
    for (const Case& c : days) {
        parseEnv(std::string("timeofday ") + c.word + "\n");
        EXPECT_EQ(env_State.timeOfDay, c.value) << c.word;
    }
}

TEST(EnvFile, LoadReadsSettingsThenEnvironment) {
    testutil::ScratchDir dir;
    file_Init();
    testutil::writeFile("m.trn", std::string("fog_type 3\r\nsun_slope 10\r\n"));
    // Both files set the sun slope, so the result tells the order of reading: 20 means the
    // environment file came second and won.
    testutil::writeFile("m.env", std::string("sun_slope 20\r\n"));
    env_SetDefaults();
    EXPECT_EQ(env_Load("m", "m", nullptr), 0);
    EXPECT_EQ(env_State.fogType, 3);
    EXPECT_EQ(env_State.sunSlope, 20);
    env_SetDefaults();
    EXPECT_EQ(env_Load("missing", "m", nullptr), -1);  // the environment file is not read then
    // The default of 60 is still there, so the 20 in m.env was not applied after the settings file
    // failed to open.
    EXPECT_EQ(env_State.sunSlope, 60);
    EXPECT_EQ(env_Load(std::string(200, 'n').c_str(), nullptr, nullptr), -1);  // a long name stays bounded
}

TEST(EnvFade, StepLimitThenTheSlowTail) {
    env_SetDefaults();
    EnvColorRecord& r = env_State.sun;
    r.target = 0x000000;
    // Settles the record at black first, so that the fade to 0xC8 has exactly 200 steps to go.
    env_InitColorRecord(&r);
    r.target = 0x0000C8;  // 200 steps away in blue
    env_StartColorFade(&r, 100);
    // 200 steps in 100 ticks make 2 a tick, held with 20 fraction bits. Index 0 is the blue
    // channel.
    EXPECT_EQ(r.maxStep[0], 2 << 20);
    uint32_t previous = 0;
    int ticks = 0;
    for (; ticks < 300 && (r.accum[0] >> 20) < 199; ++ticks) {
        env_TickColorRecord(&r, 0x404040);
        uint32_t blue = r.current & 0xFF;
        // The subtraction is unsigned, so a step backwards would wrap to a huge number and fail
        // here too.
        EXPECT_LE(blue - previous, 2u) << ticks;
        previous = blue;
    }
    // At a steady 2 a tick the fade would be done in 100 ticks. Once fewer than 16 steps remain,
    // an eighth of the rest is less than 2 and the fade slows down.
    EXPECT_GT(ticks, 100);  // the last part moves by an eighth of the rest per tick
    // Fading down uses the same bound.
    r.target = 0;
    env_StartColorFade(&r, 100);
    // The step limit is a size without a sign, positive for a falling fade as well.
    EXPECT_GT(r.maxStep[0], 0);
    env_TickColorRecord(&r, 0x404040);
    EXPECT_GE(r.accum[0] >> 20, 196);
}

TEST(EnvWeather, NearFlashLightsFourTimesThenThunder) {
    env_SetDefaults();
    env_ResetColors();
    env_StartMission();
    env_State.nearFlash = 11;
    int lit = 0;
    uint32_t last = 0;
    for (int t = 0; t < 11; ++t) {
        env_Weather();
        // Counts changes to a new nonzero light, so a flash that holds the same value over several
        // ticks counts once.
        if (env_State.sky.flashAdd != last && env_State.sky.flashAdd != 0) ++lit;
        last = env_State.sky.flashAdd;
    }
    EXPECT_EQ(lit, 4);
    // The counter falls by one a tick from 11, and the flash must leave no light behind in the sky
    // when it runs out.
    EXPECT_EQ(env_State.nearFlash, 0);
    EXPECT_EQ(env_State.sky.flashAdd, 0u);
    for (int i = 0; i < 256; ++i) {
        EXPECT_GE(env_State.flicker[i], 0);
        EXPECT_LE(env_State.flickerSmooth[i], 0xFFFF);
    }
}

TEST(EnvApply, SampleFogReachesTheRenderCore) {
    parseEnv("fog_rgb 128 144 160\nfog_level 300\nfog_type 2\nsky_rgb 64 64 100\n");
    env_ResetColors();
    env_StartMission();
    env_ApplyChanges();
    // Fog type 2 starts at half the range.
    EXPECT_FLOAT_EQ(r3d_Camera().fogEnd, 300.0f);
    EXPECT_FLOAT_EQ(r3d_Camera().fogStart, 150.0f);
    EXPECT_EQ(env_State.fog.current & 0xFFFFFF, 0x8090A0u);
    // The render core keeps the scene colour at four times what the environment gives it.
    EXPECT_EQ(r3d_SceneColor() & 0xFFFFFF, 0xFFFFFFu);
    // Four times 0x40 is 0x100, one more than a byte holds, which is why the scene colour above
    // reads 0xFF in each channel.
    EXPECT_EQ(light_ColorScale() & 0xFFFFFF, 0x404040u);
    EXPECT_NE(r3d_State.colorSrc[7].r + r3d_State.colorSrc[7].g + r3d_State.colorSrc[7].b, 0.0f);
}

TEST(EnvWater, ClipToWaterLevel) {
    env_SetDefaults();
    env_State.waterHeight = 10 << 16;
    int32_t a[3] = {0, 0, 20 << 16}, b[3] = {100 << 16, -50 << 16, 0}, out[3] = {7, 7, 7};
    // The line falls from 20 to 0 and meets the water at 10, halfway, so x and y are half of b's.
    EXPECT_EQ(env_ClipToWaterLevel(a, b, out), 1);
    EXPECT_EQ(out[0], 50 << 16);
    EXPECT_EQ(out[1], -25 << 16);
    EXPECT_EQ(out[2], 10 << 16);
    int32_t c[3] = {0, 0, 30 << 16}, keep[3] = {7, 7, 7};
    // Both ends lie above the water here: the call returns 0 and leaves the output as it was,
    // shown by the 7.
    EXPECT_EQ(env_ClipToWaterLevel(a, c, keep), 0);
    EXPECT_EQ(keep[0], 7);
}

TEST(EnvWind, SetAndClear) {
    env_SetWind(0, 18);
    EXPECT_EQ(env_State.wind[0], 0);
    // 18 * 65536000 / 234000 is 5041 after truncation. Heading 0 gives a negative y and heading 90
    // a negative x.
    EXPECT_EQ(env_State.wind[1], -5041);
    EXPECT_EQ(env_State.wind[2], 0);
    // The product 32 * 65536000 still fits in 31 bits, but 33 times does not.
    env_SetWind(90, 100);  // 64-bit product: no overflow above 32 km/h
    EXPECT_EQ(env_State.wind[0], -(100LL * 65536000 / 234000));
    // A fixed seed makes the random wind the same on every run.
    math_SeedRand1(kRand1MissionSeed);
    env_RandomizeWind();
    EXPECT_LE(std::abs(env_State.wind[0]) + std::abs(env_State.wind[1]), 2 * (31LL * 65536000 / 234000));
    env_ClearPrecipitation();
    EXPECT_EQ(env_State.wind[0], 0);
    EXPECT_EQ(env_State.wind[1], 0);
}

namespace {

// Builds a rotor without tilt: rotation entries hold 1.0 as 0x400000, while the position in the
// last column is 16.16.
FixMatrix levelRotor(int32_t x, int32_t y, int32_t z) {
    FixMatrix m{};
    m.m[0][0] = m.m[1][1] = m.m[2][2] = 0x400000;
    m.m[0][3] = x;
    m.m[1][3] = y;
    m.m[2][3] = z;
    return m;
}

}  // namespace

TEST(EnvDownwash, DecayAfterSixteenTicks) {
    env_ResetDownwash();
    terrain_fixture::makeFlatMap(0);
    // The clock must be set before the update below, because the decay counts from the update's
    // tick: 100 + 16 = 116.
    missionclock_State.tick = 100;
    trn_State.mainCamera.position = {0, 0, 0};
    // A made-up address that serves only as an identity; nothing called with it here may read
    // through it.
    DCB* owner = reinterpret_cast<DCB*>(0x1000);
    int32_t h = env_AddDownwash(owner, 12 << 16, 15 << 16, 0x10000);
    FixMatrix m = levelRotor(0, 0, 1000 << 16);  // high up: no dust reaches the ground
    env_UpdateDownwash(h, owner, &m, 30 << 16, 0x10000);
    std::vector<int32_t> strengths;
    for (int t = 101; t <= 120; ++t) {
        missionclock_State.tick = t;
        env_TickDownwash();
        strengths.push_back(env_State.downwash[0].strength);
    }
    // Ticks 101..115 keep 1.0; tick 116 is 16 after the update: 0.5, 0.25, 0.125, then 0.0625 (quiet).
    EXPECT_EQ(strengths[14], 0x10000);
    // Entry 0 is tick 101, so entry 15 is tick 116, the first to halve the strength.
    EXPECT_EQ(strengths[15], 0x8000);
    EXPECT_EQ(strengths[16], 0x4000);
    EXPECT_EQ(strengths[17], 0x2000);
    EXPECT_EQ(strengths[18], 0x1000);
    EXPECT_EQ(strengths[19], 0x1000);
    // Another owner's update is ignored.
    env_UpdateDownwash(h, reinterpret_cast<DCB*>(0x2000), &m, 30 << 16, 0x10000);
    // Had the other owner's update been taken, the strength would be back at 0x10000.
    EXPECT_EQ(env_State.downwash[0].strength, 0x1000);
    terrain_fixture::clearMap();
}

TEST(EnvDownwash, TableLimitForcesAndFinders) {
    env_ResetDownwash();
    DCB* owner = reinterpret_cast<DCB*>(0x1000);
    // Bit 0x8000 keeps the handle of slot 0 from being zero, which leaves 0 free to mean that no
    // volume was found or added.
    for (int i = 0; i < ENV_DOWNWASH_VOLUMES; ++i)
        EXPECT_EQ(env_AddDownwash(owner, 12 << 16, 15 << 16, 0x10000), i | 0x8000);
    EXPECT_EQ(env_AddDownwash(owner, 12 << 16, 15 << 16, 0x10000), 0);  // the 129th is refused
    env_ResetDownwash();
    int32_t h = env_AddDownwash(owner, 12 << 16, 15 << 16, 0x10000);
    FixMatrix m = levelRotor(100 << 16, 100 << 16, 50 << 16);
    env_UpdateDownwash(h, owner, &m, 30 << 16, 0x10000);
    // The starting values are ones the call should not produce, so the zeros checked below must
    // have been written by it.
    int32_t strength = -1, dir[3] = {9, 9, 9};
    int32_t onAxis[3] = {100 << 16, 100 << 16, 20 << 16};
    EXPECT_EQ(env_GetDownwashForce(onAxis, &strength, dir), h);
    EXPECT_EQ(strength, 0x10000);
    EXPECT_EQ(dir[0], 0);  // no sideways force on the axis
    EXPECT_EQ(dir[1], 0);
    int32_t aside[3] = {(100 + 9) << 16, 100 << 16, 20 << 16};
    EXPECT_EQ(env_GetDownwashForce(aside, &strength, dir), h);
    // The strength falls in a straight line from the axis to the edge: 1 - 9/45 = 0.8. At 50 units
    // the point is outside.
    EXPECT_EQ(strength, 52428);  // 9 of 45 units out: trunc(65536 x 0.8)
    EXPECT_GT(dir[0], 0);
    int32_t far[3] = {(100 + 50) << 16, 100 << 16, 20 << 16};
    EXPECT_EQ(env_GetDownwashForce(far, &strength, dir), 0);
    EXPECT_EQ(env_FindDownwashAt(aside), h);
    EXPECT_EQ(env_FindDownwashAt(far), 0);
    EXPECT_EQ(env_FindNearestDownwash(onAxis, 40 << 16), &env_State.downwash[0]);
    // Only 10 units from the hub, well inside the 40 asked for, so it is the height that rules it
    // out.
    int32_t above[3] = {100 << 16, 100 << 16, 60 << 16};
    EXPECT_EQ(env_FindNearestDownwash(above, 40 << 16), nullptr);  // the hub is below the point
    // A margin of 0: no drift.
    env_UpdateDownwash(h, owner, &m, 0, 0x10000);
    int32_t p[3] = {onAxis[0], onAxis[1], onAxis[2]}, v[3] = {0, 0, 0};
    env_DownwashDrift(h, p, v);
    EXPECT_EQ(p[2], onAxis[2]);
    EXPECT_EQ(v[2], 0);
    // With a margin the particle just under the rotor is pushed down.
    env_UpdateDownwash(h, owner, &m, 30 << 16, 0x10000);
    // 5 units below the hub at 50.
    p[2] = 45 << 16;
    env_DownwashDrift(h, p, v);
    EXPECT_LT(v[2], 0);
    int32_t magnitude = -1;
    // Level with the hub and 20 units to its +x side, so being blown outwards means a positive x
    // speed.
    int32_t bp[3] = {(100 + 20) << 16, 100 << 16, 50 << 16}, bv[3] = {0, 0, 0};
    env_DownwashBlow(h, bp, bv, &magnitude);
    EXPECT_GT(bv[0], 0);
    EXPECT_GT(magnitude, 0);
}
