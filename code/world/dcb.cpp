// The object block: the five DCB arrays, the person extension pool, creation, copying, deletion,
// finishing, lookups, aim points, hit points, model choice and enabling of item types.
#include "world/dcb.h"
#include "world/dcb_handle.h"
#include "world/person_loadout.h"

#include <strings.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include "ai/ai.h"
#include "character/player.h"
#include "engine/containers.h"
#include "engine/mission_clock.h"
#include "engine/sys.h"
#include "engine/util.h"
#include "engine/wsnd.h"
#include "gfx/face.h"
#include "gfx/light.h"
#include "gfx/model_cache.h"
#include "gfx/texture.h"
#include "hud/hud.h"
#include "particles/pfx.h"
#include "render/objshadow.h"
#include "server/server.h"
#include "weapons/emplaced.h"
#include "world/animmap.h"
#include "world/class_fns.h"
#include "world/class_register.h"
#include "world/debris.h"
#include "world/local_person.h"
#include "world/tick.h"
#include "world/world_state.h"

DcbArrays dcb_Arrays;
DcbState dcb_State;

namespace {

void* g_blockBase = nullptr;

// mission id -> first slot (block index) holding it, rebuilt lazily after objects change.
std::vector<std::pair<int32_t, int32_t>> g_idIndex;
bool g_idIndexValid = false;

// The buildings among the decorations (dcb_Buildings), valid while g_buildingsValid holds and the
// decorations' array and count are those it was built from.
std::vector<int32_t> g_buildings;
bool g_buildingsValid = false;
const DCB* g_buildingsArray = nullptr;
int32_t g_buildingsCount = 0;

// A change to a decoration slot makes the building list stale.
void touchDecoration(const DCB* object) {
    const DCB* first = dcb_Arrays.decorations;
    if (first && object >= first && object < first + DCB_DECORATIONS) g_buildingsValid = false;
}

DCB* block() { return dcb_Arrays.people; }

bool inBlock(const DCB* object) {
    if (!object || !block()) return false;
    const std::less<const DCB*> before;
    return !before(object, block()) && before(object, block() + DCB_TOTAL);
}

int32_t categoryOrLookup(const DCB* object) {
    const ItemDef* def = object->def ? object->def : itemdef_Get(object->def_index);
    return def ? def->category : 0;
}

// One past the highest extension ever handed out since the pool was last cleared: sweeps stop there.
int32_t g_extHigh = 0;

PersonExt* freePersonExt() {
    for (int32_t i = 0; i < DCB_PERSON_EXTS; ++i)
        if (!dcb_State.personExts[i].owner) return &dcb_State.personExts[i];
    return nullptr;
}

// The array that keeps a category: its first slot, slot count and high-water count.
struct ArrayRef {
    DCB* first;
    int32_t slots;
    int32_t* count;
};
bool arrayForCategory(int32_t category, ArrayRef* out) {
    switch (category) {
    case ITEM_VEHICLE:
    case ITEM_OBJECT: *out = {dcb_Arrays.items, DCB_ITEMS, &dcb_Arrays.itemCount}; return true;
    case ITEM_DECORATION:
    case ITEM_BUILDING: *out = {dcb_Arrays.decorations, DCB_DECORATIONS, &dcb_Arrays.decorationCount}; return true;
    case ITEM_PERSON: *out = {dcb_Arrays.people, DCB_PEOPLE, &dcb_Arrays.peopleCount}; return true;
    default: return false;
    }
}

// Per array (people, items, decorations): no slot below the hint was free when last looked at.
// Slots become free only through dcb_Delete (which lowers the hint) and dcb_ClearAll (which
// resets it), so the search for the first free slot may start there.
struct FreeHints {
    int32_t hint[3];
} g_freeHints = {};

int32_t& hintFor(const DCB* first) {
    return g_freeHints.hint[first == dcb_Arrays.people ? 0 : first == dcb_Arrays.items ? 1 : 2];
}

DCB* firstFreeSlot(const ArrayRef& array, bool neverUsed) {
    if (!array.first) return nullptr;
    int32_t& hint = hintFor(array.first);
    for (int32_t i = neverUsed ? 0 : hint; i < array.slots; ++i) {
        DCB* slot = &array.first[i];
        if (slot->def_index == 0 && (!neverUsed || slot->slot_number == 0)) {
            *array.count = std::max(*array.count, i + 1);
            if (!neverUsed) hint = i;
            return slot;
        }
    }
    if (!neverUsed) hint = array.slots;
    return nullptr;
}

void lowerHint(const DCB* object) {
    const int32_t index = dcb_PersonIndex(object) - 1;
    if (index < 0) return;
    if (index < DCB_PEOPLE) g_freeHints.hint[0] = std::min(g_freeHints.hint[0], index);
    else if (index < DCB_PEOPLE + DCB_ITEMS) g_freeHints.hint[1] = std::min(g_freeHints.hint[1], index - DCB_PEOPLE);
    else if (index < DCB_PEOPLE + DCB_ITEMS + DCB_DECORATIONS)
        g_freeHints.hint[2] = std::min(g_freeHints.hint[2], index - DCB_PEOPLE - DCB_ITEMS);
}

void buildMatrix(DCB* object, FixMatrix* out) {
    const int32_t scale = object->scale ? object->scale : (object->def ? object->def->scale : 0);
    const PosRecord* pos = reinterpret_cast<const PosRecord*>(object->pos);
    if (scale && scale != kFixOne) math_MatrixFromPositionScaled(out, pos, scale);
    else math_MatrixFromPosition(out, pos);
}

void refreshMatrix(DCB* object) {
    if (!(object->flags & DCB_STATIC_MATRIX)) buildMatrix(object, &object->matrix);
}

void transformPoint(const FixMatrix* m, const int32_t p[3], FixVec* out) {
    const FixVec v = {p[0], p[1], p[2]};
    math_TransformFix(m, &v, out);
}

// A copy must own what it holds: it gets its own person extension (copied from the source's)
// and never shares the source's vehicle block, animation instance, effect or device handles.
bool finishCopy(DCB* copy, const DCB* source) {
    copy->vehicle_ai = nullptr;
    copy->anim = nullptr;
    copy->effect = nullptr;
    copy->light_handle = copy->shadow_handle = copy->face_handle = 0;
    copy->neighbours = nullptr;
    copy->neighbour_count = 0;
    copy->person_ext = nullptr;
    const ItemDef* def = copy->def;
    if (source->person_ext) {
        // The source's extension copied, without a brain (made on demand): a brain made here
        // would join the source's team for a body that never thinks.
        PersonExt* ext = freePersonExt();
        if (!ext) return false;
        *ext = *source->person_ext;
        ext->owner = copy;
        ext->brain = nullptr;
        g_extHigh = std::max(g_extHigh, static_cast<int32_t>(ext - dcb_State.personExts) + 1);
        copy->person_ext = ext;
    } else if (def && (def->attributes & ITEMATTR_AIDATA)) {
        if (!dcb_AttachPersonExt(copy)) return false;
    }
    if (def && def->category == ITEM_PERSON && def->anim_def[0]) {
        animmap_Load(def->anim_def, kAnimMapSeed, nullptr);
        copy->anim = animmap_CreateInstance(copy);
    }
    copy->live = 1;
    g_idIndexValid = false;
    touchDecoration(copy);
    return true;
}

// Copies the source into a chosen slot; on failure the slot and the count are as they were.
DCB* copyInto(const ArrayRef& array, const DCB* source, bool neverUsed) {
    const int32_t oldCount = *array.count;
    DCB* slot = firstFreeSlot(array, neverUsed);
    if (!slot) return nullptr;
    if (slot == source) return nullptr;
    const DCB saved = *slot;
    *slot = *source;
    if (!finishCopy(slot, source)) {
        lowerHint(slot);
        *slot = saved;
        *array.count = oldCount;
        return nullptr;
    }
    return slot;
}

// Who links to whom. Every link field of every slot and person extension is a node; a node is in
// the list of object T exactly while its field points at T (the lists are doubly linked through
// g_links, headed per slot by g_linkHeads). Links to anything outside the block are only counted,
// since the sweep that clears them is needed only when such an object is deleted (tests place
// records outside the block). The invariant holds because links are written only by dcb_SetLink,
// and the block and pool are cleared only here (dcb_ClearAll, dcb_AllocArrays, dcb_Reset), which
// rebuild the lists.
constexpr int32_t kDcbLinkFields = 5 + CLASSREF_COUNT;
constexpr int32_t kExtLinkFields = 2;
constexpr int32_t kExtLinkBase = DCB_TOTAL * kDcbLinkFields;
constexpr int32_t kLinkNodes = kExtLinkBase + DCB_PERSON_EXTS * kExtLinkFields;
struct LinkNode {
    int32_t prev, next;  // -1: none (prev -1: first of its list)
};
LinkNode g_links[kLinkNodes];
int32_t g_linkHeads[DCB_TOTAL];
int32_t g_outsideLinks = 0;

// The link fields of a record and of an extension, in node order.
DcbLink* dcbLinkField(DCB& o, int32_t field) {
    switch (field) {
    case 0: return &o.riding;
    case 1: return &o.rider;
    case 2: return &o.last_attacker;
    case 3: return &o.parent;
    case 4: return &o.carried;
    default: return &o.class_state.refs[field - 5];
    }
}
DcbLink* extLinkField(PersonExt& e, int32_t field) { return field == 0 ? &e.target : &e.station_object; }

// The node of a link field, or -1 for a link outside the block and the pool.
int32_t linkNodeOf(const DcbLink* link) {
    const uintptr_t p = reinterpret_cast<uintptr_t>(link);
    if (block()) {
        const uintptr_t first = reinterpret_cast<uintptr_t>(block());
        if (p >= first && p < first + sizeof(DCB) * DCB_TOTAL) {
            const int32_t slot = static_cast<int32_t>((p - first) / sizeof(DCB));
            const size_t offset = (p - first) % sizeof(DCB);
            int32_t field;
            switch (offset) {
            case offsetof(DCB, riding): field = 0; break;
            case offsetof(DCB, rider): field = 1; break;
            case offsetof(DCB, last_attacker): field = 2; break;
            case offsetof(DCB, parent): field = 3; break;
            case offsetof(DCB, carried): field = 4; break;
            default: field = 5 + static_cast<int32_t>((offset - offsetof(DCB, class_state.refs)) / sizeof(DcbLink));
            }
            return slot * kDcbLinkFields + field;
        }
    }
    const uintptr_t exts = reinterpret_cast<uintptr_t>(dcb_State.personExts);
    if (p >= exts && p < exts + sizeof dcb_State.personExts) {
        const int32_t ext = static_cast<int32_t>((p - exts) / sizeof(PersonExt));
        const size_t offset = (p - exts) % sizeof(PersonExt);
        return kExtLinkBase + ext * kExtLinkFields + (offset == offsetof(PersonExt, target) ? 0 : 1);
    }
    return -1;
}

// The 0-based slot of an object the block holds, or -1.
int32_t linkTargetSlot(const DCB* to) { return dcb_PersonIndex(to) - 1; }

void linkAttach(int32_t node, const DCB* to) {
    if (!to) return;
    const int32_t slot = linkTargetSlot(to);
    if (slot < 0) {
        ++g_outsideLinks;
        return;
    }
    const int32_t head = g_linkHeads[slot];
    g_links[node] = {-1, head};
    if (head >= 0) g_links[head].prev = node;
    g_linkHeads[slot] = node;
}

void linkDetach(int32_t node, const DCB* from) {
    if (!from) return;
    const int32_t slot = linkTargetSlot(from);
    if (slot < 0) {
        --g_outsideLinks;
        return;
    }
    const LinkNode n = g_links[node];
    if (n.prev >= 0) g_links[n.prev].next = n.next;
    else g_linkHeads[slot] = n.next;
    if (n.next >= 0) g_links[n.next].prev = n.prev;
}

// The lists once every link is null (the block and the pool cleared).
void clearLinks() {
    // Every head -1 (all bits set): one fill of the bytes rather than a store per slot, as every
    // world clear does this.
    std::memset(g_linkHeads, 0xFF, sizeof g_linkHeads);
    g_outsideLinks = 0;
}

// Lists every link the block and the pool hold, from nothing.
void rebuildLinks() {
    clearLinks();
    for (int32_t slot = 0; block() && slot < DCB_TOTAL; ++slot)
        for (int32_t field = 0; field < kDcbLinkFields; ++field)
            linkAttach(slot * kDcbLinkFields + field, dcbLinkField(block()[slot], field)->get());
    for (int32_t ext = 0; ext < DCB_PERSON_EXTS; ++ext)
        for (int32_t field = 0; field < kExtLinkFields; ++field)
            linkAttach(kExtLinkBase + ext * kExtLinkFields + field,
                       extLinkField(dcb_State.personExts[ext], field)->get());
}

// The referrers a deletion clears are those the sweep over the arrays up to their high-water
// counts (all waypoints) and over the extensions handed out and still owned would visit.
bool linkNodeSwept(int32_t node) {
    if (node >= kExtLinkBase) {
        const int32_t ext = (node - kExtLinkBase) / kExtLinkFields;
        return ext < g_extHigh && dcb_State.personExts[ext].owner;
    }
    int32_t slot = node / kDcbLinkFields;
    const int32_t counts[] = {dcb_Arrays.peopleCount, dcb_Arrays.itemCount, dcb_Arrays.decorationCount,
                              dcb_Arrays.markerCount};
    const int32_t sizes[] = {DCB_PEOPLE, DCB_ITEMS, DCB_DECORATIONS, DCB_MARKERS};
    for (int32_t a = 0; a < 4; ++a) {
        if (slot < sizes[a]) return slot < counts[a];
        slot -= sizes[a];
    }
    return true;  // a waypoint
}

DcbLink* linkAt(int32_t node) {
    if (node >= kExtLinkBase)
        return extLinkField(dcb_State.personExts[(node - kExtLinkBase) / kExtLinkFields],
                            (node - kExtLinkBase) % kExtLinkFields);
    return dcbLinkField(block()[node / kDcbLinkFields], node % kDcbLinkFields);
}

// Every record's sweep for an object outside the block: the object links of every record up to
// each array's high-water count and the person extensions' targets.
void sweepReferencesTo(const DCB* gone) {
    auto sweep = [gone](DCB* first, int32_t count) {
        for (int32_t i = 0; i < count; ++i)
            for (int32_t field = 0; field < kDcbLinkFields; ++field) {
                DcbLink* link = dcbLinkField(first[i], field);
                if (*link == gone) *link = nullptr;
            }
    };
    sweep(dcb_Arrays.people, dcb_Arrays.peopleCount);
    sweep(dcb_Arrays.items, dcb_Arrays.itemCount);
    sweep(dcb_Arrays.decorations, dcb_Arrays.decorationCount);
    sweep(dcb_Arrays.markers, dcb_Arrays.markerCount);
    sweep(dcb_Arrays.waypoints, DCB_WAYPOINTS);
    for (int32_t i = 0; i < g_extHigh; ++i) {
        PersonExt& ext = dcb_State.personExts[i];
        if (!ext.owner) continue;
        if (ext.target == gone) ext.target = nullptr;
        if (ext.station_object == gone) ext.station_object = nullptr;
    }
}

// Forgets a deleted object everywhere: the object links of the records and the person
// extensions' targets. Other tables that hold objects (object sounds, effect owners) are cleared
// by their own modules in dcb_Delete.
void clearReferencesTo(const DCB* gone) {
    const int32_t slot = linkTargetSlot(gone);
    if (slot < 0) {
        if (g_outsideLinks > 0) sweepReferencesTo(gone);
        return;
    }
    for (int32_t node = g_linkHeads[slot]; node >= 0;) {
        const int32_t next = g_links[node].next;
        if (linkNodeSwept(node)) *linkAt(node) = nullptr;
        node = next;
    }
}

void rebuildIdIndex() {
    g_idIndex.clear();
    if (block()) {
        for (int32_t i = 0; i < DCB_TOTAL; ++i)
            if (block()[i].def) g_idIndex.emplace_back(block()[i].mission_id, i);
        std::stable_sort(g_idIndex.begin(), g_idIndex.end(),
                         [](const auto& a, const auto& b) { return a.first < b.first; });
        // Keep the first slot of every id (block order is the search order).
        g_idIndex.erase(std::unique(g_idIndex.begin(), g_idIndex.end(),
                                    [](const auto& a, const auto& b) { return a.first == b.first; }),
                        g_idIndex.end());
    }
    g_idIndexValid = true;
}

}  // namespace

void dcb_SetLink(DcbLink* link, DCB* to) {
    const int32_t node = linkNodeOf(link);
    if (node >= 0) {
        linkDetach(node, link->to_);
        linkAttach(node, to);
    }
    link->to_ = to;
}

// The AI vehicle blocks, brains and teams point into the block: they go before it does.
static void releaseBlockDependents() {
    aiveh_ClearAll();
    ai_FreeTeams();
}

int dcb_AllocArrays() {
    // Made before the heaps exist, so the block comes from the C library, zeroed: every slot free.
    // The records start 0 to 120 bytes into the allocation, varying with the tick count.
    const size_t offset = static_cast<size_t>((static_cast<uint32_t>(sys_GetTickCounter()) / 4) % 16) * 8;
    void* base = std::calloc(1, sizeof(DCB) * DCB_TOTAL + 128);
    if (!base) return 0;
    if (g_blockBase) releaseBlockDependents();
    std::free(g_blockBase);
    g_blockBase = base;
    dcb_Arrays = DcbArrays{};
    dcb_Arrays.people = reinterpret_cast<DCB*>(static_cast<char*>(base) + offset);
    dcb_Arrays.items = dcb_Arrays.people + DCB_PEOPLE;
    dcb_Arrays.decorations = dcb_Arrays.items + DCB_ITEMS;
    dcb_Arrays.markers = dcb_Arrays.decorations + DCB_DECORATIONS;
    dcb_Arrays.waypoints = dcb_Arrays.markers + DCB_MARKERS;
    std::memset(static_cast<void*>(dcb_State.personExts), 0, sizeof dcb_State.personExts);
    g_extHigh = 0;
    g_freeHints = {};
    g_idIndexValid = false;
    clearLinks();  // the block and the extensions are zeroed: no link is set, and none is read
    return 1;
}

void dcb_Reset() {
    std::construct_at(&dcb_State);  // in place: the record is too large for a temporary on the stack
    g_extHigh = 0;
    rebuildLinks();
}

void dcb_AddIndoorFlags(uint32_t flags) { dcb_State.indoorFlags |= flags; }

void dcb_FreeArrays() {
    releaseBlockDependents();
    std::free(g_blockBase);
    g_blockBase = nullptr;
    dcb_Arrays = DcbArrays{};
    g_idIndexValid = false;
    g_buildingsValid = false;
    rebuildLinks();
}

void dcb_ClearAll() {
    aiveh_ClearAll();  // the vehicle blocks point into the arrays: they go with them
    // Only what was used is cleared: the slots below each array's count (a slot above it has never
    // been written since the block was made or last cleared, as every creator and loader raises the
    // count over the slots it fills), every waypoint (they have no count) and the extensions ever
    // handed out. A mission load on a small mission clears kilobytes instead of the whole block.
    if (block()) {
        for (const DcbSpan& span : dcb_ObjectArrays()) {
            const int32_t slots = span.array == dcb_Arrays.people        ? DCB_PEOPLE
                                  : span.array == dcb_Arrays.items       ? DCB_ITEMS
                                  : span.array == dcb_Arrays.decorations ? DCB_DECORATIONS
                                                                         : DCB_MARKERS;
            const size_t used = static_cast<size_t>(std::clamp(span.count, 0, slots));
            std::memset(static_cast<void*>(span.array), 0, sizeof(DCB) * used);
        }
        std::memset(static_cast<void*>(dcb_Arrays.waypoints), 0, sizeof(DCB) * DCB_WAYPOINTS);
    }
    std::memset(static_cast<void*>(dcb_State.personExts), 0, sizeof(PersonExt) * static_cast<size_t>(g_extHigh));
    dcb_ClearWeaponSelections();
    g_extHigh = 0;
    g_freeHints = {};
    dcb_Arrays.peopleCount = dcb_Arrays.itemCount = dcb_Arrays.decorationCount = dcb_Arrays.markerCount = 0;
    g_idIndexValid = false;
    g_buildingsValid = false;
    clearLinks();
}

DCB* dcb_SetLiveFlag(DCB* object) {
    if (object) object->live = 1;
    return object;
}

DCB* dcb_ClearLiveFlag(DCB* object) {
    if (object) object->live = 0;
    return object;
}

PersonExt* dcb_AttachPersonExt(DCB* object) {
    if (!object) return nullptr;
    PersonExt* ext = freePersonExt();
    if (!ext) return nullptr;
    *ext = PersonExt{};
    dcb_ClearWeaponSelection(ext);
    ext->owner = object;
    g_extHigh = std::max(g_extHigh, static_cast<int32_t>(ext - dcb_State.personExts) + 1);
    object->person_ext = ext;
    ext->brain = ai_GetBrain(object);
    // The people's think functions are the ones the character folder registered.
    const ThinkFn think = object->think;
    const CharacterClassFns& people = class_State.character;
    if (ext->brain && think) {
        if (think == people.playerThink) ai_AddToTeam(1, ext->brain);
        else if ((think == people.think || think == people.thinkTuned) && object->group != 0)
            ai_AddToTeam(object->group, ext->brain);
    }
    ext->prev_node = ext->cur_node = -1;
    return ext;
}

DCB* dcb_SpawnPerson(CharSelection* selection, int32_t kind, int32_t charClass) {
    if (!selection || !block()) return nullptr;
    const int32_t code = world_State.terrainWord == 1 ? 10 : world_State.terrainWord == 2 ? 12 : 11;
    const int32_t itemId = charattr_GetCammo(charClass, code);
    const int32_t defIndex = itemdef_FindById(itemId);
    ItemDef* def = itemdef_Get(defIndex);
    // An unknown camouflage item (index 0 is never an object's) or a full extension pool: refuse.
    if (defIndex <= 0 || !def || !freePersonExt()) return nullptr;
    ArrayRef people{dcb_Arrays.people, DCB_PEOPLE, &dcb_Arrays.peopleCount};
    DCB* person = firstFreeSlot(people, false);
    if (!person) return nullptr;

    *person = DCB{};
    person->owner_slot = selection->slot;
    selection->object = person;
    person->def_index = defIndex;
    person->def = def;
    person->side = selection->side;
    person->flags |= DCB_PLAYER_SLOT | DCB_HELD;
    person->think = def->think;

    server_PlaceAtSpawn(selection, selection->spawnIndex);
    dcb_SetLiveFlag(person);
    person->model = def->models[0];
    person->model_dead = def->models[1];
    person->model_husk_final = def->models[2];
    person->destroy_timing = def->destroy_timing[0];
    dcb_AttachPersonExt(person);
    dcb_SetupModel(person);

    if (def->anim_def[0]) {
        animmap_Load(def->anim_def, kAnimMapSeed, nullptr);
        anim_SetBoneRenderClass(def->models[0]);
        anim_SetBoneRenderClass(def->models[3]);
        animmap_CreateInstance(person);
    }

    person->flags &= ~DCB_HELD;
    world_RebuildNeighbourLists();
    if (def->spawn) def->spawn(person);
    person->flags |= DCB_PLAYER_SLOT | DCB_HELD;
    person->group = 1;
    person->ammo_kind = kind;
    person->event = def->event;
    person->think2 = def->think2;
    person->hit_points = static_cast<int16_t>(dcb_GetMaxHitPoints(person));
    person->meter2 = def->mana;
    person->player_index = static_cast<int8_t>(charClass);
    g_idIndexValid = false;
    return person;
}

DCB* dcb_CopyToPool(const DCB* source) {
    if (!source || !block()) return nullptr;
    ArrayRef array;
    if (!arrayForCategory(categoryOrLookup(source), &array)) return nullptr;
    return copyInto(array, source, false);
}

DCB* dcb_CopyToPeople(const DCB* source) {
    if (!source || !block() || source->def_index == 0) return nullptr;
    return copyInto({dcb_Arrays.people, DCB_PEOPLE, &dcb_Arrays.peopleCount}, source, true);
}

DCB* dcb_CopyToItems(const DCB* source) {
    if (!source || !block() || source->def_index == 0) return nullptr;
    return copyInto({dcb_Arrays.items, DCB_ITEMS, &dcb_Arrays.itemCount}, source, true);
}

DCB* dcb_CreateInSlot(int32_t index, int32_t defIndex, const char* aiName) {
    if (!block() || defIndex <= 0 || defIndex >= itemdef_Count()) return nullptr;
    ItemDef* def = itemdef_Get(defIndex);
    ArrayRef array;
    if (!def || !arrayForCategory(def->category, &array)) return nullptr;
    DCB* slot = dcb_PersonFromIndex(index);
    if (!slot || slot < array.first || slot >= array.first + array.slots || slot->def_index) return nullptr;
    if (!def->models[0] && def->graphic[0]) dcb_EnableItemType(defIndex);
    DCB made{};
    made.def_index = defIndex;
    made.def = def;
    made.event = def->event;
    made.think = def->think;
    made.think2 = def->think2;
    made.model = def->models[0];
    made.model_dead = def->models[1];
    made.model_husk_final = def->models[2];
    made.destroy_timing = def->destroy_timing[0];
    made.meter2 = def->mana;
    const int32_t oldCount = *array.count;
    const DCB saved = *slot;
    *array.count = std::max(*array.count, int32_t(slot - array.first) + 1);
    *slot = made;
    if (!finishCopy(slot, &made)) {
        *slot = saved;
        *array.count = oldCount;
        return nullptr;
    }
    dcb_ResetHitPoints(slot);
    dcb_SetupModel(slot);
    if (aiName && aiName[0] && !slot->person_ext) dcb_AttachPersonExt(slot);
    if (aiName && aiName[0] && slot->person_ext)
        std::snprintf(slot->person_ext->ai_name, sizeof slot->person_ext->ai_name, "%s", aiName);
    if (def->spawn) def->spawn(slot);
    return slot;
}

void dcb_Delete(DCB* object) {
    if (!object) return;
    const ItemDef* def = object->def;
    const bool emplaced = def && (def->attributes & ITEMATTR_EWEAP);

    // 1. Animation, face, the HUD's shown object.
    animmap_FreeInstance(object);
    object->anim = nullptr;
    face_Detach(object);
    if (hud_Status.shownObject == object) hud_Status.shownObject = nullptr;

    // 2. A person drops what it carries and leaves its seat.
    if (def && def->category == ITEM_PERSON) {
        if (!mission_gameover) dcb_Drop(object);
        if (mission_ExitCode != 4 && !save_loading) seat_RequestLeave(object, object->riding, 2);
    }

    // 3. Scars, effect, shadow, light, AI references.
    scar_ForgetObject(object);
    pfx_ForgetObject(object);
    objsnd_RemoveAll(object);
    shadow_RemoveCaster(object->shadow_handle);
    light_Free(object->light_handle);
    ai_ForgetObject(object);
    dcb_BumpGeneration(object);

    // 4. Vehicle block, brain, person extension.
    if (object->vehicle_ai) {
        *object->vehicle_ai = AIVehicleBlock{};
        ai_ReleaseVehicleBlock(object->vehicle_ai);
        object->vehicle_ai = nullptr;
    }
    ai_FreeBrain(object);
    if (object->person_ext) {
        if (object->person_ext->owner == object) *object->person_ext = PersonExt{};
        object->person_ext = nullptr;
    }

    // 5. Linked emplaced guns.
    if (object->link_group && !emplaced) ord_RemoveLinkedGuns(object);

    // 6. Riders of an emplaced gun leave it; so does this object when it mans one.
    if (object->rider && emplaced) seat_DoLeave(object->rider, object, 2);
    if (object->riding && object->riding->def && (object->riding->def->attributes & ITEMATTR_EWEAP))
        seat_DoLeave(object, object->riding, 2);

    // 7. Free the slot; nothing keeps pointing at it.
    const int32_t index = dcb_PersonIndex(object);
    dcb_ClearLiveFlag(object);
    *object = DCB{};
    object->owner_slot = 255;
    object->slot_number = index;
    wsnd_RemoveObject(object);
    localperson_Forget(object);
    clearReferencesTo(object);
    lowerHint(object);
    g_idIndexValid = false;
    touchDecoration(object);
}

void dcb_RefreshMatrix(DCB* object) {
    if (object) refreshMatrix(object);
}

void dcb_SetupModel(DCB* object) {
    if (!object) return;
    ItemDef* def = object->def;
    if (def) {
        if (def->attributes & ITEMATTR_NOTARGET) object->flags |= DCB_NOT_TARGETABLE;
        if (def->hp == 0) {
            object->flags |= DCB_NO_HIT_POINTS | DCB_SHOW_DEAD | DCB_DESTROYED;
            object->subweapon_slot = 255;
        }
    }

    if (object->model && def) {
        if (!def->pointsResolved) {
            def->targetPoint =
                static_cast<uint8_t>(model_PointNumber(object->model, model_FindPoint(object->model, "TARGET")));
            def->lookPoint =
                static_cast<uint8_t>(model_PointNumber(object->model, model_FindPoint(object->model, "LOOK")));
            for (int i = 0; i < kItemAddWeaps; ++i)
                def->addeweapPointNumbers[i] =
                    def->addeweapPoints[i][0]
                        ? static_cast<uint8_t>(
                              model_PointNumber(object->model, model_FindPoint(object->model, def->addeweapPoints[i])))
                        : 0;
            def->pointsResolved = 1;
        }
        float lo[3], hi[3];
        model_GetBounds(object->model, lo, hi);
        int64_t centre[3], half[3];
        for (int a = 0; a < 3; ++a) {
            const int64_t mx = static_cast<int64_t>(std::clamp(hi[a], -16384.0f, 16384.0f) * 65536.0f);
            const int64_t mn = static_cast<int64_t>(std::clamp(lo[a], -16384.0f, 16384.0f) * 65536.0f);
            centre[a] = mx + (mn - mx) / 2;
            half[a] = std::llabs(mn - centre[a]) / 16;
        }
        const float r = model_GetRadius(object->model);
        int64_t radius = std::isfinite(r) ? static_cast<int64_t>(std::clamp(r, -16384.0f, 16384.0f) * 65536.0f) : 0;
        const int32_t scale = object->scale ? object->scale : def->scale;
        if (scale) {
            for (int a = 0; a < 3; ++a) {
                centre[a] = centre[a] * scale / 65536;
                half[a] = half[a] * scale / 65536;
            }
            radius = radius * scale / 65536;
        }
        for (int a = 0; a < 3; ++a) object->bounds_centre[a] = static_cast<int32_t>(centre[a]);
        const double sum = double(half[0]) * half[0] + double(half[1]) * half[1] + double(half[2]) * half[2];
        object->bounds_radius = static_cast<int32_t>(std::min(std::sqrt(sum) * 16.0, 2147483647.0));
        object->radius = static_cast<int32_t>(std::clamp<int64_t>(radius + 0x4000, INT32_MIN, INT32_MAX));
    }

    buildMatrix(object, &object->matrix);
    const int32_t category = def ? def->category : 0;
    if (!object->think || category == ITEM_DECORATION || category == ITEM_BUILDING || category == ITEM_OBJECT)
        object->flags |= DCB_STATIC_MATRIX;

    if (object->person_ext) {
        object->person_ext->sync_pos[0] = object->pos[0];
        object->person_ext->sync_pos[1] = object->pos[1];
        object->person_ext->sync_pos[2] = object->pos[2];
        object->person_ext->sync_pos[3] = object->yaw;
    }
    if (def) {
        object->heat_sig = def->heatsig;
        object->radar_sig = def->radarsig;
    }
    object->prev_pos[0] = object->pos[0];
    object->prev_pos[1] = object->pos[1];
    object->prev_pos[2] = object->pos[2];
    object->prev_pos[3] = object->yaw;
    object->prev_pos[4] = object->pitch;
    object->prev_pos[5] = object->roll;

    g_idIndexValid = false;
}

DCB* dcb_FindById(int32_t missionId) {
    if (!block()) return nullptr;
    for (int pass = 0; pass < 2; ++pass) {
        if (!g_idIndexValid) rebuildIdIndex();
        const auto it = std::lower_bound(g_idIndex.begin(), g_idIndex.end(), missionId,
                                         [](const auto& e, int32_t id) { return e.first < id; });
        if (it == g_idIndex.end() || it->first != missionId) break;
        DCB* found = &block()[it->second];
        if (found->def && found->mission_id == missionId) return found;
        g_idIndexValid = false;  // an object changed behind the index: rebuild once
    }
    // Not in the index: make sure by scanning (an id may have been written since the last build).
    for (int32_t i = 0; i < DCB_TOTAL; ++i)
        if (block()[i].def && block()[i].mission_id == missionId) {
            g_idIndexValid = false;
            return &block()[i];
        }
    return nullptr;
}

void dcb_ObjectsChanged() {
    g_idIndexValid = false;
    g_buildingsValid = false;
}

const std::vector<int32_t>& dcb_Buildings() {
    if (!g_buildingsValid || g_buildingsArray != dcb_Arrays.decorations ||
        g_buildingsCount != dcb_Arrays.decorationCount) {
        g_buildings.clear();
        for (int32_t i = 0; dcb_Arrays.decorations && i < dcb_Arrays.decorationCount; ++i) {
            const DCB* b = &dcb_Arrays.decorations[i];
            if (b->def_index && dcb_Category(b) == ITEM_BUILDING) g_buildings.push_back(i);
        }
        g_buildingsArray = dcb_Arrays.decorations;
        g_buildingsCount = dcb_Arrays.decorationCount;
        g_buildingsValid = true;
    }
    return g_buildings;
}

bool dcb_IsObject(const void* pointer) {
    if (!pointer || !block()) return false;
    const uintptr_t p = reinterpret_cast<uintptr_t>(pointer);
    const uintptr_t first = reinterpret_cast<uintptr_t>(dcb_Arrays.people);
    const uintptr_t markers = reinterpret_cast<uintptr_t>(dcb_Arrays.markers);
    return p >= first && p < markers && (p - first) % sizeof(DCB) == 0;
}

int32_t dcb_PersonIndex(const DCB* object) {
    if (!inBlock(object)) return 0;
    const uintptr_t offset = reinterpret_cast<uintptr_t>(object) - reinterpret_cast<uintptr_t>(block());
    if (offset % sizeof(DCB) != 0) return 0;
    return static_cast<int32_t>(offset / sizeof(DCB)) + 1;
}

DCB* dcb_PersonFromIndex(int32_t index) {
    if (index <= 0 || index > DCB_TOTAL || !block()) return nullptr;
    return &block()[index - 1];
}

int32_t dcb_GetAimPoint(FixVec* out, DCB* object) {
    const ItemDef* def = object->def;
    if (def && def->category == ITEM_PERSON) {
        const uint32_t v =
            (static_cast<uint32_t>(mission_tick) + 36u * static_cast<uint32_t>(object->mission_id)) & 0xFF;
        int64_t x, y, z;
        if (v & 0x80) {
            x = object->pos[0] + object->body_box[0] / 4;
            y = object->pos[1] + object->body_box[1] / 4;
            z = object->pos[2] + object->body_box[2] / 2;
        } else {
            x = object->pos[0] + object->body_box[0] / 2;
            y = object->pos[1] + object->body_box[1] / 2;
            z = object->pos[2] + int64_t(object->body_box[2]);
        }
        x += (static_cast<int64_t>(v & 0x60) - 64) * 64;
        y += (static_cast<int64_t>(v & 0x60) - 32) * 64;
        *out = {static_cast<int32_t>(x), static_cast<int32_t>(y), static_cast<int32_t>(z)};
        return 4;
    }
    const bool destroyed = object->flags & DCB_DESTROYED;
    if (!object->model && !(destroyed && object->model_dead)) {
        *out = {object->pos[0], object->pos[1], object->pos[2]};
        return 3;
    }
    refreshMatrix(object);
    const ModelPoint* target = def && def->targetPoint ? model_GetPoint(object->model, def->targetPoint) : nullptr;
    if (target) {
        transformPoint(&object->matrix, target->pos, out);
        return 1;
    }
    transformPoint(&object->matrix, object->bounds_centre, out);
    return 2;
}

int32_t dcb_GetModelCentre(FixVec* out, DCB* object) {
    const ItemDef* def = object->def;
    if (def && def->category == ITEM_PERSON) {
        *out = {object->pos[0] + object->body_box[0] / 4, object->pos[1] + object->body_box[1] / 4,
                object->pos[2] + object->body_box[2] / 2};
        return 1;
    }
    const bool destroyed = object->flags & DCB_DESTROYED;
    if (object->model || (destroyed && object->model_dead)) {
        refreshMatrix(object);
        const ModelPoint* look = def && def->lookPoint ? model_GetPoint(object->model, def->lookPoint) : nullptr;
        if (look) {
            transformPoint(&object->matrix, look->pos, out);
            return 1;
        }
        *out = {object->pos[0], object->pos[1], object->pos[2] + 0xC000};
        return 2;
    }
    *out = {object->pos[0], object->pos[1], object->pos[2]};
    return 3;
}

int32_t dcb_GetBoundsCentre(FixVec* out, const DCB* object) {
    if (!object->model) {
        *out = {object->pos[0], object->pos[1], object->pos[2]};
        return 2;
    }
    FixMatrix m{};
    buildMatrix(const_cast<DCB*>(object), &m);
    transformPoint(&m, object->bounds_centre, out);
    return 1;
}

int32_t dcb_GetMaxHitPoints(const DCB* object) {
    if (!object || !object->def) return 0;
    int32_t hp = object->def->hp;
    if (object == localperson_State.object && !server_IsNetworked()) {
        if (server_Difficulty < 0) hp *= 2;
        if (server_Difficulty > 0) hp /= 2;
    }
    return hp;
}

void dcb_ResetHitPoints(DCB* object) {
    if (object) object->hit_points = static_cast<int16_t>(dcb_GetMaxHitPoints(object));
}

void dcb_RestoreHitPoints(DCB* object) {
    if (!object) return;
    const int32_t max = dcb_GetMaxHitPoints(object);
    if (object->hit_points < max) object->hit_points = static_cast<int16_t>(max);
}

ModelNode* dcb_ChooseModel(const DCB* object) {
    const ItemDef* def = object->def;
    const DCB* me = localperson_State.object;
    if (def && me && object->side != me->side && def->models[3]) return def->models[3];
    if ((object->flags & DCB_SHOW_DEAD) && object->model_dead) return object->model_dead;
    return object->model;
}

namespace {

void logName(const char* format, const char* name) {
    char line[128];
    std::snprintf(line, sizeof line, format, name);
    itemdef_State.log(line);
}

// Binds a newly loaded model's levels to their visual classes and sets its matrices function.
void bindModel(ModelNode* model) {
    const int32_t levels = std::min(model_LevelCount(model), 4);
    for (int32_t l = 0; l < levels; ++l) {
        DrawFn draw = nullptr;
        objdraw_FindVisualClass(model_LevelTag(model, l), &draw, nullptr);
        model_SetLevelDraw(model, l, draw);
    }
    model_SetMatricesFn(model, objdraw_GetMatrixFn(model_LevelTag(model, 0)));
}

ModelNode* loadBound(const char* name) {
    int32_t now = 0;
    ModelNode* model = model_Load(name, &now);
    if (model && now) bindModel(model);
    return model;
}

}  // namespace

void dcb_EnableItemType(int32_t defIndex) {
    ItemDef* def = itemdef_Get(defIndex);
    if (!def) {
        itemdef_State.log("Illegal Item Type, dcb_EnableItemType");
        return;
    }
    if (def->models[0]) return;
    int32_t missing = 0;
    if (def->graphic[0]) {
        def->models[0] = loadBound(def->graphic);
        if (!def->models[0]) ++missing;
    }
    if (def->husk[0]) {
        def->models[1] = loadBound(def->husk);
        if (!def->models[1] && def->hp) ++missing;
        const size_t n = std::strlen(def->husk);
        if (n >= 2 && std::tolower(static_cast<unsigned char>(def->husk[n - 2])) == 'x' &&
            std::tolower(static_cast<unsigned char>(def->husk[n - 1])) == 'a') {
            char final[sizeof def->husk];
            util_StrCopy(final, def->husk, sizeof final);
            final[n - 1] = 'b';
            def->models[2] = loadBound(final);
        }
    }
    if (!def->models[2] && def->huskfinal[0]) def->models[2] = loadBound(def->huskfinal);
    if (def->graphicenemy[0]) def->models[3] = loadBound(def->graphicenemy);
    if (def->huskshadow[0]) {
        int32_t now = 0;
        def->huskShadowModel = model_Load(def->huskshadow, &now);
        if (def->huskShadowModel && now) {
            const uint32_t org0 = objdraw_PackCode("org0");
            const uint32_t code = def->models[0] && model_LevelTag(def->models[0], 0) == org0
                                      ? objdraw_PackCode("shd2")
                                      : objdraw_PackCode("shdw");
            for (int32_t l = 0; l < 4; ++l) {
                DrawFn draw = nullptr;
                objdraw_FindVisualClass(code, &draw, nullptr);
                model_SetLevelDraw(def->huskShadowModel, l, draw);
            }
            model_SetMatricesFn(def->huskShadowModel, objdraw_GetMatrixFn(model_LevelTag(def->huskShadowModel, 0)));
        }
    }
    if (def->virtualdisplay[0]) {
        int32_t now = 0;
        def->virtualDisplayModel = model_Load(def->virtualdisplay, &now);
        if (!def->virtualDisplayModel) ++missing;
    }
    if (def->category == ITEM_EFFECT && def->models[0]) def->effectLifetime = 60;
    if (def->category == ITEM_PERSON) face_FindOrLoadRig(def->graphic);
    if (missing) logName("Missing 3di(s) from %s/n", def->name);
}

int32_t dcb_GetWeaponAnim(const DCB*, int32_t weaponClass, int32_t stance, int32_t kind) {
    static const uint8_t kGroup[32] = {0, 1,  1,  1, 1, 3, 4, 9, 10, 5, 6, 11, 12, 2, 2, 8,
                                       7, 13, 14, 7, 7, 7, 8, 8, 8,  7, 7, 8,  8,  1, 1, 1};
    if (weaponClass < 0 || weaponClass > 31) weaponClass = 0;
    if (stance < 0 || stance > 3) stance = 0;
    switch (kind) {
    case 1: return weaponClass == 0 ? 178 + stance : 178 + 4 * kGroup[weaponClass] + stance;
    case 2: return 238 + stance;
    case 3: return 242;
    case 4: return 243;
    case 5: return 244;
    default: return 178;
    }
}

void dcb_PlaceOnGun(DCB* person, DCB* gun) {
    if (!person || !gun || (person->flags & DCB_DESTROYED) || !gun->model || person->seat_number == 0) return;
    const ModelPoint* point = model_GetPoint(gun->model, person->seat_number);
    if (!point) return;
    if (!(gun->flags & DCB_STATIC_MATRIX)) dcb_RefreshMatrix(gun);
    FixVec at{};
    model_GetPointPos(&at, dcb_Placement(gun), nullptr, point, gun->model);
    person->pos[0] = at.x, person->pos[1] = at.y, person->pos[2] = at.z;
    person->yaw = gun->yaw, person->pitch = gun->pitch, person->roll = gun->roll;
}
