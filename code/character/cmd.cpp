/*
 * Turns key, mouse and joystick input into numbered commands, queues them with a tick and runs
 * those that are due. The input paths search the binding table and pass what they find to
 * cmd_Queue; cmd_ProcessFrame gathers the input first and then drains the queue through
 * cmd_Execute, which offers a command to one handler after another until one takes it. Queues,
 * hold counters, filters and binding lists share one state object. The lists store table positions
 * and depend on the control settings, so cmd_BuildBindingLists has to run again after either
 * changes.
 */
#include "character/cmd.h"

#include <cstring>

#include "character/cmd_game.h"
#include "character/cmdact.h"
#include "character/console.h"
#include "character/local_player.h"
#include "character/player.h"
#include "character/player_optics.h"
#include "character/rec.h"
#include "engine/input.h"
#include "engine/mission_clock.h"
#include "engine/sys.h"
#include "frontend/controls.h"
#include "net/netmode.h"
#include "platform/window.h"
#include "world/dcb.h"
#include "world/itemdef.h"
#include "world/local_person.h"

CmdState cmd_State;

namespace {

// The included list is expanded here as data and again below as compile-time checks. Commands that
// have only a number expand to nothing here because they have no record.
constexpr CommandDef kDefaults[kCommandDefaults] = {
#define CMD_RECORD(id, number, flags, category, textId, key, mouse, joy, modKey, modMouse, modJoy, display, name) \
    {number, flags, category, textId, key, mouse, joy, modKey, modMouse, modJoy, display, name},
#define CMD_NUMBER(id, number)
#include "character/cmd_table.inc"
#undef CMD_RECORD
#undef CMD_NUMBER
};

// True when `id` is the enumerator the name gives: "CMD_", then the name in capitals with an
// underscore where a lower-case letter or a digit meets a capital.
constexpr bool isEnumeratorOf(const char* id, const char* name) {
    auto lower = [](char c) { return c >= 'a' && c <= 'z'; };
    auto upper = [](char c) { return c >= 'A' && c <= 'Z'; };
    auto digit = [](char c) { return c >= '0' && c <= '9'; };
    // If the enumerator is shorter than expected, its terminating zero fails the comparison, so
    // the pointer never runs past the end.
    for (const char* p = "CMD_"; *p; ++p)
        if (*id++ != *p) return false;
    // "MoveUp2X" has to give CMD_MOVE_UP2_X: an underscore goes before U (after e) and before X
    // (after 2), but none before the digit. Two capitals in a row get none either.
    for (char previous = 0; *name; previous = *name++) {
        const char c = *name;
        if (upper(c) && (lower(previous) || digit(previous)) && *id++ != '_') return false;
        if (*id++ != (lower(c) ? char(c - 'a' + 'A') : c)) return false;
    }
    return *id == 0;
}

// True when a default record produces the number.
constexpr bool hasRecord(int32_t number) {
    for (const CommandDef& r : kDefaults)
        if (r.number == number) return true;
    return false;
}

// The table and the enum cannot drift: a named record's enumerator is its name's, and a command
// named after what it does has no record whose name it should take.
#define CMD_RECORD(id, number, flags, category, textId, key, mouse, joy, modKey, modMouse, modJoy, display, name) \
    static_assert(!name[0] || isEnumeratorOf(#id, name), #id " is not the enumerator of " name);
#define CMD_NUMBER(id, number) static_assert(!hasRecord(id), #id " has a record: name it after the record");
#include "character/cmd_table.inc"
#include "world/cheats.h"
#undef CMD_RECORD
#undef CMD_NUMBER

// The check values of the four hidden records' words (positions 134..137: commands 120..123).
constexpr uint32_t kHiddenWordCrc[4] = {0xB047983Cu, 0xCD3FF826u, 0xEAAC1B45u, 0x69AAD6CEu};

constexpr int32_t kJoyCounters = 25;  // 5 per button word, bits 0..4

// Cannot overflow as buildList fills it: each table position is added at most once.
struct BindingList {
    int16_t pos[kCommandSlots];
    int32_t count;
};

// The queues, the hold counters, the binding lists and the dispatch state.
struct CmdInput {
    GameCommand queue[kCmdQueueSize];
    int32_t queueHead;  // the waiting entries are queue[queueHead .. queueHead + queueCount)
    int32_t queueCount;
    // Entries from cmd_QueueNext wait here until moveNextFrameEntries puts them through cmd_Queue.
    GameCommand next[kCmdQueueSize];
    int32_t nextCount;
    // With 1, cmd_Queue refuses the commands whose record carries CMDF_FILTERED.
    int32_t filterMode;
    uint8_t categoryFilter;
    // Grows by 3 per tick while the key is down, stops at 255 and drops to 0 once it is up.
    uint8_t holdKey[256];
    int16_t holdJoy[kJoyCounters];
    // Marks keys seen in the event queue; a marked key that is no longer down has been released,
    // which is how key-up commands are found.
    uint8_t pressed[256];
    int32_t pressedCount;  // keys with their pressed byte set
    int32_t lastHoldTick;
    uint32_t axisMask;
    bool mouseCaptured;
    int32_t alternate;  // of the command being dispatched
    BindingList held, mouse, joy;
};
CmdInput g_cmd;

// Key 0 means unbound and is never down, so a record's key can be passed without testing it first.
bool keyDown(int32_t key) { return key > 0 && key < 256 && sys_State.keyboard.down[key] != 0; }
bool shiftHeld() { return keyDown(VK_SHIFT_KEY); }

// The joystick button (numbered from 1; 129..132 the hat) is down in the input layer's word.
bool joyDown(int32_t button) {
    if (button < 1 || button > JOY_BITS) return false;
    // Button 33 is bit 32, which is word 1, bit 0; the first hat direction, 129, is word 4, bit 0.
    const int32_t bit = button - 1;
    return (input_State.joy.current[bit >> 5] >> (bit & 31)) & 1u;
}

// The hold counter of a joystick button, -1 for buttons without one.
int32_t joyCounterIndex(int32_t button) {
    if (button < 1 || button > JOY_BITS) return -1;
    // Button 34 is word 1, bit 1 and uses counter 6; button 6 is bit 5 and has no counter.
    const int32_t bit = (button - 1) & 31, word = (button - 1) >> 5;
    return bit < 5 ? word * 5 + bit : -1;
}

// The record that produces command n, or null when position n holds another command.
const CommandDef* commandRecord(int32_t n) {
    // Looks at position n only and does not search, so a command whose record sits elsewhere
    // counts as having none until cmd_ArrangeTable has moved it.
    if (n < 0 || n >= kCommandSlots || cmd_State.table[n].number != n) return nullptr;
    return &cmd_State.table[n];
}

// The gunship's flying keys (help category 7) share W, A, S, D, Q and E with the soldier's.
constexpr uint8_t kPilotKeyCategory = 7;

// The local person flies: its input class is a vehicle's (the pilot's), not a soldier's.
bool localPersonFlies() {
    const DCB* p = localperson_State.object;
    if (!p || !p->def || !p->def->inputCommand) return false;
    for (const InputClass& row : itemdef_VehicleInputs())
        if (row.command == p->def->inputCommand) return true;
    return false;
}

// Categories 8 and 12 only under their own filter; every category under its filter when set. The
// flying keys queue their commands only while the local person flies.
bool categoryPasses(const CommandDef& r) {
    if (r.category == kPilotKeyCategory && !localPersonFlies()) return false;
    if ((r.category == 8 || r.category == 12) && g_cmd.categoryFilter != r.category) return false;
    return g_cmd.categoryFilter == 0 || r.category == g_cmd.categoryFilter;
}

// The record filter of the key paths.
bool recordPasses(const CommandDef& r) {
    const bool dead = cmdact_PlayerDead();
    if ((r.flags & CMDF_GAMEPLAY) && dead) return false;
    if ((r.flags & CMDF_DEAD_ONLY) && !dead) return false;
    // Release bindings are left to the loop over released keys in cmd_ProcessKeyEvents; letting
    // them through here would run them on the press as well.
    if (r.flags & CMDF_KEY_UP) return false;
    return categoryPasses(r);
}

// The alternate bit travels inside the command word, and runDueEntries splits it off again.
// CMDF_REVERSE sets it without Shift.
uint32_t withAlternate(const CommandDef& r) {
    return uint32_t(r.number) | ((shiftHeld() || (r.flags & CMDF_REVERSE)) ? kCmdAlternate : 0u);
}

bool mouseHeld(int32_t mask) { return mask && (input_State.mouse.buttons & uint32_t(mask)); }

// A modifier key held, a modifier mouse button held, or no modifier of either kind.
bool keyOrMouseModifierHolds(const CommandDef& r) {
    // When a record names both a key and a mouse button as modifiers, either one is enough.
    if (!r.modKey && !r.modMouse) return true;
    return (r.modKey && keyDown(r.modKey)) || mouseHeld(r.modMouse);
}

void addToList(BindingList& list, int32_t pos) { list.pos[list.count++] = int16_t(pos); }

// Every position that `wanted` accepts, those that `modified` calls modified first.
template <typename Wanted, typename Modified>
void buildList(BindingList& list, Wanted wanted, Modified modified) {
    // Two passes put the modified records first, so loops that stop at the first match prefer
    // modifier plus button over the plain binding of the same button. Records with number 0 are
    // empty and are left out.
    list.count = 0;
    for (int pass = 0; pass < 2; ++pass)
        for (int32_t i = 0; i < kCommandSlots; ++i) {
            const CommandDef& r = cmd_State.table[i];
            if (r.number && wanted(r) && modified(r) == (pass == 0)) addToList(list, i);
        }
}

// Bit 0x1000 << a stands for axis a, so 0x4000 is axis 2 and 0x8000 is axis 3. With both settings
// off the mask is 0xF3000; with only the third axis on it is 0xF7000.
uint32_t makeAxisMask() {
    uint32_t mask = fe_Controls.joyThirdAxis ? 0xFF000u : 0xFB000u;
    if (!fe_Controls.joyFourthAxis) mask &= ~0x8000u;
    return mask;
}

void raiseHoldCounters(int32_t now) {
    // A second call within the same tick must not add to the counters again.
    if (now == g_cmd.lastHoldTick) return;
    // Widened to 64 bits so the difference cannot overflow. If the clock has gone back the result
    // is negative, and held keys and buttons then keep their counts.
    const int64_t e = 3 * (int64_t(now) - g_cmd.lastHoldTick);
    g_cmd.lastHoldTick = now;
    // Saturating byte steps over the key table (the compiler turns this into vector code).
    const uint8_t step = uint8_t(e < 0 ? 0 : e > 255 ? 255 : e);
    const uint8_t* down = sys_State.keyboard.down;
    for (int32_t k = 0; k < 255; ++k) {
        const uint8_t h = g_cmd.holdKey[k];
        // The test comes before the addition so the byte cannot wrap: with a step of 9, a count of
        // 250 exceeds 246 and becomes 255.
        const uint8_t raised = uint8_t(h > 255 - step ? 255 : h + step);
        g_cmd.holdKey[k] = down[k] ? raised : 0;
    }
    for (int32_t i = 0; i < kJoyCounters; ++i) {
        // The inverse of joyCounterIndex: counter 6 is word 1, bit 1, which is button 34. These
        // counters stop at 511, not 255.
        const int32_t button = (i / 5) * 32 + (i % 5) + 1;
        if (!joyDown(button)) g_cmd.holdJoy[i] = 0;
        else if (e > 0) g_cmd.holdJoy[i] = int16_t(g_cmd.holdJoy[i] + e > 511 ? 511 : g_cmd.holdJoy[i] + e);
    }
}

// Passing tick 0 makes cmd_Queue stamp the current tick in place of the stored one. The tag keeps
// the entry out of the recording.
void moveNextFrameEntries() {
    const int32_t n = g_cmd.nextCount;
    g_cmd.nextCount = 0;
    for (int32_t i = 0; i < n; ++i)
        cmd_Queue(g_cmd.next[i].command, 0, g_cmd.next[i].param1, g_cmd.next[i].param2, kCmdNextFrameTag);
}

// Entries from the head that are due (all with tick 0).
int32_t dueCount(int32_t tick) {
    // Counting stops at the first later tick, so entries run strictly in queue order and a due one
    // waits behind one that is not due yet.
    if (tick == 0) return g_cmd.queueCount;
    int32_t n = 0;
    while (n < g_cmd.queueCount && g_cmd.queue[g_cmd.queueHead + n].tick <= tick) ++n;
    return n;
}

// Runs the due entries from the head; entries queued meanwhile for this tick run too (counting
// again once the counted ones are done gives what counting after each one would).
void runDueEntries(int32_t tick) {
    for (int32_t n = dueCount(tick); n != 0; n = dueCount(tick)) {
        for (; n > 0; --n) {
            // The entry is copied and taken off the queue before it runs, because its command may
            // queue more and cmd_Queue may then move or overwrite the array.
            const GameCommand e = g_cmd.queue[g_cmd.queueHead++];
            if (--g_cmd.queueCount == 0) g_cmd.queueHead = 0;
            cmd_Execute(int32_t(e.command & ~kCmdAlternate), e.param1, e.param2, e.param3,
                        (e.command & kCmdAlternate) ? 1 : 0);
        }
    }
}

void emptyQueues() { g_cmd.queueHead = g_cmd.queueCount = g_cmd.nextCount = 0; }

// Commands whose run opens the text line (chat, team chat, the operator's lines, the command
// prompt). A key that queues one ends the frame's reading of the key queue: the keys typed behind
// it stay queued and are read once the command has run, so they reach the line, not the game,
// however many of them one frame gathered.
bool opensTextLine(int32_t number) {
    switch (number) {
    case CMD_TALK:
    case CMD_STALK:
    case CMD_SYS:
    case CMD_TALKRED:
    case CMD_TALKBLUE:
    case CMD_COMMAND: return true;
    default: return false;
    }
}

// The per-frame handler of the local player's input class.
void playerFrame() {
    DCB* p = localperson_State.object;
    if (p && p->def && p->def->inputFrame) p->def->inputFrame(p);
}

bool mouseEventMatches(int event, const CommandDef& r) {
    // Continuous bindings of the three buttons are left to cmd_PollMouse, which queues them in
    // every frame the button is held. The wheel has no held state, so its bindings match here
    // whatever that flag says.
    const bool continuous = r.flags & CMDF_CONTINUOUS;
    switch (event) {
    case MOUSE_EV_LDOWN: return !continuous && (r.mouse & 1);
    case MOUSE_EV_RDOWN: return !continuous && (r.mouse & 2);
    case MOUSE_EV_MDOWN: return !continuous && (r.mouse & 0x10);
    case MOUSE_EV_RUP: return (r.mouse & 2) && (r.flags & CMDF_RIGHT_RELEASE);
    case MOUSE_EV_WHEEL_UP: return r.mouse & 0x400;
    case MOUSE_EV_WHEEL_DOWN: return r.mouse & 0x800;
    default: return false;
    }
}

}  // namespace

void cmd_LoadDefaultTable() {
    // Positions beyond the defaults get number 0, which the lookups treat as empty.
    std::memset(cmd_State.table, 0, sizeof cmd_State.table);
    std::memcpy(cmd_State.table, kDefaults, sizeof kDefaults);
    // Spreads each check value over the first four name bytes, low byte first, so these names are
    // not readable text.
    for (int32_t i = 0; i < 4; ++i)
        for (int32_t b = 0; b < 4; ++b) cmd_State.table[134 + i].name[b] = char(uint8_t(kHiddenWordCrc[i] >> (8 * b)));
}

// Swaps records until command n sits at position n, which commandRecord and cmd_Execute rely on.
// If position 1 holds command 5 and position 5 holds command 1, one swap settles both. A swap
// cannot disturb a record already in place, because the one fetched was at a position other than
// its own. When no record produces i, position i stays as it is.
void cmd_ArrangeTable() {
    for (int32_t i = 0; i < kCommandSlots; ++i) {
        const int32_t n = cmd_State.table[i].number;
        if (n < 0 || n >= kCommandSlots || n == i) continue;
        for (int32_t j = 0; j < kCommandSlots; ++j)
            if (cmd_State.table[j].number == i) {
                const CommandDef t = cmd_State.table[i];
                cmd_State.table[i] = cmd_State.table[j];
                cmd_State.table[j] = t;
                break;
            }
    }
}

// Returns the number of waiting entries, or 0 when the command was refused because the queue is
// full or a filter forbids it. Commands without a record skip the filters.
int32_t cmd_Queue(uint32_t command, int32_t tick, int32_t param1, int32_t param2, int32_t param3) {
    if (g_cmd.queueCount >= kCmdQueueSize) return 0;
    const int32_t number = int32_t(command & ~kCmdAlternate);
    if (const CommandDef* r = commandRecord(number)) {
        if (g_cmd.filterMode == 1 && (r->flags & CMDF_FILTERED)) return 0;
        if (server_IsNetworked() && (r->flags & CMDF_NOT_NETWORKED)) return 0;
    }
    if (tick == 0) tick = mission_tick;
    // When the used part touches the end of the array, the waiting entries slide to the front.
    // There is room because a full queue was refused above, so the head is past 0 here.
    if (g_cmd.queueHead + g_cmd.queueCount == kCmdQueueSize) {
        std::memmove(g_cmd.queue, g_cmd.queue + g_cmd.queueHead, sizeof(GameCommand) * size_t(g_cmd.queueCount));
        g_cmd.queueHead = 0;
    }
    const GameCommand& e = g_cmd.queue[g_cmd.queueHead + g_cmd.queueCount++] = {command, tick, param1, param2, param3};
    // Next-frame entries are not written: the weapon code queues them again on playback.
    if (number != CMD_DEBUG_DISPLAY && number != CMD_COMMAND && param3 != kCmdNextFrameTag) rec_WriteCommand(e);
    return g_cmd.queueCount;
}

// The tick and last parameter are ignored; they only keep the signature in line with cmd_Queue.
// Filters are applied when the entry is moved, and a full list drops it silently.
void cmd_QueueNext(uint32_t command, int32_t, int32_t param1, int32_t param2, int32_t) {
    if (g_cmd.nextCount >= kCmdQueueSize) return;
    g_cmd.next[g_cmd.nextCount++] = {command, mission_tick, param1, param2, 0};
}

void cmd_ProcessFrame(int32_t tick) {
    // Cleared before anything runs, so last frame's values do not carry over.
    cmdact_State.intent = 0;
    cmdact_State.nudge = 0;
    if (cmd_State.frameStart) cmd_State.frameStart();
    cmd_ProcessKeyEvents();
    // Recorded commands replace the mouse and joystick during playback; key events are still read.
    if (!rec_State.playing) {
        cmd_PollMouse();
        cmd_PollJoystick();
    }
    if (input_IsScrollLockOn()) cmd_Queue(CMD_MOVE_FORWARD, 0, 0, 1, 1);
    if (!console_IsInputActive()) cmd_PollHeldKeys();
    moveNextFrameEntries();
    // Runs after all input is gathered, so a command bound to this frame's input is carried out in
    // the same frame. Whatever the playback feed queues afterwards waits for a later run.
    runDueEntries(tick);
    if (rec_State.playing) rec_FeedPlayback(mission_tick);
    playerFrame();
}

// Handles released keys first and then the waiting key events. The hold counters are raised before
// either, since they are passed along as a parameter.
void cmd_ProcessKeyEvents() {
    raiseHoldCounters(mission_tick);
    const bool typing = console_IsInputActive() != 0;
    for (int32_t k = 0; k < 256 && g_cmd.pressedCount; ++k) {
        if (!g_cmd.pressed[k] || keyDown(k)) continue;
        g_cmd.pressed[k] = 0;
        --g_cmd.pressedCount;
        for (int32_t i = 0; i < kCommandSlots; ++i) {
            const CommandDef& r = cmd_State.table[i];
            // Only the first release binding of a key counts. While text is being typed the
            // release is still used up, but nothing is queued.
            if ((r.flags & CMDF_KEY_UP) && r.key == k) {
                if (!typing && r.number) cmd_Queue(withAlternate(r), 0, 0, g_cmd.holdKey[k], 0);
                break;
            }
        }
    }
    for (uint32_t ev = input_GetKey(); ev; ev = input_GetKey()) {
        const int32_t key = int32_t(ev & 0xFF);
        const int32_t character = int32_t((ev >> 8) & 0xFF);
        const uint32_t flags = ev >> 16;
        // Counts a key only when it was not marked yet, so auto-repeat does not inflate the count
        // that ends the release loop early.
        g_cmd.pressedCount += !g_cmd.pressed[key];
        g_cmd.pressed[key] = 1;
        // A fresh press starts at one tick's worth; a repeat event must not restart the count.
        if (!(flags & KEY_FLAG_REPEAT)) g_cmd.holdKey[key] = 3;
        // Asked again for each event, so a line opened or closed by an earlier key of this loop is
        // respected.
        if (console_IsInputActive()) {
            console_InputKey(character, key);
            continue;
        }
        if (cmd_PromptKey(key)) continue;
        // A binding whose modifier is held wins over the plain one for the same key. It is queued
        // without the alternate bit, so Shift can serve as the modifier without also reversing the
        // command.
        const CommandDef* hit = nullptr;
        for (int32_t i = 0; i < kCommandSlots && !hit; ++i) {
            const CommandDef& r = cmd_State.table[i];
            if (r.number && r.key == key && r.modKey && !(r.flags & CMDF_CONTINUOUS) && keyDown(r.modKey) &&
                recordPasses(r))
                hit = &r;
        }
        if (hit) {
            cmd_Queue(uint32_t(hit->number), 0, 0, g_cmd.holdKey[key], 0);
            if (opensTextLine(hit->number)) return;
            continue;
        }
        for (int32_t i = 0; i < kCommandSlots; ++i) {
            const CommandDef& r = cmd_State.table[i];
            if (!r.number || r.key != key || r.modKey || (r.flags & CMDF_CONTINUOUS) || !recordPasses(r)) continue;
            // The search goes on after this mismatch, so another record for the same key can still
            // take the event.
            if ((r.flags & CMDF_EXTENDED) && !(flags & KEY_FLAG_EXTENDED)) continue;
            cmd_Queue(withAlternate(r), 0, 0, g_cmd.holdKey[key], 0);
            if (opensTextLine(r.number)) return;
            break;
        }
    }
}

// Queues every continuous binding whose key is down, without stopping at the first. The dead and
// gameplay rules are left to cmd_Execute.
void cmd_PollHeldKeys() {
    for (int32_t i = 0; i < g_cmd.held.count; ++i) {
        const CommandDef& r = cmd_State.table[g_cmd.held.pos[i]];
        if (!keyDown(r.key)) continue;
        if ((r.flags & CMDF_ALT_HELD) && !keyDown(VK_MENU_KEY)) continue;
        if (!categoryPasses(r)) continue;
        // The hold time is scaled by 4, so a fresh press gives 12 and the longest hold 1020.
        cmd_Queue(uint32_t(r.number), 0, 0, 4 * g_cmd.holdKey[r.key], 0);
    }
}

void cmd_PollMouse() {
    if (!fe_Controls.mouseEnabled || !sys_State.active || !g_cmd.mouseCaptured || cmdact_State.commandMap) return;
    int32_t dx = input_State.mouse.dx, dy = input_State.mouse.dy;
    if (!fe_Controls.invertMouse) dy = -dy;
    // Together with the division by 65536 this makes a mouseScale of 32 one unit per count. At
    // zoom 4 the scale drops to 16384, and a move of 10 gives 2 because the division truncates
    // towards zero.
    int64_t scale = int64_t(fe_Controls.mouseScale) * 2048;
    if (optics_IsActive() && player_IsSightedIn() && !cmdact_State.binocularsInUse) {
        const int32_t zoom = player_GetZoomLevel();
        if (zoom > 0) scale /= zoom;
    }
    const int32_t y = int32_t((int64_t(dy) * scale) / 65536), x = int32_t((int64_t(dx) * scale) / 65536);
    auto usable = [](const CommandDef& r) { return categoryPasses(r) && keyOrMouseModifierHolds(r); };
    if (x || y) {
        // The first usable record takes the movement. As modified records come first in the list,
        // a held modifier diverts it from the plain binding. A record with both axis flags gets
        // the sideways value here.
        for (int32_t i = 0; i < g_cmd.held.count; ++i) {
            const CommandDef& r = cmd_State.table[g_cmd.held.pos[i]];
            if ((r.flags & CMDF_MOUSE_Y) && usable(r)) {
                cmd_Queue(uint32_t(r.number), 0, (r.flags & CMDF_MOUSE_X) ? x : y, 0, 0);
                break;
            }
        }
        for (int32_t i = 0; i < g_cmd.held.count; ++i) {
            const CommandDef& r = cmd_State.table[g_cmd.held.pos[i]];
            if ((r.flags & CMDF_MOUSE_X) && usable(r)) {
                cmd_Queue(uint32_t(r.number), 0, x, 0, 0);
                break;
            }
        }
    }
    // Every held button binding is queued each frame, with no hold time in its parameters.
    for (int32_t i = 0; i < g_cmd.held.count; ++i) {
        const CommandDef& r = cmd_State.table[g_cmd.held.pos[i]];
        if (mouseHeld(r.mouse) && usable(r)) cmd_Queue(uint32_t(r.number), 0, 0, 0, 0);
    }
}

int cmd_OnMouseEvent(int event, uint32_t value) {
    // While the command map is open it gets left presses and moves, and right and middle presses
    // are swallowed. The wheel and the right release still reach the bindings.
    if (cmdact_State.commandMap) {
        if (event == MOUSE_EV_LDOWN || event == MOUSE_EV_MOVE) cmdgame_State.game.mapMouse(event, value);
        if (event == MOUSE_EV_LDOWN || event == MOUSE_EV_MOVE || event == MOUSE_EV_RDOWN || event == MOUSE_EV_MDOWN)
            return 0;
    }
    if (fe_IsIngameMenuOpen()) return 0;
    // Runs in addition to the bindings: the same press goes on to the loop below.
    if (event == MOUSE_EV_RDOWN && !cmdact_State.binocularsInUse) cmdact_RightPress();
    for (int32_t i = 0; i < g_cmd.mouse.count; ++i) {
        const CommandDef& r = cmd_State.table[g_cmd.mouse.pos[i]];
        if (!keyOrMouseModifierHolds(r) || !mouseEventMatches(event, r)) continue;
        cmd_Queue(withAlternate(r), 0, 0, 0, 0);
        break;
    }
    return 0;
}

// Reading the device is kept apart from mapping, so cmd_MapJoystick can work on whatever state the
// input layer holds.
void cmd_PollJoystick() {
    if (!fe_Controls.joyEnabled) return;
    input_PollDevices();
    cmd_MapJoystick();
}

void cmd_MapJoystick() {
    for (int32_t i = 0; i < g_cmd.joy.count; ++i) {
        const CommandDef& r = cmd_State.table[g_cmd.joy.pos[i]];
        if (r.category == kPilotKeyCategory && !localPersonFlies()) continue;
        // A key modifier and a joystick modifier must both hold here, unlike the key and mouse
        // pair, where one is enough.
        if (r.modKey && !keyDown(r.modKey)) continue;
        if (r.modJoy && !joyDown(r.modJoy)) continue;
        if (r.flags & g_cmd.axisMask) {
            // Only the first matching axis that is off centre is used. Flag 0x2000 selects axis 1,
            // and joyInvert holds the settings of axes 1..3 at indices 0..2.
            for (int32_t a = 0; a < 8; ++a) {
                if (!(r.flags & g_cmd.axisMask & (0x1000u << a)) || input_State.joy.axis[a] == 0) continue;
                int32_t v = input_State.joy.axis[a];
                if (a >= 1 && a <= 3 && fe_Controls.joyInvert[a - 1]) v = -v;
                cmd_Queue(uint32_t(r.number), 0, v, 0, 0);
                break;
            }
        }
        if (r.joy && joyDown(r.joy)) {
            const int32_t c = joyCounterIndex(r.joy);
            // A continuous binding queues every frame while the button is down; any other needs an
            // untaken press, so holding the button does not repeat it. Buttons without a counter
            // report 0.
            if (r.flags & CMDF_CONTINUOUS) {
                cmd_Queue(uint32_t(r.number), 0, 0, c >= 0 ? g_cmd.holdJoy[c] : 0, 0);
            } else {
                if (input_TakeJoyPress(r.joy - 1))
                    cmd_Queue(uint32_t(r.number), 0, 0, c >= 0 ? g_cmd.holdJoy[c] : 0, 0);
            }
        }
    }
}

int32_t cmd_Execute(int32_t command, int32_t param1, int32_t param2, int32_t param3, int32_t alternate) {
    if (command < 0 || command >= kCommandSlots) return 0;
    CommandDef* slot = &cmd_State.table[command];
    // If the position holds another command, its flags say nothing about this one, so the checks
    // are skipped and the command goes straight to the handlers.
    const bool own = slot->number == command;
    const bool dead = cmdact_PlayerDead();
    if (own) {
        if ((slot->flags & CMDF_GAMEPLAY) && dead) return 0;
        if ((slot->flags & CMDF_DEAD_ONLY) && !dead) return 0;
        // This changes the table record itself, so the start delay no longer holds that command
        // back until its flags are set again.
        if (command == CMD_NO_START_DELAY || slot->category == 8) slot->flags &= ~CMDF_START_DELAY;
    }
    const uint32_t flags = own ? slot->flags : 0;
    if ((flags & CMDF_START_DELAY) && cmdgame_State.game.startDelay() != 0) return 0;
    if ((flags & CMDF_GAMEPLAY) && mission_paused) return 0;
    // After the mission has ended, gameplay commands pass only outside a network game and only
    // with the pass-through mark.
    if ((flags & CMDF_GAMEPLAY) && mission_gameover && (server_IsNetworked() || param3 != kCmdPassThrough)) return 0;
    if ((flags & CMDF_SINGLE_ONLY) && server_IsNetworked()) return 0;
    // Saved and restored so that a command executed from within a handler does not leave its own
    // value behind for the outer one.
    const int32_t savedAlternate = g_cmd.alternate;
    g_cmd.alternate = alternate;
    // The order decides who sees a command first: menus, then the filter, then the local person's
    // class, and last the system commands. A nonzero result ends the chain.
    int32_t taken = cmdgame_State.game.farpMenuInput(command, param1, param2, param3, alternate);
    if (!taken) taken = cmdgame_State.game.squadMenuInput(command, param1, param2, param3, alternate);
    if (!taken) taken = cmdgame_State.game.cineFilter(command, param1, param2, param3, alternate);
    DCB* p = localperson_State.object;
    if (!taken && p && p->def && p->def->inputCommand) taken = p->def->inputCommand(p, command, param1, param2, param3);
    if (!taken) taken = cmdact_SystemCommand(command, param1, param2, param3, alternate);
    g_cmd.alternate = savedAlternate;
    return taken;
}

int32_t cmd_CurrentAlternate() { return g_cmd.alternate; }

// Drops everything gathered so far. Clearing the pressed marks also means that keys let go
// afterwards do not produce release commands.
void cmd_FlushInput() {
    emptyQueues();
    input_FlushKeys();
    input_ClearKeyTable();
    std::memset(g_cmd.pressed, 0, sizeof g_cmd.pressed);
    g_cmd.pressedCount = 0;
    if (sys_State.active && g_cmd.mouseCaptured) {
        // The move is read right after centring and then zeroed, so the jump of the cursor does
        // not turn the view.
        sys_CenterCursor();
        sys_ReadMouseMove();
        input_SetMouseMove(0, 0);
    }
}

void cmd_Reset() {
    // The frame hook is set from outside and has to survive the reset of the state that holds it.
    void (*const frameStart)() = cmd_State.frameStart;
    cmd_State = CmdState{};
    cheat_Reset();
    cmd_State.frameStart = frameStart;
    g_cmd = CmdInput{};
    // The table is back in default order and the binding lists are empty, so cmd_ArrangeTable and
    // cmd_BuildBindingLists are needed before bindings work in full.
    cmd_LoadDefaultTable();
}

void cmd_BuildBindingLists() {
    // Set first because the joystick list below selects its records by this mask.
    g_cmd.axisMask = makeAxisMask();
    buildList(
        g_cmd.held, [](const CommandDef& r) { return (r.flags & CMDF_CONTINUOUS) != 0; },
        [](const CommandDef& r) { return r.modKey || r.modMouse || r.modJoy; });
    buildList(
        g_cmd.mouse, [](const CommandDef& r) { return r.mouse || (r.flags & (CMDF_MOUSE_X | CMDF_MOUSE_Y)); },
        [](const CommandDef& r) { return r.modKey || r.modMouse; });
    buildList(
        g_cmd.joy,
        [](const CommandDef& r) {
            // The four hat directions are listed only when the hat is enabled; other buttons are
            // listed regardless.
            const bool hat = r.joy >= 129 && r.joy <= 132;
            return (r.joy && (!hat || fe_Controls.joyHat)) || (r.flags & g_cmd.axisMask);
        },
        [](const CommandDef& r) { return r.modKey || r.modJoy; });
}

void cmd_MissionStart() {
    g_cmd.filterMode = 0;
    g_cmd.categoryFilter = 0;
    sys_SetMouseHandler(cmd_OnMouseEvent);
    // Without this the first frame would add the ticks since the last count to keys already held.
    g_cmd.lastHoldTick = mission_tick;
    // Has to come before the centring below, which depends on the capture flag set here.
    cmd_ClipCursor();
    console_ClearMessages();
    input_FlushKeys();
    input_ClearKeyTable();
    emptyQueues();
    std::memset(g_cmd.pressed, 0, sizeof g_cmd.pressed);
    g_cmd.pressedCount = 0;
    std::memset(g_cmd.holdKey, 0, sizeof g_cmd.holdKey);
    std::memset(g_cmd.holdJoy, 0, sizeof g_cmd.holdJoy);
    if (sys_State.active && g_cmd.mouseCaptured) {
        sys_CenterCursor();
        sys_ReadMouseMove();
    }
    console_MissionStart();
    // Rebuilt at each mission start, which picks up bindings and control settings changed since
    // the last one.
    cmd_BuildBindingLists();
    cmdact_MissionStart();
}

void cmd_SetFilterMode(int32_t mode) { g_cmd.filterMode = mode; }
void cmd_SetCategoryFilter(uint8_t category) { g_cmd.categoryFilter = category; }

// Replaces only the inputs and flags; number, category and name stay. The lists are not rebuilt
// here, so a new mouse, joystick or continuous binding takes effect after cmd_BuildBindingLists.
void cmd_SetBinding(int32_t index, const CommandBinding& binding) {
    if (index < 0 || index >= kCommandSlots) return;
    CommandDef& c = cmd_State.table[index];
    c.flags = binding.flags;
    c.key = binding.key;
    c.modKey = binding.modKey;
    c.mouse = binding.mouse;
    c.modMouse = binding.modMouse;
    c.joy = binding.joy;
    c.modJoy = binding.modJoy;
}

void cmd_SetFrameStart(void (*frameStart)()) { cmd_State.frameStart = frameStart; }

bool cmd_IsBindingHeld(int32_t position) {
    if (position < 0 || position >= kCommandSlots) return false;
    const CommandDef& r = cmd_State.table[position];
    // The mask 0x13 keeps the left, right and middle buttons and drops the wheel bits, which
    // cannot be held. Modifiers are not considered.
    return keyDown(r.key) || mouseHeld(r.mouse & 0x13) || (r.joy && joyDown(r.joy));
}

void cmd_ClipCursor() {
    // Headless runs have no window: nothing is confined and the mouse stays uncaptured.
    if (!sys_State.window) return;
    g_cmd.mouseCaptured = plat_WindowConfineMouse(sys_State.window, 640, 480);
}

void cmd_SetMouseCaptured(bool captured) { g_cmd.mouseCaptured = captured; }

void cmd_CloseOverlays() {
    CmdActState& a = cmdact_State;
    // Tested before the flags are cleared, since the test reads commandMap.
    if (a.commandMap || cmdgame_State.game.mapMode() == 2) cmdact_SetMapMode(0);
    a.quitPrompt = a.commandMap = a.helpPage = a.mapHelpPage = a.scorePage = a.briefing = 0;
    a.objectives = a.recentMessages = a.emoteMenu = 0;
}

// The pointer leads into the live queue and is good only until entries are queued or run. The
// count may be null.
const GameCommand* cmd_QueueEntries(int32_t* count) {
    if (count) *count = g_cmd.queueCount;
    return g_cmd.queue + g_cmd.queueHead;
}

uint32_t cmd_AxisMask() { return g_cmd.axisMask; }

// The table holds its defaults from the start; start-up arranges it.
static const bool g_tableLoaded = (cmd_LoadDefaultTable(), true);
