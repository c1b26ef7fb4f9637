// A controller backend for tests: devices are made up by the test, readings are whatever the test
// sets, and every acquisition and effect call is recorded in order.
#pragma once

#include <vector>

#include "platform/joy.h"

struct JoyRecordDevice {
    PlatJoyInfo info{};
    PlatJoyCaps caps{};
    PlatJoyReading reading = plat_JoyNeutralReading();
    bool openFails = false;
    bool capsFail = false;
    bool readFails = false;
};

enum JoyRecordCallKind : int {
    JOYREC_ACQUIRE,
    JOYREC_UNACQUIRE,
    JOYREC_AUTOCENTER,
    JOYREC_CREATE,
    JOYREC_UPDATE,
    JOYREC_START,
    JOYREC_STOP,
    JOYREC_DESTROY,
};

struct JoyRecordCall {
    JoyRecordCallKind kind;
    int device;        // index into `devices`
    int effect;        // effect id, -1 when the call has none
    PlatEffect fx;     // create and update: the description passed
    unsigned changed;  // update: the changed parts
};

struct JoyRecorder {
    bool startFails = false;
    bool acquireFails = false;
    unsigned unsupportedKinds = 0;  // bit (1 << PlatEffectKind) for kinds that cannot be created
    std::vector<JoyRecordDevice> devices;
    std::vector<JoyRecordCall> calls;
    std::vector<PlatEffect> effects;  // by id, as last created or updated
    int openHandles = 0;
};

// The recorder's state; `plat_JoyRecorder() = {}` starts afresh.
JoyRecorder& plat_JoyRecorder();
const PlatJoyBackend* plat_JoyBackendRecord();
