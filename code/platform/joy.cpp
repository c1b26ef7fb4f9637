// The controller backend in use, chosen once at start-up.
#include "platform/joy.h"

static const PlatJoyBackend* g_backend = nullptr;

void plat_JoyUse(const PlatJoyBackend* backend) { g_backend = backend; }

const PlatJoyBackend& plat_Joy() { return g_backend ? *g_backend : *plat_JoyBackendSdl(); }

PlatJoyReading plat_JoyNeutralReading() {
    PlatJoyReading r{};
    for (int32_t& a : r.axis) a = 0x8000;
    for (uint32_t& h : r.hat) h = PLAT_HAT_CENTRED;
    return r;
}
