// Controllers through SDL_Joystick, force feedback through SDL_Haptic.
//
// SDL numbers a device's axes without naming them; they fill the slots x, y, z, x rotation,
// y rotation, z rotation, slider 0, slider 1 in that order. SDL2 has no square wave, so square
// effects play as triangle waves where the device offers them and as sine waves otherwise.
#include <SDL.h>

#include <algorithm>
#include <cstring>

#include "platform/bytes.h"
#include "platform/joy.h"

struct SdlJoy : PlatJoy {
    SDL_Joystick* joy = nullptr;
    SDL_Haptic* haptic = nullptr;  // opened on the first effect call
};

static SdlJoy* sdlJoy(PlatJoy* p) { return static_cast<SdlJoy*>(p); }

static bool sdlStart() {
    if (SDL_InitSubSystem(SDL_INIT_JOYSTICK) != 0) return false;
    // The engine polls; joystick events would only pile up in the window's queue.
    SDL_JoystickEventState(SDL_IGNORE);
    SDL_InitSubSystem(SDL_INIT_HAPTIC);  // force feedback is optional
    return true;
}

static void sdlStop() {
    if (SDL_WasInit(SDL_INIT_HAPTIC)) SDL_QuitSubSystem(SDL_INIT_HAPTIC);
    if (SDL_WasInit(SDL_INIT_JOYSTICK)) SDL_QuitSubSystem(SDL_INIT_JOYSTICK);
}

static int sdlCount() {
    if (!SDL_WasInit(SDL_INIT_JOYSTICK)) return 0;
    SDL_JoystickUpdate();
    return std::max(SDL_NumJoysticks(), 0);
}

// The instance identifier is SDL's instance number followed by the tail of the device GUID, so
// it stays the same for one device while it is attached and differs between two equal devices.
static bool sdlDescribe(int index, PlatJoyInfo* out) {
    if (!SDL_WasInit(SDL_INIT_JOYSTICK) || index < 0 || index >= SDL_NumJoysticks()) return false;
    SDL_JoystickID instance = SDL_JoystickGetDeviceInstanceID(index);
    if (instance < 0) return false;
    SDL_JoystickGUID guid = SDL_JoystickGetDeviceGUID(index);
    const char* name = SDL_JoystickNameForIndex(index);
    str_Copy(out->name, sizeof out->name, name ? name : "");
    str_Copy(out->product, sizeof out->product, name ? name : "");
    std::memcpy(out->productId, guid.data, 16);
    std::memcpy(out->instanceId, guid.data, 16);
    put_u32le(out->instanceId, static_cast<uint32_t>(instance));
    return true;
}

static PlatJoy* sdlJoyOpen(const uint8_t instanceId[16]) {
    int n = sdlCount();
    for (int i = 0; i < n; i++) {
        PlatJoyInfo info;
        if (!sdlDescribe(i, &info) || std::memcmp(info.instanceId, instanceId, 16) != 0) continue;
        SDL_Joystick* joy = SDL_JoystickOpen(i);
        if (!joy) return nullptr;
        SdlJoy* p = new SdlJoy;
        p->joy = joy;
        return p;
    }
    return nullptr;
}

static void sdlJoyClose(PlatJoy* p) {
    if (!p) return;
    if (sdlJoy(p)->haptic) SDL_HapticClose(sdlJoy(p)->haptic);
    SDL_JoystickClose(sdlJoy(p)->joy);
    delete sdlJoy(p);
}

static bool sdlCaps(PlatJoy* p, PlatJoyCaps* out) {
    int axes = std::clamp(SDL_JoystickNumAxes(sdlJoy(p)->joy), 0, static_cast<int>(PLAT_AXIS_COUNT));
    out->attached = SDL_JoystickGetAttached(sdlJoy(p)->joy) == SDL_TRUE;
    out->axisMask = (1u << axes) - 1;
    out->hats = std::clamp(SDL_JoystickNumHats(sdlJoy(p)->joy), 0, PLAT_JOY_HATS);
    out->buttons = std::clamp(SDL_JoystickNumButtons(sdlJoy(p)->joy), 0, PLAT_JOY_BUTTONS);
    out->forceFeedback = SDL_WasInit(SDL_INIT_HAPTIC) && SDL_JoystickIsHaptic(sdlJoy(p)->joy) == 1;
    return true;
}

static SDL_Haptic* haptic(PlatJoy* p) {
    if (!sdlJoy(p)->haptic && SDL_WasInit(SDL_INIT_HAPTIC))
        sdlJoy(p)->haptic = SDL_HapticOpenFromJoystick(sdlJoy(p)->joy);
    return sdlJoy(p)->haptic;
}

static bool sdlAcquire(PlatJoy* p) { return SDL_JoystickGetAttached(sdlJoy(p)->joy) == SDL_TRUE; }

// Letting the device go silences it, as losing the foreground does.
static void sdlUnacquire(PlatJoy* p) {
    if (sdlJoy(p)->haptic) SDL_HapticStopAll(sdlJoy(p)->haptic);
}

static uint32_t hatToHundredths(Uint8 hat) {
    switch (hat) {
    case SDL_HAT_UP: return 0;
    case SDL_HAT_RIGHTUP: return 4500;
    case SDL_HAT_RIGHT: return 9000;
    case SDL_HAT_RIGHTDOWN: return 13500;
    case SDL_HAT_DOWN: return 18000;
    case SDL_HAT_LEFTDOWN: return 22500;
    case SDL_HAT_LEFT: return 27000;
    case SDL_HAT_LEFTUP: return 31500;
    default: return PLAT_HAT_CENTRED;
    }
}

static bool sdlRead(PlatJoy* p, PlatJoyReading* out) {
    SDL_JoystickUpdate();
    if (SDL_JoystickGetAttached(sdlJoy(p)->joy) != SDL_TRUE) return false;
    PlatJoyCaps caps;
    sdlCaps(p, &caps);
    *out = plat_JoyNeutralReading();
    for (int a = 0; a < PLAT_AXIS_COUNT; a++)
        if (caps.axisMask & (1u << a)) out->axis[a] = SDL_JoystickGetAxis(sdlJoy(p)->joy, a) + 0x8000;
    for (int h = 0; h < caps.hats; h++) out->hat[h] = hatToHundredths(SDL_JoystickGetHat(sdlJoy(p)->joy, h));
    for (int b = 0; b < caps.buttons; b++) out->button[b] = SDL_JoystickGetButton(sdlJoy(p)->joy, b) != 0;
    return true;
}

static bool sdlSetAutocenter(PlatJoy* p, bool on) {
    SDL_Haptic* h = haptic(p);
    if (!h || !(SDL_HapticQuery(h) & SDL_HAPTIC_AUTOCENTER)) return false;
    return SDL_HapticSetAutocenter(h, on ? 100 : 0) == 0;
}

static Sint16 level16(int32_t v) {
    return static_cast<Sint16>(std::clamp<int64_t>(int64_t{v} * 32767 / 10000, -32767, 32767));
}
static Uint16 ulevel16(uint32_t v) {
    return static_cast<Uint16>(std::min<uint64_t>(uint64_t{v} * 32767 / 10000, 32767));
}
static Uint32 millis(uint32_t us) { return us == PLAT_FX_ENDLESS ? SDL_HAPTIC_INFINITY : (us + 999) / 1000; }
static Uint16 millis16(uint32_t us) { return static_cast<Uint16>(std::min<Uint32>(millis(us), 0xFFFF)); }

// The SDL form of an effect; the direction, replay and envelope fields sit at the same places in
// the constant and the periodic record, so both are filled through their own member names.
template <typename T>
static void fillCommon(T* e, const PlatEffect& fx) {
    e->direction.type = SDL_HAPTIC_CARTESIAN;
    e->direction.dir[0] = fx.dirX;
    e->direction.dir[1] = fx.dirY;
    e->length = millis(fx.duration);
    if (fx.hasEnvelope) {
        e->attack_length = millis16(fx.envelope.attackTime);
        e->attack_level = ulevel16(fx.envelope.attackLevel);
        e->fade_length = millis16(fx.envelope.fadeTime);
        e->fade_level = ulevel16(fx.envelope.fadeLevel);
    }
}

static SDL_HapticEffect toSdl(SDL_Haptic* h, const PlatEffect& fx) {
    SDL_HapticEffect e;
    std::memset(&e, 0, sizeof e);
    if (fx.kind == PLAT_FX_CONSTANT) {
        e.type = SDL_HAPTIC_CONSTANT;
        fillCommon(&e.constant, fx);
        e.constant.level = level16(fx.magnitude);
        return e;
    }
    bool triangle = fx.kind == PLAT_FX_SQUARE && (SDL_HapticQuery(h) & SDL_HAPTIC_TRIANGLE);
    e.type = triangle ? SDL_HAPTIC_TRIANGLE : SDL_HAPTIC_SINE;
    fillCommon(&e.periodic, fx);
    e.periodic.period = millis16(fx.period);
    e.periodic.magnitude = level16(fx.magnitude);
    e.periodic.offset = level16(fx.offset);
    e.periodic.phase = static_cast<Uint16>(fx.phase % 36000);
    return e;
}

static int sdlCreateEffect(PlatJoy* p, const PlatEffect* fx) {
    SDL_Haptic* h = haptic(p);
    if (!h) return -1;
    SDL_HapticEffect e = toSdl(h, *fx);
    if (SDL_HapticEffectSupported(h, &e) != SDL_TRUE) return -1;
    return std::max(SDL_HapticNewEffect(h, &e), -1);
}

// SDL takes the whole record on every change, so `changed` needs no reading here.
static bool sdlUpdateEffect(PlatJoy* p, int id, const PlatEffect* fx, unsigned) {
    SDL_Haptic* h = haptic(p);
    if (!h) return false;
    SDL_HapticEffect e = toSdl(h, *fx);
    return SDL_HapticUpdateEffect(h, id, &e) == 0 && SDL_HapticRunEffect(h, id, 1) == 0;
}

static bool sdlStartEffect(PlatJoy* p, int id) {
    SDL_Haptic* h = haptic(p);
    return h && SDL_HapticRunEffect(h, id, 1) == 0;
}

static void sdlStopEffect(PlatJoy* p, int id) {
    if (sdlJoy(p)->haptic) SDL_HapticStopEffect(sdlJoy(p)->haptic, id);
}

static void sdlDestroyEffect(PlatJoy* p, int id) {
    if (sdlJoy(p)->haptic) SDL_HapticDestroyEffect(sdlJoy(p)->haptic, id);
}

const PlatJoyBackend* plat_JoyBackendSdl() {
    static const PlatJoyBackend backend = {
        sdlStart,        sdlStop,        sdlCount,      sdlDescribe,      sdlJoyOpen,       sdlJoyClose,
        sdlCaps,         sdlAcquire,     sdlUnacquire,  sdlRead,          sdlSetAutocenter, sdlCreateEffect,
        sdlUpdateEffect, sdlStartEffect, sdlStopEffect, sdlDestroyEffect,
    };
    return &backend;
}
