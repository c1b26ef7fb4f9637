// Grids of the object arrays for the segment traces of a round pass, so that a round looks only at
// the objects near its flight instead of every object of the world.
//
// A RoundGrid files every object in use of one array in the square cells (8 units across, on a
// 64 x 64 grid that wraps every 512 units, so any place of the world has a cell) that its bounding
// square, its position plus and minus its radius, covers; an object wider than 64 cells is kept
// apart and handed to every query. A trace asks for the slots filed in the cells its segment's box
// covers and walks them in slot order. The walk over the whole array rejects, before anything
// else, every object whose bounding box (its position plus and minus its radius) misses the
// segment's box, so the listed walk finds the same hits in the same order, however the box meets
// the cells. The grid keeps each slot's bounding box as filed and lists only the slots whose box
// meets the query's, which spares the walk the object records of those it would turn away. A box
// wider than 256 cells is answered "every slot".
//
// The pass (round_TickAll) makes the world's decorations, items and people grids on the first trace
// that asks for each, and while it runs the nearest-hit object traces and the bone traces over those
// arrays (round_TraceObjects, round_TraceBones: the rounds' own, the ordnance's and the object
// queries they make) walk the grids' lists. The filing holds while objects keep their places, sizes
// and slots. Within a pass they change only where a round hits one (its event runs, and may move or
// free it) and where a slot comes into use (a charge that comes to rest, something an event drops):
// the pass files again every object whose event a hit ran, and after each event and each think
// function files the slots that have come into use, out of those that were free, beyond the count,
// or freed by an event. A slot freed otherwise and taken again within the same pass is not seen
// until the next pass.
#pragma once

#include <cstdint>
#include <vector>

struct DCB;
struct RoundTrace;

// One array's grid.
class RoundGrid {
public:
    static constexpr int32_t kCellShift = 19;    // 8 units
    static constexpr int32_t kSide = 64;         // cells along each axis before the grid wraps
    static constexpr int32_t kWideCells = 64;    // an object covering more cells is kept apart
    static constexpr int32_t kQueryCells = 256;  // a box covering more cells asks for every slot

    // Files slots 0 .. count - 1 of the array as they stand now.
    void build(const DCB* array, int32_t count);
    // Forgets the array: queries answer "every slot" until the next build.
    void drop();
    bool built() const { return array_ != nullptr; }
    // The slots filed so far: the count at the build or the last settle, whichever is higher.
    int32_t count() const { return count_; }
    // Files the slot again as it stands now (its old cells stay listed: a few extra candidates).
    void refile(int32_t slot);
    // Files the slots that came into use since they were last seen free, and those up to a count
    // that has grown.
    void settle(int32_t count);
    // The slots whose bounding box as filed (radius 0 for a negative one) meets the box [lo, hi]
    // (16.16), ascending, without repeats. false (and `out` untouched) when no grid is built or the
    // box covers more than kQueryCells cells: the caller walks every slot.
    bool collect(const int64_t lo[3], const int64_t hi[3], std::vector<int32_t>* out);

private:
    void file(int32_t slot);
    void add(int32_t slot, const int64_t lo[3], const int64_t hi[3], std::vector<int32_t>* out);

    const DCB* array_ = nullptr;
    int32_t count_ = 0;
    std::vector<int32_t> heads_;      // first entry of each cell, -1 none
    std::vector<int32_t> entrySlot_;  // an entry: the slot and the next entry of its cell
    std::vector<int32_t> entryNext_;
    std::vector<int32_t> wide_;  // slots handed to every query
    std::vector<int32_t> free_;  // slots that were free when last seen
    // Per slot: the query that listed it last and its bounding box when last filed (clamped to
    // 32 bits, which turns away no box a trace can have), together for one memory read.
    struct SlotMark {
        uint32_t seen;
        int32_t lo[3], hi[3];
    };
    std::vector<SlotMark> marks_;
    uint32_t query_ = 0;
};

// The pass: begun and ended by round_TickAll; outside it every trace walks its whole array.
void round_GridPassBegin();
void round_GridPassEnd();
// After a think function ran in the pass: files the slots that came into use.
void round_GridPassSettle();
// After an object's event ran in the pass: files the object again (it may have moved, grown or
// gone) and the slots that came into use. Anything outside the three arrays only settles.
void round_GridPassTouched(const DCB* object);
// The slots of the array whose filing may meet the trace's box widened by `widen` on every axis,
// from the pass's grid of that array (filed up to `count` at least): null when no pass runs, the
// array is none of the decorations, items or people, or the box is too wide (the caller walks every
// slot). The list holds until the next call.
const std::vector<int32_t>* round_GridPassNear(const DCB* array, int32_t count, const RoundTrace* trace, int64_t widen);
