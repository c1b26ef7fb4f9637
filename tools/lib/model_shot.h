// One model drawn alone into an offscreen frame, as `tools/model_shot` and its tests use it: a
// ".3DI" loaded through the file layer (from the mounted packs or the folder), drawn at a level,
// colour variant and clock before a fixed camera on the headless GL device or the null device.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/gfxdev.h"
#include "shot_scene.h"

struct PlatWindow;

namespace fixtures {

struct ShotOptions {
    std::string model;  // the ".3DI" name as the game gives it
    GfxBackend backend = GFX_BACKEND_GL;
    int32_t level = 0;     // level of detail
    int32_t variant = 0;   // colour variant 0..2
    uint32_t clockMs = 0;  // the animation clock
    int32_t width = 64, height = 48;
    float distance = 5.0f;    // the camera looks along +z at the origin from this far
    uint32_t switches = 0x6;  // device features left out (model_InitSystem): programs off
};

struct ShotResult {
    std::vector<uint32_t> pixels;  // 0x00RRGGBB, row 0 at the top (all 0 on the null device)
    int32_t draws = 0;             // indexed draws made, translucent ones included
    int32_t triangles = 0;
    std::string error;  // why nothing was drawn
};

// A hidden window and a device of one backend and frame size that several shots share (so a
// run of shots compiles the GL programs once).
class ShotDevice {
public:
    ShotDevice(GfxBackend backend, int32_t width, int32_t height);
    ~ShotDevice();
    ShotDevice(const ShotDevice&) = delete;
    ShotDevice& operator=(const ShotDevice&) = delete;
    bool ok() const { return ok_; }
    // Loads and draws the model with its translucent queue flushed after it and reads the frame
    // back; the model system is emptied again afterwards. The options' backend and size must be
    // the device's. False (with `error`) when the device, the model or the level is missing.
    bool Render(const ShotOptions& options, ShotResult* result);

private:
    GfxBackend backend_;
    int32_t width_, height_;
    PlatWindow* window_ = nullptr;
    bool ok_ = false;
};

// One shot on a device of its own.
bool shot_Render(const ShotOptions& options, ShotResult* result);

// Writes the frame as a 24-bit PCX file; false when it cannot be written.
bool shot_WritePcx(const ShotResult& shot, int32_t width, int32_t height, const std::string& path);

}  // namespace fixtures
