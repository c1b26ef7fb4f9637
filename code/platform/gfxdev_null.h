// Controls of the null graphics backend: the adapters it pretends to have, its answers to format
// and validation queries, the calls it recorded and injected device loss. Servers use it as it
// comes; tests change the configuration before making the driver.
#pragma once

#include <functional>
#include <vector>

#include "platform/gfxdev.h"

struct GfxNullAdapter {
    GfxAdapterIdentifier identifier;  // whqlLevel is reported only when asked for
    GfxDeviceCaps caps;
    uint32_t textureMemory;  // bytes
};

struct GfxNullConfig {
    std::vector<GfxNullAdapter> adapters;  // default: one adapter with every feature on
    // Answers of the format queries; unset: every format combination is accepted and no
    // multisample type is available.
    std::function<bool(uint32_t display, uint32_t backBuffer, bool windowed)> deviceType;
    std::function<bool(uint32_t display, uint32_t usage, uint32_t resourceType, uint32_t format)> deviceFormat;
    std::function<bool(uint32_t display, uint32_t backBuffer, uint32_t depth)> depthMatch;
    std::function<GfxResult(uint32_t format, bool windowed, uint32_t type)> multiSample;
    // Device creation answer by behaviour flags; unset: always GFX_OK.
    std::function<GfxResult(uint32_t behaviour)> createDevice;
    // ValidateDevice: unset accepts every setup in one pass.
    std::function<GfxResult(GfxDevice* device, uint32_t* passes)> validate;
    // Depth-stencil surface creation by format; unset: every format can be made.
    std::function<bool(uint32_t format)> depthSurface;
};

// The configuration that the next null driver is made with. `gfxnull_ResetConfig` restores the
// default (one adapter, everything accepted).
GfxNullConfig& gfxnull_Config();
void gfxnull_ResetConfig();
// The default adapter record: every capability the graphics layer looks for.
GfxNullAdapter gfxnull_DefaultAdapter();

// One recorded device call. `op` names the call; a..d carry its numeric arguments in order
// (floats as their bits, objects as 0/1 for none/some).
enum GfxCallOp : uint32_t {
    GFXCALL_RENDERSTATE = 1,  // a state, b value
    GFXCALL_STAGESTATE,       // a stage, b type, c value
    GFXCALL_TEXTURE,          // a stage, b 1 when a texture was set
    GFXCALL_TRANSFORM,        // a type
    GFXCALL_LIGHT,            // a index
    GFXCALL_LIGHTENABLE,      // a index, b enable
    GFXCALL_MATERIAL,
    GFXCALL_VALIDATE,
    GFXCALL_CLEAR,     // a flags, b colour, c z bits, d stencil
    GFXCALL_VIEWPORT,  // a x, b y, c width, d height
    GFXCALL_RENDERTARGET,
    GFXCALL_STREAMSOURCE,  // a stream, b stride
    GFXCALL_INDICES,       // a base vertex
    GFXCALL_VERTEXSHADER,  // a fvf or handle
    GFXCALL_PIXELSHADER,   // a handle
    GFXCALL_BEGINSCENE,
    GFXCALL_ENDSCENE,
    GFXCALL_DRAW,  // a type, b primitive count (all four draw calls)
    GFXCALL_PRESENT,
    GFXCALL_RESET,     // a width, b height
    GFXCALL_GAMMA,     // a red[255]
    GFXCALL_CREATEVS,  // a handle, b element count, c stride, d 1 for a software program
    GFXCALL_CREATEPS,  // a handle
};
struct GfxCall {
    GfxCallOp op;
    uint32_t a, b, c, d;
};

// The calls a null device recorded since it was made or since the last clear, reaching back at
// most to the start of the frame last presented: each present forgets the frames before that one.
// Both answer nothing for a device of another backend.
const std::vector<GfxCall>* gfxnull_Calls(GfxDevice* device);
void gfxnull_ClearCalls(GfxDevice* device);
// How many calls of one kind the device recorded since it was made or since the last clear, over
// every frame (what a run of many presents did, where the list holds only the last frame).
uint64_t gfxnull_CallCount(GfxDevice* device, GfxCallOp op);
// What `TestCooperativeLevel` answers from now on (GFX_ERR_DEVICELOST, GFX_ERR_DEVICENOTRESET or
// GFX_OK). A successful `Reset` sets it back to GFX_OK.
void gfxnull_SetCooperativeLevel(GfxDevice* device, GfxResult level);
// The gamma ramp last set.
const GfxGammaRamp* gfxnull_GammaRamp(GfxDevice* device);
// Number of live device objects (textures, surfaces, buffers) of a null device.
int gfxnull_LiveObjects(GfxDevice* device);
