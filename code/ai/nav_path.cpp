// Route search over the navigation graph: the people's path buffers, the best-first search that
// spreads people over routes and avoids links where someone got stuck, the outward search for
// cover from a threat, and the link-danger cache that ages every world step.
#include <algorithm>
#include <bit>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "ai/ai_player.h"
#include "ai/brain.h"
#include "ai/nav.h"
#include "ai/nav_local.h"
#include "engine/math.h"
#include "platform/bytes.h"
#include "world/dcb.h"
#include "world/digest.h"

NavTraceState ainav_State;

namespace {

constexpr int32_t kNavpGrowPath = 100;
constexpr size_t kNavpGrowSearch = 1000;
constexpr int32_t kNavpCrowdReach = 0x320000;  // 50.0: crowding fades out over a route's first 50 units
constexpr int32_t kNavpCrowdCap = 20;
constexpr int32_t kNavpCrowdWeight = 0x8000;
constexpr int32_t kNavpDangerAge = 0x40000;
constexpr int32_t kNavpBuckets = 256;

// One entry of a search as pushed. The parent is an index into the closed list; it is held in 32
// bits so that a search over a large graph never wraps it.
struct NavSearchEntry {
    int32_t priority;
    int32_t length;
    int32_t parent;
    uint16_t node;
};

// What the search keeps of a pushed entry besides its priority, in the order pushed.
struct NavPushedEntry {
    int32_t length;
    int32_t parent;
    int32_t node;
};

// A slot of the open heap, 8 bytes so that a move is one integer load and store: the priority's
// bits in the low half, the entry's index in the pushed list in the high half.
using NavHeapSlot = uint64_t;
inline int32_t navpKey(NavHeapSlot s) { return static_cast<int32_t>(static_cast<uint32_t>(s)); }
inline uint32_t navpIndex(NavHeapSlot s) { return static_cast<uint32_t>(s >> 32); }
inline NavHeapSlot navpSlot(int32_t priority, uint32_t index) {
    return static_cast<uint32_t>(priority) | static_cast<NavHeapSlot>(index) << 32;
}

// The visited byte of a node: bit 0 expanded in this search.
enum : uint8_t { NAVP_VISITED = 0x01 };

// Node indices are kept unsigned so that graphs above 32767 nodes keep their danger too.
struct NavLinkDanger {
    uint16_t from, to;
    int32_t danger;
};

// The heap, the pushed list and the closed list hold their first `...Count` entries; the vectors
// are their storage, which grows in steps of 1000 entries and is kept between searches. The closed
// list holds the pushed-list index of every entry taken off the heap. Every heap slot from
// heapCount on holds kNavpFree (the largest priority), so that a pop may treat a missing child as
// one that is never smaller; `heapFull` is set from the push of an entry with that priority itself
// (a sum held to the largest value) to the end of the search, and pops check the count then.
struct NavPathData {
    std::vector<NavHeapSlot> heap;
    size_t heapCount = 0;
    bool heapFull = false;
    std::vector<NavPushedEntry> pushed;
    size_t pushedCount = 0;
    std::vector<uint32_t> closed;
    size_t closedCount = 0;
    std::vector<uint8_t> visited;
    // Per node, bit l set when link l is in the danger cache (built at the start of a route search).
    std::vector<uint16_t> dangerLinks;
    NavPath paths[DCB_PEOPLE] = {};
    std::vector<NavLinkDanger> buckets[kNavpBuckets];
    int32_t expansions = 0;
};
NavPathData g_navPaths;

int32_t navpClamp(int64_t v) { return static_cast<int32_t>(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX)); }

constexpr NavHeapSlot kNavpFree = static_cast<uint32_t>(INT32_MAX);

template <typename T>
[[gnu::noinline]] void navpGrow(std::vector<T>& v, size_t need, const T& fill) {
    v.resize(std::max(v.size() + kNavpGrowSearch, need + 1), fill);
}

// Entry `c` of the closed list (c < closedCount).
const NavPushedEntry& navpClosed(size_t c) { return g_navPaths.pushed[g_navPaths.closed[c]]; }

// The open heap and the closed list as one search works on them: their storage and counts held
// in locals (so that the loop keeps them in registers), written back by put().
struct NavpWork {
    NavHeapSlot* heap;
    size_t heapCount;
    size_t heapSize;
    NavPushedEntry* pushed;
    size_t pushedCount;
    size_t pushedSize;
    uint32_t* closed;
    size_t closedCount;
    size_t closedSize;
    bool heapFull;

    static NavpWork take() {
        NavPathData& g = g_navPaths;
        return {g.heap.data(),   g.heapCount,     g.heap.size(), g.pushed.data(), g.pushedCount,
                g.pushed.size(), g.closed.data(), g.closedCount, g.closed.size(), g.heapFull};
    }
    void put() const {
        g_navPaths.heapCount = heapCount;
        g_navPaths.heapFull = heapFull;
        g_navPaths.pushedCount = pushedCount;
        g_navPaths.closedCount = closedCount;
        g_navPaths.expansions = static_cast<int32_t>(closedCount);  // one for every entry taken off
    }

    // Heap storage for `count` entries, kept at more than twice the entries so that a pop may
    // walk a level past the last entry and read the keys of the slots it passes there, and room in
    // the pushed list for the entries that bring the heap to that count.
    void reserveHeap(size_t count) {
        if (2 * count + 8 >= heapSize) [[unlikely]] {
            navpGrow(g_navPaths.heap, 2 * count + 8, kNavpFree);
            heap = g_navPaths.heap.data();
            heapSize = g_navPaths.heap.size();
        }
        if (pushedCount + count - heapCount >= pushedSize) [[unlikely]] {
            navpGrow(g_navPaths.pushed, pushedCount + count - heapCount, NavPushedEntry{});
            pushed = g_navPaths.pushed.data();
            pushedSize = g_navPaths.pushed.size();
        }
    }

    // Sift-up is strict: a new entry never rises above an equal one. The caller reserved room for
    // one more entry.
    [[gnu::always_inline]] void pushReserved(const NavSearchEntry& e) {
        heapFull |= e.priority == navpKey(kNavpFree);
        const uint32_t index = static_cast<uint32_t>(pushedCount++);
        pushed[index] = {e.length, e.parent, e.node};
        // A new entry seldom climbs: the first step goes without a branch (the parent copied into
        // the new slot when the entry stays is overwritten by it).
        const NavHeapSlot slot = navpSlot(e.priority, index);
        NavHeapSlot* h = heap;
        const size_t i = heapCount++, parent = i > 0 ? (i - 1) / 2 : 0;
        const bool up = navpKey(h[parent]) > e.priority;
        h[i] = h[parent];
        if (up) [[unlikely]]
            siftUp(parent, slot);
        else h[i] = slot;
    }

    // Puts `e` in the hole at `i`, climbing while the parent is greater (never above an equal).
    [[gnu::always_inline]] void siftUp(size_t i, NavHeapSlot e) {
        NavHeapSlot* h = heap;
        const int32_t key = navpKey(e);
        while (i > 0) {
            const size_t parent = (i - 1) / 2;
            if (navpKey(h[parent]) <= key) break;
            h[i] = h[parent];
            i = parent;
        }
        h[i] = e;
    }

    void push(const NavSearchEntry& e) {
        reserveHeap(heapCount + 1);
        pushReserved(e);
    }

    // Moves the top entry to the closed list and returns its closed index. The last entry is
    // sifted down from the top: of two children the right one is taken when they are equal, and a
    // child moves up while it is not greater than the sifted entry. Done here in the equivalent two
    // passes: the hole at the top walks down the smaller children to the bottom without comparing
    // against the sifted entry (children are never smaller than their parent, so the entries it
    // must pass form a prefix of that walk), then the sifted entry climbs back up while the parent
    // is greater.
    [[gnu::always_inline]] int32_t pop() {
        if (closedCount + 1 >= closedSize) [[unlikely]] {
            navpGrow(g_navPaths.closed, closedCount + 1, 0u);
            closed = g_navPaths.closed.data();
            closedSize = g_navPaths.closed.size();
        }
        NavHeapSlot* h = heap;
        closed[closedCount++] = navpIndex(h[0]);
        const size_t n = --heapCount;
        const NavHeapSlot last = h[n];
        h[n] = kNavpFree;
        if (n == 0) return static_cast<int32_t>(closedCount - 1);
        size_t i = heapFull ? walkCounted(n) : walkToDepth(n);
        // The first two steps back up go without a branch (the sifted entry came from the bottom
        // and seldom climbs further): a parent copied into the hole when the entry stays is
        // overwritten by it at the end.
        const int32_t key = navpKey(last);
        for (int32_t step = 0; step < 2; ++step) {
            const size_t parent = i > 0 ? (i - 1) / 2 : 0;
            const bool up = navpKey(h[parent]) > key;
            h[i] = h[parent];
            i = up ? parent : i;
        }
        siftUp(i, last);
        return static_cast<int32_t>(closedCount - 1);
    }

    // The hole's walk for a heap of n entries, none of them at kNavpFree's priority: every
    // slot from n on is never smaller than an entry and is the right child taken when both are
    // missing, so the walk goes to the depth of the last entry (a count that changes only when the
    // heap passes a power of two) and may end one level past a leaf. The slots it passes there
    // hold kNavpFree, which climbs back down below the sifted entry. The walk takes
    // two levels a step: the keys of the two children and four grandchildren are read together
    // and both choices made from them, so that only one load a step waits on the one before. It
    // reads no slot past 2n.
    [[gnu::always_inline]] size_t walkToDepth(size_t n) {
        NavHeapSlot* h = heap;
        size_t i = 0;
        int32_t depth = static_cast<int32_t>(std::bit_width(n)) - 1;
        for (; depth >= 2; depth -= 2) {
            const NavHeapSlot* c = h + 2 * i + 1;
            const NavHeapSlot* g = h + 4 * i + 3;
            const int32_t left = navpKey(c[0]), right = navpKey(c[1]);
            const int32_t g0 = navpKey(g[0]), g1 = navpKey(g[1]), g2 = navpKey(g[2]), g3 = navpKey(g[3]);
            // Chosen by arithmetic: a branch here would be taken at random.
            const size_t rightChild = right <= left;
            const size_t rightOfLeft = g1 <= g0, rightOfRight = g3 <= g2;
            const size_t mask = size_t(0) - rightChild;
            const size_t rightGrandchild = (rightOfRight & mask) | (rightOfLeft & ~mask);
            const size_t child = 2 * i + 1 + rightChild;
            const size_t grandchild = 4 * i + 3 + 2 * rightChild + rightGrandchild;
            h[i] = h[child];
            h[child] = h[grandchild];
            i = grandchild;
        }
        if (depth > 0) {
            const size_t child = 2 * i + 1 + (navpKey(h[2 * i + 2]) <= navpKey(h[2 * i + 1]) ? 1 : 0);
            h[i] = h[child];
            i = child;
        }
        return i;
    }

    // The hole's walk checked against the count, for a heap that holds kNavpFree's priority.
    size_t walkCounted(size_t n) {
        NavHeapSlot* h = heap;
        size_t i = 0;
        for (size_t c = 1; c < n; c = 2 * i + 1) {
            if (c + 1 < n && navpKey(h[c + 1]) <= navpKey(h[c])) ++c;
            h[i] = h[c];
            i = c;
        }
        return i;
    }
};

// One push or pop on the module's search state, for searches that read it between steps.
void navpPush(const NavSearchEntry& e) {
    NavpWork w = NavpWork::take();
    w.push(e);
    w.put();
}

int32_t navpPop() {
    NavpWork w = NavpWork::take();
    const int32_t c = w.pop();
    w.put();
    return c;
}

void navpResetSearch() {
    for (size_t i = 0; i < g_navPaths.heapCount; ++i) g_navPaths.heap[i] = kNavpFree;
    g_navPaths.heapCount = 0;
    g_navPaths.heapFull = false;
    g_navPaths.pushedCount = 0;
    g_navPaths.closedCount = 0;
    g_navPaths.expansions = 0;
}

void navpClearVisited() {
    const size_t n = size_t(ainav_GetNodeCount());
    if (g_navPaths.visited.size() != n) g_navPaths.visited.assign(n, 0);
    else std::fill(g_navPaths.visited.begin(), g_navPaths.visited.end(), 0);
}

// Room for one more entry; false (the path unchanged) when the buffer cannot grow.
bool navpRoom(NavPath& p) {
    if (p.entries && p.count + 1 < p.capacity) return true;
    void* grown = std::realloc(p.entries, sizeof(uint16_t) * size_t(p.capacity + kNavpGrowPath));
    if (!grown) return false;
    p.entries = static_cast<uint16_t*>(grown);
    p.capacity += kNavpGrowPath;
    return true;
}

// The route from the start to closed entry `at`, goal first; the start entry is not stored.
bool navpWalkBack(NavPath& p, int32_t at) {
    p.count = 0;
    while (at > 0) {
        if (!navpRoom(p)) {
            p.count = 0;
            return false;
        }
        const NavPushedEntry& e = navpClosed(size_t(at));  // at < closedCount
        p.entries[p.count++] = static_cast<uint16_t>(e.node);
        at = e.parent;
    }
    return true;
}

bool navpSingle(NavPath& p, int32_t node) {
    p.count = 0;
    if (!navpRoom(p)) return false;
    p.entries[0] = static_cast<uint16_t>(node);
    p.count = 1;
    return true;
}

void navpSetPosition(DCB* person, const NavPath& p) {
    if (person->person_ext) person->person_ext->path_index = p.count - 1;
}

std::vector<NavLinkDanger>& navpBucket(int32_t from) { return g_navPaths.buckets[(from >> 4) & 0xFF]; }

int32_t navpWeight(const DCB* person) {
    const AIBrain* b = person->person_ext ? person->person_ext->brain : nullptr;
    return b && b->formation == 0 ? kNavpCrowdWeight : 0;
}

void navpTrace(int32_t start, int32_t goal, int32_t result) {
    if (ainav_State.onSearch) ainav_State.onSearch(NavSearchTrace{start, goal, g_navPaths.expansions, result});
}

bool navpNodeOk(int32_t n) { return n >= 0 && n < ainav_GetNodeCount(); }

int32_t navpPointDistance(const NavNode& n, const int32_t p[3]) {
    auto d = [](int64_t v) { return static_cast<int32_t>(std::min<int64_t>(v < 0 ? -v : v, INT32_MAX)); };
    return math_FastDistance(d(int64_t(n.x) - p[0]), d(int64_t(n.y) - p[1]), d(int64_t(n.z) - p[2]));
}

// The priority of a successor reached over a link of `step` from an expanded entry at closed
// index `c` with route length `length`, standing on a node of occupancy `occupancy`: the route
// length to the successor with the crowding term, plus `base` and the link's danger.
inline int32_t navpCost(int32_t c, int32_t length, int32_t step, int32_t base, int32_t occupancy, int32_t weight,
                        int32_t danger) {
    if (c == 0xFFFF) return navpClamp(int64_t(base) + danger);
    int64_t l = int64_t(length) + step;
    if (weight != 0 && l < kNavpCrowdReach && occupancy != 0) {
        const int64_t remaining = (kNavpCrowdReach - l) >> 16;
        const int64_t o = occupancy > kNavpCrowdCap ? kNavpCrowdCap : occupancy;
        l += remaining * o * weight / 50;
    }
    return navpClamp(l + base + danger);
}

// Marks every link that is in the danger cache, so that an expansion looks in the cache only for
// those (a bucket holds the links of 16 from nodes and is rarely empty). The table of `count`
// nodes is returned.
const uint16_t* navpMarkDanger(const NavNode* nodes, size_t count) {
    std::vector<uint16_t>& marks = g_navPaths.dangerLinks;
    if (marks.size() != count) marks.assign(count, 0);
    else std::fill(marks.begin(), marks.end(), 0);
    static_assert(kNavLinks <= 16);
    for (const std::vector<NavLinkDanger>& b : g_navPaths.buckets)
        for (const NavLinkDanger& d : b) {
            if (d.from >= count) continue;
            const NavNode& n = nodes[d.from];
            for (int32_t l = 0; l < std::min<int32_t>(n.linkCount, kNavLinks); ++l)
                if (n.links[l] == d.to) marks[d.from] |= static_cast<uint16_t>(1u << l);
        }
    return marks.data();
}

// The graph as the search reads it: the hot records when the graph has them, else the node array
// with every length measured on the way.
struct NavpHotView {
    const NavHotNode* hot;
    const int32_t* far;
    const NavHotNode& at(size_t n) const { return hot[n]; }
    int32_t length(const NavHotNode& n, size_t i, int32_t l) const { return navg_HotLength(n, far, i, l); }
};
struct NavpNodeView {
    const NavNode* nodes;
    const NavNode& at(size_t n) const { return nodes[n]; }
    int32_t length(const NavNode& n, size_t, int32_t l) const { return navg_NodeDistance(n, nodes[n.links[l]]); }
};

// The best-first loop from `start` to `goal` over `view`; the closed index of the goal's entry, or
// -1 when the heap runs out. The node's occupancy is read from the node array only when a
// successor's route is short enough for crowding to count.
template <typename View>
int32_t navpLoop(const View& view, const NavNode* nodes, uint8_t* visited, const uint16_t* dangerLinks, size_t count,
                 int32_t start, int32_t goal, int32_t weight) {
    const auto& target = view.at(size_t(goal));
    NavpWork w = NavpWork::take();
    w.push({0, 0, 0, static_cast<uint16_t>(start)});
    int32_t found = -1;
    while (w.heapCount > 0) {
        const uint32_t top = navpIndex(w.heap[0]);
        const int32_t c = w.pop();
        // The next top is usually the next entry expanded: its record loads while this one's
        // links are pushed.
        if (w.heapCount > 0) __builtin_prefetch(&view.at(size_t(w.pushed[navpIndex(w.heap[0])].node)));
        const NavPushedEntry cur = w.pushed[top];
        if (visited[cur.node] & NAVP_VISITED) continue;
        if (cur.node == goal) {
            found = c;
            break;
        }
        visited[cur.node] |= NAVP_VISITED;
        const auto& n = view.at(cur.node);
        const int32_t h = navg_NodeDistance(n, target);    // from the expanded node, for every link
        const uint32_t dangerous = dangerLinks[cur.node];  // bit l: link l is in the danger cache
        const int32_t links = n.linkCount;
        w.reserveHeap(w.heapCount + size_t(links));
        for (int32_t l = 0; l < links; ++l) {
            const uint16_t m = n.links[l];
            if (m >= count || (visited[m] & NAVP_VISITED)) continue;
            const int32_t step = view.length(n, cur.node, l);
            const int32_t danger = (dangerous >> l) & 1 ? ainav_GetLinkDanger(cur.node, m) : 0;
            const int32_t base = navpClamp(int64_t(h) + cur.length + step);
            const int64_t length = int64_t(cur.length) + step;
            const int32_t occupancy = weight != 0 && length < kNavpCrowdReach ? nodes[cur.node].occupancy : 0;
            const int32_t priority = navpCost(c, cur.length, step, base, occupancy, weight, danger);
            w.pushReserved({priority, navpClamp(length), c, m});
        }
    }
    w.put();
    return found;
}

int32_t navpSearch(DCB* person, NavPath& path, int32_t start, int32_t goal) {
    ainav_ReleaseNode(person);  // the person's own presence does not count against its node
    navpClearVisited();
    const size_t count = g_navPaths.visited.size();
    uint8_t* visited = g_navPaths.visited.data();
    const NavNode* nodes = navg_Nodes();
    const uint16_t* dangerLinks = navpMarkDanger(nodes, count);
    const int32_t weight = navpWeight(person);
    const NavHotNode* hot = navg_HotNodes();
    const int32_t found =
        hot ? navpLoop(NavpHotView{hot, navg_FarLengths()}, nodes, visited, dangerLinks, count, start, goal, weight)
            : navpLoop(NavpNodeView{nodes}, nodes, visited, dangerLinks, count, start, goal, weight);
    int32_t result = 0;
    if (found >= 0 && navpWalkBack(path, found)) {
        navpSetPosition(person, path);
        path.valid = 1;
        result = 1;
    } else {
        path.count = 0;
        path.valid = 0;
    }
    ainav_OccupyNode(person);
    return result;
}

}  // namespace

void ainav_Reset() { ainav_State = NavTraceState{}; }

int32_t ainav_IsFallDamageOff() { return ainav_State.noFallDamage; }

int32_t ainav_InitPaths() {
    for (std::vector<NavLinkDanger>& b : g_navPaths.buckets) b.clear();
    for (NavPath& p : g_navPaths.paths) {
        void* grown = std::realloc(p.entries, sizeof(uint16_t) * size_t(p.capacity + kNavpGrowPath));
        if (grown) {
            p.entries = static_cast<uint16_t*>(grown);
            p.capacity += kNavpGrowPath;
        }
        p.valid = 0;
    }
    return 1;
}

void ainav_FreePaths() {
    for (std::vector<NavLinkDanger>& b : g_navPaths.buckets) std::vector<NavLinkDanger>().swap(b);
    for (NavPath& p : g_navPaths.paths) {
        std::free(p.entries);
        p = NavPath{};
    }
}

NavPath* ainav_GetPath(const DCB* person) {
    if (!person || !dcb_Arrays.people) return nullptr;
    const DCB* base = dcb_Arrays.people;
    if (person < base || person >= base + DCB_PEOPLE) return nullptr;
    return &g_navPaths.paths[person - base];
}

void ainav_ClearPaths() {
    for (NavPath& p : g_navPaths.paths) {
        p.count = p.valid = 0;
        p.goal[0] = p.goal[1] = p.goal[2] = 0;
    }
}

int32_t ainav_FindPath(DCB* person, int32_t start, int32_t goal) {
    NavPath* path = ainav_GetPath(person);
    navpResetSearch();
    if (!path) return 0;
    path->count = 0;
    if (!navpNodeOk(start) || !navpNodeOk(goal)) {
        path->valid = 0;
        navpTrace(start, goal, 0);
        return 0;
    }
    if (start == goal) {
        path->valid = navpSingle(*path, goal) ? 1 : 0;
        navpTrace(start, goal, path->valid);
        return path->valid;
    }
    const int32_t result = navpSearch(person, *path, start, goal);
    navpTrace(start, goal, result);
    return result;
}

int32_t ainav_PathCost(int32_t node, int32_t closed, int32_t step, int32_t base, int32_t weight, int32_t danger) {
    if (closed == 0xFFFF || closed < 0 || size_t(closed) >= g_navPaths.closedCount)
        return navpClamp(int64_t(base) + danger);
    const NavNode* n = ainav_GetNode(node);
    return navpCost(closed, navpClosed(size_t(closed)).length, step, base, n ? n->occupancy : 0, weight, danger);
}

int32_t ainav_CoverPathCost(int32_t node, int32_t closed, int32_t cost, const int32_t threat[3]) {
    if (closed == 0xFFFF || closed < 0 || size_t(closed) >= g_navPaths.closedCount || !threat) return 0;
    const NavPushedEntry& c = navpClosed(size_t(closed));
    int64_t k = int64_t(c.length) + cost;
    const NavNode* n = ainav_GetNode(node);
    if (!n) return navpClamp(k);
    if (n->occupancy > 3) k *= n->occupancy - 3;
    // The reference is the expanded node's predecessor, so steps towards the threat cost more.
    const NavNode* r = ainav_GetNode(navpClosed(size_t(c.parent)).node);
    if (!r) r = n;
    const int64_t dot = (((int64_t(threat[0]) - r->x) * (int64_t(r->x) - n->x)) >> 16) +
                        (((int64_t(threat[1]) - r->y) * (int64_t(r->y) - n->y)) >> 16) +
                        (((int64_t(threat[2]) - r->z) * (int64_t(r->z) - n->z)) >> 16);
    return navpClamp(dot < 0 ? k - dot : k);
}

int32_t ainav_FindCoverPath(DCB* person, int32_t start, DCB* threat) {
    NavPath* path = ainav_GetPath(person);
    if (!threat || !path) return 0;
    navpResetSearch();
    path->count = 0;
    if (!navpNodeOk(start)) {
        path->valid = 0;
        return 0;
    }
    const NavNode* s = ainav_GetNode(start);
    if (person->person_ext && person->person_ext->firing_node == start && ainav_GetNodeCover(start, threat) > 0.0f) {
        path->valid = navpSingle(*path, start) ? 1 : 0;
        path->goal[0] = s->x, path->goal[1] = s->y, path->goal[2] = s->z;
        navpSetPosition(person, *path);
        return path->valid;
    }
    navpClearVisited();
    navpPush({0, 0, 0, static_cast<uint16_t>(start)});
    const int32_t half =
        math_FastDistance(std::min<int64_t>(std::llabs(int64_t(person->pos[0]) - threat->pos[0]), INT32_MAX),
                          std::min<int64_t>(std::llabs(int64_t(person->pos[1]) - threat->pos[1]), INT32_MAX),
                          std::min<int64_t>(std::llabs(int64_t(person->pos[2]) - threat->pos[2]), INT32_MAX)) >>
        1;
    int32_t best = -1;
    float value = 0.0f;
    while (g_navPaths.heapCount > 0 && value < 1.0f) {
        const int32_t c = navpPop();
        const NavPushedEntry cur = navpClosed(size_t(c));
        const float cover = ainav_GetNodeCover(cur.node, threat);
        if (cover > value) {
            best = cur.node;
            value = cover;
        }
        if (best >= 0) value += 0.1f;  // a later node must be clearly better to win
        if (g_navPaths.visited[cur.node]) continue;
        g_navPaths.visited[cur.node] = 1;
        const NavNode* n = ainav_GetNode(cur.node);
        for (int32_t l = 0; l < n->linkCount; ++l) {
            const int32_t m = n->links[l];
            if (!navpNodeOk(m) || g_navPaths.visited[size_t(m)]) continue;
            if (navpPointDistance(*ainav_GetNode(m), threat->pos) < half) break;
            const int32_t step = ainav_NodeDistance(cur.node, m);
            const int32_t danger = ainav_GetLinkDanger(cur.node, m);
            const int32_t priority = ainav_CoverPathCost(cur.node, c, navpClamp(int64_t(step) + danger), threat->pos);
            navpPush({priority, navpClamp(int64_t(cur.length) + step), c, static_cast<uint16_t>(m)});
        }
    }
    if (!navpNodeOk(best)) {
        path->valid = 0;
        navpTrace(start, -1, 0);
        return 0;
    }
    int32_t at = 0;
    for (int32_t i = static_cast<int32_t>(g_navPaths.closedCount) - 1; i >= 1 && at == 0; --i)
        if (navpClosed(size_t(i)).node == best) at = i;
    const bool ok = at == 0 ? navpSingle(*path, start) : navpWalkBack(*path, at);
    if (!ok) {
        path->valid = 0;
        navpTrace(start, best, 0);
        return 0;
    }
    const NavNode* g = ainav_GetNode(path->entries[0]);
    path->goal[0] = g->x, path->goal[1] = g->y, path->goal[2] = g->z;
    navpSetPosition(person, *path);
    path->valid = 1;
    navpTrace(start, best, 1);
    return 1;
}

int32_t ainav_GetPathNode(DCB* person) {
    const NavPath* p = ainav_GetPath(person);
    if (!p || !p->valid || p->count <= 0 || !p->entries) return kNavNone;
    return p->entries[0];
}

void ainav_AddLinkDanger(int32_t from, int32_t to, int32_t amount) {
    if (from == kNavNone || to == kNavNone || from < 0 || to < 0 || from > 0xFFFF || to > 0xFFFF) return;
    std::vector<NavLinkDanger>& b = navpBucket(from);
    for (NavLinkDanger& d : b)
        if (d.from == from && d.to == to) {
            d.danger = navpClamp(int64_t(d.danger) + amount);
            return;
        }
    if (b.size() == b.capacity()) b.reserve(b.size() * 2 + 2);
    b.push_back({static_cast<uint16_t>(from), static_cast<uint16_t>(to), amount});
}

int32_t ainav_GetLinkDanger(int32_t from, int32_t to) {
    if (from == kNavNone || to == kNavNone || from < 0 || to < 0) return 0;
    for (const NavLinkDanger& d : navpBucket(from))
        if (d.from == from && d.to == to) return d.danger;
    return 0;
}

void ainav_AgeLinkDanger() {
    for (std::vector<NavLinkDanger>& b : g_navPaths.buckets) {
        for (NavLinkDanger& d : b) d.danger = navpClamp(int64_t(d.danger) - kNavpDangerAge);
        b.erase(std::remove_if(b.begin(), b.end(), [](const NavLinkDanger& d) { return d.danger <= 0; }), b.end());
    }
}

uint32_t ainav_PathDigest(uint32_t crc) {
    uint8_t flags[kNavFlagBytes];
    ainav_SaveFlags(flags);
    for (int32_t r = 0; r < kNavRooms; ++r) crc = world_DigestWord(crc, get_i32le(flags + 4 * r));
    for (int32_t i = 0; i < ainav_GetNodeCount(); ++i) {
        const NavNode* n = ainav_GetNode(i);
        crc = world_DigestWord(crc, n->occupancy | ((n->flags & NAVNODE_CLAIMED) << 8));
    }
    for (const std::vector<NavLinkDanger>& b : g_navPaths.buckets)
        for (const NavLinkDanger& d : b) {
            crc = world_DigestWord(crc, static_cast<int32_t>(d.from | (uint32_t(d.to) << 16)));
            crc = world_DigestWord(crc, d.danger);
        }
    if (!dcb_Arrays.people) return crc;
    for (int32_t i = 0; i < dcb_Arrays.peopleCount && i < DCB_PEOPLE; ++i) {
        if (!dcb_Arrays.people[i].def_index) continue;
        const NavPath& p = g_navPaths.paths[i];
        crc = world_DigestWord(crc, p.count);
        crc = world_DigestWord(crc, p.valid);
        for (int32_t n = 0; n < p.count; ++n) crc = world_DigestWord(crc, p.entries[n]);
        for (int32_t g : p.goal) crc = world_DigestWord(crc, g);
    }
    return crc;
}

// ---- the save-game block ----

namespace {

constexpr int32_t kNavsPathHead = 24;  // slot, count, valid, goal x, y, z

bool navsPathHeld(const NavPath& p) { return p.count > 0 || p.valid || p.goal[0] || p.goal[1] || p.goal[2]; }

// A bounded reader over the block: every take fails once past the end, so a check never overruns.
struct NavsReader {
    const uint8_t* at;
    int64_t left;
    const uint8_t* take(int64_t n) {
        if (n < 0 || n > left) return nullptr;
        const uint8_t* p = at;
        at += n;
        left -= n;
        return p;
    }
};

}  // namespace

int32_t ainav_SaveState(uint8_t* buffer) {
    const int32_t nodes = ainav_GetNodeCount();
    int64_t size = kNavFlagBytes + 4 + 2 * int64_t(nodes) + 4 + 4;
    for (const NavPath& p : g_navPaths.paths)
        if (navsPathHeld(p)) size += kNavsPathHead + 2 * int64_t(std::max(p.count, 0));
    for (const std::vector<NavLinkDanger>& b : g_navPaths.buckets) size += 8 * int64_t(b.size());
    if (!buffer) return static_cast<int32_t>(std::min<int64_t>(size, INT32_MAX));
    uint8_t* w = buffer;
    ainav_SaveFlags(w);
    w += kNavFlagBytes;
    put_u32le(w, uint32_t(nodes));
    w += 4;
    for (int32_t i = 0; i < nodes; ++i, w += 2) {
        const NavNode* n = ainav_GetNode(i);
        w[0] = n->occupancy;
        w[1] = n->flags & NAVNODE_CLAIMED;
    }
    uint8_t* pathCount = w;
    w += 4;
    uint32_t held = 0;
    for (int32_t slot = 0; slot < DCB_PEOPLE; ++slot) {
        const NavPath& p = g_navPaths.paths[slot];
        if (!navsPathHeld(p)) continue;
        const int32_t count = std::max(p.count, 0);
        for (int32_t v : {slot, count, p.valid, p.goal[0], p.goal[1], p.goal[2]}) put_i32le(w, v), w += 4;
        for (int32_t n = 0; n < count; ++n, w += 2) put_u16le(w, p.entries[n]);
        ++held;
    }
    put_u32le(pathCount, held);
    uint8_t* dangerCount = w;
    w += 4;
    uint32_t dangers = 0;
    for (const std::vector<NavLinkDanger>& b : g_navPaths.buckets)
        for (const NavLinkDanger& d : b) {
            put_u16le(w, d.from);
            put_u16le(w + 2, d.to);
            put_i32le(w + 4, d.danger);
            w += 8;
            ++dangers;
        }
    put_u32le(dangerCount, dangers);
    return static_cast<int32_t>(w - buffer);
}

bool ainav_CheckState(const uint8_t* buffer, int32_t size) {
    if (!buffer || size < 0) return false;
    NavsReader r{buffer, size};
    const int64_t nodes = ainav_GetNodeCount();
    const uint8_t* head = r.take(kNavFlagBytes) ? r.take(4) : nullptr;
    if (!head || get_u32le(head) != uint64_t(nodes) || !r.take(2 * nodes)) return false;
    const uint8_t* w = r.take(4);
    if (!w) return false;
    int64_t lastSlot = -1;
    for (uint32_t i = 0, n = get_u32le(w); i < n; ++i) {
        const uint8_t* p = r.take(kNavsPathHead);
        if (!p) return false;
        const int64_t slot = get_i32le(p), count = get_i32le(p + 4), valid = get_i32le(p + 8);
        if (slot <= lastSlot || slot >= DCB_PEOPLE || count < 0 || count > nodes || (valid != 0 && valid != 1))
            return false;
        lastSlot = slot;
        const uint8_t* e = r.take(2 * count);
        if (!e) return false;
        for (int64_t k = 0; k < count; ++k)
            if (get_u16le(e + 2 * k) >= nodes) return false;
    }
    if (!(w = r.take(4))) return false;
    for (uint32_t i = 0, n = get_u32le(w); i < n; ++i) {
        const uint8_t* d = r.take(8);
        if (!d || get_u16le(d) == kNavNone || get_u16le(d + 2) == kNavNone || get_i32le(d + 4) <= 0) return false;
    }
    return r.left == 0;
}

int32_t ainav_LoadState(const uint8_t* buffer, int32_t size) {
    if (!ainav_CheckState(buffer, size)) return 0;
    const int32_t nodes = ainav_GetNodeCount();
    const uint8_t* r = buffer + kNavFlagBytes + 4 + 2 * int64_t(nodes);
    // Every buffer is grown first, so a failed allocation leaves the state as it was.
    const uint8_t* p = r + 4;
    for (uint32_t i = 0, n = get_u32le(r); i < n; ++i) {
        NavPath& path = g_navPaths.paths[get_i32le(p)];
        const int32_t count = get_i32le(p + 4);
        if (path.capacity <= count) {
            void* grown = std::realloc(path.entries, sizeof(uint16_t) * size_t(count + kNavpGrowPath));
            if (!grown) return 0;
            path.entries = static_cast<uint16_t*>(grown);
            path.capacity = count + kNavpGrowPath;
        }
        p += kNavsPathHead + 2 * int64_t(count);
    }
    ainav_LoadFlags(buffer, kNavFlagBytes);
    for (int32_t i = 0; i < nodes; ++i) {
        NavNode* n = ainav_GetNodeMutable(i);
        n->occupancy = buffer[kNavFlagBytes + 4 + 2 * i];
        n->flags = uint8_t((n->flags & ~NAVNODE_CLAIMED) | (buffer[kNavFlagBytes + 5 + 2 * i] & NAVNODE_CLAIMED));
    }
    ainav_ClearPaths();
    p = r + 4;
    for (uint32_t i = 0, n = get_u32le(r); i < n; ++i) {
        NavPath& path = g_navPaths.paths[get_i32le(p)];
        path.count = get_i32le(p + 4);
        path.valid = get_i32le(p + 8);
        for (int32_t k = 0; k < 3; ++k) path.goal[k] = get_i32le(p + 12 + 4 * k);
        for (int32_t k = 0; k < path.count; ++k) path.entries[k] = get_u16le(p + kNavsPathHead + 2 * k);
        p += kNavsPathHead + 2 * int64_t(path.count);
    }
    for (std::vector<NavLinkDanger>& b : g_navPaths.buckets) b.clear();
    for (uint32_t i = 0, n = get_u32le(p); i < n; ++i) {
        const uint8_t* d = p + 4 + 8 * int64_t(i);
        navpBucket(get_u16le(d)).push_back({get_u16le(d), get_u16le(d + 2), get_i32le(d + 4)});
    }
    return 1;
}
