/*
 * Drives the joystick interface from one shared recorder, g_rec, instead of hardware. A test fills
 * in devices and failure flags, callers work through the function table, and the test then
 * inspects the logged calls and stored effects. A handle carries just a position in the device
 * list, and an effect id is a position in one effect list shared by all devices.
 */
#include "platform/joy_record.h"

#include <cstring>

struct RecordedJoy : PlatJoy {
    int device;
};

static const RecordedJoy* recordedJoy(const PlatJoy* p) { return static_cast<const RecordedJoy*>(p); }

static JoyRecorder g_rec;

JoyRecorder& plat_JoyRecorder() { return g_rec; }

static JoyRecordDevice* deviceOf(const PlatJoy* p) {
    // The index is checked again on each use, because resetting or shrinking the device list can
    // leave an open handle pointing past its end.
    int device = p ? recordedJoy(p)->device : -1;
    bool valid = device >= 0 && device < static_cast<int>(g_rec.devices.size());
    return valid ? &g_rec.devices[device] : nullptr;
}

static void record(JoyRecordCallKind kind, const PlatJoy* p, int effect, const PlatEffect& fx = {},
                   unsigned changed = 0) {
    g_rec.calls.push_back({kind, p ? recordedJoy(p)->device : -1, effect, fx, changed});
}

static bool validEffect(int id) { return id >= 0 && id < static_cast<int>(g_rec.effects.size()); }

static bool recStart() { return !g_rec.startFails; }
static void recStop() {}
static int recCount() { return static_cast<int>(g_rec.devices.size()); }

static bool recDescribe(int index, PlatJoyInfo* out) {
    if (index < 0 || index >= recCount()) return false;
    *out = g_rec.devices[index].info;
    return true;
}

static PlatJoy* recOpen(const uint8_t instanceId[16]) {
    for (int i = 0; i < recCount(); i++) {
        const JoyRecordDevice& d = g_rec.devices[i];
        if (std::memcmp(d.info.instanceId, instanceId, 16) != 0) continue;
        if (d.openFails) return nullptr;
        // Only successful opens are counted, so a balanced run of opens and closes brings the
        // count back to zero.
        g_rec.openHandles++;
        return new RecordedJoy{{}, i};
    }
    return nullptr;
}

static void recClose(PlatJoy* p) {
    if (!p) return;
    g_rec.openHandles--;
    delete recordedJoy(p);
}

static bool recCaps(PlatJoy* p, PlatJoyCaps* out) {
    JoyRecordDevice* d = deviceOf(p);
    if (!d || d->capsFail) return false;
    *out = d->caps;
    return true;
}

static bool recAcquire(PlatJoy* p) {
    // Logged before the result is decided, so a refused acquisition shows up too.
    record(JOYREC_ACQUIRE, p, -1);
    return !g_rec.acquireFails;
}

static void recUnacquire(PlatJoy* p) { record(JOYREC_UNACQUIRE, p, -1); }

static bool recRead(PlatJoy* p, PlatJoyReading* out) {
    JoyRecordDevice* d = deviceOf(p);
    if (!d || d->readFails) return false;
    *out = d->reading;
    return true;
}

static bool recSetAutocenter(PlatJoy* p, bool on) {
    // Here the effect field holds the on/off state as 1 or 0, not an effect id.
    record(JOYREC_AUTOCENTER, p, on ? 1 : 0);
    return true;
}

static int recCreateEffect(PlatJoy* p, const PlatEffect* fx) {
    // A refused kind leaves no trace in effects or calls; a mask of 4 refuses kind 2.
    if (g_rec.unsupportedKinds & (1u << fx->kind)) return -1;
    // The id is the list size before the append, so the third effect gets id 2.
    int id = static_cast<int>(g_rec.effects.size());
    g_rec.effects.push_back(*fx);
    record(JOYREC_CREATE, p, id, *fx);
    return id;
}

static bool recUpdateEffect(PlatJoy* p, int id, const PlatEffect* fx, unsigned changed) {
    if (!validEffect(id)) return false;
    g_rec.effects[id] = *fx;
    record(JOYREC_UPDATE, p, id, *fx, changed);
    return true;
}

static bool recStartEffect(PlatJoy* p, int id) {
    if (!validEffect(id)) return false;
    // Logs the description as it stands now; later updates don't alter this entry.
    record(JOYREC_START, p, id, g_rec.effects[id]);
    return true;
}

static void recStopEffect(PlatJoy* p, int id) { record(JOYREC_STOP, p, id); }
// The stored effect is kept, so the ids of other effects don't shift.
static void recDestroyEffect(PlatJoy* p, int id) { record(JOYREC_DESTROY, p, id); }

const PlatJoyBackend* plat_JoyBackendRecord() {
    // The entries are positional and must follow the field order of PlatJoyBackend.
    static const PlatJoyBackend backend = {
        recStart,        recStop,        recCount,      recDescribe,      recOpen,          recClose,
        recCaps,         recAcquire,     recUnacquire,  recRead,          recSetAutocenter, recCreateEffect,
        recUpdateEffect, recStartEffect, recStopEffect, recDestroyEffect,
    };
    return &backend;
}
