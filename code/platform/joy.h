// Game controllers and their force-feedback effects.
//
// A backend is a table of calls chosen once at start-up (`plat_JoyUse`): SDL for real devices,
// null for servers and machines without controllers, and a recorder for tests. The engine keeps
// its own device list and scaling; a backend only lists devices, reads them and plays effects.
//
// Units are those the engine works in: axes 0..65535 with the centre at 0x8000, hats in
// hundredths of degrees clockwise from up with 0xFFFF for centred, effect magnitudes and gains
// 0..10000, times in microseconds.
#pragma once

#include <cstdint>

// An opened controller: each backend extends it with its own handles and casts back to that.
struct PlatJoy {};

// Axis slots of a reading, in the order a device reports them.
enum PlatJoyAxis : int {
    PLAT_AXIS_X,
    PLAT_AXIS_Y,
    PLAT_AXIS_Z,
    PLAT_AXIS_RX,
    PLAT_AXIS_RY,
    PLAT_AXIS_RZ,
    PLAT_AXIS_SLIDER0,
    PLAT_AXIS_SLIDER1,
    PLAT_AXIS_COUNT
};
constexpr int PLAT_JOY_HATS = 4;
constexpr int PLAT_JOY_BUTTONS = 128;
constexpr uint32_t PLAT_HAT_CENTRED = 0xFFFF;

// What enumeration tells about an attached controller.
struct PlatJoyInfo {
    char name[128];          // instance name
    char product[128];       // product name
    uint8_t instanceId[16];  // stable for the device while it stays attached
    uint8_t productId[16];
};

// What an opened controller offers.
struct PlatJoyCaps {
    bool attached;
    uint32_t axisMask;  // bit PLAT_AXIS_* set for each axis present
    int hats;           // 0..PLAT_JOY_HATS
    int buttons;        // 0..PLAT_JOY_BUTTONS
    bool forceFeedback;
};

struct PlatJoyReading {
    int32_t axis[PLAT_AXIS_COUNT];  // 0..65535; absent axes read 0x8000
    uint32_t hat[PLAT_JOY_HATS];    // absent hats read PLAT_HAT_CENTRED
    bool button[PLAT_JOY_BUTTONS];
};

enum PlatEffectKind : int { PLAT_FX_CONSTANT, PLAT_FX_SQUARE, PLAT_FX_SINE };
constexpr uint32_t PLAT_FX_ENDLESS = 0xFFFFFFFFu;

struct PlatEnvelope {
    uint32_t attackLevel, attackTime, fadeLevel, fadeTime;
};

// One effect's full description; `changed` bits of an update say which parts are new.
struct PlatEffect {
    PlatEffectKind kind = PLAT_FX_CONSTANT;
    uint32_t duration = 0;  // microseconds or PLAT_FX_ENDLESS
    uint32_t gain = 10000;
    int32_t dirX = 0, dirY = 0;  // Cartesian direction over the x and y axes
    bool hasEnvelope = false;
    PlatEnvelope envelope{};
    int32_t magnitude = 0;  // constant force: -10000..10000; periodic: 0..10000
    int32_t offset = 0;     // periodic only
    uint32_t phase = 0;
    uint32_t period = 0;  // microseconds
};
enum : unsigned {
    PLAT_FXP_DURATION = 1u << 0,
    PLAT_FXP_DIRECTION = 1u << 1,
    PLAT_FXP_ENVELOPE = 1u << 2,
    PLAT_FXP_TYPE = 1u << 3,  // magnitude, offset, phase, period
};

struct PlatJoyBackend {
    // Brings the controller service up; false when it is unavailable.
    bool (*start)();
    void (*stop)();
    int (*count)();
    bool (*describe)(int index, PlatJoyInfo* out);
    // Opens the controller with this instance identifier; null when it cannot be opened.
    PlatJoy* (*open)(const uint8_t instanceId[16]);
    void (*close)(PlatJoy* joy);
    bool (*caps)(PlatJoy* joy, PlatJoyCaps* out);
    // Takes the device for this program; reads and effects need it.
    bool (*acquire)(PlatJoy* joy);
    void (*unacquire)(PlatJoy* joy);
    bool (*read)(PlatJoy* joy, PlatJoyReading* out);

    bool (*setAutocenter)(PlatJoy* joy, bool on);
    // Returns an effect id (0 or more) or -1.
    int (*createEffect)(PlatJoy* joy, const PlatEffect* fx);
    // Applies the changed parts of `fx` and (re)starts the effect at once.
    bool (*updateEffect)(PlatJoy* joy, int id, const PlatEffect* fx, unsigned changed);
    // Starts the effect as it stands, one iteration.
    bool (*startEffect)(PlatJoy* joy, int id);
    void (*stopEffect)(PlatJoy* joy, int id);
    void (*destroyEffect)(PlatJoy* joy, int id);
};

const PlatJoyBackend* plat_JoyBackendSdl();
const PlatJoyBackend* plat_JoyBackendNull();

// The backend in use; the SDL one until another is chosen.
void plat_JoyUse(const PlatJoyBackend* backend);
const PlatJoyBackend& plat_Joy();

// A neutral reading: axes centred, hats centred, no buttons.
PlatJoyReading plat_JoyNeutralReading();
