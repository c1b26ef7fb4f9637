// The command step of a frame against a plain walk over the binding lists, and a message added to
// the message area against wrapping the same text.
//
// BM_CommandFrame: 1000 frames of cmd_ProcessFrame with the default bindings arranged, 8 held
// keys, mouse movement, the joystick enabled and 32 entries each frame; the reference walks the
// held, mouse and joystick records of the table as plain lists 1000 times, testing each binding
// against the input state, and queues and dispatches 32 entries plainly (a flag check in, a gate
// out, the player's handler). Goal: at most 20
// microseconds a frame, within 3x of the reference.
//
// BM_AddMessage: 1000 messages of 119 characters into the message area with a block font against
// font_WrapText on a copy of the same text 1000 times. Goal: within 3x.
#include <benchmark/benchmark.h>

#include <cstring>
#include <string>
#include <vector>

#include "character/cmd.h"
#include "character/cmdact.h"
#include "character/console.h"
#include "character/player.h"
#include "engine/input.h"
#include "engine/sys.h"
#include "font_writer.h"
#include "frontend/controls.h"
#include "gfx/font.h"
#include "mission/mission.h"
#include "paired.h"
#include "program/game_commands.h"
#include "world/dcb.h"
#include "world/itemdef.h"
#include "world/local_person.h"

namespace {

constexpr int32_t kFrames = 1000;

int32_t takeAll(DCB*, int32_t command, int32_t, int32_t, int32_t) { return command != 0; }

struct Lists {
    std::vector<int16_t> held, mouse, joy;
};

Lists bindingLists() {
    Lists l;
    for (int32_t i = 0; i < kCommandSlots; ++i) {
        const CommandDef& r = cmd_State.table[i];
        if (!r.number) continue;
        if (r.flags & CMDF_CONTINUOUS) l.held.push_back(int16_t(i));
        if (r.mouse || (r.flags & (CMDF_MOUSE_X | CMDF_MOUSE_Y))) l.mouse.push_back(int16_t(i));
        if (r.joy || (r.flags & CMDF_JOY_AXES)) l.joy.push_back(int16_t(i));
    }
    return l;
}

void BM_CommandFrame(benchmark::State& state) {
    static ItemDef def{};
    static DCB me{};
    def.inputCommand = takeAll;
    def.inputFrame = player_TroopFrame;
    me.def = &def;
    me.def_index = 1;
    localperson_State.object = &me;
    program_InstallGameCommands();
    cmd_LoadDefaultTable();
    cmd_ArrangeTable();
    fe_Controls.joyEnabled = 1;
    cmd_MissionStart();
    sys_State.active = 1;
    cmd_SetMouseCaptured(true);
    const int32_t heldKeys[8] = {0x57, 0x41, 0x53, 0x44, 0x51, 0x45, 0x26, 0x25};
    const Lists lists = bindingLists();
    int32_t tick = 1;
    int64_t sink = 0;
    auto frames = [&] {
        for (int32_t f = 0; f < kFrames; ++f) {
            for (int32_t k : heldKeys) sys_State.keyboard.down[k] = 1;
            input_State.mouse.dx = 3;
            input_State.mouse.dy = -2;
            input_State.mouse.buttons = 1;
            for (int32_t i = 0; i < kCmdQueueSize - 10; ++i) cmd_Queue(201 + i % 9, 0, i, 0, 0);
            missionclock_State.tick = tick;
            cmd_ProcessFrame(tick++);
            int32_t left = 0;
            cmd_QueueEntries(&left);
            sink += me.person_flags + left;
        }
    };
    auto walk = [&] {
        for (int32_t f = 0; f < kFrames; ++f) {
            const CommandDef* table = cmd_State.table;
            for (int16_t p : lists.held) sink += sys_State.keyboard.down[table[p].key & 0xFF] ? table[p].number : 0;
            for (int16_t p : lists.mouse)
                sink += (input_State.mouse.buttons & uint32_t(table[p].mouse)) ? table[p].number : 0;
            for (int16_t p : lists.joy) {
                const int32_t b = cmd_State.table[p].joy;
                sink += b && (input_State.joy.current[((b - 1) >> 5) & 3] >> ((b - 1) & 31) & 1) ? 1 : 0;
            }
            // The same entries queued and dispatched plainly: a flag check on the way in, the
            // gameplay gate on the way out, then the handler.
            GameCommand queue[kCmdQueueSize];
            int32_t n = 0;
            for (int32_t i = 0; i < kCmdQueueSize; ++i) {
                const uint32_t c = uint32_t(201 + i % 9);
                if (!(cmd_State.table[c].flags & CMDF_NOT_NETWORKED)) queue[n++] = {c, tick, i, 0, 0};
            }
            for (int32_t i = 0; i < n; ++i) {
                const CommandDef& r = cmd_State.table[queue[i].command];
                if ((r.flags & CMDF_GAMEPLAY) && (me.flags & DCB_DESTROYED)) continue;
                sink +=
                    def.inputCommand(&me, int32_t(queue[i].command), queue[i].param1, queue[i].param2, queue[i].param3);
            }
        }
    };
    bench::runPaired(state, frames, walk);
    benchmark::DoNotOptimize(sink);
    sys_State.active = 0;
    localperson_State.object = nullptr;
}
BENCHMARK(BM_CommandFrame)->Unit(benchmark::kMillisecond)->Iterations(30);

void BM_AddMessage(benchmark::State& state) {
    static FontHandle handle{nullptr, 1, 1};
    if (!handle.font) {
        GFont* font = ghw_FontCreate();
        fixtures::FontLayout layout = fixtures::blockFont(8, 12);
        layout.spacing = 3;
        const std::vector<uint8_t> file = fixtures::makeFont(layout);
        if (!font || ghw_FontLoad(font, file.data(), file.size()) != 0) {
            state.SkipWithError("no font");
            return;
        }
        handle.font = font;
    }
    console_State.messageFont = &handle;
    std::string text;
    while (text.size() < 119) text += "word" + std::to_string(text.size() % 97) + " ";
    text.resize(119);
    int64_t sink = 0;
    auto add = [&] {
        for (int32_t i = 0; i < kFrames; ++i) console_AddMessage(text.c_str(), 0xFFFFFFFFu, 930);
    };
    auto wrap = [&] {
        for (int32_t i = 0; i < kFrames; ++i) {
            char copy[128];
            std::memcpy(copy, text.c_str(), text.size() + 1);
            sink += font_WrapText(&handle, copy, 640, 0);
        }
    };
    bench::runPaired(state, add, wrap);
    benchmark::DoNotOptimize(sink);
    console_State.messageFont = nullptr;
}
BENCHMARK(BM_AddMessage)->Unit(benchmark::kMillisecond)->Iterations(30);

}  // namespace
