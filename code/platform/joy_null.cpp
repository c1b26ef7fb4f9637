// No controllers: for servers and machines without them. The service is up and lists nothing.
#include "platform/joy.h"

// Fills every slot of the backend table with a function that does nothing or reports failure,
// except that starting succeeds. Since the count is 0 and opening gives null, a caller that
// respects both never holds a controller to pass to the rest.
static bool nullStart() { return true; }
static void nullStop() {}
static int nullCount() { return 0; }
static bool nullDescribe(int, PlatJoyInfo*) { return false; }
static PlatJoy* nullJoyOpen(const uint8_t*) { return nullptr; }
static void nullJoyClose(PlatJoy*) {}
static bool nullCaps(PlatJoy*, PlatJoyCaps*) { return false; }
static bool nullAcquire(PlatJoy*) { return false; }
static void nullUnacquire(PlatJoy*) {}
static bool nullRead(PlatJoy*, PlatJoyReading*) { return false; }
static bool nullSetAutocenter(PlatJoy*, bool) { return false; }
static int nullCreateEffect(PlatJoy*, const PlatEffect*) { return -1; }
static bool nullUpdateEffect(PlatJoy*, int, const PlatEffect*, unsigned) { return false; }
static bool nullStartEffect(PlatJoy*, int) { return false; }
static void nullEffectCall(PlatJoy*, int) {}

const PlatJoyBackend* plat_JoyBackendNull() {
    // The initialisers are positional and must follow the member order of PlatJoyBackend. The last
    // two slots, stopEffect and destroyEffect, share one empty function.
    static const PlatJoyBackend backend = {
        nullStart,        nullStop,        nullCount,      nullDescribe,   nullJoyOpen,       nullJoyClose,
        nullCaps,         nullAcquire,     nullUnacquire,  nullRead,       nullSetAutocenter, nullCreateEffect,
        nullUpdateEffect, nullStartEffect, nullEffectCall, nullEffectCall,
    };
    return &backend;
}
