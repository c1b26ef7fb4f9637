// Animation action names, animation maps (".adm": which sequences play for each action of a
// model) and the animation instance each animated object owns.
#pragma once

#include <cstdint>

struct DCB;
struct ModelNode;
struct BonesData;
struct TokenLine;

constexpr int32_t kAnimSlots = 256;
constexpr int32_t kAnimNameMax = 64;  // names hold at most 63 characters and the terminator

// The descrambling seed every caller passes to animmap_Load.
constexpr uint32_t kAnimMapSeed = 0x3A9E5C21u;

// One sequence file as used by a map: a member of an action's ring of variants.
struct SequenceRecord {
    char name[kAnimNameMax];
    BonesData* bones;      // shared by every record of the same file name; owned by the registry
    SequenceRecord* next;  // next variant; a single variant points at itself
};

enum : uint32_t {
    ANIMTRACK_FILE_FLAGS = 0xFFFF,
    ANIMTRACK_ENDED = 0x10000,
    ANIMTRACK_HELD = 0x20000,
    ANIMTRACK_HOLD = 0x40000,
    ANIMTRACK_USE_FILE_FLAGS = 0x1000,  // anim_StartTrack: take the file's own flags
};

struct AnimTrack {
    const BonesData* bones;
    float phase;  // 0 to 1
    float rate;   // phase per update
    uint32_t flags;
};

struct AnimInstance {
    AnimTrack track;
    AnimTrack next_track;  // bones null when no cross-fade runs
    int32_t fade_left;
    float fade_weight;
    float fade_step;
    const BonesData* skeleton;
    AnimInstance* self;
    DCB* owner;
    int32_t action;
    const BonesData* bones;
    SequenceRecord* sequence;
    SequenceRecord** slots;  // the map's 256 slots
    int32_t last_bottom;
    AnimInstance* next;
};

struct AnimMap {
    char name[kAnimNameMax];
    SequenceRecord* slots[kAnimSlots];
    AnimInstance* instances;
    AnimMap* next;
};

struct AnimRegistry {
    int32_t active;
    AnimMap* first_map;
    AnimInstance* current;
    BonesData* fallback;
};

// The action id of a name (any case), -1 for null, empty or unknown names.
int32_t anim_GetIdByName(const char* name);
// The display name of an id ("walk_forward"), "?unlisted?" for ids without one.
const char* anim_GetName(int32_t id);

// The registry, or null before animmap_Init and after animmap_Shutdown.
AnimRegistry* animmap_Registry();
void animmap_Init();
void animmap_Shutdown();
// Finds or reads the model's map and makes an instance of it current (see animmap.cpp).
int32_t animmap_Load(const char* name, uint32_t seed, AnimInstance** out);
int32_t animmap_ParseLine(const TokenLine* line, int32_t lineNumber);
SequenceRecord* animmap_LoadSequence(const char* name);
void animmap_AddVariant(SequenceRecord* record, AnimInstance* instance, int32_t action);
// Binds the current instance (or a fresh one of its map) to the object; null when unanimated.
AnimInstance* animmap_CreateInstance(DCB* object);
void animmap_FreeInstance(DCB* object);
void anim_Play(AnimInstance* instance, int32_t action);
// The sequence the action plays next on the instance: its frame count and frames per second. The
// choice among the action's variants moves on, as playing it would. 0 when the action has none.
int anim_CurrentSequence(AnimInstance* instance, int32_t action, int32_t* frames, float* fps);
// Marks a person model's render models for skeletal drawing.
void anim_SetBoneRenderClass(ModelNode* model);
