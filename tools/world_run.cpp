// world_run <folder> <mission> <ticks> [--seed N] [--client]: loads a mission headless (null
// device, no window) from a data folder as a dedicated server would, runs the world ticks and
// prints the object counts, the mission CRC, the state digest and the door states every 62 ticks
// and at the end. Every 124 ticks the doors are opened (tick 1) and closed (tick 62) as the
// mission script's door actions would, so a door cycles. With --client the world steps as a
// client does (expired items wait for the host's word). Takeable items start loose and fall onto
// what is below them; where they ended is printed last. With --play <file> the recording's
// commands go through the command processing, a frame a step, and every command executed, the
// player's movement intents and person_flags are printed; with --record the commands run are
// written to the next free recording of the folder (its name is printed).
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "character/cmd.h"
#include "character/cmdact.h"
#include "character/player.h"
#include "character/rec.h"
#include "frontend/controls_standin.h"
#include "mission/mission.h"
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
    std::fprintf(stderr, "usage: world_run <folder> <mission> <ticks> [--seed N] [--client] [--play FILE] [--record]\n");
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

// The player's command handler, printing what it is given before handing it on.
InputCommandFn g_playerCommand = nullptr;
struct SavedInput {
    InputCommandFn command;
    InputFrameFn frame;
} g_savedInput{};
int32_t traceCommand(DCB* object, int32_t command, int32_t p1, int32_t p2, int32_t p3) {
    std::printf("tick %d command %d %d %d %d%s\n", mission_tick, command, p1, p2, p3, cmd_CurrentAlternate() ? " alt" : "");
    return g_playerCommand ? g_playerCommand(object, command, p1, p2, p3) : 0;
}

// Commands: the table arranged, the mission start, then playback and recording as the mission
// start begins them.
bool startCommands(bool record) {
    cmd_ArrangeTable();
    cmd_MissionStart();
    if (record && !rec_OpenNext()) {
        std::fprintf(stderr, "world_run: no free recording name\n");
        return false;
    }
    if (record) std::printf("recording %s\n", rec_RecordingName());
    cmd_Reset();
    // The person under control answers as a soldier whatever its definition's input class.
    DCB* p = player_Object;
    if (p && p->def) {
        g_savedInput = {p->def->inputCommand, p->def->inputFrame};
        g_playerCommand = player_TroopCommand;
        p->def->inputCommand = traceCommand;
        p->def->inputFrame = player_TroopFrame;
    }
    return true;
}

void commandFrame(int32_t t) {
    mission_tick = t;
    cmd_ProcessFrame(t);
    if (player_Object)
        std::printf("tick %d intent 0x%X person_flags 0x%X\n", t, cmd_Act.intent, player_Object->person_flags);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 4) return usage();
    long long ticks = 0, seed = 0;
    bool client = false, record = false;
    std::string play;
    if (!parseInt(argv[3], 0, 0x7FFFFFFF, &ticks)) return usage();
    for (int i = 4; i < argc; ++i) {
        if (!std::strcmp(argv[i], "--client")) {
            client = true;
        } else if (!std::strcmp(argv[i], "--record")) {
            record = true;
        } else if (!std::strcmp(argv[i], "--play") && i + 1 < argc) {
            std::error_code ec;
            play = std::filesystem::absolute(argv[++i], ec).string();
        } else if (!std::strcmp(argv[i], "--seed") && i + 1 < argc) {
            if (!parseInt(argv[++i], 0, 0xFFFFFFFFll, &seed)) return usage();
        } else {
            return usage();
        }
    }
    const char* mission = argv[2];
    if (!play.empty()) {
        // Playback begins before the mission loads: the recording names the mission.
        if (!rec_StartPlayback(play.c_str())) {
            std::fprintf(stderr, "world_run: cannot play %s\n", play.c_str());
            return 1;
        }
        if (fe_Session.missionFile[0]) mission = fe_Session.missionFile;
    }
    const bool commands = record || !play.empty();
    fixtures::ToolFolder folder;
    if (!fixtures::tool_LoadMission(folder, "world_run", argv[1], mission, static_cast<uint32_t>(seed), client)) return 1;
    if (commands && !startCommands(record)) return 1;
    fallLooseTakeables();
    report(0);
    for (int32_t t = 1; t <= ticks; ++t) {
        if (t % 124 == 1) doorAction(OBJ_EVENT_OPEN);
        if (t % 124 == 62) doorAction(OBJ_EVENT_CLOSE);
        if (!client) {  // the server frame's part
            world_ClearNoiseList();
            world_AgeNoiseAreas();
        }
        if (commands) commandFrame(t);
        world_Tick(t);
        if (t % 62 == 0 || t == ticks) report(t);
    }
    if (commands) {
        if (player_Object && player_Object->def) {
            player_Object->def->inputCommand = g_savedInput.command;
            player_Object->def->inputFrame = g_savedInput.frame;
        }
        rec_StopRecording();
        rec_StopPlayback();
    }
    reportLoose();
    fixtures::tool_UnloadMission();
    return 0;
}
