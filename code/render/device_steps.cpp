/*
 * Fills the render core's hook record with the functions that free and remake the sky, water,
 * shadow, scar, optics and terrain resources. It also installs the light hooks and gives the model
 * drawing its skin blender.
 */
#include "render/device_steps.h"

#include "gfx/model_draw.h"
#include "gfx/r3d.h"
#include "render/light_hooks.h"
#include "render/optics.h"
#include "render/skin.h"
#include "render/trn_draw.h"
#include "render/trn_view.h"

void render_InstallDeviceHooks() {
    R3dDeviceHooks& h = r3d_DeviceHooks();
    // The order of these assignments has no effect: they only store pointers, and the core's
    // device callbacks decide when each runs.
    h.skyReleaseDomeBuffers = sky_ReleaseDomeBuffers;
    h.waterReleaseDynamicBuffer = water_ReleaseDynamicBuffer;
    h.shadowReleaseGridBuffers = shadow_ReleaseGridBuffers;
    h.wakeReleaseMesh = water_ReleaseWakeMesh;
    h.scarReleaseBuffers = scar_ReleaseBuffers;
    h.trnDeviceLost = trn_DeviceLost;
    h.opticsReleaseTargets = optics_ReleaseTargets;
    h.opticsCreateTargets = optics_CreateTargets;
    h.trnDeviceRestored = trn_DeviceRestored;
    h.scarCreateBuffers = scar_CreateBuffers;
    h.waterBuildWakeMesh = water_BuildWakeMesh;
    h.shadowDeviceRestored = shadow_DeviceRestored;
    h.waterCreateDynamicBuffer = water_CreateDynamicBuffer;
    h.skyCreateDomeBuffers = sky_CreateDomeBuffers;
    h.trnResetEnvCubeFaces = trn_ResetEnvCubeFaces;
    render_InstallLightHooks();  // the dynamic lights reach objects, environment and immediate drawing
    // The model drawing passes untyped memory, so both pointers must hold `count` vertices in the
    // layouts cast to here.
    model_SetSkinBlender([](const void* in, void* out, int32_t count, const float(*bones)[16], int32_t boneCount) {
        render_BlendSkinnedVertices(static_cast<const SkinnedVertexIn*>(in), static_cast<SkinnedVertexOut*>(out), count,
                                    bones, boneCount);
    });
}
