// Game commands: the 768-position command table that binds keys, mouse and joystick to numbered
// commands, the queue of commands stamped with game ticks, the once-a-frame processing of the
// inputs and the dispatcher that runs one command through its gates and the handlers.
//
// Every input a running mission takes becomes a `GameCommand`; a recording is the stream of
// queued commands (rec.h). Key codes are Windows virtual-key codes as the input layer gives them.
#pragma once

#include <cstdint>

#include "terrain/cmd_flags.h"

// Flag bits of a command record.
enum : uint32_t {
    CMDF_GAMEPLAY = 0x00000001,     // refused while dead, paused or after the mission ended
    CMDF_CONTINUOUS = 0x00000004,   // fires every frame while held, never from the key event
    CMDF_SINGLE_ONLY = 0x00000010,  // refused by the dispatcher in a networked game
    CMDF_DEAD_ONLY = 0x00000040,
    CMDF_ALT_HELD = 0x00000080,     // continuous key fires only while Alt is held
    CMDF_EXTENDED = 0x00000100,     // key event must carry the extended-key attribute
    CMDF_REVERSE = 0x00000200,      // queued with the alternate bit
    CMDF_START_DELAY = 0x00000400,  // refused while the multiplayer start delay runs
    CMDF_JOY_AXES = 0x000FF000,     // joystick axis 1..8: 0x1000 << (axis - 1)
    CMDF_MOUSE_X = 0x00100000,
    CMDF_MOUSE_Y = 0x00200000,
    CMDF_RIGHT_RELEASE = 0x00400000,
    CMDF_KEY_UP = 0x00800000,    // fires on key release only
    CMDF_FILTERED = 0x01000000,  // refused by the queue while the filter mode is 1
    CMDF_NOT_NETWORKED = 0x02000000,
    CMDF_REMAPPABLE = 0x04000000,
};

// The command numbers, one enumerator a row of cmd_table.inc: the default records' names made C
// names, and the commands no default record produces (cmd_table.inc says how the names are made).
enum CommandNumber : int32_t {
#define CMD_RECORD(id, number, ...) id = number,
#define CMD_NUMBER(id, number) id = number,
#include "character/cmd_table.inc"
#undef CMD_RECORD
#undef CMD_NUMBER
};

// One position of the command table. The key, mouse, joystick and modifier fields are the live
// bindings; the key-mapping screens overwrite them.
struct CommandDef {
    int16_t number;  // the command this record produces; 0 in an empty position
    uint32_t flags;
    uint8_t category;  // 8 and 12 fire only while the category filter equals them
    uint32_t textId;   // key-help text: category x 1000 + n
    int16_t key;       // virtual-key code, 0 none
    int16_t mouse;     // 1 left, 2 right, 0x10 middle, 0x400 / 0x800 the wheel directions
    uint8_t joy;       // joystick button from 1; 129..132 the hat directions; 0 none
    int16_t modKey;
    int16_t modMouse;
    uint8_t modJoy;
    char display[40];  // first character a marker, "!" or "|"
    char name[33];     // console word; the hidden records hold a CRC-32 in the first 4 bytes
};

constexpr int32_t kCommandSlots = 768;
constexpr int32_t kCommandDefaults = 156;

struct CmdState {
    CommandDef table[kCommandSlots] = {};
    // Called first in each command frame: clears the inputs of the control record the commands of
    // the player's input class write (installed by the program; it outlives cmd_Reset).
    void (*frameStart)() = nullptr;
};
extern CmdState cmd_State;

// One queue entry (and one 20-byte record of a recording).
struct GameCommand {
    uint32_t command;  // bits 0..30 the number, bit 31 the alternate bit
    int32_t tick;      // due at or after this game tick
    int32_t param1, param2, param3;
};
constexpr uint32_t kCmdAlternate = 0x80000000u;
constexpr int32_t kCmdQueueSize = 32;
// param3 of entries moved from the next-frame queue.
constexpr int32_t kCmdNextFrameTag = static_cast<int32_t>(0xFFFFEEEEu);
// param3 that lets a gameplay command through after the mission has ended; the end-of-mission
// sequence puts it on its commands, nobody else does.
constexpr int32_t kCmdPassThrough = 0x5E0FF1D5;

// Restores the default table (positions 0..155 as shipped, the rest empty), unarranged.
void cmd_LoadDefaultTable();
// Start-up: moves every record to the position of its number where that position's record has
// another number (the first record of a number found wins).
void cmd_ArrangeTable();

// Appends to the main queue (tick 0: now). The new number of entries, or 0 when refused or full.
int32_t cmd_Queue(uint32_t command, int32_t tick, int32_t param1, int32_t param2, int32_t param3);
// Appends to the next-frame queue (at most 32).
void cmd_QueueNext(uint32_t command, int32_t ignored, int32_t param1, int32_t param2, int32_t ignored2);
// The mission frame's command step, in this order: clear the frame's intents, keys, mouse and
// joystick (not during playback), Scroll Lock running, held keys, the next-frame entries, the due
// entries, the playback, the player's per-frame input.
void cmd_ProcessFrame(int32_t tick);
// Runs one command through the gates and handlers; non-zero when a handler took it.
int32_t cmd_Execute(int32_t command, int32_t param1, int32_t param2, int32_t param3, int32_t alternate);
// The alternate bit of the command being dispatched, for the handlers whose signature lacks it.
int32_t cmd_CurrentAlternate();

void cmd_ProcessKeyEvents();
void cmd_PollHeldKeys();
void cmd_PollMouse();
void cmd_PollJoystick();
// The joystick list against the input layer's current axes and buttons (the poll's second half).
void cmd_MapJoystick();
// The mouse listener: 1 movement, 2 left down, 8 right down, 16 right up, 32 middle down, 256 and
// 512 the wheel.
int cmd_OnMouseEvent(int event, uint32_t value);

// Empties both queues, the key queue and table and the pressed bytes; re-centres a captured mouse.
// The mission start, the loadout window's close and the arming point's menu after each command
// call it; the bindings stay as the person set them.
void cmd_FlushInput();
// Restores the module's start state (tests): no cheats, no shake, the default table (unarranged),
// empty queues and binding lists, nothing held, the mouse not captured.
void cmd_Reset();
// Mission start: filter mode 0, the mouse listener, the hold clock, the axis mask, the cursor
// clip, the message areas, the binding lists, the chat history and the prompt letters.
void cmd_MissionStart();
void cmd_SetFilterMode(int32_t mode);
// The category filter (0 all); the refuelling-point menu sets 8 while it is open.
void cmd_SetCategoryFilter(uint8_t category);
// The live bindings of one table position, as a profile or the key-mapping screens give them.
struct CommandBinding {
    uint32_t flags;
    int16_t key, modKey;
    int16_t mouse, modMouse;
    uint8_t joy, modJoy;
};
// Binds table position `index` (0..767; another index is ignored).
void cmd_SetBinding(int32_t index, const CommandBinding& binding);
// Installs the call that opens each command frame (see CmdState::frameStart).
void cmd_SetFrameStart(void (*frameStart)());
// True while the key, a mouse button or the joystick button of the record at `position` is held.
bool cmd_IsBindingHeld(int32_t position);
// Confines the mouse to the 640 x 480 screen; the mouse counts as captured when the window holds it.
void cmd_ClipCursor();
// The capture state for runs without a window (tools and tests drive the mouse themselves).
void cmd_SetMouseCaptured(bool captured);
// Switches off every full-screen overlay that commands toggle.
void cmd_CloseOverlays();
// Rebuilds the held, mouse and joystick lists from the table and the controller settings.
void cmd_BuildBindingLists();

// The waiting entries of the main queue, oldest first.
const GameCommand* cmd_QueueEntries(int32_t* count);
// The tick the last due-entry count was taken at; the joystick axis mask in use.
uint32_t cmd_AxisMask();
