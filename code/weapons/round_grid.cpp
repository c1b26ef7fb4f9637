/*
 * Narrows a trace's search through the decorations, items or people to the slots whose boxes meet
 * the trace's box. Between round_GridPassBegin and round_GridPassEnd, the first query on an array
 * files its taken slots into a wrapped two-dimensional cell table, and later queries reuse it.
 * Filing stores a box per slot, so an object that moves or changes size while the pass runs must
 * be reported through round_GridPassTouched; settling picks up just newly taken slots and a larger
 * count.
 */
#include "weapons/round_grid.h"

#include <algorithm>

#include "weapons/round_trace.h"
#include "world/dcb.h"

namespace {

// The cell column or row of a coordinate (16.16), arithmetic shift: floor for negative values.
int64_t gridCell(int64_t v) { return v >> RoundGrid::kCellShift; }

// The mask needs kSide to be a power of two. Cell -1 lands on kSide - 1, and cells kSide apart
// share a list, which is why add() still compares boxes.
int32_t gridWrap(int64_t c) { return static_cast<int32_t>(c & (RoundGrid::kSide - 1)); }

// The pass's grids: decorations, items, people; each built when a trace first asks for it.
enum { kPassDecorations, kPassItems, kPassPeople, kPassArrays };
struct GridPass {
    bool on = false;
    bool asked[kPassArrays] = {};
    RoundGrid grids[kPassArrays];
    std::vector<int32_t> near;
};
GridPass g_gridPass;

DCB* passArray(int32_t which) {
    return which == kPassDecorations ? dcb_Arrays.decorations
           : which == kPassItems     ? dcb_Arrays.items
                                     : dcb_Arrays.people;
}

int32_t passCount(int32_t which) {
    return which == kPassDecorations ? dcb_Arrays.decorationCount
           : which == kPassItems     ? dcb_Arrays.itemCount
                                     : std::min<int32_t>(dcb_Arrays.peopleCount, DCB_PEOPLE);
}

void settlePass() {
    for (int32_t k = 0; k < kPassArrays; ++k)
        if (g_gridPass.grids[k].built()) g_gridPass.grids[k].settle(passCount(k));
}

}  // namespace

void RoundGrid::build(const DCB* array, int32_t count) {
    array_ = array;
    count_ = 0;
    heads_.assign(size_t{kSide} * kSide, -1);
    entrySlot_.clear();
    entryNext_.clear();
    wide_.clear();
    free_.clear();
    settle(count);
}

void RoundGrid::drop() {
    array_ = nullptr;
    count_ = 0;
}

// Entries from an earlier filing stay in their cells. They do no harm, because the mark holds the
// newest box and a query takes a slot at most once.
void RoundGrid::file(int32_t slot) {
    const DCB& o = array_[slot];
    if (!o.def_index) {
        free_.push_back(slot);
        return;
    }
    // A negative radius rejects more than a zero one, so the centre's cell files it.
    const int64_t r = std::max<int32_t>(o.radius, 0);
    SlotMark& m = marks_[size_t(slot)];
    for (int a = 0; a < 3; ++a) {
        // Sums are made in 64 bits and clamped: 0x7FFFFFF0 plus a radius of 0x20 is stored as
        // 0x7FFFFFFF instead of wrapping negative.
        m.lo[a] = static_cast<int32_t>(std::max<int64_t>(int64_t{o.pos[a]} - r, INT32_MIN));
        m.hi[a] = static_cast<int32_t>(std::min<int64_t>(int64_t{o.pos[a]} + r, INT32_MAX));
    }
    const int64_t x0 = gridCell(int64_t{o.pos[0]} - r), y0 = gridCell(int64_t{o.pos[1]} - r);
    // A span from column 3 to 4 gives 2. The cap at kSide keeps a larger span from visiting the
    // same wrapped cell twice.
    const int64_t nx = std::min<int64_t>(gridCell(int64_t{o.pos[0]} + r) - x0 + 1, kSide);
    const int64_t ny = std::min<int64_t>(gridCell(int64_t{o.pos[1]} + r) - y0 + 1, kSide);
    if (nx * ny > kWideCells) {
        wide_.push_back(slot);
        return;
    }
    for (int64_t j = 0; j < ny; ++j)
        for (int64_t i = 0; i < nx; ++i) {
            // New entries go to the front of the cell's list; the first one links to -1, which
            // ends the walk in collect().
            int32_t& head = heads_[size_t(gridWrap(y0 + j)) * kSide + size_t(gridWrap(x0 + i))];
            entrySlot_.push_back(slot);
            entryNext_.push_back(head);
            head = static_cast<int32_t>(entrySlot_.size() - 1);
        }
}

void RoundGrid::refile(int32_t slot) {
    if (array_ && slot >= 0 && slot < count_) file(slot);
}

void RoundGrid::settle(int32_t count) {
    if (!array_) return;
    // Slots that were free and are taken now (filing a taken slot never adds to this list).
    size_t kept = 0;
    for (size_t k = 0; k < free_.size(); ++k) {
        const int32_t slot = free_[k];
        if (array_[slot].def_index) file(slot);
        else free_[kept++] = slot;
    }
    free_.resize(kept);
    if (count <= count_) return;
    // The marks must grow before filing, which writes to them by slot. They start at 0, a number
    // no query uses.
    if (marks_.size() < size_t(count)) marks_.resize(size_t(count), SlotMark{0, {}, {}});
    for (int32_t slot = count_; slot < count; ++slot) file(slot);
    count_ = count;
}

void RoundGrid::add(int32_t slot, const int64_t lo[3], const int64_t hi[3], std::vector<int32_t>* out) {
    SlotMark& m = marks_[size_t(slot)];
    if (m.seen == query_) return;
    m.seen = query_;
    if (m.hi[0] < lo[0] || m.lo[0] > hi[0] || m.hi[1] < lo[1] || m.lo[1] > hi[1] || m.hi[2] < lo[2] || m.lo[2] > hi[2])
        return;
    out->push_back(slot);
}

// False means the grid gives no answer, because it has no array or the box covers too many cells;
// it does not mean that nothing is near.
bool RoundGrid::collect(const int64_t lo[3], const int64_t hi[3], std::vector<int32_t>* out) {
    if (!array_) return false;
    const int64_t cx0 = gridCell(lo[0]), cy0 = gridCell(lo[1]);
    const int64_t nx = std::min<int64_t>(gridCell(hi[0]) - cx0 + 1, kSide);
    const int64_t ny = std::min<int64_t>(gridCell(hi[1]) - cy0 + 1, kSide);
    if (nx * ny > kQueryCells) return false;
    out->clear();
    if (++query_ == 0) {  // the marks wrapped: start them again
        for (SlotMark& m : marks_) m.seen = 0;
        query_ = 1;
    }
    for (int32_t slot : wide_) add(slot, lo, hi, out);
    for (int64_t j = 0; j < ny; ++j)
        for (int64_t i = 0; i < nx; ++i) {
            const size_t cell = size_t(gridWrap(cy0 + j)) * kSide + size_t(gridWrap(cx0 + i));
            for (int32_t e = heads_[cell]; e >= 0; e = entryNext_[size_t(e)]) add(entrySlot_[size_t(e)], lo, hi, out);
        }
    // Cell order depends on filing history; sorting restores ascending slot order, as a plain walk
    // of the array would give.
    std::sort(out->begin(), out->end());
    return true;
}

void round_GridPassBegin() {
    g_gridPass.on = true;
    for (bool& a : g_gridPass.asked) a = false;
}

void round_GridPassEnd() {
    for (RoundGrid& g : g_gridPass.grids) g.drop();
    g_gridPass.on = false;
}

void round_GridPassSettle() {
    if (g_gridPass.on) settlePass();
}

// A slot beyond the grid's count is skipped by the loop and left to the settling below, which
// files it once the array's count includes it.
void round_GridPassTouched(const DCB* object) {
    if (!g_gridPass.on || !object) return;
    for (int32_t k = 0; k < kPassArrays; ++k) {
        const DCB* first = passArray(k);
        if (first && object >= first && object < first + g_gridPass.grids[k].count())
            g_gridPass.grids[k].refile(static_cast<int32_t>(object - first));
    }
    settlePass();
}

// Null means no grid answer, unlike an empty list. The returned list is shared by the three
// arrays, so the next query that succeeds overwrites it.
const std::vector<int32_t>* round_GridPassNear(const DCB* array, int32_t count, const RoundTrace* t, int64_t widen) {
    if (!g_gridPass.on || !array || !t) return nullptr;
    int32_t k = 0;
    while (k < kPassArrays && passArray(k) != array) ++k;
    if (k == kPassArrays) return nullptr;
    RoundGrid& grid = g_gridPass.grids[k];
    if (!g_gridPass.asked[k]) {
        // An empty array gets no grid: its whole walk is already nothing.
        g_gridPass.asked[k] = true;
        if (passCount(k) > 0) grid.build(array, passCount(k));
    }
    if (!grid.built()) return nullptr;
    if (count > grid.count()) grid.settle(count);
    int64_t lo[3], hi[3];
    for (int a = 0; a < 3; ++a) lo[a] = int64_t{t->boxMin[a]} - widen, hi[a] = int64_t{t->boxMax[a]} + widen;
    if (!grid.collect(lo, hi, &g_gridPass.near)) return nullptr;
    return &g_gridPass.near;
}
