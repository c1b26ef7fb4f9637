// The navigation graph of AI people: the nodes of the mission's ".ain" file with their one-way
// links, the room records, the node lists of each group, a kd-tree for nearest-node queries, the
// per-person path buffers and the search over the graph. All of it runs on the main thread.
#pragma once

#include <cstdint>

struct DCB;

constexpr uint16_t kNavNone = 0xFFFF;
constexpr int32_t kNavLinks = 10;
constexpr int32_t kNavRooms = 256;
constexpr int32_t kNavGroups = 256;
// The size of the room flag block of a save game.
constexpr int32_t kNavFlagBytes = kNavRooms * 4;

// Node flags.
enum : uint8_t {
    NAVNODE_PINNED = 0x01,     // path smoothing never skips past this node
    NAVNODE_TWO_SIDED = 0x02,  // cover from both sides of the exposed range
    NAVNODE_CLAIMED = 0x80,    // run time: taken by a room-clearing member
};
// Node types with a role.
enum : uint8_t {
    NAVTYPE_ENTRANCE = 2,
    NAVTYPE_CLEARING = 6,
    NAVTYPE_WATCH = 7,
    NAVTYPE_GRENADE = 8,
    NAVTYPE_MARKER = 9,
};
// Link attribute bits the motion code acts on.
enum : uint8_t { NAVLINK_JUMP = 0x01, NAVLINK_LADDER = 0x08 };
// Room flags.
enum : uint32_t {
    NAVROOM_ROOM = 0x01,
    NAVROOM_OFFERABLE = 0x02,
    NAVROOM_OFFER_RADIOED = 0x04,
    NAVROOM_CLEARED = 0x08,
    NAVROOM_ENTRY_CALLED = 0x10,
};

// One node as the file holds it (52 bytes there, read field by field).
struct NavNode {
    int32_t x, y, z;  // 16.16
    uint8_t flags;
    uint8_t type;
    uint8_t group;
    uint8_t radius;       // x 4096 in 16.16
    uint8_t sectors;      // low nibble first exposed, high nibble last exposed sector; 0 no cover data
    uint8_t roomEntered;  // type 2: the room behind the entrance
    uint8_t occupancy;    // people standing on or heading for the node
    uint8_t linkCount;    // 0-10
    uint16_t links[kNavLinks];
    uint8_t linkAttr[kNavLinks];
};
// One room record: the flags word and 8 reserved bytes kept as read.
struct NavRoom {
    uint32_t flags;
    uint8_t reserved[8];
};
// A growable list of node indices in index order.
struct NavNodeList {
    int32_t count;
    int32_t capacity;
    uint16_t* nodes;
};
// The role lists of one group: watch points (type 7), clearing positions (6), grenade targets (8),
// markers (9).
struct NavGroup {
    NavNodeList watch, clearing, grenade, markers;
};

// A person's route: entry 0 the goal, entry count-1 the first node after the start (the start is
// not stored); the person's PersonExt path position counts down towards 0.
struct NavPath {
    int32_t count;
    int32_t capacity;
    uint16_t* entries;
    int32_t valid;  // 1 when the last search succeeded; cleared to force a new search
    int32_t goal[3];
};

// A link a -> b for ainav_SetGraph; attr as the file's link attribute byte.
struct NavLink {
    uint16_t from, to;
    uint8_t attr;
};

// ---- the graph (nav.cpp)

// Loads "<mission name up to the first '.'>.ain" of the given mission file; ainav_Load's result.
int32_t ainav_LoadForMission(const char* missionFile);
// Reads a graph: 1 on success, 0 when the file is missing, refused or the nodes cannot be held.
// Every person's navigation state is reset and every occupancy zeroed first.
int32_t ainav_Load(const char* path);
// Reads a graph from bytes in memory, as ainav_Load does with a file's contents.
int32_t ainav_LoadImage(const uint8_t* bytes, int32_t size);
// Frees the node array and the tree; 1.
int32_t ainav_Clear();
// Mission end: the groups, the rooms, the tree and the nodes.
void ainav_FreeAll();
// Replaces the graph with these nodes (their link fields ignored) and links (at most 10 from a
// node, targets outside the graph dropped), builds the groups and the tree as the reader does and
// clears every path. Null / 0 leaves an empty graph.
void ainav_SetGraph(const NavNode* nodes, int32_t nodeCount, const NavLink* links, int32_t linkCount);

int32_t ainav_GetNodeCount();
// The node of an index, null outside the graph.
const NavNode* ainav_GetNode(int32_t node);
NavNode* ainav_GetNodeMutable(int32_t node);
int32_t ainav_GetNodeRadius(int32_t node);
// Cover the node gives against the object: 0.0 exposed, 1.0 covered, less when crowded.
float ainav_GetNodeCover(int32_t node, DCB* object);
// Whether the node gives the object's threat any cover (the motion code's keep-the-path test).
int32_t ainav_GetNodeSight(int32_t node, DCB* object);
// The best node for a position within the score limit, kNavNone when none; with a viewer the node
// (or the runner-up) must be in its line of sight.
int32_t ainav_FindNearestNode(const int32_t position[3], int32_t limit, DCB* viewer);
// Occupancy of the person's current node: +1 / -1 (never below 0, never above 255).
void ainav_OccupyNode(DCB* person);
void ainav_ReleaseNode(DCB* person);
int32_t ainav_NodeDistance(int32_t a, int32_t b);
// Index (0-9) of the link from -> to, -1 when none.
int32_t ainav_FindLink(int32_t from, int32_t to);
// Attribute byte of a node's link; 0 when out of range.
int32_t ainav_GetLinkFlags(int32_t node, int32_t link);
// Sorts node indices by distance from the point (ties keep their order).
void ainav_SortByDistance(const int32_t point[3], uint16_t* nodes, int32_t count);
// Group record for 0-255, null otherwise.
NavGroup* ainav_GetGroup(int32_t group);
NavRoom* ainav_GetRoom(int32_t room);
// Writes the 256 room flag words when the buffer is not null; always 1024.
int32_t ainav_SaveFlags(uint8_t* buffer);
// Restores them from a block of exactly 1024 bytes; 1 when it did.
int32_t ainav_LoadFlags(const uint8_t* buffer, int32_t size);

// ---- paths and searches (nav_path.cpp)

int32_t ainav_InitPaths();
void ainav_FreePaths();
// The path buffer of a people slot; null for anything that is not a person slot.
NavPath* ainav_GetPath(const DCB* person);
// Empties every path buffer (keeps the buffers).
void ainav_ClearPaths();
int32_t ainav_FindPath(DCB* person, int32_t start, int32_t goal);
int32_t ainav_FindCoverPath(DCB* person, int32_t start, DCB* threat);
// Goal node of a valid path, kNavNone otherwise.
int32_t ainav_GetPathNode(DCB* person);
void ainav_AddLinkDanger(int32_t from, int32_t to, int32_t amount);
int32_t ainav_GetLinkDanger(int32_t from, int32_t to);
// Once per world step: every danger 4.0 less; entries at 0 or below go.
void ainav_AgeLinkDanger();
// The priority terms of the searches, given the closed-list index of the expanded node.
int32_t ainav_PathCost(int32_t node, int32_t closed, int32_t step, int32_t base, int32_t weight, int32_t danger);
int32_t ainav_CoverPathCost(int32_t node, int32_t closed, int32_t cost, const int32_t threat[3]);
// A search's summary for tracing: start, goal, expanded entries and result.
struct NavSearchTrace {
    int32_t start, goal, expansions, result;
};
struct NavTraceState {
    void (*onSearch)(const NavSearchTrace& trace) = nullptr;
    // Non-zero: landings hurt nobody (ainav_IsFallDamageOff, ai/ai_player.h).
    int32_t noFallDamage = 0;
};
extern NavTraceState ainav_State;
void ainav_Reset();

// The whole run-time navigation state of a save game: the 1024 room flag bytes, then u32 node
// count N and N pairs {occupancy, claimed bit}, u32 path count and per path {u32 people slot, s32
// count, s32 valid, s32 goal x, y, z, count x u16 nodes}, u32 danger count and per danger {u16 from,
// u16 to, s32 danger} in cache order. The size with a null buffer; the state is written otherwise.
int32_t ainav_SaveState(uint8_t* buffer);
// True when the block reads whole against the loaded graph: node count equal, paths in slot order
// within the people and no longer than the graph, every node inside it, dangers positive.
bool ainav_CheckState(const uint8_t* buffer, int32_t size);
// Puts a checked block back (paths not listed are emptied); 1 when it did, 0 (nothing changed) for
// a block ainav_CheckState refuses or a path buffer that cannot grow.
int32_t ainav_LoadState(const uint8_t* buffer, int32_t size);

// CRC-32 continuation over the room flags, occupancy, claimed bits, danger cache and the path
// records of the used people slots (little-endian words).
uint32_t ainav_PathDigest(uint32_t crc);
