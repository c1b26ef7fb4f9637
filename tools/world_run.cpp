// world_run <folder> <mission> <ticks> [--seed N] [--client]: loads a mission headless (null
// device, no window) from a data folder as a dedicated server would, runs the world ticks and
// prints the object counts, the mission CRC, the state digest and the door states every 62 ticks
// and at the end. Every 124 ticks the doors are opened (tick 1) and closed (tick 62) as the
// mission script's door actions would, so a door cycles. With --client the world steps as a
// client does (expired items wait for the host's word). Takeable items start loose and fall onto
// what is below them; where they ended is printed last. Each --kill <mission id>@<tick> kills that
// object at that tick as a mission action does; from the first kill on every step prints the
// wrecks, debris pieces and periodic sounds beside the digest.
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "character/player.h"
#include "engine/file.h"
#include "mission_tool.h"
#include "engine/math.h"
#include "engine/mem.h"
#include "engine/pff.h"
#include "engine/scramble.h"
#include "engine/text.h"
#include "multiplayer/server.h"
#include "gfx/model_cache.h"
#include "mission/kill.h"
#include "weapons/weapons_mission.h"
#include "particles/ptlmgr.h"
#include "world/dcb.h"
#include "world/debris.h"
#include "world/destroy.h"
#include "world/squib.h"
#include "world/door.h"
#include "world/mission_load.h"
#include "world/fall.h"
#include "world/services.h"
#include "world/tick.h"

namespace {

int usage() {
    std::fprintf(stderr, "usage: world_run <folder> <mission> <ticks> [--seed N] [--client] [--kill ID@TICK]...\n");
    return 2;
}

bool parseInt(const char* text, long long low, long long high, long long* out) {
    char* end = nullptr;
    const long long v = std::strtoll(text, &end, 0);
    if (!text[0] || *end || v < low || v > high) return false;
    *out = v;
    return true;
}

void report(int32_t tick) {
    int32_t doors[4];
    world_CountDoorStates(doors);
    std::printf("tick %d people %d items %d decorations %d markers %d crc 0x%08X digest 0x%08X doors %d/%d/%d/%d\n",
                tick, dcb_Arrays.peopleCount, dcb_Arrays.itemCount, dcb_Arrays.decorationCount, dcb_Arrays.markerCount,
                world_GetMissionCrc(), world_StateDigest(), doors[0], doors[1], doors[2], doors[3]);
}

// The mission script's "opendoors" / "closedoors" on every object whose event is the door's or
// the target's.
void doorAction(int32_t event) {
    for (DCB* array : {dcb_Arrays.items, dcb_Arrays.decorations}) {
        const int32_t count = array == dcb_Arrays.items ? dcb_Arrays.itemCount : dcb_Arrays.decorationCount;
        for (int32_t i = 0; i < count; ++i)
            if (array[i].event == class_door_event || array[i].event == class_target_event) array[i].event(&array[i], event, 0);
    }
}

// Where the loose takeable items ended.
void reportLoose() {
    for (int32_t i = 0; i < dcb_Arrays.itemCount; ++i) {
        const DCB* it = &dcb_Arrays.items[i];
        if (it->def_index && it->def && (it->def->attributes & ITEMATTR_TAKEABLE))
            std::printf("loose %d z %.3f %s\n", dcb_PersonIndex(it), it->pos[2] / 65536.0, it->think == think_Fall ? "falling" : "resting");
    }
}

// Takeable items (flags and the like) start loose: they fall onto whatever is below them, ride it
// when it is an object, and rest on the terrain otherwise.
void fallLooseTakeables() {
    for (int32_t i = 0; i < dcb_Arrays.itemCount; ++i) {
        DCB* it = &dcb_Arrays.items[i];
        if (it->def_index && it->def && (it->def->attributes & ITEMATTR_TAKEABLE) && !(it->flags & DCB_HELD)) it->think = think_Fall;
    }
}

struct Kill {
    long long id, tick;
};
std::vector<Kill> g_kills;

bool killed(int32_t id) {
    for (const Kill& k : g_kills)
        if (k.id == id) return true;
    return false;
}

const char* wreckState(const DCB* o) {
    if (o->think == destroy_WreckFall) return "falling";
    if (o->think == destroy_SinkType5 || o->think == destroy_SinkType6 || o->think == destroy_SinkType7 ||
        o->think == destroy_SinkType8)
        return "sinking";
    return "resting";
}

// Kills as the mission's "killSSN" action does; the object's class breaks it at its next
// decisions. A headless run loads no models until something breaks, so they are loaded first.
void kill(long long id) {
    DCB* o = dcb_FindById(static_cast<int32_t>(id));
    if (!o || !o->def) {
        std::printf("kill %lld: no such object\n", id);
        return;
    }
    const bool breakable = o->def->category != 3 && o->def->category != 4;
    if (breakable && !o->model_dead) {
        dcb_EnableItemType(o->def_index);
        o->model = o->def->models[0];
        o->model_dead = o->def->models[1];
        o->model_husk_final = o->def->models[2];
        o->radius = o->model ? static_cast<int32_t>(model_GetRadius(o->model) * 65536.0f) : o->radius;
    }
    mission_KillBySerial(static_cast<int32_t>(id));
    std::printf("kill %lld %s unit %d %s\n", id, o->def->name, o->def->unit_type, breakable ? wreckState(o) : "triggered");
}

// One step's wrecks, pieces and sounds.
void reportWrecks(int32_t tick) {
    int32_t wrecks = 0, sounds = 0;
    std::string list;
    for (DCB* array : {dcb_Arrays.items, dcb_Arrays.decorations}) {
        const int32_t count = array == dcb_Arrays.items ? dcb_Arrays.itemCount : dcb_Arrays.decorationCount;
        for (int32_t i = 0; i < count; ++i) {
            const DCB* o = &array[i];
            if (!o->def_index) continue;
            if (o->death_tick && o->def && o->def->category == 4) {  // a squib's firing copy
                char one[64];
                std::snprintf(one, sizeof one, " squib %d shots %d", o->mission_id, squib_GetState(o).shotsLeft);
                list += one;
                continue;
            }
            if (!(o->flags & DCB_DESTROYED) || !killed(o->mission_id)) continue;
            ++wrecks;
            char one[96];
            std::snprintf(one, sizeof one, " %d:%s:%.2f", o->mission_id, wreckState(o), o->pos[2] / 65536.0);
            list += one;
        }
    }
    for (int32_t i = 0; i < kObjSoundSlots; ++i) sounds += objsnd_Slot(i)->object != nullptr;
    std::printf("step %d wrecks %d pieces %d sounds %d digest 0x%08X%s\n", tick, wrecks, debris_LiveCount(), sounds,
                world_StateDigest(), list.c_str());
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 4) return usage();
    long long ticks = 0, seed = 0;
    bool client = false;
    std::vector<Kill>& kills = g_kills;
    if (!parseInt(argv[3], 0, 0x7FFFFFFF, &ticks)) return usage();
    for (int i = 4; i < argc; ++i) {
        if (!std::strcmp(argv[i], "--client")) {
            client = true;
        } else if (!std::strcmp(argv[i], "--kill") && i + 1 < argc) {
            const char* at = std::strchr(argv[++i], '@');
            if (!at) return usage();
            const std::string id(argv[i], static_cast<size_t>(at - argv[i]));
            Kill k{};
            if (!parseInt(id.c_str(), 1, 0x7FFFFFFF, &k.id) || !parseInt(at + 1, 1, 0x7FFFFFFF, &k.tick)) return usage();
            kills.push_back(k);
        } else if (!std::strcmp(argv[i], "--seed") && i + 1 < argc) {
            if (!parseInt(argv[++i], 0, 0xFFFFFFFFll, &seed)) return usage();
        } else {
            return usage();
        }
    }
    fixtures::ToolFolder folder;
    if (!fixtures::tool_LoadMission(folder, "world_run", argv[1], argv[2], static_cast<uint32_t>(seed), client)) return 1;
    fallLooseTakeables();
    if (!kills.empty()) wpn_MissionLoad(nullptr);  // the squibs' weapons and ammunition
    debris_Clear();
    destroy_ClearStates();
    particle_SeedRandom(static_cast<uint32_t>(seed));
    long long firstKill = 0x7FFFFFFF;
    for (const Kill& k : kills) firstKill = std::min(firstKill, k.tick);
    report(0);
    for (int32_t t = 1; t <= ticks; ++t) {
        if (t % 124 == 1) doorAction(OBJ_EVENT_OPEN);
        if (t % 124 == 62) doorAction(OBJ_EVENT_CLOSE);
        if (!client) {  // the server frame's part
            world_ClearNoiseList();
            world_AgeNoiseAreas();
        }
        for (const Kill& k : kills)
            if (k.tick == t) kill(k.id);
        world_Tick(t);
        if (t >= firstKill) reportWrecks(t);
        if (t % 62 == 0 || t == ticks) report(t);
    }
    reportLoose();
    fixtures::tool_UnloadMission();
    return 0;
}
