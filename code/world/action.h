// The action table: named records of timing, animation, sounds and particle that object and weapon
// states run. (Stand-in until the action table exists: records hold a name, a function, two delays,
// an animation name and a particle point name; an "action" block's lines other than its opening
// and its "end" are skipped.)
#pragma once

#include <cstdint>

struct TokenLine;
struct SndTrigSet;

using ActionFn = int32_t (*)(void* user);

struct ActionDef {
    char name[32];
    ActionFn fn;           // null or action_Null: none of its own
    int32_t startDelay;    // ticks, -1 = from the animation
    int32_t endDelay;      // ticks, -1 = from the animation
    char animName[32];     // empty: no animation
    char particlePoint[16];
    uint8_t worldPoint;    // 1-based model point numbers, 0 = none
    uint8_t viewPoint;
    SndTrigSet* startSound;
    SndTrigSet* endSound;
};

constexpr int32_t kActionMax = 1024;

// The generic action function: sounds and particle only.
int32_t action_Null(void* user);
// The first record with the name in any case, or null.
ActionDef* action_FindByName(const char* name);
// A record with no name, or null when the table is full.
ActionDef* action_FindFree();
// Empties a record: no name, no function, delays -1.
void action_Clear(ActionDef* action);
// Names a record (cut to 31 characters); the name then finds it.
void action_SetName(ActionDef* action, const char* name);
// One line of an "action" block (from its opening line to its "end"), for the named owner; 1 when
// the line closed the block.
int32_t action_ParseKeyword(const TokenLine* line, int32_t lineNumber, const char* owner);
// The record the last opening line made, or null.
ActionDef* action_GetCurrent();
// Empties the whole table.
void action_ClearAll();
