// The mission start and end steps of the terrain and the render resources it is drawn with (see
// trn_mission.h).
#include "render/trn_mission.h"

#include <cstdio>
#include <vector>

#include "gfx/image.h"
#include "gfx/imagefile.h"
#include "gfx/light.h"
#include "mission/mission_env.h"
#include "net/local_player.h"
#include "net/netmode.h"
#include "render/device_steps.h"
#include "render/sky.h"
#include "render/snapshot.h"
#include "render/trn_draw.h"
#include "render/water.h"
#include "terrain/cfg_detail.h"
#include "terrain/env.h"
#include "terrain/noop.h"
#include "terrain/trn.h"
#include "terrain/trn_lod.h"

namespace {

// Null until trn_SetStepListener gives a function; step() then runs the calls without reporting
// them.
void (*g_listener)(const char*) = nullptr;
// Owned here: trn_LoadMapIcon frees the old picture before making a new one, trn_ClearTextures
// frees the last. trn_MapIcon hands out the bare pointer, so it must not be kept across either
// call.
GImage* g_mapIcon = nullptr;

// Runs one call, telling the listener its function's name (the text before the bracket) first.
template <class Fn>
void step(const char* call, Fn fn) {
    if (g_listener) {
        // The name lives on this stack frame, so a listener that keeps it must copy the text.
        // Names longer than 63 characters are cut to leave room for the terminator.
        char name[64];
        size_t n = 0;
        while (call[n] && call[n] != '(' && n + 1 < sizeof name) name[n] = call[n], ++n;
        name[n] = '\0';
        g_listener(name);
    }
    fn();
}
// The # operator turns the whole call into text, which step() cuts at the bracket: trn_Load(a, b)
// is reported as "trn_Load". Capturing by reference is fine because the lambda runs before step()
// returns.
#define TRN_STEP(call) step(#call, [&] { call; })

// Asked afresh by each step, so cfg_ShadowCount must not cross zero between a mission's start and
// end, or the creating and releasing steps would not pair up.
bool shadowsOn() { return cfg_ShadowCount > 0; }

}  // namespace

void trn_SetStepListener(void (*listener)(const char*)) { g_listener = listener; }
GImage* trn_MapIcon() { return g_mapIcon; }

int32_t trn_RunsWithoutView() { return server_IsNetworked() && server_IsHost() && !client_HasLocalPlayer; }

void trn_StartWithoutTerrain() {
    TRN_STEP(trn_ResetDecals());
    if (shadowsOn()) TRN_STEP(shadow_MissionInit());
    TRN_STEP(light_ResetPool());
}

void trn_MissionTargets() {
    TRN_STEP(trn_CreateTileTargets());
    if (shadowsOn()) TRN_STEP(shadow_CreateTargets());
    TRN_STEP(water_CreateReflectionTarget());
    TRN_STEP(render_Snapshot());
}

void trn_MissionBuffers() {
    TRN_STEP(trn_RecreateBuffers());
    if (shadowsOn()) TRN_STEP(shadow_InitGridBuffers());
    TRN_STEP(sky_CreateDomeBuffers());
    // The height is 16.16 fixed point: 0x18000 becomes 1.5.
    TRN_STEP(sky_SetDomeHeight(float(env_State.domeHeight) / 65536.0f));
    TRN_STEP(water_BuildWakeMesh());
    TRN_STEP(water_CreateDynamicBuffer());
}

// Callers go through 0 to 4 in order; any other number does nothing. Step 0 also runs alone on a
// host without a view.
void trn_MissionTextures(int32_t n) {
    switch (n) {
    case 0: TRN_STEP(trn_CreateTextures()); break;
    case 1:
        if (shadowsOn()) TRN_STEP(shadow_CreateMaterials());
        break;
    case 2:
        TRN_STEP(sky_LoadCloudTextures());
        TRN_STEP(water_CreateMaterial());
        TRN_STEP(water_LoadWakeTextures());
        break;
    case 3: TRN_STEP(light_Init()); break;
    case 4: TRN_STEP(trn_LoadMapIcon()); break;
    default: break;
    }
}

int32_t trn_LoadMapIcon() {
    // The old picture goes first, so a failed load leaves null and not the last mission's icon.
    if (g_mapIcon) ghw_ImageFree(g_mapIcon);
    g_mapIcon = nullptr;
    ImageRec img;
    image_Clear(&img);
    // At least 12 rows are needed because the cell height is height / 12, which would otherwise be
    // 0.
    if (image_ReadPCX(&img, "t4mapicn.pcx") != IMAGE_OK || !img.pixels || img.width < 1 || img.height < 12) {
        image_Free(&img);
        std::fprintf(stderr, "Polytrn: map icon t4mapicn.pcx is missing or has fewer than 12 rows\n");
        return -1;
    }
    const int32_t width = img.width, height = img.height;
    // The pixels are copied out so that the image record can be freed before the texture is made,
    // leaving the later failure returns only the picture to clean up.
    std::vector<uint32_t> px(img.pixels, img.pixels + size_t(width) * size_t(height));
    image_Free(&img);
    // The low byte of each pixel becomes its alpha and the colour turns white: 0x00000080 becomes
    // 0x80FFFFFF.
    for (uint32_t& p : px) p = (p << 24) | 0xFFFFFFu;
    g_mapIcon = ghw_ImageCreate("t4mapicn.pcx");
    if (!g_mapIcon) return -1;
    if (ghw_ImageSetCells(g_mapIcon, px.data(), width, height, height / 12, 561, 0x200000) != 0) {
        ghw_ImageFree(g_mapIcon);
        g_mapIcon = nullptr;
        return -1;
    }
    return 0;
}

// The environment steps come first because the last two calls read the sun and sky colours from
// env_State. The mask drops the top byte, leaving packed 0xRRGGBB.
void trn_FinishMissionLoad() {
    TRN_STEP(env_ResetColors());
    TRN_STEP(env_StartMission());
    TRN_STEP(wac_Load());
    TRN_STEP(sky_ApplyEnvironment());
    TRN_STEP(trn_SetLightColours(env_State.sun.current & 0xFFFFFF, env_State.sky.current & 0xFFFFFF));
    TRN_STEP(trn_SetFoliageColours(env_State.sun.current & 0xFFFFFF, env_State.sky.current & 0xFFFFFF));
}

void trn_ClearTextures() {
    TRN_STEP(light_Release());
    TRN_STEP(sky_FreeCloudTextures());
    TRN_STEP(water_Release());
    TRN_STEP(water_FreeWakeTextures());
    if (shadowsOn()) TRN_STEP(render_NoOp());
    TRN_STEP(trn_ReleaseTextures());
    // Also runs on a host without a view, where the icon was not loaded; the null test covers
    // that.
    if (g_mapIcon) ghw_ImageFree(g_mapIcon);
    g_mapIcon = nullptr;
}

void trn_ClearBuffers() {
    TRN_STEP(sky_ReleaseDomeBuffers());
    TRN_STEP(water_ReleaseWakeMesh());
    TRN_STEP(water_ReleaseDynamicBuffer());
    if (shadowsOn()) TRN_STEP(shadow_ReleaseGridBuffers());
    TRN_STEP(trn_ReleaseBuffers());
    // The mission's plants go with it, so a later device restore makes no buffers for them.
    trn_ForgetFoliage();
}

void trn_ClearTargets() {
    TRN_STEP(render_NoOp());
    if (shadowsOn()) TRN_STEP(shadow_ReleaseTargets());
    TRN_STEP(trn_FreeTileTargets());
    TRN_STEP(water_ReleaseReflectionTarget());
    TRN_STEP(render_FreeSnapshot());
}

void trn_ClearMapData() {
    TRN_STEP(trn_FreeMapData());
    if (shadowsOn()) TRN_STEP(render_NoOp());
    TRN_STEP(wac_Unload());
    TRN_STEP(render_NoOp());
}

void trn_LoadMissionMap(const TrnMissionInfo& info) {
    // A null or empty settings name means a mission without terrain, which takes the other branch.
    // A null environment name is passed on as an empty string.
    if (info.settingsName && info.settingsName[0]) {
        TRN_STEP(trn_LoadConfig(info.settingsName, info.environmentName ? info.environmentName : ""));
        // The map's settings may name another second cloud layer: the sky shows it at once.
        sky_SetCloudMap2(env_State.cloudMap2);
        TRN_STEP(trn_Load(info.waterOverride, info.nightFlag));
    } else {
        TRN_STEP(trn_StartWithoutTerrain());
    }
}

void trn_StartMission(const TrnMissionInfo& info) {
    trn_LoadMissionMap(info);
    trn_StartMissionResources();
}

void trn_StartMissionResources() {
    trn_ResetEnvCubeFaces();
    trn_ResetFarDistance();
    // Without a view only texture step 0 and the finish run, so no targets, buffers, sky, water or
    // icon are made.
    if (trn_RunsWithoutView()) {
        TRN_STEP(trn_MissionTextures(0));
        TRN_STEP(trn_FinishMissionLoad());
        return;
    }
    TRN_STEP(trn_MissionTargets());
    TRN_STEP(trn_MissionBuffers());
    // Calls step() directly, since the reported name needs no number. The listener hears
    // trn_MissionTextures and then the inner steps of that number, five times over.
    for (int32_t n = 0; n <= 4; ++n) step("trn_MissionTextures", [n] { trn_MissionTextures(n); });
    TRN_STEP(trn_FinishMissionLoad());
}

void trn_EndMission() {
    TRN_STEP(trn_ClearTextures());
    // Must give the same answer as at the mission start, otherwise the buffers and targets made
    // there would stay behind.
    if (!trn_RunsWithoutView()) {
        TRN_STEP(trn_ClearBuffers());
        TRN_STEP(trn_ClearTargets());
    }
    TRN_STEP(trn_ClearMapData());
    trn_ResetFarDistance();
}

#undef TRN_STEP
