/*
 * Moves doors, targets and lifts a step at a time in answer to events. An event finds the object's
 * elements through the first slot kept in its class state, picks each one's next state from a
 * table, reports it and plays a sound at the part's pivot. The element step then advances the
 * position until it reaches an end, and a hit on a target is turned into a toggle that takes the
 * same route. The lift keeps its motion in the object itself, not in an element. Reports and
 * one-shot sounds go through door_State; the lift's looping sound is called directly.
 */
#include "world/door.h"

#include <algorithm>
#include <climits>
#include <cstring>

#include "client/client_objstate.h"
#include "engine/math.h"
#include "engine/wsnd.h"
#include "gfx/model.h"
#include "net/local_player.h"
#include "net/netmode.h"
#include "server/objstate.h"
#include "world/class_fns.h"
#include "world/dcb.h"
#include "world/digest.h"
#include "world/element.h"
#include "world/hit_info.h"
#include "world/world_state.h"

namespace {

constexpr DoorOutputs kDoorOutputs = {server_SendObjectAnimState, client_ReportAnimState, wsnd_PlayDistant};

}  // namespace

DoorState door_State = {kDoorOutputs};

void door_Reset() { door_State = DoorState{kDoorOutputs}; }

namespace {

constexpr int32_t kFullyOpen = 0x10000;

int32_t doorCount(const DCB* object) { return object && object->def ? object->def->kind.doors.numDoors : 0; }

// The element of the object's door i (0-based); null when its slot is outside the table or not
// the object's.
AnimElement* elementOf(const DCB* object, int32_t i) {
    // Widened to 64 bits so that a large slot word plus i can't overflow before the range check.
    const int64_t slot = int64_t(object->class_state.words[kDoorSlotWord]) + i;
    if (slot < 0 || slot >= kAnimElementSlots) return nullptr;
    AnimElement* e = &world_State.animElements[slot];
    // The owner check keeps a stale or unset slot word from moving another object's door.
    return e->object == object ? e : nullptr;
}

void reportDoor(DCB* object, int32_t door) {
    if (server_IsHost()) door_State.outputs.hostSend(object, door);
    else door_State.outputs.clientReport(object, door);
}

// The world point of the model part's pivot (the translation of its model matrix), or the object's
// position when the model has no such matrix.
void doorPivot(const DCB* object, int32_t part, int32_t out[3]) {
    // The object's position goes in first, so the early return below still leaves a usable point.
    std::memcpy(out, object->pos, sizeof object->pos);
    const ModelNode* m = object->def ? object->def->models[0] : nullptr;
    if (!m || m->renderModelCount <= 0 || !m->matrices || part < 0 || part >= m->matrixCount) return;
    float t[3];
    // Byte 48 is twelve floats into the part's matrix, where its x, y, z translation starts.
    std::memcpy(t, m->matrices + int64_t(part) * MODEL_MATRIX_SIZE + 48, sizeof t);
    FixVec local{}, world{};
    int32_t* lv[3] = {&local.x, &local.y, &local.z};
    // The clamp comes before the scaling to 16.16: 16384 * 65536 is 2^30, which still fits an
    // int32.
    for (int a = 0; a < 3; ++a) *lv[a] = static_cast<int32_t>(std::clamp(t[a], -16384.0f, 16384.0f) * 65536.0f);
    math_TransformFix(&object->matrix, &local, &world);
    out[0] = world.x, out[1] = world.y, out[2] = world.z;
}

}  // namespace

void world_StepAnimElement(AnimElement* e) {
    if (!e || !e->object) return;
    bool ended = false;
    if (e->state == DOOR_OPENING) {
        // The 64-bit sum can't wrap, and an overshoot lands exactly on the end: position 0xF000
        // with rate 0x2000 gives 0x11000, stored as 0x10000 with the state open.
        const int64_t p = int64_t(e->position) + e->rate;
        if (p >= kFullyOpen) {
            e->position = kFullyOpen;
            e->state = DOOR_OPEN;
            ended = true;
        } else {
            e->position = static_cast<int32_t>(p);
        }
    } else if (e->state == DOOR_CLOSING) {
        const int64_t p = int64_t(e->position) - e->rate;
        if (p <= 0) {
            e->position = 0;
            e->state = DOOR_CLOSED;
            ended = true;
        } else {
            e->position = static_cast<int32_t>(p);
        }
    }
    // Sent once, in the step that reaches an end; a client finishes the swing without reporting
    // it.
    if (ended && server_IsHost()) door_State.outputs.hostSend(e->object, e->door);
}

uint32_t world_DoorDigest(uint32_t crc) {
    for (int32_t i = 0; i < world_State.animElementCount; ++i) {
        const AnimElement& e = world_State.animElements[i];
        if (!e.object) continue;
        // The slot number is folded in too, so the same door in a different slot changes the
        // digest.
        for (int32_t v : {i, dcb_PersonIndex(e.object), e.door, e.state, e.position}) crc = world_DigestWord(crc, v);
    }
    return crc;
}

void world_CountDoorStates(int32_t counts[4]) {
    counts[0] = counts[1] = counts[2] = counts[3] = 0;
    for (int32_t i = 0; i < world_State.animElementCount; ++i) {
        const AnimElement& e = world_State.animElements[i];
        // The range test protects the index into counts; an element with any other state is left
        // out.
        if (e.object && e.state >= 0 && e.state < 4) ++counts[e.state];
    }
}

int32_t class_door_event(DCB* object, int32_t event, int32_t) {
    if (!object) return 0;
    if (event == OBJ_EVENT_TOUCHED || event == OBJ_EVENT_OPEN || event == OBJ_EVENT_CLOSE) {
        const uint32_t mask = static_cast<uint32_t>(object->class_state.words[kDoorMaskWord]);
        const int32_t first = object->def ? object->def->kind.doors.firstDoor : 0;
        for (int32_t i = 0; i < doorCount(object); ++i) {
            // Only a toggle obeys the mask; open and close go to every door of the object.
            if (event == OBJ_EVENT_TOUCHED && !(mask & (1u << i))) continue;
            AnimElement* e = elementOf(object, i);
            if (!e) continue;
            // The door's next state by its state and the action (toggle, open, close); -1 stays.
            static constexpr int8_t kNext[4][3] = {{DOOR_OPENING, DOOR_OPENING, -1},
                                                   {-1, -1, DOOR_CLOSING},
                                                   {DOOR_CLOSING, -1, DOOR_CLOSING},
                                                   {-1, DOOR_OPENING, -1}};
            // The column is the event's distance from the toggle event, so toggle, open and close
            // must stay consecutive. A toggle on a moving door gives -1, while a close on an
            // opening one turns it round from its current position.
            const int32_t next = e->state >= 0 && e->state < 4 ? kNext[e->state][event - OBJ_EVENT_TOUCHED] : -1;
            SndTrigSet* sound = nullptr;
            if (next >= 0) {
                e->state = next;
                sound = object->def->soundSets[next == DOOR_OPENING ? 0 : 1];
            }
            // Reported even when the state stayed as it was.
            reportDoor(object, i + 1);
            if (sound) {
                int32_t at[3];
                doorPivot(object, i + first, at);
                door_State.outputs.playSound(sound, at, object);
            }
        }
    }
    object->class_state.decide_steps = kDoorDecideSteps;
    return 0;
}

int32_t class_target_event(DCB* object, int32_t event, int32_t param) {
    if (!object) return 0;
    if (event == OBJ_EVENT_HIT) {
        // The hit kind names the door checked, but the door swung is n - first door.
        const HitRecord* hit = round_GetHitInfo();
        const int32_t n = hit ? hit->part : 0;
        const AnimElement* e =
            n > 0 && n <= kItemDoorMax && n <= doorCount(object) ? elementOf(object, n - 1) : nullptr;
        if (e && e->state == DOOR_CLOSED) {
            const int32_t first = object->def->kind.doors.firstDoor;
            // Replaces the whole mask, so one bit is left for the toggle. With n 3 and first door
            // 1 the mask is 1 << 2, which selects i = 2; the & 31 keeps the shift count in range
            // when the difference is negative.
            object->class_state.words[kDoorMaskWord] = static_cast<int32_t>(1u << ((n - first) & 31));
            event = OBJ_EVENT_TOUCHED;
        }
    }
    return class_door_event(object, event, param);
}

bool class_IsDoorOpen(const DCB* object) {
    // This test also covers a null object, which elementOf would dereference.
    if (doorCount(object) == 0) return false;
    const AnimElement* e = elementOf(object, 0);
    return e && e->state == DOOR_OPEN;
}

void class_door_think(DCB* object) {
    ModelNode* m = object && object->def ? object->def->models[0] : nullptr;
    if (!m) return;
    // The hooks are set on the definition's model, so they apply to whatever else draws that same
    // model.
    for (ModelDrawFn& draw : m->levelDraw) draw = objdraw_door_draw;
    m->matricesFn = objdraw_door_matrices;
}

int32_t class_ele0_event(DCB* object, int32_t, int32_t) {
    if (object) object->class_state.decide_steps = server_IsHost() ? kLiftDecideHost : kLiftDecideClient;
    return 0;
}

void class_ele0_think(DCB* object) {
    if (!object) return;
    // The pose is saved before the move, so prev_pos holds where this step began.
    std::memcpy(object->prev_pos, object->pos, sizeof object->pos);
    object->prev_pos[3] = object->yaw;
    object->prev_pos[4] = object->pitch;
    object->prev_pos[5] = object->roll;
    const int32_t motion = std::clamp<int32_t>(object->orders, LIFT_DOWN, LIFT_UP);
    // A lift never sinks below where it started.
    const int32_t d = std::max((motion - 1) * kLiftStep, -std::max(object->heading, 0));
    object->vel[2] = d;
    object->pos[2] = static_cast<int32_t>(std::clamp<int64_t>(int64_t(object->pos[2]) + d, INT32_MIN, INT32_MAX));
    object->heading += d;
    int32_t next = object->heading > 0 ? LIFT_DOWN : LIFT_STOPPED;
    // A rider counts only while the two objects name each other as parent. Climbing from 0, the
    // offset first passes 0x7FFFF after 512 steps, at 0x80000, and the lift holds there until the
    // rider leaves.
    if (object->parent && object->parent->parent == object) next = object->heading > kLiftTop ? LIFT_STOPPED : LIFT_UP;
    object->orders = next;
    // Sounds change only when the motion does; without this return the stop sound would start
    // again at each step at rest.
    if (next == object->goal_id) return;
    object->goal_id = next;
    if (next == LIFT_STOPPED && object->def)
        door_State.outputs.playSound(object->def->soundSets[0], object->pos, object);
    if (client_HasLocalPlayer) wsnd_ObjectLoop(object, 0, next == LIFT_STOPPED ? 0 : 0x10000);
}
