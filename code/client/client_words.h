// The client's handlers of four server messages that carry words for one person or player: a
// dialog line to play (0x24), a person's tag text (0x2e), a team mate's map marker (0x30) and the
// roster timer list (0x49) whose timers the client counts down once a second.
#pragma once

#include <cstdint>

struct DCB;

constexpr int32_t kClientTagTextMax = 30;

// What the client needs of the mission above it (installed by the program; may be null).
struct ClientWordHooks {
    // Plays line `line` of the named dialog in the voice of the character class; 1 when it exists.
    int32_t (*playDialog)(int32_t charClass, const char* name, int32_t line);
};

struct ClientTimerEntry {
    DCB* person;   // null: none
    int32_t slot;  // the roster entry's slot
};

struct CliwordsState {
    ClientTimerEntry timers[51];
    int32_t timerCount;  // 0: no list
    ClientWordHooks hooks;
};
extern CliwordsState cliwords_State;
// No timer list; keeps the hooks.
void cliwords_Reset();

void client_OnDialog(void* ctx, const uint8_t* p, int n);     // 0x24 {string dialog; s16 line}
void client_OnTagText(void* ctx, const uint8_t* p, int n);    // 0x2e {s16 person; text}
void client_OnMapMarker(void* ctx, const uint8_t* p, int n);  // 0x30 {string; s32 a, b, c; s16 sender}
void client_OnTimerList(void* ctx, const uint8_t* p, int n);  // 0x49 {byte n; n {byte slot; s16 person}}
// Once a second: every non-zero timer of an in-use roster entry of the list whose entry has a
// person loses one.
void client_CountDownTimers();
