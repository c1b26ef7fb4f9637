// ".GRM" face rigs from memory: refused, or loaded and then drawn once on the null device (the
// face at rest, the mesh moved halfway between its first two gestures, and the eyes), so
// whatever the reader accepts is safe to draw.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "gfx/face.h"
#include "gfx/ghw.h"
#include "input_file.h"
#include "platform/gfxdev_null.h"
#include "platform/window.h"

namespace {

bool startDevice() {
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    ghw_SetLogFile(nullptr);  // refused rigs are logged: nothing is written to disk
    gfx_SetDefaultBackend(GFX_BACKEND_NULL);
    if (!plat_VideoStart()) return false;
    PlatWindow* window = plat_WindowCreate("fuzz", 0, 0, 64, 48, PLAT_WINDOW_HIDDEN);
    return window && ghw_Init() == 0 && ghw_CreateDevice(nullptr, window, 0, 64, 48, 1, 1, 3, 0) == 0;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool ready = startDevice();
    if (!ready || size > (1u << 20)) return 0;
    face_Init();
    FuzzMemoryFile file("FUZZ.GRM", data, size);
    if (FaceRig* rig = face_Rig(face_FindOrLoadRig(file.name()))) {
        const char* a = rig->gestureCount > 0 ? rig->gestures[0].name : "";
        const char* b = rig->gestureCount > 1 ? rig->gestures[1].name : "";
        face_SetGesturePair(rig, a, b);
        face_SetEyeOffset(rig, 0.01f, -0.01f);
        face_DrawRig(rig, 0.5f, 1);
        face_DrawRig(rig, 0.0f, 0);
    }
    face_FreeRigs();
    face_Init();
    return 0;
}
