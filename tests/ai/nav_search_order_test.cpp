// The route search against a plain model of itself: a heap of whole entries with the strict
// sift-up and the right-child-on-ties sift-down, priorities built term by term from the public
// distance, danger and occupancy queries. Over graphs full of equal priorities (an evenly spaced
// grid), scattered graphs with one-way links and unreachable goals, crowded nodes past the cap,
// danger on links and people with and without crowding, every route, result and expansion count
// must match the model's.
#include <algorithm>
#include <cstdint>
#include <vector>

#include "nav_fixture.h"

namespace navtest {
namespace {

using fixtures::AinFile;

struct OrderModelEntry {
    int32_t parent, node, length, priority;
};

struct OrderModelResult {
    int32_t result = 0;
    int32_t expansions = 0;
    std::vector<uint16_t> entries;
};

int32_t orderModelClamp(int64_t v) { return int32_t(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX)); }

// The search as a direct reading of its rules, with no shortcut of any kind.
OrderModelResult orderModelSearch(DCB* person, int32_t start, int32_t goal, int32_t weight) {
    OrderModelResult out;
    if (start == goal) {
        out.result = 1;
        out.entries = {uint16_t(goal)};
        return out;
    }
    ainav_ReleaseNode(person);
    std::vector<OrderModelEntry> heap, closed;
    std::vector<uint8_t> visited(size_t(ainav_GetNodeCount()), 0);
    auto push = [&heap](OrderModelEntry e) {
        heap.push_back(e);
        size_t i = heap.size() - 1;
        while (i > 0 && heap[(i - 1) / 2].priority > e.priority) {
            heap[i] = heap[(i - 1) / 2];
            i = (i - 1) / 2;
        }
        heap[i] = e;
    };
    auto pop = [&heap, &closed]() {
        closed.push_back(heap.front());
        const OrderModelEntry last = heap.back();
        heap.pop_back();
        size_t i = 0;
        while (!heap.empty()) {
            const size_t l = 2 * i + 1, r = l + 1;
            if (l >= heap.size()) break;
            const size_t c = r < heap.size() && heap[r].priority <= heap[l].priority ? r : l;
            if (heap[c].priority > last.priority) break;
            heap[i] = heap[c];
            i = c;
        }
        if (!heap.empty()) heap[i] = last;
        return int32_t(closed.size() - 1);
    };
    push({0, start, 0, 0});
    int32_t found = -1;
    while (!heap.empty()) {
        const int32_t c = pop();
        ++out.expansions;
        const OrderModelEntry cur = closed[size_t(c)];
        if (visited[size_t(cur.node)]) continue;
        if (cur.node == goal) {
            found = c;
            break;
        }
        visited[size_t(cur.node)] = 1;
        const NavNode* n = ainav_GetNode(cur.node);
        const int32_t h = ainav_NodeDistance(cur.node, goal);
        for (int32_t l = 0; l < n->linkCount; ++l) {
            const int32_t m = n->links[l];
            if (visited[size_t(m)]) continue;
            const int32_t step = ainav_NodeDistance(cur.node, m);
            const int32_t danger = ainav_GetLinkDanger(cur.node, m);
            const int32_t base = orderModelClamp(int64_t(h) + cur.length + step);
            int64_t length = int64_t(cur.length) + step;
            if (weight != 0 && length < 0x320000 && n->occupancy != 0) {
                const int64_t remaining = (0x320000 - length) >> 16;
                length += remaining * std::min<int64_t>(n->occupancy, 20) * weight / 50;
            }
            push({c, m, orderModelClamp(int64_t(cur.length) + step), orderModelClamp(length + base + danger)});
        }
    }
    if (found >= 0) {
        out.result = 1;
        for (int32_t at = found; at > 0; at = closed[size_t(at)].parent)
            out.entries.push_back(uint16_t(closed[size_t(at)].node));
    }
    ainav_OccupyNode(person);
    return out;
}

uint32_t orderModelNext(uint32_t& lcg, uint32_t range) {
    lcg = lcg * 1664525u + 1013904223u;
    return (lcg >> 8) % range;
}

struct NavSearchOrderTest : NavFixture {
    // Nodes 2.0 apart both ways, w by h, each linked to its neighbours in the order east, west,
    // south, north.
    static AinFile evenGrid(int32_t w, int32_t h) {
        AinFile f;
        for (int32_t y = 0; y < h; ++y)
            for (int32_t x = 0; x < w; ++x) {
                f.nodes.push_back(node(x * 2 * U, y * 2 * U));
                const uint16_t i = uint16_t(y * w + x);
                if (x + 1 < w) f.nodes.back().link(uint16_t(i + 1));
                if (x > 0) f.nodes.back().link(uint16_t(i - 1));
                if (y + 1 < h) f.nodes.back().link(uint16_t(i + w));
                if (y > 0) f.nodes.back().link(uint16_t(i - w));
            }
        return f;
    }
    static inline NavSearchOrderTest* current = nullptr;
    NavSearchTrace last{};
    void SetUp() override {
        NavFixture::SetUp();
        current = this;
        ainav_State.onSearch = [](const NavSearchTrace& t) { current->last = t; };
    }

    // Crowds nodes (some past the cap of 20) and puts danger on links, then runs every pair of
    // searches through both and compares them.
    void compareSearches(DCB* p, int32_t nodes, uint32_t seed, int32_t searches) {
        uint32_t lcg = seed;
        for (int32_t i = 0; i < nodes / 6; ++i)
            ainav_GetNodeMutable(int32_t(orderModelNext(lcg, uint32_t(nodes))))->occupancy =
                uint8_t(1 + orderModelNext(lcg, 30));
        for (int32_t i = 0; i < nodes / 5; ++i) {
            const int32_t a = int32_t(orderModelNext(lcg, uint32_t(nodes)));
            const NavNode* n = ainav_GetNode(a);
            if (n->linkCount == 0) continue;
            const int32_t amount = int32_t(1 + orderModelNext(lcg, 0x1900000));
            ainav_AddLinkDanger(a, n->links[orderModelNext(lcg, n->linkCount)], amount);
        }
        for (int32_t i = 0; i < searches; ++i) {
            const int32_t start = int32_t(orderModelNext(lcg, uint32_t(nodes)));
            const int32_t goal = i % 9 == 0 ? start : int32_t(orderModelNext(lcg, uint32_t(nodes)));
            p->person_ext->brain->formation = i % 4 == 3 ? 1 : 0;
            const bool onStart = i % 3 != 0;  // else on no node
            p->person_ext->cur_node = static_cast<int16_t>(onStart ? start : kNavNone);
            ainav_OccupyNode(p);
            const int32_t occupied = onStart ? ainav_GetNode(start)->occupancy : 0;
            const OrderModelResult want =
                orderModelSearch(p, start, goal, p->person_ext->brain->formation == 0 ? 0x8000 : 0);
            last = {};
            const int32_t got = ainav_FindPath(p, start, goal);
            const NavPath* path = ainav_GetPath(p);
            ASSERT_EQ(want.result, got) << start << "->" << goal;
            ASSERT_EQ(want.result, path->valid);
            ASSERT_EQ(want.entries, std::vector<uint16_t>(path->entries, path->entries + path->count))
                << start << "->" << goal;
            if (start != goal) {
                ASSERT_EQ(want.expansions, last.expansions) << start << "->" << goal;
            }
            if (occupied) {
                ASSERT_EQ(occupied, ainav_GetNode(start)->occupancy);
            }
            ainav_ReleaseNode(p);
        }
    }
};

TEST_F(NavSearchOrderTest, EvenGridsFullOfTiesSearchAsTheModel) {
    // 2.0 apart both ways, links both ways in the order east, west, south, north: nearly every
    // priority has equals, so any change in how the heap breaks ties shows in the routes.
    constexpr int32_t kW = 23, kH = 17;
    ASSERT_EQ(1, load(evenGrid(kW, kH)));
    compareSearches(person(0, 0, 0), kW * kH, 11, 300);
}

TEST_F(NavSearchOrderTest, LinksAtTheLargestDangerSearchAsTheModel) {
    // A third of the links carry danger held to the largest value: every successor pushed over
    // one gets that same largest priority, so many entries tie there, at the heap's bottom.
    constexpr int32_t kW = 15, kH = 11;
    ASSERT_EQ(1, load(evenGrid(kW, kH)));
    for (int32_t i = 0; i < kW * kH; ++i) {
        const NavNode* n = ainav_GetNode(i);
        for (int32_t l = 0; l < n->linkCount; ++l)
            if ((i + l) % 3 == 0) ainav_AddLinkDanger(i, n->links[l], INT32_MAX);
    }
    compareSearches(person(0, 0, 0), kW * kH, 29, 300);
}

TEST_F(NavSearchOrderTest, ScatteredOneWayGraphsSearchAsTheModel) {
    // Nodes on a coarse lattice (equal distances recur) at three heights, each with up to ten
    // one-way links, some to itself or twice to one node; many goals cannot be reached.
    DCB* p = person(0, 0, 0);
    for (uint32_t seed : {3u, 58u, 1000u}) {
        uint32_t lcg = seed;
        const int32_t count = 150 + int32_t(orderModelNext(lcg, 200));
        AinFile f;
        for (int32_t i = 0; i < count; ++i) {
            f.nodes.push_back(node(int32_t(orderModelNext(lcg, 40)) * U, int32_t(orderModelNext(lcg, 40)) * U,
                                   int32_t(orderModelNext(lcg, 3)) * 2 * U));
            const int32_t links = int32_t(orderModelNext(lcg, 11));
            for (int32_t l = 0; l < links; ++l) f.nodes.back().link(uint16_t(orderModelNext(lcg, uint32_t(count))));
        }
        ASSERT_EQ(1, load(f));
        compareSearches(p, count, seed * 7, 250);
        if (HasFatalFailure()) return;
        ainav_FreePaths();
        ainav_InitPaths();
    }
}

TEST_F(NavSearchOrderTest, NodeDistanceIsTheFastDistanceOfTheDifferences) {
    // Each axis in turn the largest, the middle and the smallest; differences past 32 bits held to
    // the largest value; sums that pass 32 bits wrap as the fast distance's do.
    const int32_t big = INT32_MAX, low = INT32_MIN;
    const int32_t at[][3] = {{0, 0, 0},       {5 * U, -3 * U, U}, {-U, 7 * U, 2 * U},  {3, 1, 9 * U},
                             {big, low, big}, {low, 0, low},      {big, big, big},     {-big, 12345, -U},
                             {U, U, U},       {0, 0, 1},          {0x40000000, -7, 5}, {-0x40000000, 7, 0x7FFF0000}};
    std::vector<NavNode> nodes(std::size(at));
    for (size_t i = 0; i < nodes.size(); ++i) nodes[i].x = at[i][0], nodes[i].y = at[i][1], nodes[i].z = at[i][2];
    ainav_SetGraph(nodes.data(), int32_t(nodes.size()), nullptr, 0);
    ASSERT_EQ(int32_t(nodes.size()), ainav_GetNodeCount());
    auto diff = [](int64_t a, int64_t b) { return int32_t(std::min<int64_t>(a > b ? a - b : b - a, INT32_MAX)); };
    for (size_t a = 0; a < nodes.size(); ++a)
        for (size_t b = 0; b < nodes.size(); ++b)
            EXPECT_EQ(math_FastDistance(diff(at[a][0], at[b][0]), diff(at[a][1], at[b][1]), diff(at[a][2], at[b][2])),
                      ainav_NodeDistance(int32_t(a), int32_t(b)))
                << a << " " << b;
}

}  // namespace
}  // namespace navtest
