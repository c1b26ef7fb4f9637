// Doors, shooting targets and elevators. A door is an animated element (world/element.h) that an
// object's "door" class opens, closes and toggles; a "target" turns a hit on a part into a toggle
// of the matching element (targets fall and rise); the world tick steps every element; "ele0" is a
// lift platform that rises while something rides it.
//
// Class-state words used: word 0 the door mask (bit i: door i is meant by the next toggle), word 2
// the first element slot (kDoorSlotWord). The elevator keeps its travel offset above its lowest
// position in heading, its motion in orders (0 down, 1 stopped, 2 up) and the motion of the
// previous step in goal_id.
#pragma once

#include <cstdint>

struct DCB;
struct SndTrigSet;

enum : int32_t { DOOR_CLOSED = 0, DOOR_OPENING = 1, DOOR_OPEN = 2, DOOR_CLOSING = 3 };
enum : int32_t { LIFT_DOWN = 0, LIFT_STOPPED = 1, LIFT_UP = 2 };

constexpr int32_t kDoorMaskWord = 0;
constexpr int32_t kDoorDecideSteps = 1920;
constexpr int32_t kLiftDecideHost = 62;
constexpr int32_t kLiftDecideClient = 15;
constexpr int32_t kLiftStep = 1024;    // 1/64 unit a step
constexpr int32_t kLiftTop = 0x7FFFF;  // a rising lift stops once its offset passes this

// Where door and lift state and sounds go; tests replace them. By default the network calls of the
// multiplayer game and world sound's distance-delayed play.
struct DoorOutputs {
    void (*hostSend)(DCB* object, int32_t door);
    void (*clientReport)(DCB* object, int32_t door);
    int (*playSound)(SndTrigSet* set, const int32_t* position, const DCB* source);
};
struct DoorState {
    // Tests replace the entries; at start the real ones, set in door.cpp.
    DoorOutputs outputs;
};
extern DoorState door_State;
// Restores the start state of the record: the real outputs.
void door_Reset();

// The "door" event: 7 opens, 8 closes, 6 toggles the doors of the mask; every door acted on is
// reported; any event schedules the next decision 1920 steps on.
int32_t class_door_event(DCB* object, int32_t event, int32_t param);
// The "target" event: a hit of kind n on a closed door n becomes a toggle of door n - first door;
// then as the door event.
int32_t class_target_event(DCB* object, int32_t event, int32_t param);
// True when the object has doors and its first one is fully open.
bool class_IsDoorOpen(const DCB* object);
// Binds the door drawer and matrices to the definition's model.
void class_door_think(DCB* object);
// The "ele0" event: schedules the next decision (62 steps on the host, 15 on a client).
int32_t class_ele0_event(DCB* object, int32_t event, int32_t param);
// Folds every element in use into a digest: slot, owner index, door number, state and position,
// as little-endian int32.
uint32_t world_DoorDigest(uint32_t crc);
// Elements in use in each state (closed, opening, open, closing).
void world_CountDoorStates(int32_t counts[4]);
// One step of a lift: moves by its motion, then picks the next motion from its offset and rider.
void class_ele0_think(DCB* object);
