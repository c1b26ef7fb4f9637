// What the graph and the route search share inside the navigation module: the node array for the
// search's inner loop and the distance between two points of the graph, inline so that the search
// measures a link without a call.
#pragma once

#include <algorithm>
#include <cstdint>

#include "ai/nav.h"

// The first node of the graph's array (ainav_GetNodeCount entries), null when there is none.
const NavNode* navg_Nodes();

// What the route search reads of a node when it expands it, in one 64-byte line: the position,
// the links and the lengths of the first kNavHotLengths links (ainav_NodeDistance of their two
// ends). Built with the graph; positions and links never change after that (occupancy does, and
// stays in the NavNode).
constexpr int32_t kNavHotLengths = 7;
struct alignas(64) NavHotNode {
    int32_t x, y, z;
    uint8_t linkCount;
    uint8_t spare[3];
    uint16_t links[kNavLinks];
    int32_t lengths[kNavHotLengths];
};
static_assert(sizeof(NavHotNode) == 64);

// The hot record of every node (ainav_GetNodeCount entries); null when there is no graph or the
// table could not be allocated.
const NavHotNode* navg_HotNodes();
// The lengths of links kNavHotLengths .. kNavLinks - 1 of node n, at n x kNavFarLengths +
// (l - kNavHotLengths); null exactly when navg_HotNodes is.
constexpr int32_t kNavFarLengths = kNavLinks - kNavHotLengths;
const int32_t* navg_FarLengths();

// The length of link l of hot node n (index i) of the tables above.
inline int32_t navg_HotLength(const NavHotNode& n, const int32_t* far, size_t i, int32_t l) {
    return l < kNavHotLengths ? n.lengths[l] : far[i * kNavFarLengths + size_t(l - kNavHotLengths)];
}

// The absolute difference of two coordinates, held to the largest 32-bit value.
inline int32_t navg_Abs(int64_t v) { return static_cast<int32_t>(std::min<int64_t>(v < 0 ? -v : v, 0x7FFFFFFF)); }

// math_FastDistance of the three differences: largest + middle x 11/32 + smallest / 4, the sums
// taken modulo 2^32 as there.
inline int32_t navg_Distance(int32_t dx, int32_t dy, int32_t dz) {
    const int32_t hi = std::max(dx, dy), lo = std::min(dx, dy);
    const int32_t a = std::max(hi, dz), m = std::max(lo, std::min(hi, dz)), c = std::min(lo, dz);
    const int32_t mid = static_cast<int32_t>(static_cast<uint64_t>(static_cast<int64_t>(m) * 11) >> 5);
    return static_cast<int32_t>(static_cast<uint32_t>(a) + static_cast<uint32_t>(mid) + static_cast<uint32_t>(c >> 2));
}

// Of two records holding x, y and z (NavNode, NavHotNode).
template <typename A, typename B>
inline int32_t navg_NodeDistance(const A& a, const B& b) {
    return navg_Distance(navg_Abs(int64_t(a.x) - b.x), navg_Abs(int64_t(a.y) - b.y), navg_Abs(int64_t(a.z) - b.z));
}
