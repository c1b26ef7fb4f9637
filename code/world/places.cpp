#include "world/places.h"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <iterator>

#include "world/dcb.h"
#include "world/itemdef.h"

namespace {

static_assert(PLACE_SLOTS == DCB_PEOPLE);

PersonPlace g_places[DCB_PEOPLE];
int32_t g_kept = 0;  // people slots the copy holds; 0 while none is kept
int32_t g_widestRadius = INT32_MIN;
int32_t g_widestAimSlack = 0;
PlaceSet g_usedPlaces;            // entries with used set
PlaceSet g_loosePlaces;           // free entries and unbounded aim points, below g_kept
PlaceSet g_sidePlaces[256];       // used entries by side
PlaceSet g_alliedPlaces;          // used entries with the allied flag
int16_t g_filedSide[DCB_PEOPLE];  // 1 + the side set a slot is filed in; 0 none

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

void setPlaceBit(PlaceSet& set, int32_t slot, bool on) {
    const uint64_t bit = uint64_t(1) << (slot & 63);
    if (on) set.words[slot >> 6] |= bit;
    else set.words[slot >> 6] &= ~bit;
}

// A grid of square cells 2^shift raw units across, folded onto 32 x 32 buckets (cells 32 apart on
// an axis share one). It is built on a tick's first query as one list of the used slots ordered
// by bucket, a few kilobytes that a query reads from the nearest cache. A slot noted into another
// bucket after that joins the strays every query returns; its old listing stays, a false
// candidate that the readers' own tests pass by.
struct PlaceGrid {
    static constexpr int32_t kFold = 32;
    int32_t shift;
    uint16_t first[kFold * kFold + 1];  // bucket b lists slots[first[b] .. first[b + 1])
    uint8_t slots[DCB_PEOPLE];
    int16_t listedIn[DCB_PEOPLE];  // the bucket the build listed a slot in; -1 none
    PlaceSet strays;

    static int32_t fold(int64_t cell) { return static_cast<int32_t>(cell & (kFold - 1)); }
    int32_t bucketAt(int32_t x, int32_t y) const { return fold(x >> shift) * kFold + fold(y >> shift); }

    void build(const PersonPlace* places, int32_t kept) {
        std::fill(std::begin(first), std::end(first), uint16_t(0));
        for (int32_t i = 0; i < DCB_PEOPLE; ++i) {
            const bool listed = i < kept && places[i].used;
            listedIn[i] = static_cast<int16_t>(listed ? bucketAt(places[i].x, places[i].y) : -1);
            if (listed) ++first[listedIn[i] + 1];
        }
        for (int32_t b = 1; b <= kFold * kFold; ++b) first[b] = static_cast<uint16_t>(first[b] + first[b - 1]);
        uint16_t at[kFold * kFold];
        std::copy(first, first + kFold * kFold, at);
        for (int32_t i = 0; i < DCB_PEOPLE; ++i)
            if (listedIn[i] >= 0) slots[at[listedIn[i]]++] = static_cast<uint8_t>(i);
        strays = PlaceSet{};
    }
    // The slot's entry now lies in `bucket` (-1: free).
    void note(int32_t slot, int32_t bucket) { setPlaceBit(strays, slot, bucket >= 0 && bucket != listedIn[slot]); }
    // Whether a box of the given cell spans (1 = one cell) is worth listing cells for.
    static bool fits(int64_t spanX, int64_t spanY, int64_t most) { return spanX <= most && spanY <= most; }
    void gather(int64_t cx0, int64_t cy0, int64_t cx1, int64_t cy1, PlaceSet* out) const {
        *out |= strays;
        for (int64_t cx = cx0; cx <= cx1; ++cx)
            for (int64_t cy = cy0; cy <= cy1; ++cy) {
                const int32_t b = fold(cx) * kFold + fold(cy);
                for (int32_t k = first[b]; k < first[b + 1]; ++k) setPlaceBit(*out, slots[k], true);
            }
    }
};

PlaceGrid makePlaceGrid(int32_t shift) {
    PlaceGrid g{};
    g.shift = shift;
    return g;
}

PlaceGrid g_fineGrid = makePlaceGrid(18);    // 4 units: the keep-apart reach
PlaceGrid g_coarseGrid = makePlaceGrid(20);  // 16 units: target scan reaches

bool g_placesFiled = false;  // whether the grids and sets hold the copy of this tick

// Files the slot as holding a used entry at (x, y) of the given side, or (used false) as free.
void filePlaceAs(int32_t slot, bool used, bool loose, int32_t x, int32_t y, int32_t side, bool allied) {
    setPlaceBit(g_usedPlaces, slot, used);
    setPlaceBit(g_loosePlaces, slot, loose);
    setPlaceBit(g_alliedPlaces, slot, used && allied);
    const int32_t filed = used ? side + 1 : 0;
    if (g_filedSide[slot] != filed) {
        if (g_filedSide[slot] > 0) setPlaceBit(g_sidePlaces[g_filedSide[slot] - 1], slot, false);
        if (filed > 0) setPlaceBit(g_sidePlaces[filed - 1], slot, true);
        g_filedSide[slot] = static_cast<int16_t>(filed);
    }
    if (g_placesFiled)
        for (PlaceGrid* g : {&g_fineGrid, &g_coarseGrid}) g->note(slot, used ? g->bucketAt(x, y) : -1);
}

// Files the slot's entry (a free one leaves the grids).
void filePlace(int32_t slot) {
    const PersonPlace& q = g_places[slot];
    filePlaceAs(slot, q.used, !q.used || q.aimSlack < 0, q.x, q.y, q.side, q.allied);
}

// The grids are filed on the first query of a tick, from the copy alone, and kept up from then on:
// a tick without a query costs no filing. Slots beyond the copy leave every set.
void fileAllPlaces() {
    if (g_placesFiled) return;
    for (int32_t i = 0; i < g_kept; ++i) filePlace(i);
    for (int32_t i = g_kept; i < DCB_PEOPLE; ++i) filePlaceAs(i, false, false, 0, 0, 0, false);
    for (PlaceGrid* g : {&g_fineGrid, &g_coarseGrid}) g->build(g_places, g_kept);
    g_placesFiled = true;
}

// Copies the person's place into the slot's entry, filed when the grids are.
void notePlace(int32_t slot, const DCB& p) {
    PersonPlace& q = g_places[slot];
    q = placeOf(p);
    if (q.used) {
        g_widestRadius = std::max(g_widestRadius, q.radius);
        g_widestAimSlack = std::max(g_widestAimSlack, q.aimSlack);
    }
    if (g_placesFiled) filePlace(slot);
}

}  // namespace

void world_TakePeoplePlaces() {
    g_kept = dcb_Arrays.people ? std::clamp(dcb_Arrays.peopleCount, 0, int32_t(DCB_PEOPLE)) : 0;
    g_widestRadius = INT32_MIN;
    g_widestAimSlack = 0;
    g_placesFiled = false;
    for (int32_t i = 0; i < g_kept; ++i) notePlace(i, dcb_Arrays.people[i]);
}

void world_NotePersonPlace(const DCB* p) {
    const int64_t i = p - dcb_Arrays.people;
    if (i < 0 || i >= g_kept) return;
    notePlace(static_cast<int32_t>(i), *p);
}

void world_DropPeoplePlaces() {
    g_kept = 0;
    g_placesFiled = false;
}

const PersonPlace* world_PeoplePlaces(int32_t* count, int32_t* widestRadius) {
    if (count) *count = g_kept;
    if (widestRadius) *widestRadius = g_widestRadius;
    return g_kept ? g_places : nullptr;
}

PlaceSet world_PlacesNear(int64_t x0, int64_t y0, int64_t x1, int64_t y1) {
    PlaceSet out;
    if (!g_kept || x1 < x0 || y1 < y0) return out;
    fileAllPlaces();
    // Places are 32-bit words: a box reaching past them is cut to them.
    const auto word = [](int64_t v) { return std::clamp<int64_t>(v, INT32_MIN, INT32_MAX); };
    x0 = word(x0), y0 = word(y0), x1 = word(x1), y1 = word(y1);
    for (const PlaceGrid* g : {&g_fineGrid, &g_coarseGrid}) {
        const int64_t cx0 = x0 >> g->shift, cy0 = y0 >> g->shift, cx1 = x1 >> g->shift, cy1 = y1 >> g->shift;
        if (PlaceGrid::fits(cx1 - cx0 + 1, cy1 - cy0 + 1, g == &g_fineGrid ? 6 : 12)) {
            g->gather(cx0, cy0, cx1, cy1, &out);
            return out;
        }
    }
    return g_usedPlaces;
}

PlaceSet world_PlacesLoose() {
    if (!g_kept) return PlaceSet{};
    fileAllPlaces();
    return g_loosePlaces;
}

int32_t world_PlacesWidestAimSlack() { return g_widestAimSlack; }

PlaceSet world_PlacesOfSide(uint8_t side) {
    if (!g_kept) return PlaceSet{};
    fileAllPlaces();
    return g_sidePlaces[side];
}

PlaceSet world_PlacesAllied() {
    if (!g_kept) return PlaceSet{};
    fileAllPlaces();
    return g_alliedPlaces;
}

PeopleWalk world_PeopleNear(int64_t x, int64_t y, int64_t reach) {
    PeopleWalk walk;
    if (!g_kept || reach < 0) return walk;
    walk.kept = g_kept;
    walk.set = world_PlacesNear(x - reach, y - reach, x + reach, y + reach);
    walk.set |= g_loosePlaces;
    return walk;
}
