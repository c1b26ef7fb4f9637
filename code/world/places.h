// A packed copy of the people's places, kept while the world tick steps the people. The
// keep-apart test of every mover and the target scan of every scanning person each walk all the
// people; on the copy they read 24 bytes a person instead of its record, and only the few people
// that pass the copy's tests are read whole. A person's place changes during that loop only in its
// own think (its side and allied flag not at all), so the tick takes the copy before the loop and
// notes each person again right after its think; outside the loop nothing is kept and every reader
// uses the records.
//
// The copy also files its entries in two grids of square cells (4 and 16 units across) and in bit
// sets by side, so a reader that wants the people near a point gathers a few cells into a set of
// slots and walks it in slot order: the same people in the same order as walking the whole copy,
// less the ones the grid shows to be far away. The filing happens on a tick's first such query,
// so the ticks without one pay nothing for it.
#pragma once

#include <bit>
#include <cstdint>

struct DCB;

struct PersonPlace {
    int32_t x, y, z, radius;
    // How far the person's aim point (dcb_GetAimPoint) can lie from its position on any axis; -1
    // when the slot is free or the object is no person, whose aim point is not bounded so.
    int32_t aimSlack;
    uint8_t used;  // the slot holds an object
    uint8_t side;
    uint8_t allied;  // its person extension has the allied flag 0x200 (scans may waive the side)
};

// The people slots the copy can hold (the people array's size).
constexpr int32_t PLACE_SLOTS = 256;

// A set of people slots, one bit a slot.
struct PlaceSet {
    uint64_t words[PLACE_SLOTS / 64] = {};

    bool has(int32_t slot) const { return (words[slot >> 6] >> (slot & 63)) & 1; }
    // The first member at or after `from` (0 <= from), or PLACE_SLOTS when there is none.
    int32_t next(int32_t from) const {
        int32_t w = from >> 6;
        if (w >= PLACE_SLOTS / 64) return PLACE_SLOTS;
        uint64_t bits = words[w] & (~uint64_t(0) << (from & 63));
        while (!bits) {
            if (++w == PLACE_SLOTS / 64) return PLACE_SLOTS;
            bits = words[w];
        }
        return w * 64 + std::countr_zero(bits);
    }
    PlaceSet& operator|=(const PlaceSet& o) {
        for (int32_t w = 0; w < PLACE_SLOTS / 64; ++w) words[w] |= o.words[w];
        return *this;
    }
    // Takes the members of `o` out.
    PlaceSet& remove(const PlaceSet& o) {
        for (int32_t w = 0; w < PLACE_SLOTS / 64; ++w) words[w] &= ~o.words[w];
        return *this;
    }
};

// A walk over the people slots in order that passes by those the copy shows to be out of a box:
// next(from) is the first slot at or after `from` to visit. Slots beyond the copy, and every slot
// while no copy is kept, are all visited.
struct PeopleWalk {
    PlaceSet set;
    int32_t kept = 0;  // 0: no copy, every slot
    int32_t next(int32_t from) const {
        if (from >= kept) return from;
        const int32_t at = set.next(from);
        return at < kept ? at : kept;
    }
};

void world_TakePeoplePlaces();
void world_NotePersonPlace(const DCB* person);
void world_DropPeoplePlaces();

// The copy's entries (the people slots below the count it was taken with), or null while none is
// kept; the widest radius of the people in it.
const PersonPlace* world_PeoplePlaces(int32_t* count, int32_t* widestRadius);

// While the copy is kept: every used entry whose place may lie within [x0, x1] x [y0, y1] (16.16,
// bounds included). A superset: entries filed in a cell the box shares with a far one come along,
// and a box too wide for the grids gives every used entry. Empty while no copy is kept.
PlaceSet world_PlacesNear(int64_t x0, int64_t y0, int64_t x1, int64_t y1);
// The entries a box cannot settle: free slots of the copy and people whose aim point is unbounded
// (aimSlack -1).
PlaceSet world_PlacesLoose();
// At least the aimSlack of every bounded entry of the copy (0 when there is none).
int32_t world_PlacesWidestAimSlack();
// The used entries of one side, and those whose person has the allied flag.
PlaceSet world_PlacesOfSide(uint8_t side);
PlaceSet world_PlacesAllied();
// A walk over the people whose places may lie within `reach` of (x, y) on both axes, with the
// entries a box cannot settle; every slot while no copy is kept or when reach is negative.
PeopleWalk world_PeopleNear(int64_t x, int64_t y, int64_t reach);
