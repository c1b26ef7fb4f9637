// world_run <folder> <mission> <ticks> [--seed N] [--client]: loads a mission headless (null
// device, no window) from a data folder as a dedicated server would, runs the world ticks and
// prints the object counts, the mission CRC, the state digest and the door states every 62 ticks
// and at the end. Every 124 ticks the doors are opened (tick 1) and closed (tick 62) as the
// mission script's door actions would, so a door cycles. With --client the world steps as a
// client does (expired items wait for the host's word). Takeable items start loose and fall onto
// what is below them; where they ended is printed last.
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
#include "world/dcb.h"
#include "world/door.h"
#include "world/mission_load.h"
#include "world/fall.h"
#include "world/services.h"
#include "world/tick.h"

namespace {

int usage() {
    std::fprintf(stderr, "usage: world_run <folder> <mission> <ticks> [--seed N] [--client]\n");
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

}  // namespace

int main(int argc, char** argv) {
    if (argc < 4) return usage();
    long long ticks = 0, seed = 0;
    bool client = false;
    if (!parseInt(argv[3], 0, 0x7FFFFFFF, &ticks)) return usage();
    for (int i = 4; i < argc; ++i) {
        if (!std::strcmp(argv[i], "--client")) {
            client = true;
        } else if (!std::strcmp(argv[i], "--seed") && i + 1 < argc) {
            if (!parseInt(argv[++i], 0, 0xFFFFFFFFll, &seed)) return usage();
        } else {
            return usage();
        }
    }
    fixtures::ToolFolder folder;
    if (!fixtures::tool_LoadMission(folder, "world_run", argv[1], argv[2], static_cast<uint32_t>(seed), client)) return 1;
    fallLooseTakeables();
    report(0);
    for (int32_t t = 1; t <= ticks; ++t) {
        if (t % 124 == 1) doorAction(OBJ_EVENT_OPEN);
        if (t % 124 == 62) doorAction(OBJ_EVENT_CLOSE);
        if (!client) {  // the server frame's part
            world_ClearNoiseList();
            world_AgeNoiseAreas();
        }
        world_Tick(t);
        if (t % 62 == 0 || t == ticks) report(t);
    }
    reportLoose();
    fixtures::tool_UnloadMission();
    return 0;
}
