// Game objects: every person, vehicle, pickup, building, decoration, marker and waypoint is one
// DCB record in one fixed block of five arrays. Slots are reused, never moved; other subsystems
// hold plain pointers to them. What leaves the process (digests, saves, messages) names objects
// by their 1-based object index (dcb_PersonIndex), never by pointer.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "engine/math.h"
#include "world/classes.h"

struct DCB;
struct ItemDef;
struct ModelNode;
struct AIVehicleBlock;
struct AIBrain;
struct AnimInstance;
struct InventorySlot;
struct CharSelection;
class ParticleSystem;
class DcbLink;

// The one writer of object links (DcbLink's assignments call it): stores the pointer and moves
// the link from the list of the object it pointed at to that of the new one.
void dcb_SetLink(DcbLink* link, DCB* to);

enum : int {
    DCB_PEOPLE = 256,
    DCB_ITEMS = 1200,
    DCB_DECORATIONS = 1200,
    DCB_MARKERS = 768,
    DCB_WAYPOINTS = 128,
    DCB_TOTAL = DCB_PEOPLE + DCB_ITEMS + DCB_DECORATIONS + DCB_MARKERS + DCB_WAYPOINTS,
    DCB_PERSON_EXTS = 1456,
};

// Object flags.
enum : uint32_t {
    DCB_PLAYER_SLOT = 0x1,  // owner_slot is valid
    DCB_HELD = 0x2,         // carried, ridden or being placed
    DCB_DESTROYED = 0x4,
    DCB_SHOW_DEAD = 0x8,  // draw the destroyed model
    DCB_IN_BUILDING = 0x10,
    DCB_STATIC_MATRIX = 0x80000,
    DCB_NO_HIT_POINTS = 0x40000000,
    DCB_NOT_TARGETABLE = 0x80000000,
};
// Drawer flags (`draw_flags`): the object is not drawn while this is set.
enum : int32_t { DCB_DRAW_HIDDEN = 0x1 };

// A link from one object (or person extension) to another object. Reads are a plain pointer;
// every write goes through dcb_SetLink, which keeps for each object the list of the links that
// point at it, so that a deletion clears exactly its referrers without reading every record.
// Links inside the object block and the person extension pool are listed; a link anywhere else
// (a copy of a record on the stack) is a plain pointer. Whole-record copies and clears assign
// field by field, so they keep the lists too; nothing may write a link with memcpy or memset.
class DcbLink {
public:
    DcbLink() = default;
    DcbLink(const DcbLink& other) : to_(other.to_) {}
    DcbLink(std::nullptr_t) {}  // so that `cond ? link : nullptr` reads as a pointer
    DcbLink& operator=(const DcbLink& other) { return *this = other.to_; }
    DcbLink& operator=(DCB* to) {
        if (to != to_) dcb_SetLink(this, to);
        return *this;
    }
    operator DCB*() const { return to_; }
    DCB* operator->() const { return to_; }
    DCB* get() const { return to_; }

private:
    friend void dcb_SetLink(DcbLink* link, DCB* to);
    DCB* to_ = nullptr;
};

// The per-class state area. Classes keep their own state in it; a marker keeps its name at the
// start; the decision countdown is always the last word. Object references that belong at
// class-state bytes 32, 80, 84, 88 and 96 are held in `refs` (the words at those bytes stay
// unused), so saves can write them as object indices.
enum : int32_t { CLASSREF_32, CLASSREF_80, CLASSREF_84, CLASSREF_88, CLASSREF_96, CLASSREF_COUNT };
constexpr int32_t kClassRefOffsets[CLASSREF_COUNT] = {32, 80, 84, 88, 96};
struct DcbClassState {
    union {
        char markerName[32];  // 31 characters
        uint8_t raw[140];
        int32_t words[35];
    };
    int32_t decide_steps;
    DcbLink refs[CLASSREF_COUNT];
};

struct DCB {
    int32_t def_index;  // 0 = free slot
    int32_t radius;
    int32_t pos[3];
    int32_t yaw, pitch, roll;
    uint32_t flags;
    ItemDef* def;
    ModelNode* model;
    ModelNode* model_dead;
    ModelNode* model_husk_final;
    AIVehicleBlock* vehicle_ai;
    struct PersonExt* person_ext;
    int32_t body_box[3];
    int32_t net_word;
    int32_t mission_id;
    int32_t draw_flags;
    int32_t prev_pos[6];
    int32_t vel[3];
    int32_t spin[3];
    int32_t floor_word;
    FixMatrix matrix;
    char name[16];
    int32_t round_word;
    InventorySlot* inventory;
    int16_t group;
    int16_t hit_points;
    int16_t meter2;
    int16_t mission_word;
    int16_t action_state;
    uint8_t side;
    int32_t server_word;
    int32_t script_word;
    uint32_t person_flags;
    uint32_t broken_parts;
    uint32_t broken_parts2;
    int32_t expire_steps;
    int32_t timer;
    int16_t scan_words[4];
    uint8_t owner_slot;  // 255 = none
    uint8_t bounce_count;
    int32_t scale;  // 16.16; 0 = the definition's
    DcbLink riding;
    DcbLink rider;
    DcbLink last_attacker;
    DcbLink parent;
    void* seat_link;
    uint8_t seat_number;
    int16_t heat_sig;
    int16_t radar_sig;
    int16_t attacker_count;  // AI vehicles that have it as their target; never below 0
    int32_t death_tick;
    int32_t destroy_timing;
    uint16_t light_handle;  // index | 0x8000, 0 = none
    int16_t shadow_handle;
    int16_t face_handle;
    int16_t round_word2;
    int32_t orders;
    int32_t goal_id;
    int32_t goal_ref;
    int32_t ammo_kind;
    void* attach_ref;
    DcbLink carried;
    int32_t weapon_index;
    // Person state words (people only). The angle words of prev_pos hold, for people, the body
    // yaw (prev_pos[3]), the body lean pitch ([4]) and the kick pitch of the upper body ([5]).
    int32_t wait_passes;
    int32_t heading;               // wanted facing
    int32_t look_pitch, look_yaw;  // wanted pitch and yaw of head and weapon
    int32_t lower_yaw, upper_yaw;  // lower and upper spine yaw of the pose
    int32_t lower_goal, upper_goal;
    int32_t tilt_roll;  // smoothed roll of the pose
    // (Alert, cover and burn words and the noted attacker: the class state, world/person_ai_words.h.)
    DCB* fired_at;
    int32_t hold_point[3];
    int32_t last_seen[3];
    int32_t spawn_pos[3];
    int32_t spawn_yaw;
    int32_t spawn_protection;  // steps of spawn protection left
    int32_t revive_word;       // set by the server when a medic revives the downed person
    DCB* focus;
    DCB* attach_to;
    DCB* look_at;
    DCB* prev_look_at;
    DCB* dragger;  // who drags this body; the person itself while it drags one
    int32_t close_ammo, fire_ammo, fire_ammo2, marker_ammo;
    int32_t arm_dip;  // weapon arm dip angle
    int16_t clip_rounds;
    int16_t respawns_left;
    uint8_t aiming;
    uint8_t station_stage, station_slot;
    uint8_t attach_point;
    uint8_t close_point, fire_point, marker_point;
    uint8_t sidestep;
    uint8_t last_move;  // MoveKind of the previous decision pass
    uint8_t shown_weapon, dip_steps;
    uint8_t shot_steps;    // firing-pose countdown
    uint8_t move_contact;  // the mover's contact byte
    DcbClassState class_state;
    DCB** neighbours;
    int32_t neighbour_count;
    ThinkFn think;
    ThinkFn think2;
    ObjEventFn event;
    ParticleSystem* effect;  // the bound live effect, or null
    int32_t volume_hits[4];
    uint32_t part_words[16];  // a building's interior parts, registered at mission start
    uint8_t part_word_count;
    int32_t player_index;
    int32_t net_words[7];
    uint8_t live;
    uint8_t
        map_marker_kind;  // the command map's marker for the object: 0 none, 3 item, 4 objective, 6 objective building
    int32_t bounds_centre[3];
    int32_t bounds_radius;
    int32_t waypoint_word;
    AnimInstance* anim;
    int16_t waypoint_link;
    uint8_t subweapon_slot;  // 255 = object without hit points
    uint8_t link_group;
    uint8_t mission_bytes[4];
    int32_t server_state[3];
    int32_t slot_number;     // own 1-based object index, written on deletion
    uint8_t terrain_retest;  // frames until the renderer asks the terrain again
    uint8_t portal_flags;    // has occluder records of kind 1 (bit 0), 2 (bit 1), 5 (bit 2)
    ModelNode* hand_model;   // people: the weapon model the renderer draws in the hand this frame
    // Set by the mission's orders: the target-selection words (0 none): only / preferably this
    // mission id or group.
    uint16_t only_target_id, prefer_target_id, only_target_group, prefer_target_group;
};

// The model an object shows: its destroyed one once DCB_SHOW_DEAD is set and it has one.
inline ModelNode* dcb_ShownModel(const DCB* object) {
    return (object->flags & DCB_SHOW_DEAD) && object->model_dead ? object->model_dead : object->model;
}
// The object's placement words (position, then yaw, pitch and roll) as a placement record.
inline const PosRecord* dcb_Placement(const DCB* object) { return reinterpret_cast<const PosRecord*>(object->pos); }

// One per person: AI and path state, the mission record's options, the brain.
struct PersonExt {
    DCB* owner;  // null: free
    int32_t ai_words[8];
    int32_t link_flags, path_index, direct;
    // The point path following last turned the person toward (the node it steers for, the goal
    // when it steers straight, a jump's take-off or landing node); cleared with the node state.
    int32_t steer_point[3];
    int32_t firing_node, jump_state, jump_from, jump_to;
    DcbLink station_object;
    uint32_t flags;
    DcbLink target;
    int32_t sync_pos[4];  // x, y, z, yaw
    uint8_t option_bytes[2];
    int32_t accuracy[2];
    int32_t ratios[2];
    uint8_t view_angle;
    int32_t distances[3];
    int32_t delays[5];
    int32_t heading;
    uint8_t byte_option;
    int32_t order_light;
    int32_t order_switch, order_value1, order_value2;
    char ai_name[16];
    int16_t prev_node, cur_node;
    AIBrain* brain;
    // Step counters the event functions advance: four that grow, two countdowns, and the pair of
    // steps with and without the target in sight.
    int32_t step_counters[4];
    int32_t step_countdowns[2];
    int32_t sight_steps, blind_steps;
    uint8_t alert;
    char team_order_text[32];
    // Values the mission's orders store for the AI (ticks, 16.16, angle bytes as given).
    int32_t order_arg, reluctance, ratio, arc, hold_time, wait_time, delay_time;
    int32_t attack_max, engage_min, engage_max;
    int32_t alert_timer;
};
// PersonExt::flags: the person is on the player's side.
constexpr uint32_t kPersonExtAllied = 0x200;

// The five arrays inside the one block, with the high-water counts of the first four.
struct DcbArrays {
    DCB* people;
    DCB* items;
    DCB* decorations;
    DCB* markers;
    DCB* waypoints;
    int32_t peopleCount, itemCount, decorationCount, markerCount;
};
extern DcbArrays dcb_Arrays;
// One object array with its count.
struct DcbSpan {
    DCB* array;
    int32_t count;
};
// People, items, decorations and markers, in that order: the arrays a walk over every object visits.
// One of them by its place in that order (0 people, 1 items, 2 decorations, 3 markers).
inline DcbSpan dcb_ObjectArray(int index) {
    switch (index) {
    case 0: return {dcb_Arrays.people, dcb_Arrays.peopleCount};
    case 1: return {dcb_Arrays.items, dcb_Arrays.itemCount};
    case 2: return {dcb_Arrays.decorations, dcb_Arrays.decorationCount};
    default: return {dcb_Arrays.markers, dcb_Arrays.markerCount};
    }
}
inline std::array<DcbSpan, 4> dcb_ObjectArrays() {
    return {{dcb_ObjectArray(0), dcb_ObjectArray(1), dcb_ObjectArray(2), dcb_ObjectArray(3)}};
}

// The module's state beside the arrays.
struct DcbState {
    // The local player's indoor-volume flags (bit 2 hides the terrain, 4 the sky, 8 the water).
    uint32_t indoorFlags = 0;
    // The object the camera and the listener belong to.
    DCB* listenerObject = nullptr;
    PersonExt personExts[DCB_PERSON_EXTS] = {};
};
extern DcbState dcb_State;
// Restores the start state of the record (no indoor flags, no listener, every person extension
// free); the arrays are dcb_AllocArrays' and dcb_FreeArrays'.
void dcb_Reset();
// Sets the given bits in the indoor-volume flags.
void dcb_AddIndoorFlags(uint32_t flags);

// Allocates the zero-filled block (at a start offset of 0-120 bytes from the tick count) and sets
// the array pointers; 0 when out of memory.
int dcb_AllocArrays();
// Frees the block and clears the pointers; safe when nothing was allocated.
void dcb_FreeArrays();
// Zeroes all five arrays, the person extensions and the counts (before each mission load), and
// empties the AI vehicle module, whose blocks point into the arrays. It clears only the slots below
// each array's count, so whatever writes a record directly raises that array's count over it first
// (as the creators, copies and the mission loader do).
void dcb_ClearAll();

// A new person for a character selection in the first free people slot; null (nothing changed)
// when all 256 are in use or the camouflage item is unknown.
DCB* dcb_SpawnPerson(CharSelection* selection, int32_t kind, int32_t charClass);
// A copy in the first free slot of the array of the source's category; null when none, for a
// category other than 1, 2, 3, 5, 6, or when the copy needs a person extension and none is free.
DCB* dcb_CopyToPool(const DCB* source);
// Copies into the first people / item slot never used this mission; null when none or the source
// has no definition.
DCB* dcb_CopyToPeople(const DCB* source);
DCB* dcb_CopyToItems(const DCB* source);
// A new object of the definition in the free slot with that 1-based index (people, items or
// decorations, the slot in the array of the definition's category): bound to its definition as a
// created object is (models, hit points, person extension and animation when it wants them, live,
// model setup, creation callback), the array's count raised over it; a non-empty `aiName` gives it a
// person extension with that AI name before the callback (a vehicle's AI reads its parameter file's
// name there). Null (nothing changed) when the slot is used, outside those arrays or of another
// category, or the definition is unknown.
DCB* dcb_CreateInSlot(int32_t index, int32_t defIndex, const char* aiName = nullptr);
// Releases everything the object owns, clears every other object's reference to it and frees the
// slot (keeping owner_slot 255 and slot_number). Null does nothing.
void dcb_Delete(DCB* object);
DCB* dcb_SetLiveFlag(DCB* object);
DCB* dcb_ClearLiveFlag(DCB* object);
// Rebuilds the object's matrix from its position and angles (unless the matrix is static).
void dcb_RefreshMatrix(DCB* object);
// Places a seated person at its gun's seat point, turned with the gun.
void dcb_PlaceOnGun(DCB* person, DCB* gun);
// Finishes a new or loaded object: model points, bounds, matrix, signatures, shadow and face.
void dcb_SetupModel(DCB* object);
// Takes a person extension from the pool and creates the AI brain; null when the pool is full.
PersonExt* dcb_AttachPersonExt(DCB* object);
// First object with the mission id that has a definition (people, items, decorations, markers,
// waypoints); null when none.
DCB* dcb_FindById(int32_t missionId);
// Code that writes mission ids into records directly (not through the creators, the binding or
// the finishing step above, which all do this) calls this before the next dcb_FindById.
void dcb_ObjectsChanged();
// The decorations that are buildings, as indices into dcb_Arrays.decorations in ascending order,
// so that the indoor tests visit the buildings alone and in the order a sweep of the decorations
// would. Kept with the objects: a copy into or a deletion from the decorations, clearing, loading
// and binding (dcb_ObjectsChanged) mark it stale, and the next call rebuilds it in one pass. An
// entry may have stopped being a building since (a record written directly): callers check each.
const std::vector<int32_t>& dcb_Buildings();
// True when the pointer is the start of a people, item or decoration slot.
bool dcb_IsObject(const void* pointer);
// 1-based object index over the whole block (0 for null or a pointer outside it), and back.
int32_t dcb_PersonIndex(const DCB* object);
DCB* dcb_PersonFromIndex(int32_t index);
// World point to aim at; returns its kind: 1 model "TARGET" point, 2 bounds centre, 3 position,
// 4 a person's body.
int32_t dcb_GetAimPoint(FixVec* out, DCB* object);
// World point at the "LOOK" point (1), raised position (2) or position (3).
int32_t dcb_GetModelCentre(FixVec* out, DCB* object);
// World point of bounds_centre (1), or the position of an object without model (2).
int32_t dcb_GetBoundsCentre(FixVec* out, const DCB* object);
int32_t dcb_GetMaxHitPoints(const DCB* object);
void dcb_ResetHitPoints(DCB* object);
void dcb_RestoreHitPoints(DCB* object);
ModelNode* dcb_ChooseModel(const DCB* object);
// Loads a definition's models the first time they are needed.
void dcb_EnableItemType(int32_t defIndex);
// Animation number of a weapon pose (class 0-31, stance 0-3, kind).
int32_t dcb_GetWeaponAnim(const DCB* object, int32_t weaponClass, int32_t stance, int32_t kind);

// The constant placement matrices of the object drawing code.
void objdraw_InitFixedMatrix1();
void objdraw_InitFixedMatrix2();

// Start-up's calls of the item definitions live in world/itemdef.h.
#include "world/itemdef.h"

// An object's category from its definition; 0 for null or an object without one.
inline int32_t dcb_Category(const DCB* object) { return object && object->def ? object->def->category : 0; }
