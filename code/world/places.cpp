#include "world/places.h"

#include <algorithm>
#include <climits>
#include <cstdlib>

#include "world/dcb.h"
#include "world/itemdef.h"

namespace {


PersonPlace g_places[DCB_PEOPLE];
int32_t g_kept = 0;  // people slots the copy holds; 0 while none is kept
int32_t g_widestRadius = INT32_MIN;

// The aim point of a person is its position plus at most half the body box across, the whole box
// up, and a jitter of at most 1/16 unit.
int32_t aimSlack(const DCB& p) {
    if (!p.def || p.def->category != ITEM_PERSON) return -1;
    const int64_t across = std::max(std::llabs(int64_t(p.body_box[0])), std::llabs(int64_t(p.body_box[1]))) / 2;
    const int64_t up = std::llabs(int64_t(p.body_box[2]));
    const int64_t slack = std::max(across, up) + 0x1000;
    // Near the ends of the coordinate range the aim point's words wrap: no bound there.
    for (const int32_t v : p.pos)
        if (std::llabs(int64_t(v)) + slack > INT32_MAX) return -1;
    return static_cast<int32_t>(slack);
}

PersonPlace placeOf(const DCB& p) {
    if (!p.def_index) return PersonPlace{0, 0, 0, 0, -1, 0, 0, 0};
    const bool allied = p.person_ext && (p.person_ext->flags & kPersonExtAllied);
    return {p.pos[0], p.pos[1], p.pos[2], p.radius, aimSlack(p), 1, p.side, static_cast<uint8_t>(allied ? 1 : 0)};
}

}  // namespace

void world_TakePeoplePlaces() {
    g_kept = dcb_Arrays.people ? std::clamp(dcb_Arrays.peopleCount, 0, int32_t(DCB_PEOPLE)) : 0;
    g_widestRadius = INT32_MIN;
    for (int32_t i = 0; i < g_kept; ++i) {
        g_places[i] = placeOf(dcb_Arrays.people[i]);
        if (g_places[i].used) g_widestRadius = std::max(g_widestRadius, g_places[i].radius);
    }
}

void world_NotePersonPlace(const DCB* p) {
    const int64_t i = p - dcb_Arrays.people;
    if (i < 0 || i >= g_kept) return;
    g_places[i] = placeOf(*p);
    if (g_places[i].used) g_widestRadius = std::max(g_widestRadius, p->radius);
}

void world_DropPeoplePlaces() { g_kept = 0; }

const PersonPlace* world_PeoplePlaces(int32_t* count, int32_t* widestRadius) {
    if (count) *count = g_kept;
    if (widestRadius) *widestRadius = g_widestRadius;
    return g_kept ? g_places : nullptr;
}
