/*
 * Plays force feedback on the selected joystick and publishes the current force event in a shared
 * memory block. Events are marked in ffb_State; ffb_Update starts kicks for the new ones, encodes
 * the record into the block, counts the events down and then sets the rumble, and its switch holds
 * back only the playing. The play and set functions fill the active device's stored parameters and
 * send them, and do nothing without a device or its effect. The last rumble level and constant
 * direction are remembered so that unchanged values are not sent again.
 */
#include "engine/ffb.h"
#include "engine/math.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <new>

#include "engine/bytes.h"
#include "engine/input.h"
#include "platform/shm.h"

FfbState ffb_State;

void ffb_ResetState() { ffb_State = FfbState{}; }

void ffb_SetSwitch(int on) { ffb_State.switchOn = on; }

static FfbDevice* g_active = nullptr;
static PlatShm* g_shared = nullptr;
static uint32_t g_lastTick = 0;
static uint32_t g_lastRumbleTick = 0;
static int32_t g_lastRumble = 0;
static int32_t g_lastDirX = 0, g_lastDirY = 0;

static constexpr uint32_t kShakePeriodUs = 50000;

// Writes field by field, so that the block's layout does not depend on how the compiler lays out
// FfbEvent: eight 32-bit values in bytes 0 to 31, then twelve single bytes up to 43.
void ffb_EncodeEvent(const FfbEvent& ev, uint8_t out[FFB_EVENT_SIZE]) {
    put_u32le(out + 0, ev.reserved);
    put_i32le(out + 4, ev.roll);
    put_i32le(out + 8, ev.pitch);
    put_i32le(out + 12, ev.yaw);
    put_i32le(out + 16, ev.hitMagnitude);
    put_u32le(out + 20, ev.hitDirection);
    put_i32le(out + 24, ev.gunshipValue);
    put_i32le(out + 28, ev.rotorIntensity);
    const uint8_t bytes[12] = {ev.hit,         ev.contact,   ev.flare,       ev.fireA,     ev.fireB,  ev.baseRumble,
                               ev.part1Moving, ev.part1Rest, ev.part2Moving, ev.part2Rest, ev.pad[0], ev.pad[1]};
    std::memcpy(out + 32, bytes, sizeof bytes);
}

// ======== Device and effects

static PlatEffect createdEffect(int which) {
    PlatEffect fx;
    fx.kind = which == FFB_FX_SHAKE || which == FFB_FX_PERIODIC ? PLAT_FX_SQUARE
              : which == FFB_FX_RUMBLE                          ? PLAT_FX_SINE
                                                                : PLAT_FX_CONSTANT;
    // ffb_SetConstant never sends a duration, so the constant force must be created endless; the 1
    // of the others is replaced by the duration sent when they are played.
    fx.duration = which == FFB_FX_CONSTANT ? PLAT_FX_ENDLESS : 1;
    fx.hasEnvelope = which == FFB_FX_KICK || which == FFB_FX_SHAKE || which == FFB_FX_PERIODIC;
    if (fx.kind != PLAT_FX_CONSTANT) {
        fx.magnitude = 10000;
        fx.period = kShakePeriodUs;
    }
    return fx;
}

FfbDevice* ffb_CreateDeviceEffects(const uint8_t instanceId[16]) {
    InputDevice* selected = input_State.selected.device;
    if (!selected || !selected->device) return nullptr;
    FfbDevice* dev = new (std::nothrow) FfbDevice{};
    if (!dev) return nullptr;
    std::memcpy(dev->instanceId, instanceId, 16);
    dev->device = selected->device;
    plat_Joy().setAutocenter(dev->device, true);
    for (int i = 0; i < FFB_FX_COUNT; i++) {
        dev->params[i] = createdEffect(i);
        dev->effect[i] = plat_Joy().createEffect(dev->device, &dev->params[i]);
    }
    // An effect that could not be created has a negative id and only switches off its own
    // functions. The kick needs the shake too, since ffb_Play drives both.
    dev->constantOk = dev->effect[FFB_FX_CONSTANT] >= 0;
    dev->kickOk = dev->effect[FFB_FX_KICK] >= 0 && dev->effect[FFB_FX_SHAKE] >= 0;
    dev->rumbleOk = dev->effect[FFB_FX_RUMBLE] >= 0;
    dev->periodicOk = dev->effect[FFB_FX_PERIODIC] >= 0;
    return dev;
}

void ffb_FreeDeviceEffects(FfbDevice* dev) {
    if (!dev) return;
    for (int id : dev->effect)
        if (id >= 0) plat_Joy().destroyEffect(dev->device, id);
    delete dev;
}

void ffb_SetActive(FfbDevice* dev) { g_active = dev; }

void ffb_Release() {
    ffb_FreeDeviceEffects(g_active);
    g_active = nullptr;
    // A new device has played nothing, so a remembered level or direction would wrongly suppress
    // the first equal one.
    g_lastRumble = 0;
    g_lastDirX = g_lastDirY = 0;
}

int ffb_Init() {
    ffb_Release();
    if (!input_HasDirectInput() || !input_State.selected.device || !input_State.selected.forceFeedback) return -1;
    FfbDevice* dev = ffb_CreateDeviceEffects(input_State.selected.instanceId);
    ffb_SetActive(dev);
    return dev ? 0 : -1;
}

static uint32_t durationOf(int32_t us) { return us == -1 ? PLAT_FX_ENDLESS : static_cast<uint32_t>(std::max(us, 0)); }

// Worked out in double, as the squares can overflow 32 bits: 30000 and 40000 give 50000, cut to a
// cap of 10000.
static int32_t vectorLength(int32_t x, int32_t y, int32_t cap) {
    double len = std::sqrt(static_cast<double>(x) * x + static_cast<double>(y) * y);
    return static_cast<int32_t>(std::min(len, static_cast<double>(cap)));
}

// Sends the effect's new parameters and restarts it.
static void send(int which, unsigned changed) {
    plat_Joy().updateEffect(g_active->device, g_active->effect[which], &g_active->params[which], changed);
}

static void stop(int which) { plat_Joy().stopEffect(g_active->device, g_active->effect[which]); }

// For x 3000, y 4000 and 100000 microseconds the kick gets magnitude 5000 for 50000 microseconds,
// and the shake 2500 for the whole 100000. When no shake is asked for, one already running is left
// alone.
void ffb_Play(int32_t x, int32_t y, int32_t durationUs, int shake) {
    if (!g_active || !g_active->kickOk || !plat_Joy().acquire(g_active->device)) return;
    int32_t m = vectorLength(x, y, 10000);
    int32_t half = m >> 1;
    PlatEffect& kick = g_active->params[FFB_FX_KICK];
    kick.dirX = x;
    kick.dirY = y;
    kick.magnitude = m;
    // The endless value is tested before halving, since -1 / 2 is 0.
    kick.duration = durationUs == -1 ? PLAT_FX_ENDLESS : durationOf(durationUs / 2);
    send(FFB_FX_KICK, PLAT_FXP_DURATION | PLAT_FXP_DIRECTION | PLAT_FXP_TYPE);
    if (!shake) return;
    PlatEffect& sq = g_active->params[FFB_FX_SHAKE];
    sq.magnitude = half;
    sq.period = kShakePeriodUs;
    sq.duration = durationOf(durationUs);
    sq.envelope = {static_cast<uint32_t>(half), 0, 0, durationUs == -1 ? 0 : durationOf(durationUs)};
    send(FFB_FX_SHAKE, PLAT_FXP_DURATION | PLAT_FXP_ENVELOPE | PLAT_FXP_TYPE);
}

void ffb_SetRumble(int32_t level) {
    if (!g_active || !g_active->rumbleOk) return;
    level = std::clamp(level, 0, 10000);
    // The level is remembered only after the send, so when the device cannot be acquired the next
    // call tries again.
    if (level == g_lastRumble || !plat_Joy().acquire(g_active->device)) return;
    PlatEffect& fx = g_active->params[FFB_FX_RUMBLE];
    fx.duration = PLAT_FX_ENDLESS;
    fx.magnitude = level;
    fx.period = kShakePeriodUs;
    send(FFB_FX_RUMBLE, PLAT_FXP_DURATION | PLAT_FXP_TYPE);
    g_lastRumble = level;
}

// Stopping forgets the level, so the next non-zero level starts the rumble again.
void ffb_StopRumble() {
    if (!g_active || !g_active->rumbleOk) return;
    stop(FFB_FX_RUMBLE);
    g_lastRumble = 0;
}

void ffb_SetConstant(int32_t x, int32_t y) {
    if (!g_active || !g_active->constantOk) return;
    x = std::clamp(x, -10000, 10000);
    y = std::clamp(y, -10000, 10000);
    if ((x == g_lastDirX && y == g_lastDirY) || !plat_Joy().acquire(g_active->device)) return;
    PlatEffect& fx = g_active->params[FFB_FX_CONSTANT];
    fx.dirX = x;
    fx.dirY = y;
    fx.magnitude = vectorLength(x, y, 10000);
    send(FFB_FX_CONSTANT, PLAT_FXP_DIRECTION | PLAT_FXP_TYPE);
    g_lastDirX = x;
    g_lastDirY = y;
}

// Stopping forgets the direction, so setting the same one again restarts the force.
void ffb_StopConstant() {
    if (!g_active || !g_active->constantOk) return;
    stop(FFB_FX_CONSTANT);
    g_lastDirX = g_lastDirY = 0;
}

void ffb_SetPeriodic(int32_t magnitude, int32_t durationUs) {
    if (!g_active || !g_active->periodicOk) return;
    magnitude = std::clamp(magnitude, 0, 10000);
    PlatEffect& fx = g_active->params[FFB_FX_PERIODIC];
    fx.magnitude = magnitude;
    fx.duration = durationOf(durationUs);
    fx.envelope = {static_cast<uint32_t>(magnitude), 0, 0, durationUs == -1 ? 0 : durationOf(durationUs)};
    send(FFB_FX_PERIODIC, PLAT_FXP_DURATION | PLAT_FXP_ENVELOPE | PLAT_FXP_TYPE);
}

void ffb_StopPeriodic() {
    if (g_active && g_active->periodicOk) stop(FFB_FX_PERIODIC);
}

void ffb_StopAll() {
    ffb_StopConstant();
    // A kick of no strength and no duration, with its shake, replaces whatever those two effects
    // are playing.
    ffb_Play(0, 0, 0, 1);
    ffb_StopRumble();
    ffb_StopPeriodic();
}

void ffb_OnActivate(int deactivated) {
    if (!g_active) return;
    if (deactivated) {
        plat_Joy().unacquire(g_active->device);
        return;
    }
    if (!plat_Joy().acquire(g_active->device)) return;
    // These two carry the lasting forces and are started again without sending their parameters;
    // kicks are short and are not repeated.
    for (int which : {FFB_FX_CONSTANT, FFB_FX_RUMBLE})
        if (g_active->effect[which] >= 0) plat_Joy().startEffect(g_active->device, g_active->effect[which]);
}

// ======== Shared block and update

static void zeroSharedBlock() {
    if (void* view = plat_ShmView(g_shared)) std::memset(view, 0, FFB_EVENT_SIZE);
}

void ffb_OpenSharedBlock(const char* name) {
    ffb_StopAll();
    ffb_CloseSharedBlock();
    g_shared = plat_ShmCreate(name, FFB_EVENT_SIZE);
    zeroSharedBlock();
    ffb_State.event = FfbEvent{};
    g_lastTick = g_lastRumbleTick = 0;
}

void ffb_CloseSharedBlock() {
    plat_ShmClose(g_shared);
    g_shared = nullptr;
}

void ffb_Reset() {
    zeroSharedBlock();
    ffb_State.event = FfbEvent{};
    ffb_StopAll();
}

static int32_t saturate32(int64_t v) {
    return static_cast<int32_t>(
        std::clamp<int64_t>(v, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()));
}

// A kick of `magnitude` towards `direction`: the vector is magnitude x 65536 long, worked out
// wide and saturated, so that large hits keep their direction instead of wrapping round.
static void playKick(uint32_t direction, int32_t magnitude, int32_t durationUs, bool shake) {
    int32_t s, c;
    math_SinCosFast(direction, &s, &c);
    // 32767 x 65536 still fits in 32 bits; from 32768 on the length stays at the limit. Keeping k
    // in 32 bits leaves room for the 64-bit products with s and c.
    int64_t k = saturate32(int64_t{magnitude} * 65536);
    ffb_Play(saturate32((s * k) >> 22), saturate32((c * k) >> 22), durationUs, shake ? 1 : 0);
}

// An event plays only while its countdown stands at the start value. ffb_Update counts down right
// after, by at least 1, so an event is played once.
static void playNewEvents() {
    struct Kick {
        uint8_t FfbEvent::*countdown;
        uint32_t direction;
        int32_t magnitude;
        int32_t durationUs;
    };
    const FfbEvent& e = ffb_State.event;
    if (e.hit == FFB_EVENT_START) playKick(e.hitDirection, e.hitMagnitude, 100000, true);
    static const Kick kKicks[] = {
        {&FfbEvent::contact, 0x7FFFFF80u, 600, 100000}, {&FfbEvent::part2Rest, 0, 800, 100000},
        {&FfbEvent::part1Rest, 0, 800, 100000},         {&FfbEvent::flare, 0, 200, 100000},
        {&FfbEvent::fireA, 0x55555500u, 2000, 200000},  {&FfbEvent::fireB, 0xAAAAAB00u, 2000, 200000},
    };
    for (const Kick& k : kKicks)
        if (e.*k.countdown == FFB_EVENT_START) playKick(k.direction, k.magnitude, k.durationUs, false);
}

// Elapsed 15 takes 200 to 185, while 250 gives 0 instead of wrapping the byte round. The moving
// flags and baseRumble are not in the list: they last until they are changed elsewhere.
static void countDown(uint32_t elapsed) {
    for (uint8_t FfbEvent::*b : {&FfbEvent::hit, &FfbEvent::contact, &FfbEvent::flare, &FfbEvent::fireA,
                                 &FfbEvent::fireB, &FfbEvent::part1Rest, &FfbEvent::part2Rest}) {
        uint8_t& v = ffb_State.event.*b;
        v = elapsed < v ? static_cast<uint8_t>(v - elapsed) : 0;
    }
}

static int32_t rumbleLevel() {
    const FfbEvent& e = ffb_State.event;
    // Base rumble, part 2 moving and a rotorIntensity of 32768 give 5000 + 2000 + 1000 = 8000.
    int64_t t = (e.baseRumble ? 5000 : 0) + (e.part1Moving ? 1000 : 0) + (e.part2Moving ? 2000 : 0) +
                ((int64_t{e.rotorIntensity} * 2000) >> 16);
    return saturate32(t);
}

void ffb_Update(uint32_t tick) {
    // A tick that runs backwards only sets the new starting point; this call then returns, and the
    // next one measures from there.
    if (tick < g_lastTick) g_lastTick = tick;
    if (tick == g_lastTick) return;
    uint32_t elapsed = tick - g_lastTick;
    g_lastTick = tick;
    if (ffb_State.switchOn) playNewEvents();
    // Written before the countdown, so that a reader of the block can see a new event at its start
    // value.
    if (void* view = plat_ShmView(g_shared)) ffb_EncodeEvent(ffb_State.event, static_cast<uint8_t*>(view));
    countDown(elapsed);
    int32_t level = rumbleLevel();
    if (!ffb_State.switchOn) return;
    if (tick < g_lastRumbleTick) g_lastRumbleTick = tick;
    // Limits rumble changes to one in 15 ticks: after one at tick 100 the next comes at 115 or
    // later.
    if (tick - g_lastRumbleTick < 15) return;
    g_lastRumbleTick = tick;
    if (level != 0) ffb_SetRumble(level);
    else ffb_StopRumble();
}
