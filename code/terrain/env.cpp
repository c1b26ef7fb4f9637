// The environment record: defaults, the ".trn" and ".env" keywords, colour fades, the weather tick
// and the saved form.
//
// Saved EnvState (2764 bytes, little-endian 32-bit words unless noted):
//   0    5 x 16  names: cloud map 1, cloud map 2, sun model, glare model, star model (NUL-padded)
//   80   sun slope; 84 water height; 88 water opacity; 92 lightning colour
//   96   10 x 48 colour records: ceiling, cloud, floor, fog, sky fog, sun, sky, ambient, ground tint,
//        gain tint; each: target, current, flash add, file value, accumulators b g r a,
//        maximum steps b g r a
//   576  sun light A; 580 sun light B; 584 terrain colour; 588 terrain inverse; 592 vertex colour;
//   596  water colour; 600 murk colour; 604 fog type; 608 sky scroll
//   612  fog distance current, target, step; 624 sun fade current, target, step; 636 sun fade default
//   640  field of view current, target; 648 dome height current, target; 656 sky speed current, target
//   664  fog distance default; 668 quake ticks; 672 darkening, decay; 680 near flash, far flash
//   688  flicker amplitude; 692 noise state; 696 flicker index
//   700  flicker table (256 words); 1724 smoothed flicker table (256 words)
//   2748 fog level; 2752 field-of-view default; 2756 sky height; 2760 sky speed (file)
#include "terrain/env.h"

#include <strings.h>
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "engine/bytes.h"
#include "engine/file.h"
#include "engine/util.h"
#include "engine/wsnd.h"
#include "gfx/ghw.h"
#include "gfx/light.h"
#include "gfx/r3d.h"
#include "net/netmode.h"
#include "terrain/trn.h"
#include "terrain/view.h"
#include "world/world_env.h"

// Owns the environment record and moves it one step per weather tick. Values pass through stages:
// the defaults and the two text files fill the file values, env_ResetColors copies those into
// targets, env_StartMission snaps the running values to the targets, and from then on env_Weather
// eases them. Script actions change only targets, step limits or countdowns, so their effect
// appears through the next env_Weather. env_ApplyChanges then hands the fog to the renderer.
// Saving and loading share one field walk, which fixes the byte layout; the file-local counters
// below are not part of it.
EnvState env_State;

namespace {

// Stays set after env_Load returns, so a later direct call of env_ParseLine still offers its line
// to the same callback until the next env_Load or env_Reset.
LineCallback g_first = nullptr;
// INT32_MIN marks "nothing sent yet": it differs from any real distance or height, so the next
// env_ApplyChanges sends the fog range and reports the dome as moved.
int32_t g_lastFogDistance = INT32_MIN;
int32_t g_lastDomeHeight = INT32_MIN;
int32_t g_flickerLevel = 0;
int32_t g_farThunderDelay = 0;

// In an accumulator with 20 fraction bits this bound never bites for in-range channels: a tick
// moves an eighth of the gap, at most 255 / 8 = 31.9. Only env_StartColorFade makes the bound
// matter.
constexpr int32_t kFadeStep = 0x2800000;  // 40.0 per tick
constexpr uint32_t kSkyFogDefault = 0xC0C0FF;

// strtod accepts texts such as "inf" and "nan", and casting a double outside the int32 range is
// undefined, so both cases are dealt with before the cast.
int32_t saturateFinite(double v) {
    if (!std::isfinite(v)) return 0;
    return static_cast<int32_t>(std::clamp(v, -2147483648.0, 2147483647.0));
}

// The product is taken in 64 bits and then clamped. With a factor of 65536, a file value of 40000
// gives 2621440000, which is stored as INT32_MAX instead of wrapping negative.
int32_t scaled(const char* s, int64_t factor) {
    return static_cast<int32_t>(std::clamp<int64_t>(int64_t(util_ReadInt(s).value) * factor, INT32_MIN, INT32_MAX));
}

// Words 1 to 3 are red, green and blue, and a missing word counts as 0. For example "sun_rgb 100
// 100 64" gives 0x646440.
uint32_t rgb(const TokenLine* line) {
    auto a = [line](int i) { return i < line->count ? static_cast<uint32_t>(util_ReadInt(line->word[i]).value) : 0u; };
    return (a(1) << 16) + (a(2) << 8) + a(3);
}

// Sets file value, target and current alike, so a colour that no file mentions survives
// env_ResetColors unchanged.
void setRecord(EnvColorRecord* r, uint32_t value) {
    r->fileValue = r->target = r->current = value;
    env_InitColorRecord(r);
}

uint8_t colourByte(uint32_t v, int i) { return static_cast<uint8_t>(v >> (8 * i)); }

// Scales each channel by factor / 512 and leaves alpha at 0. With the default lightning channel
// 128, a factor of 255 adds 63 and a factor of 200 adds 50.
uint32_t flashColour(uint32_t lightning, int32_t factor) {
    uint32_t out = 0;
    for (int i = 0; i < 3; ++i)
        out |= static_cast<uint32_t>(std::min<uint32_t>(colourByte(lightning, i) * uint32_t(factor) / 512u, 255u))
               << (8 * i);
    return out;
}

// The order is a dependency. The gain tint comes first, the ground tint is multiplied by it, and
// the other eight are multiplied by the ground tint. env_Weather handles entries 0 and 1 by name
// and loops from index 2, so an entry moved across that border would get the wrong tint.
EnvColorRecord* const kTickOrder[] = {&env_State.gainTint, &env_State.groundTint, &env_State.sun,    &env_State.sky,
                                      &env_State.ambient,  &env_State.fog,        &env_State.skyFog, &env_State.ceiling,
                                      &env_State.cloud,    &env_State.floor};

// The sun record gets no flash of its own. The two sun lights still brighten, because env_Weather
// adds the flashed sky colour into both.
void setFlash(int32_t factor) {
    uint32_t c = flashColour(env_State.lightningColour, factor);
    env_State.fog.flashAdd = env_State.skyFog.flashAdd = env_State.sky.flashAdd = env_State.ambient.flashAdd = c;
    env_State.sun.flashAdd = 0;
}

void clearFlash() {
    for (EnvColorRecord* r : kTickOrder) r->flashAdd = 0;
}

void playThunder(int32_t distance) { wsnd_PlayPanned(wsnd_NamedSetByName("THUNDER"), distance, 0); }

// Rotates the state left by 9 bits, adds a constant when the top bit is set, and returns the low
// 12 bits (0 to 4095). The state must not be 0, since 0 rotates to 0 and the sequence would stand
// still. It lives in the saved record, so a restored game continues the same sequence.
uint32_t noiseStep() {
    uint32_t s = (env_State.noiseState << 9) | (env_State.noiseState >> 23);
    if (static_cast<int32_t>(s) < 0) s += 0x1ABB09;
    env_State.noiseState = s;
    return s & 0xFFF;
}

// Moves 1/32 of the remaining way, so motion slows near the target. Adding 31 rounds the step up:
// a rise of 1 still moves 1 and arrives, while a fall comes to rest once less than 32 raw units
// remain. A negative maxStep means no bound, and a maxStep of 0 holds the value still.
int32_t approach(int32_t current, int32_t target, int32_t maxStep) {
    int64_t d = (int64_t(target) - current + 31) >> 5;
    if (maxStep >= 0) d = std::clamp<int64_t>(d, -int64_t(maxStep), maxStep);
    return static_cast<int32_t>(std::clamp<int64_t>(current + d, INT32_MIN, INT32_MAX));
}

}  // namespace

// ---------------------------------------------------------------- defaults and files

void env_InitColorRecord(EnvColorRecord* r) {
    // Jumps to the target with no fade. The accumulators must be set together with the colour,
    // because the next tick computes the colour from them. flashAdd is left alone.
    r->current = r->target;
    for (int i = 0; i < 4; ++i) {
        r->accum[i] = int32_t(colourByte(r->target, i)) << 20;
        r->maxStep[i] = kFadeStep;
    }
}

void env_SetDefaults() {
    EnvSettings& s = env_State;
    // Clears only the EnvSettings part of the record. View distance, downwash volumes and wind lie
    // outside it and keep their values; the time of day lies outside too, which is why it is reset
    // separately at the end.
    std::memset(&s, 0, sizeof s);
    str_Copy(s.cloudMap1, ENV_NAME_SIZE, "cld_day1.pcx");
    str_Copy(s.cloudMap2, ENV_NAME_SIZE, "cld_day1b.pcx");
    str_Copy(s.sunModel, ENV_NAME_SIZE, "fsun.3di");
    str_Copy(s.glareModel, ENV_NAME_SIZE, "fglare.3di");
    str_Copy(s.starModel, ENV_NAME_SIZE, "fstar.3di");
    s.sunSlope = 60;
    s.lightningColour = 0x808080;
    setRecord(&s.ceiling, 0x333640);
    setRecord(&s.cloud, 0x808080);
    setRecord(&s.floor, 0x2E1A1A);
    setRecord(&s.fog, 0xC0C0FF);
    setRecord(&s.skyFog, kSkyFogDefault);
    setRecord(&s.sun, 0x646440);
    setRecord(&s.sky, 0x404064);
    setRecord(&s.ambient, 0x202020);
    setRecord(&s.groundTint, 0x404040);
    setRecord(&s.gainTint, 0x404040);
    s.terrainColour = 0xFFFFFF;
    s.terrainInverse = 0x808080;
    s.vertexColour = 0x808080;
    s.waterColour = 0x4080C0;
    s.murkColour = 0x308080;
    s.fogType = 1;
    s.fogDistanceDefault = 0x4000000;
    s.flickerAmplitude = 256;
    s.noiseState = 0x12333333;
    s.fogLevel = 0x4000000;
    s.fovDefault = 0x500000;
    s.skyHeight = 200;
    env_State.timeOfDay = 0;
}

int32_t env_ParseLine(const TokenLine* line, int32_t lineNumber) {
    // The callback gets each line first, and a nonzero answer claims it, so it can take over even
    // a keyword handled below. Every path here returns 0, so an unknown keyword passes silently.
    if (g_first && g_first(line, lineNumber) != 0) return 0;
    if (!line || line->count < 1) return 0;
    EnvState& s = env_State;
    const char* key = line->word[0];
    const char* a1 = line->count > 1 ? line->word[1] : "";
    auto is = [key](const char* k) { return strcasecmp(key, k) == 0; };
    struct RecordKey {
        const char* key;
        EnvColorRecord* record;
    };
    // These keywords set only the file value, so nothing is visible until env_ResetColors makes it
    // the target. "ambient_rgb" and "ground_rgb" write the same record, so the later line wins.
    // The ground and gain tints have no keyword and keep their default 0x404040.
    const RecordKey records[] = {{"sun_rgb", &s.sun},     {"ambient_rgb", &s.ambient}, {"ground_rgb", &s.ambient},
                                 {"sky_rgb", &s.sky},     {"cloud_rgb", &s.cloud},     {"ceiling_rgb", &s.ceiling},
                                 {"floor_rgb", &s.floor}, {"skyfog_rgb", &s.skyFog}};
    for (const RecordKey& r : records)
        if (is(r.key)) {
            r.record->fileValue = rgb(line);
            return 0;
        }
    struct PackedKey {
        const char* key;
        uint32_t* value;
    };
    // These colours have no fading record: the value read is the value in use at once.
    const PackedKey packed[] = {{"lightning_rgb", &s.lightningColour},
                                {"vertex_rgb", &s.vertexColour},
                                {"water_rgb", &s.waterColour},
                                {"murk_rgb", &s.murkColour}};
    for (const PackedKey& p : packed)
        if (is(p.key)) {
            *p.value = rgb(line);
            return 0;
        }
    struct NameKey {
        const char* key;
        char* field;
        bool pcx;
    };
    const NameKey names[] = {{"sky_map1", s.cloudMap1, true},
                             {"sky_map2", s.cloudMap2, true},
                             {"sun_3di", s.sunModel, false},
                             {"glare_3di", s.glareModel, false},
                             {"star_3di", s.starModel, false}};
    for (const NameKey& n : names)
        if (is(n.key)) {
            str_Copy(n.field, ENV_NAME_SIZE, a1);
            // The cloud maps get the "pcx" extension whatever the file wrote; the model names are
            // kept as written.
            if (n.pcx) util_SetExtension(n.field, ENV_NAME_SIZE, "pcx");
            return 0;
        }
    if (is("fog_rgb")) {
        s.fog.fileValue = rgb(line);
        // The sky fog follows the fog colour only while it still holds the default. An explicit
        // "skyfog_rgb" therefore wins whether it stands before or after "fog_rgb", unless it names
        // the default colour itself.
        if (s.skyFog.fileValue == kSkyFogDefault) s.skyFog.fileValue = s.fog.fileValue;
    } else if (is("terrain_rgb")) {
        s.terrainColour = rgb(line);
        uint32_t inv = 0;
        for (int i = 0; i < 3; ++i) {
            uint32_t c = colourByte(s.terrainColour, i);
            // 32640 is 128 * 255, so a channel times its inverse stays near that product for
            // channels from 128 up: 255 gives 128 and 128 gives 255. Darker channels are held at
            // 255, and 0 gets 128 to avoid a division by zero.
            inv |= (c == 0 ? 128u : std::min(255u, 32640u / c)) << (8 * i);
        }
        s.terrainInverse = inv;
    } else if (is("sun_slope")) {
        s.sunSlope = util_ReadInt(a1).value;
    } else if (is("fog_type")) {
        s.fogType = util_ReadInt(a1).value;
    } else if (is("sky_height")) {
        s.skyHeight = scaled(a1, 65536);
    } else if (is("sky_speed")) {
        s.skySpeedFile = scaled(a1, 1024);
    } else if (is("water_height")) {
        // One step in the file is half a unit: "water_height 10" becomes 10 * 0x8000 = 0x50000,
        // which is 5.0 in 16.16.
        s.waterHeight = scaled(a1, 0x8000);
    } else if (is("water_opacity")) {
        s.waterOpacity = saturateFinite(std::strtod(a1, nullptr) * 65536.0);
    } else if (is("fog_level")) {
        // Other values are divided by the fog level: at least one unit.
        s.fogLevel = std::max(scaled(a1, 65536), 0x10000);
    } else if (is("timeofday")) {
        const char* words[] = {"dawn", "day", "dusk", "night"};
        // Cleared first, so a word outside the list leaves the time of day unset instead of
        // keeping an earlier file's value.
        env_State.timeOfDay = 0;
        for (int i = 0; i < 4; ++i)
            if (strcasecmp(a1, words[i]) == 0) env_State.timeOfDay = i + 1;
    }
    return 0;
}

int32_t env_Load(const char* settingsName, const char* environmentName, LineCallback first) {
    // Defaults are not applied here, so env_SetDefaults has to run first if keywords absent from
    // the files are to have known values. The ".env" lines are read second and override the ".trn"
    // ones. When the second file fails, the values from the first stay in the record although -1
    // is returned.
    g_first = first;
    char name[80];
    if (settingsName) {
        str_Copy(name, sizeof name, settingsName);
        util_SetExtension(name, sizeof name, "trn");
        if (!file_Exists(name)) return -1;
        if (util_ReadTextFile(name, env_ParseLine, 0) != 0) return -1;
    }
    if (environmentName && environmentName[0]) {
        str_Copy(name, sizeof name, environmentName);
        util_SetExtension(name, sizeof name, "env");
        if (!file_Exists(name)) return -1;
        if (util_ReadTextFile(name, env_ParseLine, 0) != 0) return -1;
    }
    return 0;
}

// ---------------------------------------------------------------- fades

void env_ResetColors() {
    EnvState& s = env_State;
    // Only targets change here, so the colours on screen would fade towards them; env_StartMission
    // is what makes them jump.
    for (EnvColorRecord* r : kTickOrder) r->target = r->fileValue;
    s.fovTarget = s.fovDefault;
    s.domeHeightTarget = s.skyHeight;
    s.skySpeedTarget = s.skySpeedFile;
    s.fogDistanceTarget = s.fogLevel;
    s.sunFadeTarget = s.sunFadeDefault;
    s.flickerIndex = 0;
    std::memset(s.flicker, 0, sizeof s.flicker);
    std::memset(s.flickerSmooth, 0, sizeof s.flickerSmooth);
    // Restarting the noise together with the empty flicker tables makes the flicker repeat the
    // same course after each reset, given the same amplitude.
    s.noiseState = 0x12333333;
    g_flickerLevel = 0;
}

void env_StartMission() {
    EnvState& s = env_State;
    for (EnvColorRecord* r :
         {&s.fog, &s.skyFog, &s.sun, &s.sky, &s.ambient, &s.ceiling, &s.cloud, &s.floor, &s.groundTint, &s.gainTint})
        env_InitColorRecord(r);
    // These copy the targets, so env_ResetColors has to run first. The sun fade is not snapped and
    // goes on from its current value.
    s.fov = s.fovTarget;
    s.domeHeight = s.domeHeightTarget;
    s.skySpeed = s.skySpeedTarget;
    s.fogDistance = s.fogDistanceTarget;
    s.fogDistanceStep = 65536000;
    g_lastFogDistance = g_lastDomeHeight = INT32_MIN;
    // Fills the flicker tables before the first frame. From index 0, 255 ticks write entries 1 to
    // 255, and the next tick wraps round to entry 0. They are full weather ticks, so the sky
    // scroll and any running countdown advance as well.
    for (int i = 0; i < 255; ++i) env_Weather();
}

void env_StartColorFade(EnvColorRecord* r, int32_t ticks) {
    // Guards the division below; a fade over no ticks is treated as one tick.
    if (ticks <= 0) ticks = 1;
    for (int i = 0; i < 4; ++i) {
        // Measured from the accumulator, not from the current colour, which also carries flash,
        // tint and darkening. For 0 to 100 over 50 ticks the bound is 2.0 per tick.
        // env_TickColorRecord also limits a step to an eighth of the gap, so the last 16 levels
        // ease in and the fade ends later than `ticks`.
        int64_t d = (int64_t(colourByte(r->target, i)) << 20) - r->accum[i];
        // The step is a bound on the change either way: a fade downward gets a positive bound too.
        r->maxStep[i] = static_cast<int32_t>(std::llabs((d + ticks / 2) / ticks));
    }
}

void env_FadeColorTo(EnvColorRecord* record, uint32_t target, int32_t ticks) {
    // The target goes in first because the step bound is computed from it.
    record->target = target;
    env_StartColorFade(record, ticks);
}

void env_SetLightningColour(uint32_t colour) { env_State.lightningColour = colour; }
void env_SetFovTarget(int32_t fov) { env_State.fovTarget = fov; }
void env_SetSkySpeedTarget(int32_t speed) { env_State.skySpeedTarget = speed; }
void env_SetDomeHeightTarget(int32_t height) { env_State.domeHeightTarget = height; }
void env_SetFogType(int32_t type) { env_State.fogType = type; }
void env_SetFogTarget(int32_t target, int32_t step) {
    env_State.fogDistanceTarget = target;
    env_State.fogDistanceStep = step;
}
void env_StartQuake(int32_t ticks) { env_State.quakeTicks = ticks; }
// The count runs down in env_Weather, and the first light comes on the sixth tick, when it stands
// at 11. Calling again restarts the count.
void env_FlashNear() { env_State.nearFlash = 16; }
void env_FlashFar() { env_State.farFlash = 32; }
void env_SetCloudMap2(const char* name) {
    // A caller may pass the record's own field, and copying a buffer onto itself is avoided.
    if (name != env_State.cloudMap2) str_Copy(env_State.cloudMap2, sizeof env_State.cloudMap2, name);
}

void env_SunFade(int32_t percent, int32_t seconds) {
    EnvState& s = env_State;
    // Only the upper end is capped, at 0x640000, which is 100.0 percent.
    s.sunFadeTarget = static_cast<int32_t>(std::min<int64_t>(int64_t(percent) * 65536, 0x640000));
    // Counts 62 ticks to the second. Going from 0 to 50 percent in 10 seconds gives 3276800 / 620,
    // a step of 5285. approach() also limits each move to 1/32 of the rest, so the last 2.6
    // percent or so slow down and take longer.
    int64_t n = int64_t(seconds) * 62;
    if (n == 0) n = 1;
    s.sunFadeStep = static_cast<int32_t>(
        std::min<int64_t>(std::llabs((int64_t(s.sunFadeTarget) - s.sunFade + n / 2) / n), INT32_MAX));
}

void env_TickColorRecord(EnvColorRecord* r, uint32_t tint) {
    // Runs from 16 (no darkening) to 0 (black). The tints are darkened too, so the effect
    // multiplies: at 0x4000 the gain tint falls from 64 to 32, the ground tint to 16, and a
    // channel of 200 becomes 200 * 16 / 64 * 8 / 16 = 25, an eighth.
    int32_t factor = (0x8000 - std::clamp(env_State.darkening, 0, 0x8000)) >> 11;  // sixteenths
    uint32_t out = 0;
    for (int i = 0; i < 4; ++i) {
        // The shift rounds towards minus infinity, so a fall reaches the target exactly while a
        // rise may stop up to 7 raw units short. The rounding by 0x80000 below hides that.
        int64_t change = ((int64_t(colourByte(r->target, i)) << 20) - r->accum[i]) >> 3;
        int64_t m = std::llabs(int64_t(r->maxStep[i]));
        change = std::clamp(change, -m, m);
        r->accum[i] = static_cast<int32_t>(r->accum[i] + change);
        int32_t c = static_cast<int32_t>(std::clamp<int64_t>((int64_t(r->accum[i]) + 0x80000) >> 20, 0, 255));
        // The flash is added to the output and never to the accumulator, so the fade beneath it is
        // undisturbed and the colour returns as soon as the flash is cleared.
        c = std::min(c + colourByte(r->flashAdd, i), 255);
        // A tint byte of 64 is neutral, and 128 doubles the channel up to the limit of 255. Alpha
        // takes neither tint nor darkening.
        if (i < 3) c = std::clamp(c * colourByte(tint, i) / 64 * factor / 16, 0, 255);
        out |= uint32_t(c) << (8 * i);
    }
    r->current = out;
}

// ---------------------------------------------------------------- per frame

bool env_ApplyChanges() {
    EnvState& s = env_State;
    if (s.fogDistance != g_lastFogDistance) {
        g_lastFogDistance = s.fogDistance;
        r3d_SetFog(0.5f, static_cast<float>(s.fogDistance) / 65536.0f, s.fogType);
    }
    // Compared before the stored height is updated, so the change is reported once: a second call
    // in the same frame returns false, and the caller has to act on the first answer.
    const bool domeMoved = s.domeHeight != g_lastDomeHeight;
    g_lastDomeHeight = s.domeHeight;
    ghw_SetFogColor(s.fog.current);
    return domeMoved;
}

void env_Weather() {
    EnvState& s = env_State;
    // 1-2: noise and flicker.
    int64_t n = noiseStep();
    // A restored record may hold any amplitude: the level is kept within 32 bits.
    __int128 wide = (__int128((n * n) >> 8) + 15 * __int128(g_flickerLevel)) * s.flickerAmplitude;
    // With the default amplitude 256 this is a running average: 1/16 of the new squared noise plus
    // 15/16 of the old level. From level 0, a draw of 2048 gives 16384 / 16 = 1024, and the table
    // entry below becomes 65535 - 2048 = 63487.
    int64_t level = static_cast<int64_t>(std::clamp<__int128>(wide >> 12, INT32_MIN, INT32_MAX));
    g_flickerLevel = static_cast<int32_t>(level);
    int32_t prev = s.flickerIndex & 255;
    s.flickerIndex = (s.flickerIndex + 1) & 255;
    int32_t value = static_cast<int32_t>(std::max<int64_t>(0, 0xFFFF - 2 * level));
    s.flicker[s.flickerIndex] = value;
    // The smoothed table is a slower average, 31 parts the previous entry and 1 part the new
    // value. The clamp brings it back into range even if a restored table holds other numbers.
    int64_t smooth = (int64_t(s.flickerSmooth[prev]) * 31 + value) / 32;
    s.flickerSmooth[s.flickerIndex] = static_cast<int32_t>(std::clamp<int64_t>(smooth, 0, 0xFFFF));
    // 3: darkening.
    s.darkening = static_cast<int32_t>(std::clamp<int64_t>(int64_t(s.darkening) - s.darkeningDecay, 0, INT32_MAX));
    // 4: quake.
    if (s.quakeTicks > 0) {
        // The quake takes its random numbers from the same generator as the flicker, so any draw
        // it makes changes the flicker that follows.
        world_QuakeObjects(noiseStep);
        view_SetWeatherShake(32);
        --s.quakeTicks;
    }
    // 5: near flash.
    if (s.nearFlash > 0) {
        // Tested before the count drops, while the other steps are tested after it. The flash is
        // set before the colour records are ticked below, so it shows in this same tick.
        if (s.nearFlash == 11) setFlash(200);
        --s.nearFlash;
        if (s.nearFlash == 6) setFlash(255);
        else if (s.nearFlash == 4) setFlash(200);
        else if (s.nearFlash == 2) setFlash(255);
        else if (s.nearFlash == 0) {
            clearFlash();
            if (!server_IsNetworked()) playThunder(0x10000);
        }
    }
    // 6: far flash.
    if (s.farFlash > 0) {
        if (s.farFlash == 32) setFlash(200);
        --s.farFlash;
        switch (s.farFlash) {
        case 28: setFlash(150); break;
        case 26: setFlash(200); break;
        case 24: setFlash(150); break;
        case 23: setFlash(100); break;
        case 22: setFlash(50); break;
        case 20: clearFlash(); break;
        // The light is already gone at 20; reaching 0 only arms the thunder. The line after this
        // block takes the first step in the same tick, so the sound comes 99 ticks later, on tick
        // 131 after env_FlashFar.
        case 0: g_farThunderDelay = 100; break;
        default: break;
        }
    }
    if (g_farThunderDelay > 0 && --g_farThunderDelay == 0) playThunder(0xA0000);
    // 7: distances and angles.
    s.fogDistance = approach(s.fogDistance, s.fogDistanceTarget, s.fogDistanceStep);
    s.sunFade = approach(s.sunFade, s.sunFadeTarget, s.sunFadeStep);
    s.fov = approach(s.fov, s.fovTarget, -1);
    s.domeHeight = approach(s.domeHeight, s.domeHeightTarget, -1);
    s.skySpeed = approach(s.skySpeed, s.skySpeedTarget, -1);
    // 8: colour records.
    env_TickColorRecord(&s.gainTint, 0x404040);
    env_TickColorRecord(&s.groundTint, s.gainTint.current);
    for (int i = 2; i < 10; ++i) env_TickColorRecord(kTickOrder[i], s.groundTint.current);
    // 9: sky fog near the eye.
    int64_t d = s.fogDistanceDefault / 2;
    // Below half the default fog distance the sky fog blends into the ground fog. With the default
    // of 1024 units, the blend starts at 512, is half and half at 384, and is all ground fog under
    // 256. The record tick above recomputes the sky fog every time, so the blend does not build
    // up.
    if (d > 0 && s.fogDistance < d) {
        int64_t w = s.fogDistance < d / 2 ? 0 : ((int64_t(s.fogDistance) - d / 2) << 16) / (d - d / 2);
        w = std::clamp<int64_t>(w, 0, 65536);
        uint32_t out = s.skyFog.current & 0xFF000000u;
        for (int i = 0; i < 3; ++i) {
            int64_t v =
                (int64_t(colourByte(s.skyFog.current, i)) * w + int64_t(colourByte(s.fog.current, i)) * (65536 - w)) >>
                16;
            out |= uint32_t(v) << (8 * i);
        }
        s.skyFog.current = out;
    }
    // 10: sun light.
    uint32_t a = 0, b = 0;
    // Uses the colours just ticked, so tint, darkening and flash are already in them. With
    // untinted defaults the red channel has sun 100 and sky 64: light A is 70 + 64 = 134 and light
    // B is 35 + 64 = 99.
    for (int i = 0; i < 3; ++i) {
        uint32_t sun = colourByte(s.sun.current, i), sky = colourByte(s.sky.current, i);
        a |= std::min(sun * 181 / 256 + sky, 255u) << (8 * i);
        b |= std::min(sun * 90 / 256 + sky, 255u) << (8 * i);
    }
    s.sunLightA = a;
    s.sunLightB = b;
    // 11-12.
    s.skyScroll = static_cast<int32_t>(uint32_t(s.skyScroll) + uint32_t(s.skySpeed));
    r3d_SetSceneColor(s.groundTint.current);
    r3d_SetWeatherColors(a, b);
    light_SetColorScale(s.groundTint.current);
}

int env_ClipToWaterLevel(const int32_t start[3], const int32_t end[3], int32_t out[3]) {
    int64_t w = env_State.waterHeight;
    int64_t za = start[2], zb = end[2];
    int64_t lo = std::min(za, zb), hi = std::max(za, zb);
    // A level segment is refused even when it lies in the water plane, because dz would be 0 in
    // the division below.
    if (!(lo <= w && w <= hi) || za == zb) return 0;
    // t and dz have the same sign, so t / dz is the share of the way from start, 0 to 1, for
    // either direction. From height 10 to -10 with water at 0 it is 10 / 20, the midpoint.
    int64_t t = za - w, dz = za - zb;
    out[0] = static_cast<int32_t>(start[0] + (int64_t(end[0]) - start[0]) * t / dz);
    out[1] = static_cast<int32_t>(start[1] + (int64_t(end[1]) - start[1]) * t / dz);
    out[2] = static_cast<int32_t>(w);
    return 1;
}

// ---------------------------------------------------------------- saved form

namespace {

// Visits every field in the saved order: `word` for 32-bit values, `name` for 16-byte texts.
template <class Op>
void visitFields(EnvSettings& s, Op& op) {
    // Saving and loading both walk this list, so its order is the file format. Inserting, removing
    // or moving a field shifts all that follows and makes existing saves unreadable, and a changed
    // total also needs a new ENV_STATE_SIZE.
    for (char* n : {s.cloudMap1, s.cloudMap2, s.sunModel, s.glareModel, s.starModel}) op.name(n);
    for (void* w : {static_cast<void*>(&s.sunSlope), static_cast<void*>(&s.waterHeight),
                    static_cast<void*>(&s.waterOpacity), static_cast<void*>(&s.lightningColour)})
        op.word(w);
    for (EnvColorRecord* r :
         {&s.ceiling, &s.cloud, &s.floor, &s.fog, &s.skyFog, &s.sun, &s.sky, &s.ambient, &s.groundTint, &s.gainTint}) {
        for (uint32_t* w : {&r->target, &r->current, &r->flashAdd, &r->fileValue}) op.word(w);
        for (int32_t& w : r->accum) op.word(&w);
        for (int32_t& w : r->maxStep) op.word(&w);
    }
    for (uint32_t* w : {&s.sunLightA, &s.sunLightB, &s.terrainColour, &s.terrainInverse, &s.vertexColour,
                        &s.waterColour, &s.murkColour})
        op.word(w);
    for (int32_t* w : {&s.fogType,          &s.skyScroll,
                       &s.fogDistance,      &s.fogDistanceTarget,
                       &s.fogDistanceStep,  &s.sunFade,
                       &s.sunFadeTarget,    &s.sunFadeStep,
                       &s.sunFadeDefault,   &s.fov,
                       &s.fovTarget,        &s.domeHeight,
                       &s.domeHeightTarget, &s.skySpeed,
                       &s.skySpeedTarget,   &s.fogDistanceDefault,
                       &s.quakeTicks,       &s.darkening,
                       &s.darkeningDecay,   &s.nearFlash,
                       &s.farFlash,         &s.flickerAmplitude})
        op.word(w);
    op.word(&s.noiseState);
    op.word(&s.flickerIndex);
    for (int32_t& w : s.flicker) op.word(&w);
    for (int32_t& w : s.flickerSmooth) op.word(&w);
    for (int32_t* w : {&s.fogLevel, &s.fovDefault, &s.skyHeight, &s.skySpeedFile}) op.word(w);
}

struct SaveOp {
    uint8_t* p;
    void word(void* w) {
        uint32_t v;
        std::memcpy(&v, w, 4);
        put_u32le(p, v);
        p += 4;
    }
    void name(char* n) {
        // The whole field is zeroed first, so leftover characters behind a short name never reach
        // the save.
        std::memset(p, 0, ENV_NAME_SIZE);
        std::memcpy(p, n, strnlen(n, ENV_NAME_SIZE - 1));
        p += ENV_NAME_SIZE;
    }
};

struct LoadOp {
    // Reads without a bounds check; env_LoadState checks the full size once before the walk
    // begins.
    const uint8_t* p;
    void word(void* w) {
        uint32_t v = get_u32le(p);
        std::memcpy(w, &v, 4);
        p += 4;
    }
    void name(char* n) {
        std::memcpy(n, p, ENV_NAME_SIZE);
        n[ENV_NAME_SIZE - 1] = '\0';  // a saved name is re-terminated
        p += ENV_NAME_SIZE;
    }
};

}  // namespace

void env_Reset() {
    // Leaves the settings zero, not at the mission defaults. env_SetDefaults is still needed,
    // among other things to give the noise a state other than 0.
    env_State = EnvState{};
    g_first = nullptr;
    g_lastFogDistance = g_lastDomeHeight = INT32_MIN;
    g_flickerLevel = 0;
    g_farThunderDelay = 0;
    env_ResetDownwash();
    env_ClearPrecipitation();
}

void env_SaveState(uint8_t* destination) {
    SaveOp op{destination};
    visitFields(env_State, op);
}

int env_LoadState(const uint8_t* source, size_t size) {
    // Checked before anything is written, so a refused load changes nothing.
    if (!source || size < ENV_STATE_SIZE) return -1;
    LoadOp op{source};
    visitFields(env_State, op);
    env_State.flickerIndex &= 255;
    // Forces the next env_ApplyChanges to send the restored fog range and to report the dome as
    // moved, even if the numbers match those of before the load.
    g_lastFogDistance = g_lastDomeHeight = INT32_MIN;
    return 0;
}
