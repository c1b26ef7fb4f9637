#include "mission_tool.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "ai/nav.h"
#include "character/organic.h"
#include "character/player.h"
#include "engine/file.h"
#include "engine/math.h"
#include "engine/scramble.h"
#include "mission/mission_start.h"
#include "net/netmode.h"
#include "render/render_mission.h"
#include "terrain/trn.h"
#include "weapons/ammodef.h"
#include "world/action.h"
#include "world/animmap.h"
#include "world/dcb.h"
#include "world/local_person.h"
#include "world/mission_load.h"
#include "world/tick.h"
#include "world/world_state.h"

namespace fixtures {

namespace {
void printBox(const char* caption, const char* text) { std::printf("box %s: %s\n", caption, text); }

std::string g_missionLogLine;  // the last line the mission loader logged
int keepMissionLogLine(const char* line) {
    g_missionLogLine = line ? line : "";
    return 0;
}

// Why the mission file was refused: its absence, a header the loader does not take, or what the
// loader logged when its layout did not add up.
std::string missionProblem(const char* mission) {
    if (!file_Exists(mission)) return "not found";
    const int32_t size = file_FileSizeEx(mission);
    if (size < kMissionHeaderSize)
        return "too short for a mission header (" + std::to_string(size) + " bytes, " +
               std::to_string(kMissionHeaderSize) + " needed)";
    std::vector<uint8_t> bytes(static_cast<size_t>(size));
    if (file_RawLoaderEx(mission, bytes.data()) != size) return "cannot be read";
    MissionHeader h;
    world_ParseMissionHeader(bytes.data(), &h);
    if (std::memcmp(h.magic, "BMS", 3) != 0) return "not a mission file (no \"BMS\" mark)";
    if (h.version < kMissionVersion)
        return "mission version " + std::to_string(h.version) + " (" + std::to_string(kMissionVersion) +
               " or later loads)";
    return g_missionLogLine.empty() ? "its layout does not add up" : g_missionLogLine;
}

std::string g_actionLogLine;  // the last line the action reader logged
int keepActionLogLine(const char* line) {
    g_actionLogLine = line ? line : "";
    return 0;
}
}  // namespace

void tool_WatchDefinitionErrors() {
    g_actionLogLine.clear();
    action_State.log = keepActionLogLine;
}

std::string tool_WeaponDefProblem(int32_t result) {
    if (result == 2) return "no memory to read it";
    if (!file_Exists("weapon.def")) return "not found in the folder or its pack files";
    if (file_FileSizeEx("weapon.def") <= 0) return "the file is empty";
    if (!g_actionLogLine.empty()) return g_actionLogLine;
    return "reading stopped with result " + std::to_string(result);
}

bool tool_LoadMission(ToolFolder& folder, const char* tool, const char* dir, const char* mission, uint32_t seed,
                      bool client) {
    if (!folder.open(tool, dir)) return false;
    if (dcb_AllocArrays() != 1) {
        std::fprintf(stderr, "%s: no memory\n", tool);
        return false;
    }
    itemdef_Load("items.def", kScrambleDefinitionSeed);
    itemdef_LoadHitPointFile("hparmdta.csv", kScrambleDefinitionSeed);
    itemdef_BindClasses();
    ammodef_LoadAll("ammo.def");
    animmap_Init();
    // The mission is a loose file of the folder, as a server's missions are.
    file_SetLooseFirst(1);
    world_State.showErrorBox = printBox;
    world_State.missionLog = keepMissionLogLine;
    g_missionLogLine.clear();
    server_SetNetworked(client ? 1 : 0);
    server_SetHost(client ? 0 : 1);
    math_SeedMissionGenerators(seed);
    if (!world_CheckMissionFile(mission, 0) || !world_LoadMissionObjects(mission, 0)) {
        std::fprintf(stderr, "%s: cannot load mission %s: %s\n", tool, mission, missionProblem(mission).c_str());
        tool_UnloadMission();
        return false;
    }
    // The ground the objects stand on, as a host without a view loads it: the map data only. A folder
    // without the mission's map runs on flat ground at 0.
    const MissionHeader& header = world_State.missionHeader;
    const std::string settings = std::string(header.terrain, strnlen(header.terrain, sizeof header.terrain)) + ".trn";
    if (header.terrain[0] && file_Exists(settings.c_str())) render_MissionLoadTerrain(header);
    world_InitGroupCounts();
    world_ResetTick();
    // As the mission start: every type in use enabled, each object bound to its definition's models,
    // then the objects sized from them (the touches, hits and neighbour lists test those sizes).
    mission_EnableObjectTypes(0);
    world_BindLoadedObjects();
    // The mission's navigation graph and the people's path buffers, as the mission start sets
    // them up after the objects.
    ainav_Clear();
    ainav_LoadForMission(mission);
    ainav_InitPaths();
    for (int32_t i = 0; i < dcb_Arrays.peopleCount && !localperson_State.object; ++i)  // a player-driven person first
        if (dcb_Arrays.people[i].def_index && dcb_Arrays.people[i].think == organic_PlayerThink)
            localperson_State.object = &dcb_Arrays.people[i];
    for (int32_t i = 0; i < dcb_Arrays.peopleCount && !localperson_State.object; ++i)
        if (dcb_Arrays.people[i].def_index) localperson_State.object = &dcb_Arrays.people[i];
    return true;
}

void tool_UnloadMission() {
    ainav_FreeAll();
    ainav_FreePaths();
    trn_FreeMapData();
    animmap_Shutdown();  // before the objects its instances belong to
    world_ClearAll();
    dcb_FreeArrays();
    ammodef_FreeAll();
    localperson_State.object = nullptr;
}

}  // namespace fixtures
