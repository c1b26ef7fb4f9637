// No installed fonts: for servers and tests without any.
#include "platform/sysfont.h"

static SysFont* createNone(const char*, int, bool, bool) { return nullptr; }
static void destroyNone(SysFont*) {}
// Both outputs are written, so a caller gets an empty cell and not uninitialised values.
static void measureNone(SysFont*, uint8_t, int* width, int* height) { *width = *height = 0; }
static void drawNone(SysFont*, uint8_t, uint32_t*, int, int, int, int) {}

const SysFontBackend* plat_SysFontNull() {
    // The table is static, so the pointer handed out stays valid for the program's run.
    static const SysFontBackend backend = {"null", createNone, destroyNone, measureNone, drawNone};
    return &backend;
}
