// The sample animations as loose files (lower-case names) in a folder of their own, and a world
// of animated soldiers around them, for the benchmarks that animate people.
#pragma once

#include <cctype>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "character/player.h"
#include "engine/math.h"
#include "net/netmode.h"
#include "program/game_commands.h"
#include "sample_anims.h"
#include "world/animmap.h"
#include "world/dcb.h"
#include "world/itemdef.h"
#include "world/local_person.h"
#include "world/mission_load.h"
#include "world/world_state.h"

namespace bench {

inline void writeSampleAnimations(const std::filesystem::path& dir) {
    std::vector<fixtures::PffWriterEntry> entries;
    fixtures::sample_AddAnimations(entries);
    std::filesystem::create_directories(dir);
    for (const auto& e : entries) {
        std::string name = e.name;
        for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        std::ofstream(dir / name, std::ios::binary)
            .write(reinterpret_cast<const char*>(e.data.data()), static_cast<std::streamsize>(e.data.size()));
    }
}

// While it lives: the sample animations in the folder `name` of the temporary folder, which is the
// working folder; empty object arrays; definition 1 a person of the animation map "soldier" with
// the item id; this process the host of a single-player game. All of it is undone at the end.
struct SoldierWorld {
    std::filesystem::path old = std::filesystem::current_path();
    std::filesystem::path dir;
    ItemDef* soldier = nullptr;
    SoldierWorld(const char* name, int32_t soldierId) : dir(std::filesystem::temp_directory_path() / name) {
        program_InstallGameCommands();  // the characters reach the game as in the program
        writeSampleAnimations(dir);
        std::filesystem::current_path(dir);
        math_InitSinTable();
        itemdef_FreeAll();
        itemdef_Grow();
        soldier = itemdef_Grow();
        std::snprintf(soldier->anim_def, sizeof soldier->anim_def, "soldier");
        soldier->id = soldierId;
        soldier->category = 3;
        soldier->hp = 100;
        dcb_AllocArrays();
        world_State.showErrorBox = [](const char*, const char*) {};
        world_ClearAll();
        animmap_Init();
        server_SetHost(1);
        server_SetNetworked(0);
    }
    ~SoldierWorld() {
        localperson_State.object = nullptr;
        animmap_Shutdown();
        world_ClearAll();
        dcb_FreeArrays();
        itemdef_FreeAll();
        server_SetHost(0);
        std::filesystem::current_path(old);
        std::filesystem::remove_all(dir);
    }
    SoldierWorld(const SoldierWorld&) = delete;
    SoldierWorld& operator=(const SoldierWorld&) = delete;
};

}  // namespace bench
