// world_run <folder> <mission> <ticks> [--seed N] [--client] [--networked] [--hits N]: loads a
// mission headless
// (null device, no window) from a data folder as a dedicated server would, runs the world ticks and
// prints the object counts, the mission CRC, the state digest and the door states every 62 ticks
// and at the end, with each person's action, move kind, target, hit points and dead flag and the
// host's outgoing messages since the last report. With --hits every round a person fires takes N
// hit points off its target at once (the tool's own stand-in for rounds in flight). With
// --networked the host serves a networked game: deaths and target changes are sent, and the dead
// respawn without waiting for the first person (the tool's local player) to look away. Every 124 ticks the doors are opened (tick 1) and closed (tick 62) as the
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

#include "character/organic.h"
#include "character/player.h"
#include "engine/file.h"
#include "mission_tool.h"
#include "engine/math.h"
#include "engine/mem.h"
#include "engine/pff.h"
#include "engine/scramble.h"
#include "engine/text.h"
#include "mission/mission.h"
#include "multiplayer/outgoing.h"
#include "multiplayer/server.h"
#include "world/dcb.h"
#include "world/door.h"
#include "world/mission_load.h"
#include "world/fall.h"
#include "world/services.h"
#include "world/tick.h"

namespace {

int usage() {
    std::fprintf(stderr, "usage: world_run <folder> <mission> <ticks> [--seed N] [--client] [--networked] [--hits N]\n");
    return 2;
}

bool parseInt(const char* text, long long low, long long high, long long* out) {
    char* end = nullptr;
    const long long v = std::strtoll(text, &end, 0);
    if (!text[0] || *end || v < low || v > high) return false;
    *out = v;
    return true;
}

int32_t g_hits = 0;

// The fired round's damage lands on the shooter's target at once.
void hitTarget(const PosRecord*, DCB* shooter, int32_t) {
    DCB* target = shooter && shooter->person_ext ? shooter->person_ext->target : nullptr;
    if (!target || target->hit_points <= 0) return;
    target->hit_points = static_cast<int16_t>(std::max(0, target->hit_points - g_hits));
    target->last_attacker = shooter;
}

void reportPeople() {
    for (int32_t i = 0; i < dcb_Arrays.peopleCount; ++i) {
        const DCB* p = &dcb_Arrays.people[i];
        if (!p->def_index) continue;
        std::printf("  person %d id %d action %d move %d target %d hp %d dead %d respawns %d\n", dcb_PersonIndex(p), p->mission_id,
                    p->goal_id, p->last_move, p->person_ext ? dcb_PersonIndex(p->person_ext->target) : 0, p->hit_points,
                    (p->flags & 4) ? 1 : 0, p->respawns_left);
    }
    for (int32_t i = 0; i < server_OutgoingCount(); ++i) {
        const OutgoingRecord* r = server_OutgoingAt(i);
        std::printf("  out %d object %d values %d %d %d %d %s\n", r->kind, r->object, r->values[0], r->values[1],
                    r->values[2], r->values[3], r->name);
    }
    if (server_OutgoingDropped()) std::printf("  out dropped %d\n", server_OutgoingDropped());
    server_ClearOutgoing();
}

void report(int32_t tick) {
    int32_t doors[4];
    world_CountDoorStates(doors);
    std::printf("tick %d people %d items %d decorations %d markers %d crc 0x%08X digest 0x%08X doors %d/%d/%d/%d\n",
                tick, dcb_Arrays.peopleCount, dcb_Arrays.itemCount, dcb_Arrays.decorationCount, dcb_Arrays.markerCount,
                world_GetMissionCrc(), world_StateDigest(), doors[0], doors[1], doors[2], doors[3]);
    reportPeople();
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
    bool client = false, networked = false;
    if (!parseInt(argv[3], 0, 0x7FFFFFFF, &ticks)) return usage();
    for (int i = 4; i < argc; ++i) {
        if (!std::strcmp(argv[i], "--client")) {
            client = true;
        } else if (!std::strcmp(argv[i], "--networked")) {
            networked = true;
        } else if (!std::strcmp(argv[i], "--hits") && i + 1 < argc) {
            long long hits = 0;
            if (!parseInt(argv[++i], 0, 1000, &hits)) return usage();
            g_hits = static_cast<int32_t>(hits);
        } else if (!std::strcmp(argv[i], "--seed") && i + 1 < argc) {
            if (!parseInt(argv[++i], 0, 0xFFFFFFFFll, &seed)) return usage();
        } else {
            return usage();
        }
    }
    fixtures::ToolFolder folder;
    if (!fixtures::tool_LoadMission(folder, "world_run", argv[1], argv[2], static_cast<uint32_t>(seed), client)) return 1;
    fallLooseTakeables();
    if (g_hits) organic_Outputs.launch = hitTarget;
    if (networked && !client) server_IsNetworked = 1;
    server_ClearOutgoing();
    report(0);
    for (int32_t t = 1; t <= ticks; ++t) {
        if (t % 124 == 1) doorAction(OBJ_EVENT_OPEN);
        if (t % 124 == 62) doorAction(OBJ_EVENT_CLOSE);
        if (!client) {  // the server frame's part
            world_ClearNoiseList();
            world_AgeNoiseAreas();
        }
        mission_tick = t;
        world_Tick(t);
        if (t % 62 == 0 || t == ticks) report(t);
    }
    reportLoose();
    fixtures::tool_UnloadMission();
    return 0;
}
