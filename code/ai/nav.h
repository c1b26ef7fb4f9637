// The navigation graph as the character code uses it: nodes, directed links with flags and a
// danger cost, and one path record per people slot. (Stand-in until the AI's graph loader and
// search exist: the program loads no graph, so every plan fails and people steer straight; tests
// and tools fill one with ainav_SetGraph. Searches are breadth-first by hop count, danger added.)
#pragma once

#include <cstdint>

struct DCB;

constexpr uint16_t kNavNone = 0xFFFF;
constexpr int32_t kPathEntries = 64;

// One node: position (16.16), flag bit 0 marks a node that look-ahead may not skip, radius byte r
// (radius r x 4096 in 16.16).
struct NavNode {
    int32_t x, y, z;
    uint8_t flags;
    uint8_t radius;
};
// A directed link a -> b; flags 1 jump link, 8 ladder link.
struct NavLink {
    uint16_t from, to;
    uint8_t flags;
};

// Fields in order: entry count; a word not used; node list (entry 0 the goal end, entries consumed
// from the highest index down); active; a word not used; goal x, y, z.
struct PathRecord {
    int32_t count;
    int32_t unused1;
    uint16_t nodes[kPathEntries];
    int32_t active;
    int32_t unused2;
    int32_t goal[3];
};

// Replaces the graph (copies both arrays; at most 0xFFFE nodes, links naming no node are dropped)
// and clears every path record. Null / 0 leaves an empty graph.
void ainav_SetGraph(const NavNode* nodes, int32_t nodeCount, const NavLink* links, int32_t linkCount);
int32_t ainav_NodeCount();
// The node of an index, null outside the graph.
const NavNode* ainav_GetNode(int32_t node);
// The path record of a people slot; null for anything that is not a person slot.
PathRecord* ainav_GetPathRecord(const DCB* person);
// Clears every path record (mission start).
void ainav_ClearPaths();

// The nearest node within `limit` (16.16) of the point, kNavNone when none. `viewer` is unused.
int32_t ainav_FindNearestNode(const int32_t point[3], int32_t limit, DCB* viewer);
// Search from -> to; writes the person's path record (the from node at the highest entry) and
// sets its path_index to that entry. Non-zero on success.
int32_t ainav_FindPath(DCB* person, int32_t from, int32_t to);
// Path to the nearest node (in hops) that sees the target and is not nearer to it than half the
// person's distance. Non-zero on success.
int32_t ainav_FindFiringPath(DCB* person, int32_t from, DCB* target);
// Index of the link a -> b, -1 when none.
int32_t ainav_FindLink(int32_t a, int32_t b);
// Flags of a link (0 when out of range). `node` is unused.
int32_t ainav_GetLinkFlags(int32_t node, int32_t link);
// Radius (16.16) of a node, 0 outside the graph.
int32_t ainav_GetNodeRadius(int32_t node);
// Non-zero when the terrain does not hide the object from 1.5 above the node.
int32_t ainav_GetNodeSight(int32_t node, DCB* object);
// The person's current path entry (node in the low 16 bits), kNavNone when none.
int32_t ainav_GetPathNode(DCB* person);
// Releases the person's node occupancy (the stand-in keeps none).
void ainav_ReleaseNode(DCB* person);
// Adds cost (16.16) to the link a -> b; the total is kept per link and read by the searches.
void ainav_AddLinkDanger(int32_t a, int32_t b, int32_t amount);
// The danger kept on a link a -> b (0 when none).
int32_t ainav_GetLinkDanger(int32_t a, int32_t b);
// CRC-32 continuation over every path record of the used people slots (little-endian words).
uint32_t ainav_PathDigest(uint32_t crc);
