// The action table: the named steps of weapons and pickups (fire, reload, switch, pick up,
// respawn). A record binds one of a fixed set of action functions and adds sound sets, a particle
// effect with the model point it starts at, delays, an animation name and a model control register
// swung once across its range. Records are defined by "action" ... "end" blocks inside the weapon
// and powerup definition files; a record keeps its place for the whole run, so the pointers that
// definitions hold stay valid when a block of the same full name is read again.
#pragma once

#include <cstdint>
#include <span>

#include "engine/util.h"

struct TokenLine;
struct SndTrigSet;
struct InventorySlot;
struct DCB;
struct ActionDef;
struct EffectSpawn;
struct WeaponDef;
struct ModelPoint;
class ParticleSystem;

// Every action function takes (action, weapon slot or null, object) and returns an integer.
using ActionFn = int32_t (*)(ActionDef* action, InventorySlot* slot, DCB* object);
using ActionParticleCallback = void (*)(ParticleSystem* effect, void* value);

struct ActionDef {
    ActionFn fn;             // never null once cleared: action_Null by default
    uint32_t params;         // packed parameters of the "function" line
    SndTrigSet* startSound;  // "soundset"
    SndTrigSet* endSound;    // "soundsetend"
    int16_t particle;        // 1-based effect handle, 0 none
    int32_t animId;          // -1; the weapon code keeps the animation id of `animName` here
    int32_t ctrlReg;         // model control register, 0 none
    int32_t ctrlRegStep;     // change per frame of the register swing (8192)
    int32_t startDelay;      // "delaystart": steps, -1 = from the animation
    int32_t endDelay;        // "delay" / "delayend": steps, -1 = from the animation
    uint8_t viewPoint;       // 1-based point on the first-person weapon model, 0 none
    uint8_t worldPoint;      // the same on the third-person model
    char animName[64];
    char name[64];           // owner name, "_", action name
    char particlePoint[18];  // "particleuserpoint"
};

constexpr int32_t kActionMax = 512;
constexpr int32_t kActionFuncCount = 15;
constexpr int32_t kActionSwingMax = 30;
constexpr int32_t kActionDefaultStep = 8192;

struct ActionFuncEntry {
    const char* name;
    ActionFn fn;
    int32_t minParams;
};
// The action functions in their fixed order ("null" first).
std::span<const ActionFuncEntry, kActionFuncCount> action_Funcs();

struct ActionState {
    // Where the parser's error lines go (the error log unless replaced).
    int (*log)(const char* line) = util_ErrLog;
};
extern ActionState action_State;
// Restores the start state of the record (the error log as the parser's output).
void action_Reset();

// The base action: swings the control register, plays the sound sets from the object, starts the
// particle and warms a firing slot. 0.
int32_t action_Null(ActionDef* action, InventorySlot* slot, DCB* object);

// The record with that full name (any case), or null.
ActionDef* action_FindByName(const char* name);
// The first record with an empty name, or null when all 512 are used.
ActionDef* action_FindFree();
// Zeroes a record and sets the defaults (function "null", animation id -1, step 8192).
void action_Clear(ActionDef* action);
// Names a record (cut to 63 characters); the name then finds it.
void action_SetName(ActionDef* action, const char* name);
// The record of that name, cleared first when clearFound; else a free record cleared and given the
// name: what action_FindByName, action_FindFree, action_Clear and action_SetName do in turn, with
// one hash of the name. Null when the name is not found and every record is used.
ActionDef* action_Claim(const char* name, bool clearFound);
// The line callback of the owner files while an action is open or when the line opens one (null
// line: end of file). 0 to go on, 1 to stop reading the file (an error, logged).
int32_t action_ParseKeyword(const TokenLine* line, int32_t lineNumber, const char* owner);
// The record being defined, null when no action is open.
ActionDef* action_GetCurrent();
// Empties the whole table and the swing list (tests, tools and every mission that reads its
// weapons anew).
void action_ClearAll();
// Ends every running control-register swing and keeps the table: a restart in place keeps its
// weapons and their actions.
void action_EndSwings();

// Starts the action's control-register swing only.
int32_t action_Queue(ActionDef* action, InventorySlot* slot, DCB* object);
// The start or end sound set from the object: at its position for the local player's object,
// else at `point` (the object's position when null).
void action_PlaySoundSet(ActionDef* action, InventorySlot* slot, DCB* object, const int32_t* point);
void action_PlaySoundSetEnd(ActionDef* action, InventorySlot* slot, DCB* object, const int32_t* point);
// Starts the action's particle at its model point; with a callback the slot keeps the handle.
void action_SpawnParticle(ActionDef* action, InventorySlot* slot, DCB* object, ActionParticleCallback callback);
// Fills the request's position and direction for the action's particle; the model point used or
// null (then the object's position).
const ModelPoint* action_GetParticlePoint(EffectSpawn* request, DCB* object, const ActionDef* action,
                                          const WeaponDef* weapon);
// Advances every control-register swing by one frame.
void action_UpdateActive();
// Swings in use (tests and tools).
int32_t action_ActiveCount();
