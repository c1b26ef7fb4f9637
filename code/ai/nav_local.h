// What the graph and the route search share inside the navigation module: the node array for the
// search's inner loop and the distance between two points of the graph, inline so that the search
// measures a link without a call.
#pragma once

#include <algorithm>
#include <cstdint>

#include "ai/nav.h"

// The first node of the graph's array (ainav_GetNodeCount entries), null when there is none.
const NavNode* navg_Nodes();
// The length of link l of node n at n x kNavLinks + l (ainav_NodeDistance of its two ends), taken
// when the graph was built; null when there is no graph or the table could not be allocated.
const int32_t* navg_LinkLengths();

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

inline int32_t navg_NodeDistance(const NavNode& a, const NavNode& b) {
    return navg_Distance(navg_Abs(int64_t(a.x) - b.x), navg_Abs(int64_t(a.y) - b.y), navg_Abs(int64_t(a.z) - b.z));
}
