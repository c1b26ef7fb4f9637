#include "mission_tool.h"

#include <cstdio>

#include "character/animmap.h"
#include "character/organic.h"
#include "character/player.h"
#include "engine/file.h"
#include "engine/math.h"
#include "engine/scramble.h"
#include "net/netmode.h"
#include "world/dcb.h"
#include "world/mission_load.h"
#include "weapons/ammodef.h"
#include "world/tick.h"

namespace fixtures {

namespace {
void printBox(const char* caption, const char* text) { std::printf("box %s: %s\n", caption, text); }
}  // namespace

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
    world_ShowErrorBox = printBox;
    server_SetNetworked(client ? 1 : 0);
    server_SetHost(client ? 0 : 1);
    math_SeedRand1(seed ^ kRand1MissionSeed);
    math_SeedRand4(seed ^ kRand4MissionSeed);
    math_SeedRand2(seed ^ kRand2MissionSeed);
    if (!world_CheckMissionFile(mission, 0) || !world_LoadMissionObjects(mission, 0)) {
        std::fprintf(stderr, "%s: cannot load mission %s\n", tool, mission);
        tool_UnloadMission();
        return false;
    }
    world_InitGroupCounts();
    world_ResetTick();
    world_BindLoadedObjects();
    for (int32_t i = 0; i < dcb_Arrays.peopleCount && !player_State.object; ++i)  // a player-driven person first
        if (dcb_Arrays.people[i].def_index && dcb_Arrays.people[i].think == organic_PlayerThink) player_State.object = &dcb_Arrays.people[i];
    for (int32_t i = 0; i < dcb_Arrays.peopleCount && !player_State.object; ++i)
        if (dcb_Arrays.people[i].def_index) player_State.object = &dcb_Arrays.people[i];
    return true;
}

void tool_UnloadMission() {
    animmap_Shutdown();  // before the objects its instances belong to
    world_ClearAll();
    dcb_FreeArrays();
    ammodef_FreeAll();
    player_State.object = nullptr;
}

}  // namespace fixtures
