/*
 * Turns a mission header into the renderer's start and end steps. A start has two halves: the map
 * data comes straight from the header, then the resources are made, which no longer need it. The
 * header's flags stay in the shared render_State from the first half until the end step zeroes
 * them.
 */
#include "render/render_mission.h"

#include "engine/bytes.h"
#include "render/device_steps.h"
#include "render/render_state.h"
#include "render/scar.h"
#include "render/sky.h"
#include "render/world_pass.h"
#include "terrain/tile_strip.h"
#include "world/mission_load.h"

namespace {

constexpr uint32_t kHeaderGivesWater = 0x1, kNoTerrain = 0x10, kNightMission = 0x100000;
constexpr size_t kWaterLevelAt = 152, kTileStripAt = 280;

}  // namespace

TrnMissionInfo render_TerrainInfo(const MissionHeader& h) {
    TrnMissionInfo info{};
    const bool terrain = !(h.flags & kNoTerrain) && h.terrain[0];
    info.settingsName = terrain ? h.terrain : nullptr;
    info.environmentName = terrain ? h.terrain2 : nullptr;
    // The level counts half units, and half a 16.16 unit is 1 << 15: a level of 10 gives 0x50000
    // (5.0), stored as 0x80050000.
    if (h.flags & kHeaderGivesWater)
        info.waterOverride = 0x80000000u | uint32_t(get_u16le(h.raw + kWaterLevelAt)) << 15;
    info.nightFlag = (h.flags & kNightMission) ? 1 : 0;
    return info;
}

void render_MissionStart(const MissionHeader& h) {
    render_MissionLoadTerrain(h);
    render_MissionResources();
}

void render_MissionLoadTerrain(const MissionHeader& h) {
    render_State.missionFlags = h.flags;
    char strip[64] = {};
    // Stops at a zero byte, at the end of the raw header or after 63 characters; the zeroed array
    // keeps the name terminated.
    for (size_t i = 0; i + 1 < sizeof strip && kTileStripAt + i < sizeof h.raw && h.raw[kTileStripAt + i]; ++i)
        strip[i] = char(h.raw[kTileStripAt + i]);
    str_Copy(mission_TileStripName, sizeof mission_TileStripName, strip);
    trn_LoadMissionMap(render_TerrainInfo(h));
}

void render_MissionResources() {
    trn_StartMissionResources();
    sky_LoadModels();
    scar_Init();
    if (!trn_RunsWithoutView()) {
        scar_LoadTextures();
        scar_CreateBuffers();
    }
}

void render_MissionEnd() {
    scar_ReleaseBuffers();
    scar_Clear();
    sky_ForgetModels();
    trn_EndMission();
    render_State.missionFlags = 0;
}
