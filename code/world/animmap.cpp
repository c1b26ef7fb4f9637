// Action names, the registry of animation maps and the instances bound to objects.
//
// A map ties each of the 256 action slots to a ring of sequence records (the variants); the head
// of a ring plays next. Sequence data is loaded once per file name and shared by every record of
// that name; the registry owns every record and every loaded sequence and frees each once.
#include "world/animmap.h"

#include <strings.h>
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

#include "engine/file.h"
#include "engine/util.h"
#include "gfx/model_cache.h"
#include "world/bone.h"
#include "world/bonefile.h"
#include "world/classes.h"
#include "world/dcb.h"

namespace {

#include "world/animnames.inc"

constexpr const char* kFailsafeName = "failsafe.bad";

AnimRegistry* g_registry = nullptr;
std::vector<SequenceRecord*> g_records;  // every record made, freed once
std::vector<BonesData*> g_loaded;        // every sequence loaded (not the fallback), freed once

// Copies a name into a 64-character field, always terminated.
void copyName(char (&field)[kAnimNameMax], const char* text) {
    std::snprintf(field, sizeof field, "%s", text ? text : "");
}

// The name cut at its last "." with the extension appended, bounded to 63 characters.
void withExtension(char (&out)[kAnimNameMax], const char* name, const char* extension) {
    // The stem is cut to 59 characters for a four-character extension, which leaves room for it
    // and the terminator: "walk.x" with ".bad" gives "walk.bad", and a name without a dot keeps
    // its whole length.
    size_t length = strnlen(name, 255);
    for (size_t i = length; i > 0; --i)
        if (name[i - 1] == '.') {
            length = i - 1;
            break;
        }
    const size_t tail = std::strlen(extension);
    length = std::min(length, sizeof out - 1 - tail);
    std::memcpy(out, name, length);
    std::memcpy(out + length, extension, tail + 1);
}

// A new record is a ring of one, its next pointing to itself, so code that turns a ring never
// meets a null link. Listing it in g_records is what gets it freed at shutdown.
SequenceRecord* newRecord(const char* name, BonesData* bones) {
    auto* record = new SequenceRecord{};
    copyName(record->name, name);
    record->bones = bones;
    record->next = record;
    g_records.push_back(record);
    return record;
}

AnimInstance* newInstance() {
    auto* instance = new AnimInstance{};
    anim_ResetInstance(instance, instance);
    return instance;
}

AnimMap* newMap() {
    auto* map = new AnimMap{};
    map->next = g_registry->first_map;
    g_registry->first_map = map;
    return map;
}

// Searches every map's instance list, since an instance holds no link to its map. Null means the
// instance is not linked into a map yet, which animmap_AddVariant and animmap_Load both rely on.
AnimMap* mapOf(const AnimInstance* instance) {
    for (AnimMap* map = g_registry->first_map; map; map = map->next)
        for (AnimInstance* i = map->instances; i; i = i->next)
            if (i == instance) return map;
    return nullptr;
}

// Empty slots borrow the pointer of slot 0, so an action without its own sequence plays that one.
// animmap_AddVariant later recognises a borrowed slot by this equal pointer. With slot 0 empty
// nothing changes.
void fillEmptySlots(SequenceRecord** slots) {
    for (int32_t s = 1; s < kAnimSlots; ++s)
        if (!slots[s]) slots[s] = slots[0];
}

// Starts an instance on its slot 0 sequence; a map without one gets the fallback sequence there,
// and without a fallback the instance stays unanimated.
void startOnSlotZero(AnimInstance* instance) {
    // Adding the fallback to slot 0 also fills the other empty slots, so a map that names only
    // some actions still has a sequence for the rest.
    if (instance->slots && !instance->slots[0] && g_registry->fallback)
        animmap_AddVariant(newRecord(kFailsafeName, g_registry->fallback), instance, 0);
    if (!instance->slots || !instance->slots[0]) return;
    SequenceRecord* zero = instance->slots[0];
    instance->skeleton = zero->bones;
    anim_StartTrack(instance, zero->bones, ANIMTRACK_USE_FILE_FLAGS, 0.0f);
    instance->action = 0;
    instance->sequence = zero;
    instance->bones = zero->bones;
}

}  // namespace

int32_t anim_GetIdByName(const char* name) {
    if (!name || !name[0]) return -1;
    for (const AnimNameRow& row : kAnimNames)
        if (strcasecmp(row.name, name) == 0) return row.id;
    return -1;
}

const char* anim_GetName(int32_t id) {
    for (const AnimNameRow& row : kAnimDisplayNames)
        if (row.id == id) return row.name;
    // An unknown id gets the name in the last row of the display table.
    return kAnimDisplayNames[std::size(kAnimDisplayNames) - 1].name;
}

AnimRegistry* animmap_Registry() { return g_registry; }

void animmap_Init() {
    // A repeated call keeps the maps and their sequences and only restarts the instances on slot 0
    // of their map.
    if (g_registry) {
        for (AnimMap* map = g_registry->first_map; map; map = map->next)
            for (AnimInstance* i = map->instances; i; i = i->next)
                if (map->slots[0]) anim_StartTrack(i, map->slots[0]->bones, ANIMTRACK_USE_FILE_FLAGS, 0.0f);
        return;
    }
    bone_Init(kBoneMaxBones, 62.0f, anim_NextVariantCB);
    g_registry = new AnimRegistry{};
    g_registry->fallback = bonefile_LoadBonesFile(kFailsafeName);
    g_registry->active = 1;
}

void animmap_Shutdown() {
    if (!g_registry || !g_registry->active) return;
    g_registry->active = 0;
    for (AnimMap* map = g_registry->first_map; map;) {
        for (AnimInstance* i = map->instances; i;) {
            AnimInstance* next = i->next;
            // The owner's pointer is cleared only if it still refers to this instance; an object
            // bound to another one since then keeps its link.
            if (i->owner && i->owner->anim == i) i->owner->anim = nullptr;
            delete i;
            i = next;
        }
        AnimMap* next = map->next;
        delete map;
        map = next;
    }
    for (SequenceRecord* record : g_records) delete record;
    g_records.clear();
    // Sequences are freed from g_loaded and not through the records, because several records may
    // share one. The fallback is not in that list and is freed separately.
    for (BonesData* bones : g_loaded) bonefile_Free(bones);
    g_loaded.clear();
    bonefile_Free(g_registry->fallback);
    delete g_registry;
    g_registry = nullptr;
    bone_Shutdown();
}

// Makes the named map current, so that animmap_CreateInstance can bind objects to it. A map that
// still has instances is reused without reading the file; otherwise a new instance is made and
// started on slot 0.
int32_t animmap_Load(const char* name, uint32_t seed, AnimInstance** out) {
    if (!g_registry || !name || !name[0]) return 0;
    char mapName[kAnimNameMax];
    withExtension(mapName, name, ".adm");

    AnimMap* found = nullptr;
    for (AnimMap* map = g_registry->first_map; map && !found; map = map->next)
        if (strcasecmp(map->name, mapName) == 0) found = map;
    if (found && found->instances) {
        g_registry->current = found->instances;
        if (out) *out = found->instances;
        return 1;
    }

    AnimInstance* instance = newInstance();
    // Must be set before the file is read: animmap_ParseLine adds its sequences to the current
    // instance, and the first one added creates the map.
    g_registry->current = instance;
    int32_t result = 0;
    // The map outlives its instances, so once they have all been freed a new instance takes over
    // the slots already filled, with no second read.
    if (found) {
        found->instances = instance;
        instance->slots = found->slots;
    } else if (file_Exists(mapName)) {
        result = util_ReadTextFile(mapName, animmap_ParseLine, seed);
        AnimMap* map = mapOf(instance);
        if (!map) {  // no line added a sequence: an empty map, so the file is read once
            map = newMap();
            map->instances = instance;
            instance->slots = map->slots;
        }
        // The map made during parsing has no name until here; without it a later load of the same
        // name would not find the map.
        copyName(map->name, mapName);
    } else if (g_registry->fallback) {
        // The map made here stays nameless, so the next load of this name looks for the file
        // again.
        animmap_AddVariant(newRecord(kFailsafeName, g_registry->fallback), instance, 0);
    } else {
        AnimMap* map = newMap();  // nameless and empty: the object stays unanimated
        map->instances = instance;
        instance->slots = map->slots;
    }
    startOnSlotZero(instance);
    if (out) *out = instance;
    return result;
}

int32_t animmap_ParseLine(const TokenLine* line, int32_t) {
    // A null line marks the end of the file.
    if (!line) return 1;
    if (!g_registry || line->count < 1) return 0;
    const int32_t id = anim_GetIdByName(line->word[0]);
    if (id < 0) return 0;
    // The first word picks the action and the others are its variants. A word starting with "/"
    // ends the line as a comment.
    for (int32_t w = 1; w < line->count && w < kTokenMaxWords; ++w) {
        const char* token = line->word[w];
        if (token[0] == '/') break;
        if (!token[0]) continue;
        if (SequenceRecord* record = animmap_LoadSequence(token)) animmap_AddVariant(record, g_registry->current, id);
    }
    return 0;
}

SequenceRecord* animmap_LoadSequence(const char* name) {
    if (!g_registry || !name || !name[0]) return nullptr;
    char file[kAnimNameMax];
    withExtension(file, name, ".bad");
    // A known file gets a new record around the shared bones, because a record has a single next
    // link and so can sit in only one ring.
    for (SequenceRecord* record : g_records)
        if (strcasecmp(record->name, file) == 0) return record->bones ? newRecord(file, record->bones) : nullptr;
    if (BonesData* bones = bonefile_LoadBonesFile(file)) {
        g_loaded.push_back(bones);
        return newRecord(file, bones);
    }
    // A sequence that fails to load is replaced by the fallback under the fallback's name, so the
    // requested name is not remembered and its next use tries the file again.
    return g_registry->fallback ? newRecord(kFailsafeName, g_registry->fallback) : nullptr;
}

void animmap_AddVariant(SequenceRecord* record, AnimInstance* instance, int32_t action) {
    if (!g_registry || !record || !instance || action < 0 || action >= kAnimSlots) return;
    AnimMap* map = mapOf(instance);
    if (!map) {
        map = newMap();
        instance->next = nullptr;
    }
    SequenceRecord*& slot = map->slots[action];
    // A slot that only borrows slot 0 is overwritten, not extended, or the default sequence would
    // become one of the action's variants. Slot 0 itself holds one record, and a further one
    // replaces it.
    if (slot && action != 0 && slot != map->slots[0]) {
        SequenceRecord* last = slot;
        while (last->next != slot) last = last->next;
        record->next = slot;
        last->next = record;
        // The new record goes in front of the old head and becomes the head. Adding A, B and C in
        // turn gives the ring C, B, A, so C plays first and A is followed by C again.
        slot = record;
    } else {
        record->next = record;
        slot = record;
    }
    if (action == 0) fillEmptySlots(map->slots);
    instance->slots = map->slots;
    // Moves the instance to the front of its map's list, unlinking it first so that it is never
    // listed twice. An instance of a map just created is simply linked in.
    if (map->instances != instance) {
        for (AnimInstance** link = &map->instances; *link; link = &(*link)->next)
            if (*link == instance) {
                *link = instance->next;
                break;
            }
        instance->next = map->instances;
        map->instances = instance;
    }
}

AnimInstance* animmap_CreateInstance(DCB* object) {
    if (!g_registry || !object) return nullptr;
    AnimInstance* instance = g_registry->current;
    // The first object takes the unowned instance that animmap_Load left as current. Later objects
    // get a new instance in the same map, sharing its slots.
    if (!instance || instance->owner) {
        AnimMap* map = instance ? mapOf(instance) : nullptr;
        instance = newInstance();
        if (!map) map = newMap();
        instance->next = map->instances;
        map->instances = instance;
        instance->slots = map->slots;
        if (!g_registry->current) g_registry->current = instance;
    }
    // With no slot 0 sequence the object is left unbound and null is returned.
    if (!instance->slots || !instance->slots[0]) return nullptr;
    SequenceRecord* zero = instance->slots[0];
    instance->owner = object;
    object->anim = instance;
    instance->skeleton = zero->bones;
    anim_StartTrack(instance, zero->bones, ANIMTRACK_USE_FILE_FLAGS, 0.0f);
    instance->last_bottom = 0;
    object->orders = 0;
    instance->action = 0;
    instance->sequence = zero;
    instance->bones = zero->bones;
    fillEmptySlots(instance->slots);
    return instance;
}

void animmap_FreeInstance(DCB* object) {
    if (!g_registry || !object || !object->anim) return;
    AnimInstance* instance = object->anim;
    for (AnimMap* map = g_registry->first_map; map; map = map->next)
        for (AnimInstance** link = &map->instances; *link; link = &(*link)->next)
            if (*link == instance) {
                *link = instance->next;
                // The current pointer must not outlive the instance, since animmap_CreateInstance
                // and animmap_ParseLine use it. The map itself stays with its slots.
                if (g_registry->current == instance) g_registry->current = nullptr;
                object->anim = nullptr;
                delete instance;
                return;
            }
}

void anim_Play(AnimInstance* instance, int32_t action) {
    if (!instance || action <= 0 || action >= kAnimSlots || !instance->slots) return;
    SequenceRecord* head = instance->slots[action];
    if (!head) return;
    // Turning the ring makes the next call play the following variant. The slots belong to the
    // map, so the turn is seen by all instances that share it. Slot 0 cannot be played this way,
    // as action 0 is refused.
    instance->slots[action] = head->next;
    anim_StartTrack(instance, head->bones, ANIMTRACK_USE_FILE_FLAGS, 0.0f);
    instance->sequence = head;
    instance->action = action;
    instance->bones = head->bones;
}

int anim_CurrentSequence(AnimInstance* instance, int32_t action, int32_t* frames, float* fps) {
    if (!instance || action <= 0 || action >= kAnimSlots || !instance->slots) return 0;
    SequenceRecord* head = instance->slots[action];
    if (!head || !head->bones) return 0;
    // This call turns the ring as anim_Play does: with variants A and B it reports A, and the next
    // anim_Play of that action starts B. On a 0 return the ring and both outputs are untouched.
    instance->slots[action] = head->next;
    *frames = static_cast<int32_t>(head->bones->frames);
    *fps = static_cast<float>(head->bones->fps);
    return 1;
}

void anim_SetBoneRenderClass(ModelNode* model) {
    if (!g_registry || !model) return;
    const uint32_t bfst = objdraw_PackCode("bfst");
    const uint32_t bone = objdraw_PackCode("bone");
    const int32_t levels = std::min(model_LevelCount(model), 4);
    for (int32_t l = 0; l < levels; ++l) {
        // Levels already tagged "bfst" keep their tag and all others handled here become "bone";
        // the draw function is then looked up by the resulting tag, so the tag must be set first.
        if (model_LevelTag(model, l) != bfst) model_SetLevelTag(model, l, bone);
        DrawFn draw = nullptr;
        objdraw_FindVisualClass(model_LevelTag(model, l), &draw, nullptr);
        model_SetLevelDraw(model, l, draw);
    }
    // The matrix function is set once for the whole model and follows the tag of level 0, so it
    // has to come after the loop that settles the tags.
    model_SetMatricesFn(model, objdraw_GetMatrixFn(model_LevelTag(model, 0)));
}
