/*
 * Turns clicks and refreshes of the sound, mouse, video and game options screens into changes of
 * cfg_Settings or of the current pilot record. A slider and its arrow buttons share one OptSlider
 * descriptor, which names the setting, its range and an optional immediate effect. Integer changes
 * pass through optSet, which stores a value and reports it only when it differs. Detail,
 * resolution and anti-alias steppers wrap inside the limits that opt_ReadMachineLimits puts in
 * options_State, so that function has to run before the screens are used. Resolution, bit depth
 * and anti-alias choices are only stored here until opt_ApplyVideoMode hands them to the display.
 */
#include "frontend/options.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "engine/audio.h"
#include "engine/bytes.h"
#include "engine/loop.h"
#include "engine/mixer.h"
#include "engine/music.h"
#include "engine/sys.h"
#include "frontend/cfg.h"
#include "frontend/fe.h"
#include "frontend/menu.h"
#include "frontend/profile.h"
#include "gfx/display.h"
#include "gfx/ghw.h"

OptionsState options_State;

// Drops the installed hooks along with the values and puts the limits back to their defaults, so
// the hooks must be set and opt_ReadMachineLimits run again afterwards.
void options_Reset() { options_State = OptionsState{}; }

// ---- shared helpers

int32_t opt_Param(const char* text) {
    if (!text) return 0;
    errno = 0;
    char* end = nullptr;
    // Reads the leading number and ignores what follows, so "12abc" gives 12. A number too long
    // for 64 bits saturates in strtoll and then clamps to the million bound, which leaves callers
    // room to add it to a setting in 64 bits.
    const long long v = std::strtoll(text, &end, 10);
    if (end == text) return 0;
    return static_cast<int32_t>(std::clamp<long long>(v, -1000000, 1000000));
}

void opt_SetEnabled(MenuButton* b, bool enabled) {
    if (!b) return;
    b->state = enabled ? 0 : 3;
    menu_SetTextColour(b->param2, enabled ? 0 : 3);
}

void opt_SetChecked(MenuButton* b, bool checked) {
    // Only the checked bit changes; the button's other input bits stay as they were.
    if (!b) return;
    if (checked) b->input |= MENU_IN_CHECKED;
    else b->input &= ~MENU_IN_CHECKED;
}

void opt_Report(const char* name, int32_t value) {
    if (!options_State.onSetting) return;
    // Sixteen characters hold any 32-bit value: the longest, -2147483648, takes eleven and the
    // terminator.
    char text[16];
    std::snprintf(text, sizeof text, "%d", static_cast<int>(value));
    options_State.onSetting(name, text);
}

namespace {

MenuScrollBar* optBar(void* element) { return menu_AsScrollBar(element); }

}  // namespace

MenuButton* opt_Button(void* element) { return menu_AsButton(element); }

namespace {

MenuButton* optButton(void* element) { return opt_Button(element); }

// The new value is stored before it is reported, so a hook that looks at the setting already sees
// it. An unchanged value is not reported.
void optSet(int32_t* setting, const char* name, int32_t value) {
    if (*setting == value) return;
    *setting = value;
    opt_Report(name, value);
}

void optSleep(int32_t ms) {
    if (options_State.sleepMs) options_State.sleepMs(ms);
    else sys_Sleep(static_cast<unsigned>(ms));
}

// A slider's number in its label: the text field named like the scroll bar's thumb button.
void optSliderLabel(const MenuScrollBar* bar, int32_t shown) {
    char text[16];
    std::snprintf(text, sizeof text, "%3i", static_cast<int>(shown));
    menu_SetTextFieldText(bar->thumbName, text);
}

// What a slider writes beside itself after a move: nothing, the setting itself, or 255 minus the
// setting. With Inverse a stored 55 is shown as 200.
enum class OptLabel { None, Value, Inverse };

// One setting behind a slider: positions 0..items-1 stand for offset..offset+items-1.
struct OptSlider {
    const char* name;
    int32_t* setting;
    // Added to a position to get the setting. With offset 4 and 507 items, positions 0..506 stand
    // for 4..510.
    int32_t offset;
    int32_t items;
    OptLabel label;
    // Makes a new value take effect at once; null when storing it is enough.
    void (*apply)(int32_t value);
};

// Answers the two slider calls. The query, -1, places the thumb from the setting and returns the
// item count; any other value is a position to store, and the result is 0.
int32_t optSliderCall(const OptSlider& s, MenuScrollBar* bar, int32_t value) {
    if (value == -1) {
        // The clamp only affects the thumb: a setting outside the slider's range is shown at the
        // nearest end but is not rewritten by the query.
        if (bar) bar->position = std::clamp(*s.setting - s.offset, 0, s.items - 1);
        return s.items;
    }
    // The sum is made in 64 bits so that a large position cannot overflow before it is clamped.
    const int64_t wanted = static_cast<int64_t>(value) + s.offset;
    // An unchanged position stops here, so the label is not rewritten and apply is not called
    // again.
    if (wanted == *s.setting) return 0;
    const int32_t v = static_cast<int32_t>(std::clamp<int64_t>(wanted, s.offset, s.offset + s.items - 1));
    optSet(s.setting, s.name, v);
    if (bar && s.label == OptLabel::Value) optSliderLabel(bar, v);
    if (bar && s.label == OptLabel::Inverse) optSliderLabel(bar, 255 - v);
    if (s.apply) s.apply(v);
    return 0;
}

// An arrow beside a slider: moves the slider by PARAM1 and takes its position.
int32_t optArrowCall(const OptSlider& s, void* element, int32_t value) {
    MenuButton* b = optButton(element);
    // The arrow acts through its linked scroll bar, so without one a click changes nothing.
    if (!b || value == 0 || !b->scrollBar) return 0;
    menu_ScrollBy(b->scrollBar, opt_Param(b->param1));
    // The position is read back after the scroll, so the setting follows where the bar ended up
    // rather than the raw step. Here apply runs even when the setting did not change.
    optSet(s.setting, s.name, b->scrollBar->position + s.offset);
    if (s.apply) s.apply(*s.setting);
    return 0;
}

void optMusicVolume(int32_t v) { music_SetVolume(v); }

// The 0..255 sliders answer 255 items: positions 0..254 (a setting of 255 shows at the top).
OptSlider optMainVol() { return {"windows_volume", &cfg_Settings.windows_volume, 0, 255, OptLabel::None, nullptr}; }
OptSlider optFxVol() { return {"SFXLevel", &cfg_Settings.SFXLevel, 0, 255, OptLabel::None, nullptr}; }
OptSlider optMusVol() { return {"music_volume", &cfg_Settings.music_volume, 0, 255, OptLabel::None, optMusicVolume}; }
OptSlider optDialVol() { return {"DialogueLevel", &cfg_Settings.DialogueLevel, 0, 255, OptLabel::None, nullptr}; }
// The label counts the other way round from the setting: a rotor_volume of 0 reads 255.
OptSlider optRotorVol() { return {"rotor_volume", &cfg_Settings.rotor_volume, 0, 255, OptLabel::Inverse, nullptr}; }

// Where a pilot option goes while no pilot is selected (the callbacks then change nothing kept).
int32_t g_optNoPilot = 0;
// The pilot is looked up on each call, so the descriptors built from it follow a change of pilot.
// The pointer should not be kept beyond the callback that asked for it.
int32_t* optPilotField(int32_t PilotRecord::*field) {
    PilotRecord* p = profile_State.current;
    return p ? &(p->*field) : &g_optNoPilot;
}
OptSlider optMouse() {
    return {"mouse_sensitivity", optPilotField(&PilotRecord::mouse_sensitivity), 4, 507, OptLabel::Value, nullptr};
}
OptSlider optScope() {
    return {"scope_sensitivity", optPilotField(&PilotRecord::scope_sensitivity), 0, 255, OptLabel::Value, nullptr};
}

// A detail stepper: value + step within lo..hi; below lo it becomes `below`, above hi `above`.
int32_t optDetailStep(void* element, int32_t value, const char* name, int32_t* setting, int32_t lo, int32_t hi,
                      int32_t below, int32_t above) {
    MenuButton* b = optButton(element);
    if (!b) return 0;
    if (value != 0) {
        // With a range of 0..3 and wrapping ends, a step of +1 from 3 gives 4 and becomes 0, and a
        // step of -1 from 0 becomes 3. The 64-bit sum keeps an extreme stored value from
        // overflowing.
        const int64_t v = static_cast<int64_t>(*setting) + opt_Param(b->param1);
        optSet(setting, name, v < lo ? below : v > hi ? above : static_cast<int32_t>(v));
    }
    b->value = *setting;
    return 0;
}

}  // namespace

// ---- sound

int32_t MainVol_slider(void* e, int32_t v) { return optSliderCall(optMainVol(), optBar(e), v); }
int32_t Main_Vol(void* e, int32_t v) { return optArrowCall(optMainVol(), e, v); }
int32_t FxVol_slider(void* e, int32_t v) { return optSliderCall(optFxVol(), optBar(e), v); }
int32_t FxVol(void* e, int32_t v) { return optArrowCall(optFxVol(), e, v); }
int32_t MusVol_slider(void* e, int32_t v) { return optSliderCall(optMusVol(), optBar(e), v); }
int32_t MusVol(void* e, int32_t v) { return optArrowCall(optMusVol(), e, v); }
int32_t DialVol_slider(void* e, int32_t v) { return optSliderCall(optDialVol(), optBar(e), v); }
int32_t DialVol(void* e, int32_t v) { return optArrowCall(optDialVol(), e, v); }
int32_t RotorVol_slider(void* e, int32_t v) { return optSliderCall(optRotorVol(), optBar(e), v); }
int32_t RotorVol(void* e, int32_t v) { return optArrowCall(optRotorVol(), e, v); }

// Switches the output between stereo and six channels: everything that plays is stopped, the output
// is closed and opened again with the new channel count, and the menu music starts again.
int32_t wdmsound(void* element, int32_t value) {
    MenuButton* b = optButton(element);
    GameSettings& c = cfg_Settings;
    if (value != 0) {
        // The setting is switched first because the reopened output takes its channel count from
        // it. Any count other than 6 switches to 6.
        optSet(&c.audio_channels, "audio_channels", c.audio_channels == 6 ? 2 : 6);
        audio_StopAll();
        fe_StopMenuMusic();
        optSleep(100);
        // The new channel count is set while the output is closed, between audio_Stop and
        // audio_Start; menu music can only start again once the output is open.
        audio_Stop();
        optSleep(100);
        audio_SetOutputChannels(c.audio_channels);
        audio_Start();
        fe_PlayMenuMusic();
    }
    if (b) {
        opt_SetChecked(b, c.audio_channels == 6);
        // In stereo the button is also put back to its normal state, which clears a disabled look;
        // with six channels its state is left alone.
        if (c.audio_channels != 6) b->state = 0;
    }
    return 0;
}

// ---- mouse

int32_t MSense_slider(void* e, int32_t v) { return optSliderCall(optMouse(), optBar(e), v); }
int32_t MSense(void* e, int32_t v) { return optArrowCall(optMouse(), e, v); }
int32_t SMSense_slider(void* e, int32_t v) { return optSliderCall(optScope(), optBar(e), v); }
int32_t SMSense(void* e, int32_t v) { return optArrowCall(optScope(), e, v); }

// ---- video

// Steps through the resolution codes 0..10 (wrapping) to the next one the machine allows; with
// none allowed the code comes back to where it started.
int32_t CB_Resolution(void* element, int32_t value) {
    MenuButton* b = optButton(element);
    GameSettings& c = cfg_Settings;
    if (!b) return 0;
    if (value != 0) {
        const int32_t step = opt_Param(b->param1);
        int64_t code = c.game_res;
        for (int32_t i = 0; i < kCfgResolutionCount; ++i) {
            // The search runs on a local copy, so the stored resolution changes only when an
            // allowed code is found. With step 1, code 10 moves to 11 and wraps to 0; if 0 is not
            // allowed, the next pass tries 1.
            code += step;
            if (code > kCfgResolutionCount - 1) code = 0;
            if (code < 0) code = kCfgResolutionCount - 1;
            if (cfg_State.allowedRes[code]) {
                optSet(&c.game_res, "game_res", static_cast<int32_t>(code));
                break;
            }
        }
    }
    b->value = c.game_res;
    return 0;
}

int32_t CB_FSAntiAlias(void* element, int32_t value) {
    MenuButton* b = optButton(element);
    GameSettings& c = cfg_Settings;
    const OptionsLimits& l = options_State.limits;
    if (!b) return 0;
    // Anti-aliasing needs a supported level and a resolution code below 7. Otherwise a refresh
    // disables the button and shows level 1, while the stored mode stays as it is;
    // opt_ApplyVideoMode is what forces it to 1 for the high codes.
    const bool usable = l.antialiasSupported && l.antialiasMask != 0 && c.game_res < 7;
    if (value == 0) {
        opt_SetEnabled(b, usable);
        b->value = usable ? c.detail.antialias_mode : 1;
        return 0;
    }
    // Holding the highest level to 31 or less keeps the shift in the mask test below within 32
    // bits.
    const int32_t highest = std::clamp(l.antialiasHighest, 0, 31);
    if (highest < 1) return 0;
    const int32_t step = opt_Param(b->param1);
    int64_t level = c.detail.antialias_mode;
    for (int32_t i = 0; i < 16; ++i) {
        // Levels missing from the mask are stepped over. With levels 2 and 4 supported and step 1,
        // level 2 passes 3 and stops at 4; from 4 the next is 5, which wraps to 1, and the search
        // goes on to 2.
        level += step;
        if (level < 1) level = highest;
        if (level > highest) level = 1;
        if (l.antialiasMask & (1u << level)) {
            optSet(&c.detail.antialias_mode, "antialias_mode", static_cast<int32_t>(level));
            break;
        }
    }
    b->value = static_cast<int32_t>(level);
    return 0;
}

int32_t CB_BitDepth(void* element, int32_t value) {
    MenuButton* b = optButton(element);
    GameSettings& c = cfg_Settings;
    if (!b) return 0;
    if (value != 0) {
        const int64_t v = static_cast<int64_t>(c.bit_depth) + opt_Param(b->param1);
        // Only 2 and 3 come out of a step, each the other's neighbour: 3 + 1 = 4 becomes 2, and 2
        // - 1 = 1 becomes 3.
        optSet(&c.bit_depth, "bit_depth", v >= 4 ? 2 : v <= 1 ? 3 : static_cast<int32_t>(v));
    } else if (c.hw3d_matchz) {
        b->state = 3;
    }
    b->value = c.bit_depth;
    return 0;
}

namespace {

// The float counterpart of optSet: it reports one decimal, the slider's own step size, and passes
// the value to the graphics layer immediately.
void optSetGamma(float g) {
    GameSettings& c = cfg_Settings;
    if (c.gamma == g) return;
    c.gamma = g;
    char text[16];
    std::snprintf(text, sizeof text, "%.1f", static_cast<double>(g));
    if (options_State.onSetting) options_State.onSetting("gamma", text);
    ghw_SetGamma(g);
}

// Sixteen positions in steps of 0.1: position 0 is gamma 0.5, 5 is 1.0 and 15 is 2.0.
float optGammaOf(int32_t position) { return static_cast<float>(position) * 0.1f + 0.5f; }

}  // namespace

int32_t Gamma_slider(void* element, int32_t value) {
    MenuScrollBar* bar = optBar(element);
    if (value == -1) {
        // Without gamma support the bar goes inactive and reports no items.
        if (!options_State.limits.gammaSupported) {
            if (bar) bar->inactive = 1;
            return 0;
        }
        // Inverts optGammaOf. The added 0.5 rounds to the nearest position: 0.7 held as a float is
        // slightly less than 0.7 and gives about 1.9999999, which truncation alone would turn into
        // 1 instead of 2.
        const double p = std::trunc((static_cast<double>(cfg_Settings.gamma) - 0.5) * 10.0 + 0.5);
        if (bar) bar->position = static_cast<int32_t>(std::clamp(p, 0.0, 15.0));
        return 16;
    }
    optSetGamma(optGammaOf(std::clamp(value, 0, 15)));
    return 0;
}

int32_t CB_Gamma(void* element, int32_t value) {
    MenuButton* b = optButton(element);
    if (!b) return 0;
    if (value == 0) {
        if (!options_State.limits.gammaSupported) opt_SetEnabled(b, false);
        return 0;
    }
    if (!b->scrollBar) return 0;
    // The bar moves first and gamma is then computed from its new position, so the arrows and the
    // slider use the same scale.
    menu_ScrollBy(b->scrollBar, opt_Param(b->param1));
    optSetGamma(optGammaOf(std::clamp(b->scrollBar->position, 0, 15)));
    return 0;
}

int32_t CB_TerrainDetail(void* e, int32_t v) {
    const int32_t hi = options_State.limits.terrainMax;
    return optDetailStep(e, v, "terrain_detail", &cfg_Settings.detail.terrain_detail, 0, hi, hi, 0);
}
int32_t CB_ObjectDetail(void* e, int32_t v) {
    const int32_t hi = options_State.limits.objectMax;
    return optDetailStep(e, v, "object_detail", &cfg_Settings.detail.object_detail, 0, hi, hi, 0);
}
int32_t CB_ShadowQuality(void* e, int32_t v) {
    const int32_t hi = options_State.limits.shadowMax;
    return optDetailStep(e, v, "shadow_quality", &cfg_Settings.detail.shadow_quality, 0, hi, hi, 0);
}
int32_t CB_ParticleDensity(void* e, int32_t v) {
    const int32_t hi = options_State.limits.particleMax;
    return optDetailStep(e, v, "particle_density", &cfg_Settings.detail.particle_density, 0, hi, hi, 0);
}
// Water levels start at 1, so stepping below 1 goes to the machine's maximum and stepping beyond
// that returns to 1.
int32_t CB_WaterQuality(void* e, int32_t v) {
    const int32_t hi = options_State.limits.waterMax;
    return optDetailStep(e, v, "water_quality", &cfg_Settings.detail.water_quality, 1, hi, hi, 1);
}
int32_t CB_TextureQuality(void* e, int32_t v) {
    // Here the machine limits the low end, because smaller numbers are finer. With a limit of 1,
    // stepping down from 1 goes to 2 and stepping up from 2 goes back to 1.
    const int32_t lo = std::clamp(options_State.limits.textureMin, 0, 2);
    return optDetailStep(e, v, "texture_res", &cfg_Settings.detail.texture_res, lo, 2, 2, lo);
}

void opt_ReadMachineLimits() {
    OptionsLimits& l = options_State.limits;
    // Starting from the defaults settles what a failed capability query leaves behind:
    // anti-aliasing unsupported, gamma supported.
    l = OptionsLimits{};
    GhwCaps caps{};
    if (ghw_GetCaps(&caps) == 0) {
        l.antialiasMask = static_cast<uint32_t>(caps.aaModes);
        l.antialiasSupported = caps.aaModes != 0;
        // Finds the highest set bit, so a mask with bits 2 and 4 gives 4. Bit 0 is not looked at,
        // and the highest level stays 0 when no other bit is set.
        for (int32_t n = 31; n > 0; --n) {
            if (l.antialiasMask & (1u << n)) {
                l.antialiasHighest = n;
                break;
            }
        }
        l.gammaSupported = caps.fullscreenGamma != 0;
    }
    SysDetail best{};
    sysinfo_DefaultDetail(&best);
    // The recommended detail levels become the steppers' upper bounds. The clamps keep each one
    // within its setting's range, and water at 1 or more so that its maximum cannot fall below its
    // minimum.
    l.terrainMax = std::clamp(best.terrain_detail, 0, 3);
    l.objectMax = std::clamp(best.object_detail, 0, 2);
    l.shadowMax = std::clamp(best.shadow_quality, 0, 3);
    l.particleMax = std::clamp(best.particle_density, 0, 2);
    l.waterMax = std::clamp(best.water_quality, 1, 3);
    l.textureMin = std::clamp(best.texture_res, 0, 2);
}

// ---- game

int32_t difficulty(void* element, int32_t value) {
    MenuButton* b = optButton(element);
    PilotRecord* p = profile_State.current;
    if (!b || !p) return 0;
    if (value != 0) {
        const int64_t v = static_cast<int64_t>(p->game_difficulty) + opt_Param(b->param1);
        // The values run -1, 0, 1 and wrap: 1 + 1 = 2 becomes -1, and -1 - 1 = -2 becomes 1.
        optSet(&p->game_difficulty, "game_difficulty", v < -1 ? 1 : v >= 2 ? -1 : static_cast<int32_t>(v));
    }
    b->value = p->game_difficulty;
    return 0;
}

namespace {

int32_t optToggleShown(void* element, int32_t value, int32_t* setting, const char* name) {
    MenuButton* b = optButton(element);
    // The call value is used as the bits to flip, so a click that passes 1 switches the setting
    // between 0 and 1.
    if (value != 0) optSet(setting, name, *setting ^ value);
    if (b) b->value = *setting;
    return 0;
}

}  // namespace

int32_t playintro(void* e, int32_t v) {
    return optToggleShown(e, v, optPilotField(&PilotRecord::play_intro), "play_intro");
}
int32_t playcredits(void* e, int32_t v) {
    return optToggleShown(e, v, optPilotField(&PilotRecord::play_credits), "play_credits");
}

int32_t playcreditsnow(void*, int32_t value) {
    if (value == 0) return 0;
    loop_ChangeMenu("Credits");
    return 1;
}

namespace {

// A movie button is locked while the pilot has not reached its campaign and mission (PARAM2 =
// campaign x 100 + mission; 0 always open). The progress byte is the highest mission reached in
// that campaign; a campaign outside 1..32 keeps the button locked.
bool optMovieLocked(const MenuButton* b) {
    const int32_t n = opt_Param(b->param2);
    if (n == 0) return false;
    const PilotRecord* p = profile_State.current;
    if (!p) return true;
    // A pilot named like this text sees every movie; a missing or empty text never matches.
    const char* key = profile_MenuText("Menu", "KM_ZIZXDWEYCP");
    if (key[0] && std::strncmp(key, "??", 2) != 0 && std::strcmp(key, p->name) == 0) return false;
    const int32_t campaign = n / 100, mission = n % 100;
    // This range check also guards the array index below. For example, 305 means campaign 3,
    // mission 5, and opens once highestMission[2] is at least 5.
    if (campaign < 1 || campaign > 32) return true;
    return p->highestMission[campaign - 1] < mission;
}

}  // namespace

int32_t play_bink_now(void* element, int32_t value) {
    MenuButton* b = optButton(element);
    if (!b) return 0;
    if (value != 0) {
        // A click trusts the state left by the last refresh and does not test the lock again, so a
        // refresh has to come before the button can be clicked.
        if (b->state != 3 && b->param1[0]) opt_PlayMovie(b->param1);
        return 0;
    }
    if (b->state == 3 || !optMovieLocked(b)) return 0;
    // A locked movie loses its picture and text as well as its input, in both the names and the
    // resolved pointers. Nothing in this function restores them, and state 3 makes later refreshes
    // return early.
    b->image[0] = '\0';
    b->string[0] = '\0';
    b->picture = nullptr;
    b->str = nullptr;
    b->state = 3;
    return 0;
}

// ---- applying the video mode

namespace {

bool optSetMode(int32_t code) {
    // Anti-aliasing and colour depth are copied into the display before the mode is set, and again
    // on each retry, so each attempt uses the current settings.
    MainDisplay& d = main_Display();
    d.antialias = cfg_Settings.detail.antialias_mode;
    d.colourDepth = cfg_Settings.bit_depth;
    return main_SetVideoMode(code) != 0;
}

// A code that could not be set is no longer allowed; the highest tested code follows it down.
void optMarkFailed(int32_t code) {
    GameSettings& c = cfg_Settings;
    // Codes 5..10 have their own bits in resolution_bits, at code minus 3: code 5 clears bit 2 and
    // code 10 clears bit 7. Lower codes have no bit to clear here.
    if (code >= 5 && code <= 10) c.resolution_bits &= ~(1u << (code - 3));
    if (code >= 0 && code < kCfgResolutionCount) cfg_State.allowedRes[code] = 0;
    if (c.tested_res == code) --c.tested_res;
}

}  // namespace

int32_t opt_ApplyVideoMode() {
    GameSettings& c = cfg_Settings;
    FrontEndState& s = fe_State;
    fe_Stop();
    // This must come before the first attempt, since optSetMode reads the anti-alias mode from the
    // settings.
    if (c.game_res >= 7) c.detail.antialias_mode = 1;
    bool ok = optSetMode(c.game_res);
    if (!ok && c.game_res > 4) {
        // A code above 4 gets a second attempt before it is given up. If 6 fails twice, it is
        // marked and 5 is tried once; if 5 fails too, it is marked and 4 is tried. Code 4 ends the
        // search whether or not it works, and is not marked.
        ok = optSetMode(c.game_res);
        while (!ok && c.game_res > 4) {
            optMarkFailed(c.game_res);
            --c.game_res;
            ok = optSetMode(c.game_res);
        }
    }
    opt_Report("game_res", c.game_res);
    if (options_State.onRestart) options_State.onRestart(ok ? c.game_res : 0);
    // The resume fields are filled before fe_MainMenuInit runs, so the restarted front end can
    // return to the screen the player was on.
    s.started = 0;
    s.resumeScreen = 1;
    s.resumeHistoryIndex = loop_HistoryIndex();
    fe_MainMenuInit();
    return ok ? c.game_res : 0;
}
