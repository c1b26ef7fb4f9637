/*
 * Advances the object arrays by one game step in separate phases and keeps the lists of nearby
 * objects that go with them. world_TickBegin comes first: it moves the rebuild counter on and says
 * whether the other phases should run. The neighbour lists are slices of one shared pool, each
 * object holding a start pointer and a count, so a rebuild that refills the pool overwrites what
 * earlier lists pointed at. Grid indexes over decorations and items narrow each search. The tick
 * counters can be saved and restored, and a CRC over the objects allows two worlds to be compared.
 */
#include "world/tick.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <utility>
#include <vector>

#include "engine/mission_clock.h"
#include "engine/util.h"
#include "gfx/face.h"
#include "gfx/model_cache.h"
#include "net/netmode.h"
#include "particles/pfx.h"
#include "platform/bytes.h"
#include "terrain/env.h"
#include "terrain/trn.h"
#include "world/animmap.h"
#include "world/dcb.h"
#include "world/debris.h"
#include "world/door.h"
#include "world/element.h"
#include "world/events.h"
#include "world/local_person.h"
#include "world/places.h"
#include "world/services.h"
#include "world/volume.h"
#include "world/world_state.h"

// The clear is sized by the count, so the count may drop to 0 only afterwards.
void world_ClearAnimElements() {
    std::memset(static_cast<void*>(world_State.animElements), 0,
                sizeof(AnimElement) * static_cast<size_t>(world_State.animElementCount));
    world_State.animElementCount = 0;
}

// The count is one past the highest slot put so far, not the number of elements: putting slot 5
// into an empty table makes it 6, and world_StepScenery then steps slots 0 to 4 as well.
void world_PutAnimElement(int32_t slot, const AnimElement& element) {
    if (slot < 0 || slot >= kAnimElementSlots) return;
    world_State.animElements[slot] = element;
    if (world_State.animElementCount < slot + 1) world_State.animElementCount = slot + 1;
}

// Does not raise the count, so a slot at or past it stays unstepped by world_StepScenery.
void world_SetAnimElementState(int32_t slot, int32_t state, int32_t position) {
    if (slot < 0 || slot >= kAnimElementSlots) return;
    world_State.animElements[slot].state = state;
    world_State.animElements[slot].position = position;
}

namespace {

// Backs every list; an object's neighbours pointer aims into this array, so entries must not be
// moved while lists are in use.
DCB* g_pool[kNeighbourPoolSize];
int32_t g_poolFill = 0;
uint32_t g_rebuildCounter = 0;
bool g_poolFullLogged = false;

bool runnable(ThinkFn fn) { return fn && !class_IsNoOp(fn); }

bool isClient() { return server_IsNetworked() && !server_IsHost(); }

// Candidates of one array bucketed on a wrapping 64 x 64 grid of 16-unit cells, so that a
// gatherer looks only at the slots near it; the accepted ones are then taken in array order, as a
// full scan would take them.
struct GridIndex {
    static constexpr int32_t kCells = 64;
    static constexpr int32_t kShift = 20;  // 16 units
    std::vector<int32_t> heads = std::vector<int32_t>(kCells * kCells, -1);
    std::vector<int32_t> next;
    int64_t maxRadius = 0;
    // Masking wraps negative and large coordinates alike: unit -1 falls in cell 63, and unit 1030
    // in cell 0 together with unit 5. Such aliases are harmless because gather measures the real
    // distance.
    static int32_t cell(int64_t v) { return static_cast<int32_t>((v >> kShift) & (kCells - 1)); }
    void build(const DCB* array, int32_t count) {
        std::fill(heads.begin(), heads.end(), -1);
        next.assign(static_cast<size_t>(std::max(count, 0)), -1);
        maxRadius = 0;
        // Each slot is pushed at the head of its cell's chain, so walking the array backwards
        // leaves the chains ascending.
        for (int32_t i = count - 1; i >= 0; --i) {
            const DCB& o = array[i];
            if (!o.def_index || (o.flags & DCB_HELD)) continue;
            int32_t& head = heads[cell(o.pos[1]) * kCells + cell(o.pos[0])];
            next[i] = head;
            head = i;
            // The largest radius widens the search window later, so that a big object whose centre
            // lies several cells away is still found.
            maxRadius = std::max<int64_t>(maxRadius, std::llabs(static_cast<int64_t>(o.radius)));
        }
    }
    // The slots of every cell within `window` of (x, y), ascending and without repeats.
    void collect(int64_t x, int64_t y, int64_t window, std::vector<int32_t>* out) const {
        out->clear();
        // Cell numbers stay unmasked here so that their difference is a true width: x at 100 units
        // with a window of 20 runs from cell 5 to cell 7, three columns.
        const int64_t cx0 = (x - window) >> kShift, cy0 = (y - window) >> kShift;
        // Beyond 64 columns the wrapped cells would repeat and their slots would be listed twice.
        const int64_t nx = std::min<int64_t>(((x + window) >> kShift) - cx0 + 1, kCells);
        const int64_t ny = std::min<int64_t>(((y + window) >> kShift) - cy0 + 1, kCells);
        for (int64_t j = 0; j < ny; ++j)
            for (int64_t i = 0; i < nx; ++i) {
                const int32_t c =
                    static_cast<int32_t>(((cy0 + j) & (kCells - 1)) * kCells + ((cx0 + i) & (kCells - 1)));
                for (int32_t s = heads[c]; s >= 0; s = next[s]) out->push_back(s);
            }
        // The cells are visited in grid order, so the sort is what brings back array order.
        std::sort(out->begin(), out->end());
    }
};
GridIndex g_decorationIndex, g_itemIndex;
// True only during rebuild, while one pair of indexes serves every object.
bool g_indexValid = false;
// Scratch list shared by all gather calls; collect empties it first.
std::vector<int32_t> g_window;

void buildIndexes() {
    g_decorationIndex.build(dcb_Arrays.decorations, dcb_Arrays.decorationCount);
    g_itemIndex.build(dcb_Arrays.items, dcb_Arrays.itemCount);
}

// Appends the candidates of one array within `reach` + their radius of the object, in array
// order. false when the pool ran full.
bool gather(DCB* object, DCB* array, const GridIndex& index, int64_t reach) {
    // A candidate may lie as far off as reach plus its own radius, so the window uses the largest
    // radius in the array.
    index.collect(object->pos[0], object->pos[1], reach + index.maxRadius, &g_window);
    for (int32_t i : g_window) {
        DCB* other = &array[i];
        if (other == object) continue;
        const int64_t limit = other->radius + reach;
        const int64_t dx = std::llabs(static_cast<int64_t>(other->pos[0]) - object->pos[0]);
        const int64_t dy = std::llabs(static_cast<int64_t>(other->pos[1]) - object->pos[1]);
        const int64_t dz = std::llabs(static_cast<int64_t>(other->pos[2]) - object->pos[2]);
        // The box test spares most far candidates the square root.
        if (dx > limit || dy > limit || dz > limit) continue;
        const double d =
            std::sqrt(static_cast<double>(dx) * dx + static_cast<double>(dy) * dy + static_cast<double>(dz) * dz);
        // The distance is truncated first, so a fraction past the limit still counts as inside.
        if (static_cast<int64_t>(d) > limit) continue;
        if (g_poolFill >= kNeighbourPoolSize) {
            if (!g_poolFullLogged) util_ErrLog("Neighbour pool full: later objects get empty lists");
            g_poolFullLogged = true;
            return false;
        }
        // Entries are appended behind the object's start pointer, so one object's list must be
        // finished before another's begins.
        g_pool[g_poolFill++] = other;
        ++object->neighbour_count;
    }
    return true;
}

// People are served before items, so if the pool runs out it is the later items that go short.
void rebuild() {
    g_rebuildCounter = 0;
    g_poolFill = 0;
    g_poolFullLogged = false;
    buildIndexes();
    g_indexValid = true;
    for (int32_t i = 0; i < dcb_Arrays.peopleCount; ++i) {
        DCB* p = &dcb_Arrays.people[i];
        if (p->def_index && !(p->flags & DCB_HELD)) world_GatherNeighbours(p);
    }
    for (int32_t i = 0; i < dcb_Arrays.itemCount; ++i) {
        DCB* it = &dcb_Arrays.items[i];
        if (it->def_index && !(it->flags & DCB_HELD)) world_GatherNeighbours(it);
    }
    // Objects move after this, so a later single gather must index afresh.
    g_indexValid = false;
}

// Per item the order is lifetime, decision, think, countdown. An expire_steps of 0 means no time
// limit, while 1 ends the item in this step before it can decide or think.
void stepItems() {
    for (int32_t i = 0; i < dcb_Arrays.itemCount; ++i) {
        DCB* it = &dcb_Arrays.items[i];
        if (!it->def_index) continue;
        if (it->expire_steps != 0) {
            if (--it->expire_steps == 0) {
                // A client leaves the removal to the host; the item just sits out this step.
                if (!isClient()) events_Remove(it);
                continue;
            }
        }
        int32_t& decide = it->class_state.decide_steps;
        // The event handler is expected to reload the countdown, otherwise it is called again on
        // the next step. A reload of 10 drops to 9 at the end of this same step and brings the
        // next decision 10 steps later.
        if (decide <= 0) {
            world_UpdateIndoorState(it);
            if (it->event) it->event(it, OBJ_EVENT_DECIDE, 0);
        }
        if (runnable(it->think)) {
            it->think(it);
            if (it->effect) pfx_UpdateObjectEffect(it);
        }
        --it->class_state.decide_steps;
    }
}

void stepDecorations(int32_t step) {
    // An eighth of the array per step: step 13 takes slots 5, 13, 21 and so on. The countdown
    // therefore drops by 8 per visit and still measures game steps.
    for (int32_t i = step & 7; i < dcb_Arrays.decorationCount; i += 8) {
        DCB* d = &dcb_Arrays.decorations[i];
        if (!d->def_index) continue;
        int32_t& decide = d->class_state.decide_steps;
        if (decide > 0) {
            decide -= 8;
        } else {
            // Without an event handler the countdown restarts at 62; it passes 6 and reaches -2 on
            // the eighth visit, so the indoor state is refreshed on the ninth, 72 steps later.
            world_UpdateIndoorState(d);
            if (d->event) d->event(d, OBJ_EVENT_DECIDE, 0);
            else decide = 62;
        }
        if (d->def && runnable(d->think)) {
            d->think(d);
            if (d->effect) pfx_UpdateObjectEffect(d);
        }
    }
}

void stepMarkers(int32_t step) {
    // Each marker is visited once in 64 steps, hence the 64 taken off its countdown.
    for (int32_t i = step & 63; i < dcb_Arrays.markerCount; i += 64) {
        DCB* m = &dcb_Arrays.markers[i];
        if (!m->def_index) continue;
        if (m->event) {
            if (m->class_state.decide_steps > 0) m->class_state.decide_steps -= 64;
            else m->event(m, OBJ_EVENT_DECIDE, 0);
        }
        if (m->think) m->think(m);
    }
}

// The places taken before the loop are noted again after each person's think, so people later in
// the array work with the new place of those before them.
void stepPeople() {
    world_TakePeoplePlaces();
    for (int32_t i = 0; i < dcb_Arrays.peopleCount; ++i) {
        DCB* p = &dcb_Arrays.people[i];
        // A person with a think2 is not stepped here at all, and def_index is not consulted.
        if (p->think2 || !runnable(p->think)) continue;
        p->think(p);
        world_NotePersonPlace(p);
        // Runs after the think so that the face follows the new position.
        if (p->face_handle) face_SetPosition(p->face_handle, p);
    }
    world_DropPeoplePlaces();
}

}  // namespace

// Reach is measured between the surfaces of the two bounding spheres, since both radii are added.
// A person of radius 0.5 lists a decoration of radius 1 up to 3.5 units between centres, and an
// item of that size up to 8.5. Other categories return before their list is touched.
void world_GatherNeighbours(DCB* object) {
    if (!object || !object->def) return;
    int64_t reach;
    switch (object->def->category) {
    case ITEM_VEHICLE: reach = 5 * 65536; break;
    case ITEM_PERSON:
    case ITEM_OBJECT: reach = 2 * 65536; break;
    default: return;
    }
    object->neighbours = &g_pool[g_poolFill];
    object->neighbour_count = 0;
    if (!g_indexValid) buildIndexes();
    // Once the pool is full there is no room for items either.
    if (!gather(object, dcb_Arrays.decorations, g_decorationIndex, object->radius + reach)) return;
    gather(object, dcb_Arrays.items, g_itemIndex, object->radius + reach + 5 * 65536);
}

void world_RebuildNeighbourLists() { rebuild(); }

int32_t world_NeighbourPoolFill() { return g_poolFill; }

void world_ResetTick() {
    g_poolFill = 0;
    g_rebuildCounter = 0;
    world_State.tickCount = 0;
    world_State.stepCount = 0;
}

void world_GetTickCounters(int32_t* ticks, int32_t* rebuildPhase) {
    if (ticks) *ticks = world_State.tickCount;
    if (rebuildPhase) *rebuildPhase = int32_t(g_rebuildCounter);
}

// Both values are checked before either is written. A phase of 32 is valid: it means the next
// world_TickBegin rebuilds.
bool world_SetTickCounters(int32_t ticks, int32_t rebuildPhase) {
    if (ticks < 0 || rebuildPhase < 0 || uint32_t(rebuildPhase) > kNeighbourRebuildTicks) return false;
    world_State.tickCount = ticks;
    g_rebuildCounter = uint32_t(rebuildPhase);
    return true;
}

bool world_TickBegin(int32_t step) {
    // Counts before the pause test, so lists are rebuilt in a paused game too. The counter climbs
    // to 32 over 32 calls, and the 33rd rebuilds and returns it to 0.
    if (g_rebuildCounter < kNeighbourRebuildTicks) ++g_rebuildCounter;
    else rebuild();
    // The world runs once the local person exists, or without one on a host of a networked game
    // (a dedicated host has no person of its own: the players' rounds, blasts and people still
    // move on it).
    if (mission_paused || (!localperson_State.object && !(server_IsNetworked() && server_IsHost()))) return false;
    world_State.stepCount = step;
    return true;
}

// Making the previous pose equal to the current one leaves no movement between the two; slots 3 to
// 5 hold yaw, pitch and roll.
void world_HoldItems() {
    for (int32_t i = 0; i < dcb_Arrays.itemCount; ++i) {
        DCB* it = &dcb_Arrays.items[i];
        std::memcpy(it->prev_pos, it->pos, sizeof it->pos);
        it->prev_pos[3] = it->yaw;
        it->prev_pos[4] = it->pitch;
        it->prev_pos[5] = it->roll;
    }
}

void world_StepItems() {
    stepItems();
    debris_Update();
}

void world_StepDownwash() { env_TickDownwash(); }

void world_StepScenery(int32_t step) {
    stepDecorations(step);
    for (int32_t i = 0; i < world_State.animElementCount; ++i) world_StepAnimElement(&world_State.animElements[i]);
    stepMarkers(step);
}

void world_StepPeople() {
    stepPeople();
    world_UpdateListener();
}

void world_CountTick() { ++world_State.tickCount; }

int world_PackTileChunk(int32_t* cursor, uint8_t* message, int32_t room, int32_t* length) {
    return trn_PackMpTileData(message, room, cursor, length);
}

int world_UnpackTileChunk(const uint8_t* message, size_t length) { return trn_UnpackMpTileData(message, length); }

uint32_t world_ObjectDigest(bool neighbours) {
    const auto arrays = dcb_ObjectArrays();
    // Takes the exact bit pattern, so even 0.0 and -0.0 give different digests.
    auto floatBits = [](float f) {
        int32_t bits;
        std::memcpy(&bits, &f, sizeof bits);
        return bits;
    };
    uint32_t crc = 0;
    uint8_t word[4];
    // Bytes are laid out explicitly, so the result does not depend on the machine's byte order.
    // Every put feeds the running CRC, so adding, dropping or reordering one changes all digests.
    auto put = [&](int32_t v) {
        put_i32le(word, v);
        crc = util_Crc32Continue(word, 4, crc);
    };
    for (const auto& a : arrays) {
        for (int32_t i = 0; a.array && i < a.count; ++i) {
            const DCB& o = a.array[i];
            if (!o.def_index) continue;
            put(dcb_PersonIndex(&o));
            put(o.def ? o.def->id : 0);
            for (int32_t v : o.pos) put(v);
            put(o.yaw);
            put(o.pitch);
            put(o.roll);
            for (int32_t v : o.vel) put(v);
            put(static_cast<int32_t>(o.flags));
            put(o.hit_points);
            put(o.class_state.decide_steps);
            put(o.expire_steps);
            put(o.timer);
            if (neighbours) {
                put(o.neighbour_count);
                // Indices stand in for pointers, whose values differ from run to run.
                for (int32_t n = 0; n < o.neighbour_count; ++n) put(dcb_PersonIndex(o.neighbours[n]));
            }
            put(dcb_PersonIndex(o.carried));
            if (a.array != dcb_Arrays.people) continue;
            put(o.orders);
            // The person words the AI decides with.
            put(o.goal_id);
            put(o.heading);
            put(o.prev_pos[3]);
            put(o.look_yaw);
            put(o.last_move);
            put(o.respawns_left);
            put(o.station_stage);
            put(dcb_PersonIndex(o.focus));
            put(o.person_ext ? dcb_PersonIndex(o.person_ext->target) : 0);
            put(o.person_ext ? o.person_ext->order_value2 : 0);
            if (!o.anim) continue;
            put(o.anim->action);
            put(floatBits(o.anim->track.phase));
            put(floatBits(o.anim->next_track.phase));
            put(o.anim->last_bottom);
        }
    }
    // The doors and then the noise records continue the same CRC, so this order is part of the
    // format.
    return world_NoiseDigest(world_DoorDigest(crc));
}
