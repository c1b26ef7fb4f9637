// The options screens: the menu callbacks bound by name to the sound, mouse, video, controls and
// game options. Sound and video values live in the settings (cfg_Settings, written to "kqv.cfg" on
// accept); control and game options live in the current pilot record (written to "kqvplr.sav").
//
// Conventions the callbacks share: PARAM1 of a button is the step or choice it applies, PARAM2
// names the TEXT label that is disabled with it (state 3 and colour 3; both back to 0 when enabled),
// "checked" is the button's checked input bit, and a shown value is stored in the button's value
// (its LIST picks the string or picture). Called with a non-zero integer a callback acts, with 0 it
// refreshes the button's look; a slider is asked for its item count with -1 and given its position
// otherwise. PARAM values are read with range checks: a text that is no number counts as 0.
#pragma once

#include <cstdint>

struct MenuButton;

// The machine's limits found at start-up (opt_ReadMachineLimits), never written to "kqv.cfg".
struct OptionsLimits {
    int32_t antialiasSupported = 0;  // a full-scene anti-alias mode exists
    uint32_t antialiasMask = 0;      // bit n: level n is supported
    int32_t antialiasHighest = 0;
    int32_t gammaSupported = 1;
    int32_t terrainMax = 3, objectMax = 2, shadowMax = 3, particleMax = 2, waterMax = 3;
    int32_t textureMin = 0;  // the finest texture level allowed (0 finest, 2 coarsest)
};

struct OptionsState {
    // 1: the hat's four directions carry collective up/down and turn left/right; 2: collective and
    // weapon cycling; 0 otherwise. Worked out by init_controls.
    int32_t hatPreset = 0;
    OptionsLimits limits;
    // The pause between the steps of a sound-output restart (ms); tests set their own.
    void (*sleepMs)(int32_t ms) = nullptr;
    // Told of every setting a callback changed (name, new value as text); the tools print them.
    void (*onSetting)(const char* name, const char* value) = nullptr;
    // Told when an accepted video mode restarts the front end (the code that was set).
    void (*onRestart)(int32_t code) = nullptr;
};
extern OptionsState options_State;
void options_Reset();

// Fills options_State.limits from the device's capability record and the hardware-recommended
// detail levels.
void opt_ReadMachineLimits();
// The fantail key binding follows the mixing switch: the binding with command 267 (mixing on) or
// 269 (off) takes the axis flag that every other binding loses. False when there is no such binding.
bool opt_MoveFantailBinding(int32_t mixed);
// Applies the accepted video options: stops the front end, sets the mode (falling back to lower
// resolutions down to 640 x 480, which are then marked as not allowed) and restarts the front end
// at the current screen. The code that was set, 0 when none could be.
int32_t opt_ApplyVideoMode();
// The settings and pilot values the game reads outside the menus (mouse, joystick, gunship).
void opt_PublishSettings();

// Sound.
int32_t MainVol_slider(void* element, int32_t value);
int32_t Main_Vol(void* element, int32_t value);
int32_t FxVol_slider(void* element, int32_t value);
int32_t FxVol(void* element, int32_t value);
int32_t MusVol_slider(void* element, int32_t value);
int32_t MusVol(void* element, int32_t value);
int32_t DialVol_slider(void* element, int32_t value);
int32_t DialVol(void* element, int32_t value);
int32_t RotorVol_slider(void* element, int32_t value);
int32_t RotorVol(void* element, int32_t value);
int32_t wdmsound(void* element, int32_t value);
// Mouse.
int32_t MSense_slider(void* element, int32_t value);
int32_t MSense(void* element, int32_t value);
int32_t SMSense_slider(void* element, int32_t value);
int32_t SMSense(void* element, int32_t value);
// Video.
int32_t CB_Resolution(void* element, int32_t value);
int32_t CB_FSAntiAlias(void* element, int32_t value);
int32_t CB_BitDepth(void* element, int32_t value);
int32_t Gamma_slider(void* element, int32_t value);
int32_t CB_Gamma(void* element, int32_t value);
int32_t CB_TerrainDetail(void* element, int32_t value);
int32_t CB_ObjectDetail(void* element, int32_t value);
int32_t CB_ShadowQuality(void* element, int32_t value);
int32_t CB_ParticleDensity(void* element, int32_t value);
int32_t CB_WaterQuality(void* element, int32_t value);
int32_t CB_TextureQuality(void* element, int32_t value);
// Controls.
int32_t init_controls(void* element, int32_t value);
int32_t flightctrl_set(void* element, int32_t value);
int32_t view_set(void* element, int32_t value);
int32_t targeting_set(void* element, int32_t value);
int32_t flight_control(void* element, int32_t value);
int32_t target_device(void* element, int32_t value);
int32_t mouseonoff(void* element, int32_t value);
int32_t joystickonoff(void* element, int32_t value);
int32_t flipmouse(void* element, int32_t value);
int32_t flipjoystick(void* element, int32_t value);
int32_t throttleonoff(void* element, int32_t value);
int32_t reverse_throttle(void* element, int32_t value);
int32_t rudderonoff(void* element, int32_t value);
int32_t reverse_rudder(void* element, int32_t value);
int32_t joyforcefeedback(void* element, int32_t value);
int32_t mix_fantail(void* element, int32_t value);
int32_t hat_switch(void* element, int32_t value);
int32_t target_friendlies(void* element, int32_t value);
int32_t slip_control(void* element, int32_t value);
int32_t limit_cyclic(void* element, int32_t value);
int32_t rotor_damage(void* element, int32_t value);
int32_t altlckonoff(void* element, int32_t value);
int32_t altaslagl(void* element, int32_t value);
// Game.
int32_t difficulty(void* element, int32_t value);
int32_t playintro(void* element, int32_t value);
int32_t playcredits(void* element, int32_t value);
int32_t playcreditsnow(void* element, int32_t value);
int32_t play_bink_now(void* element, int32_t value);

// Helpers shared by the options files.
// The element as a button; none when it is a scroll bar or screen element of the menus.
MenuButton* opt_Button(void* element);
int32_t opt_Param(const char* text);  // a PARAM value, 0 when no number, within +-1,000,000
void opt_SetEnabled(MenuButton* button, bool enabled);
void opt_SetChecked(MenuButton* button, bool checked);
void opt_Report(const char* name, int32_t value);
