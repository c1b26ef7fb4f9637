// world_run <folder> <mission> <ticks> [--seed N] [--client]: loads a mission headless (null
// device, no window) from a data folder as a dedicated server would, runs the world ticks and
// prints the object counts, the mission CRC and the state digest every 62 ticks and at the end.
// With --client the world steps as a client does (expired items wait for the host's word). Takeable
// items start loose and fall onto what is below them; where they ended is printed last.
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
#include "world/mission_load.h"
#include "world/fall.h"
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
    std::printf("tick %d people %d items %d decorations %d markers %d crc 0x%08X digest 0x%08X\n", tick,
                dcb_Arrays.peopleCount, dcb_Arrays.itemCount, dcb_Arrays.decorationCount, dcb_Arrays.markerCount,
                world_GetMissionCrc(), world_StateDigest());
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
        world_Tick(t);
        if (t % 62 == 0 || t == ticks) report(t);
    }
    reportLoose();
    fixtures::tool_UnloadMission();
    return 0;
}
