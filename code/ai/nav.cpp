// The navigation graph: the ".ain" reader, the room and group tables, the kd-tree and the node
// queries. The graph never changes during a mission except for occupancy, the claimed bits and
// the room flags.
#include "ai/nav.h"

#include "ai/nav_local.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "ai/person.h"
#include "character/organic.h"
#include "engine/bytes.h"
#include "engine/file.h"
#include "engine/math.h"
#include "engine/util.h"
#include "world/dcb.h"
#include "world/query.h"

namespace {

// Bytes in one node record. A tagged record is read up to byte 49: 20 bytes of fields, ten
// two-byte links, then ten attribute bytes, with the last two bytes left unread. A room record is
// 4 bytes of flags and 8 reserved bytes.
constexpr int32_t kNavgNewRecord = 52;
constexpr int32_t kNavgLegacyRecord = 104;
constexpr int32_t kNavgRoomRecord = 12;
constexpr int32_t kNavSightPad = 0x2000;             // the nearest-node sight line's thickness
constexpr int32_t kNavSightLift = 2 * kNavSightPad;  // and its height over the viewer's feet and the node
// A leaf is left alone when it holds 32 entries or fewer, or when its nodes span at most 0x20000
// (2.0) on every axis.
constexpr size_t kNavgLeafEntries = 32;
constexpr int64_t kNavgLeafExtent = 0x20000;
constexpr int64_t kNavgSplitOverlap = 0x40000;

// An inner node has both children and an empty list; a leaf has axis 0, no children and the list.
// One node index may stand in several leaves because the two sides of a split overlap.
struct NavTreeNode {
    int32_t axis = 0;  // 0 leaf, 1 x, 2 y, 3 z
    int32_t split = 0;
    std::unique_ptr<NavTreeNode> left, right;
    std::vector<uint16_t> list;
};

// Nodes are named by their index in the array. The count stays below kNavNone, so no real index
// equals that marker. The node array, the group lists and the two length tables are C allocations
// and must go back through free.
struct NavGraphData {
    NavNode* nodes = nullptr;
    int32_t count = 0;
    int32_t capacity = 0;
    NavRoom rooms[kNavRooms] = {};
    NavGroup groups[kNavGroups] = {};
    std::unique_ptr<NavTreeNode> tree;
    // The search's record of every node and the lengths of links past the record's room, built
    // with the graph: node positions and links never change after that. Both null when either
    // could not be allocated.
    NavHotNode* hot = nullptr;
    int32_t* farLengths = nullptr;
};
NavGraphData g_navGraph;

// Also rejects kNavNone, and every index while the graph is empty, so callers need no separate
// test for either.
bool navgValid(int32_t n) { return n >= 0 && n < g_navGraph.count; }

// The differences are taken in 64 bits, since two far-apart 32-bit coordinates could overflow a
// 32-bit subtraction.
int32_t navgDistance3(const NavNode& n, const int32_t p[3]) {
    return navg_Distance(navg_Abs(int64_t(n.x) - p[0]), navg_Abs(int64_t(n.y) - p[1]), navg_Abs(int64_t(n.z) - p[2]));
}

void navgLog(const char* name, const char* what, long long value) {
    char line[200];
    std::snprintf(line, sizeof line, "AI nodes %s: %s %lld", name ? name : "(memory)", what, value);
    util_ErrLog(line);
}

// Resetting the whole struct zeroes count and capacity too, so the list can be appended to again
// at once.
void navgFreeList(NavNodeList& l) {
    std::free(l.nodes);
    l = NavNodeList{};
}

// Appends one index; a list that cannot grow keeps what it holds.
void navgAppend(NavNodeList& l, uint16_t node) {
    if (l.count >= l.capacity) {
        // The list grows by one slot at a time. The result goes to a temporary because a failed
        // realloc leaves the old block alive, and overwriting the pointer would lose it.
        void* grown = std::realloc(l.nodes, sizeof(uint16_t) * size_t(l.capacity + 1));
        if (!grown) return;
        l.nodes = static_cast<uint16_t*>(grown);
        ++l.capacity;
    }
    l.nodes[l.count++] = node;
}

void navgFreeGroups() {
    for (NavGroup& g : g_navGraph.groups) {
        navgFreeList(g.watch);
        navgFreeList(g.clearing);
        navgFreeList(g.grenade);
        navgFreeList(g.markers);
    }
}

// Starts from freed lists, so it can run again on a changed graph without doubling entries.
// Indices within a list come out in ascending order.
void navgBuildGroups() {
    navgFreeGroups();
    for (int32_t i = 0; i < g_navGraph.count; ++i) {
        const NavNode& n = g_navGraph.nodes[i];
        NavGroup& g = g_navGraph.groups[n.group];
        const uint16_t idx = static_cast<uint16_t>(i);
        switch (n.type) {
        case NAVTYPE_WATCH: navgAppend(g.watch, idx); break;
        case NAVTYPE_CLEARING: navgAppend(g.clearing, idx); break;
        case NAVTYPE_GRENADE: navgAppend(g.grenade, idx); break;
        case NAVTYPE_MARKER: navgAppend(g.markers, idx); break;
        default: break;
        }
    }
}

// Axis numbers follow NavTreeNode; whatever is not 1 or 2 reads as z, so do not call it with a
// leaf's 0.
int32_t navgCoord(const NavNode& n, int32_t axis) { return axis == 1 ? n.x : axis == 2 ? n.y : n.z; }

// Splits a leaf in two along its longest extent while that separates its nodes; nodes within 4.0
// of the split go to both sides so that a query near it finds them from either.
void navgBuildTree(NavTreeNode& t) {
    if (t.list.size() <= kNavgLeafEntries) return;
    int64_t lo[3] = {INT64_MAX, INT64_MAX, INT64_MAX}, hi[3] = {INT64_MIN, INT64_MIN, INT64_MIN};
    for (uint16_t i : t.list) {
        const NavNode& n = g_navGraph.nodes[i];
        const int64_t c[3] = {n.x, n.y, n.z};
        for (int a = 0; a < 3; ++a) {
            lo[a] = std::min(lo[a], c[a]);
            hi[a] = std::max(hi[a], c[a]);
        }
    }
    const int64_t ex = hi[0] - lo[0], ey = hi[1] - lo[1], ez = hi[2] - lo[2];
    // With a span of 2.0 or less, every node lies within 1.0 of the middle and the 4.0 overlap
    // would send them all to both sides, so no split could help.
    if (ex <= kNavgLeafExtent && ey <= kNavgLeafExtent && ez <= kNavgLeafExtent) return;
    // On equal extents the later axis wins: x must beat both others, and y must beat z.
    const int32_t axis = (ex > ey && ex > ez) ? 1 : (ey > ez) ? 2 : 3;
    const int64_t extent = axis == 1 ? ex : axis == 2 ? ey : ez;
    // The split is the middle of the extent, not the median node. For nodes from 10.0 to 30.0 it
    // is 20.0; those from 16.0 up to just under 24.0 go to both sides.
    const int64_t split = lo[axis - 1] + extent / 2;
    auto left = std::make_unique<NavTreeNode>(), right = std::make_unique<NavTreeNode>();
    for (uint16_t i : t.list) {
        const int64_t c = navgCoord(g_navGraph.nodes[i], axis);
        if (c < split + kNavgSplitOverlap) left->list.push_back(i);
        if (c >= split - kNavgSplitOverlap) right->list.push_back(i);
    }
    const size_t parent = t.list.size();
    // A side as large as its parent would recurse without end, so both sides must shrink. Below 64
    // entries a weak split is refused too: 40 entries giving sides of 33 and 35 stay a leaf, since
    // both exceed 32, while sides of 32 and 39 are split.
    if (left->list.size() == parent || right->list.size() == parent ||
        (parent < 64 && left->list.size() > parent - 8 && right->list.size() > parent - 8))
        return;  // the split separates too little: stays a leaf
    t.axis = axis;
    t.split = static_cast<int32_t>(split);
    // The children hold the indices now; queries read the list of leaves alone.
    t.list.clear();
    t.list.shrink_to_fit();
    navgBuildTree(*left);
    navgBuildTree(*right);
    t.left = std::move(left);
    t.right = std::move(right);
}

// Both tables go together, so a reader finds either both present or both null.
void navgFreeHot() {
    std::free(g_navGraph.hot);
    std::free(g_navGraph.farLengths);
    g_navGraph.hot = nullptr;
    g_navGraph.farLengths = nullptr;
}

// Works out each link's length once. It needs the final positions and links, so it runs after the
// links have been checked or filled in.
void navgMeasureLinks() {
    navgFreeHot();
    if (g_navGraph.count <= 0) return;
    const size_t count = size_t(g_navGraph.count);
    // aligned_alloc wants a size that is a multiple of the alignment, which a count times sizeof
    // always is. The memory arrives uninitialised, so each record is reset before it is filled.
    g_navGraph.hot = static_cast<NavHotNode*>(std::aligned_alloc(alignof(NavHotNode), count * sizeof(NavHotNode)));
    g_navGraph.farLengths = static_cast<int32_t*>(std::calloc(count * kNavFarLengths, sizeof(int32_t)));
    if (!g_navGraph.hot || !g_navGraph.farLengths) {
        navgFreeHot();
        return;
    }
    for (size_t i = 0; i < count; ++i) {
        const NavNode& n = g_navGraph.nodes[i];
        NavHotNode& h = g_navGraph.hot[i];
        h = NavHotNode{};
        h.x = n.x, h.y = n.y, h.z = n.z;
        h.linkCount = std::min<uint8_t>(n.linkCount, kNavLinks);
        for (int32_t l = 0; l < h.linkCount; ++l) {
            h.links[l] = n.links[l];
            // A link to no node gets length 0 instead of reading outside the array.
            const int32_t length = navgValid(n.links[l]) ? navg_NodeDistance(n, g_navGraph.nodes[n.links[l]]) : 0;
            // The first kNavHotLengths lengths sit in the record itself. Later ones go to the
            // node's own row of kNavFarLengths entries, so link number kNavHotLengths of node i
            // lands at i * kNavFarLengths.
            if (l < kNavHotLengths) h.lengths[l] = length;
            else g_navGraph.farLengths[i * kNavFarLengths + size_t(l - kNavHotLengths)] = length;
        }
    }
}

// Rebuilds everything derived from the nodes: link lengths, group lists and tree. Call it after
// nodes, links and count are final; an empty graph gets a root leaf with an empty list.
void navgRebuildIndex() {
    navgMeasureLinks();
    navgBuildGroups();
    g_navGraph.tree.reset();
    auto root = std::make_unique<NavTreeNode>();
    root->list.reserve(size_t(g_navGraph.count));
    for (int32_t i = 0; i < g_navGraph.count; ++i) root->list.push_back(static_cast<uint16_t>(i));
    navgBuildTree(*root);
    g_navGraph.tree = std::move(root);
}

// Sets the array and capacity but not the count, which the caller sets. It does not free an
// earlier array, so the graph must have been cleared first. A count of 0 succeeds with no array,
// and calloc hands out zeroed nodes.
bool navgAllocate(int32_t count) {
    if (count <= 0) return true;
    auto* nodes = static_cast<NavNode*>(std::calloc(size_t(count), sizeof(NavNode)));
    if (!nodes) return false;
    g_navGraph.nodes = nodes;
    g_navGraph.capacity = count;
    return true;
}

// Drops links beyond 10 and links to no node, keeping the order of the rest.
void navgCheckLinks(NavNode& n, int32_t index, const char* name) {
    if (n.linkCount > kNavLinks) {
        navgLog(name, "link count above 10 clamped at node", index);
        n.linkCount = kNavLinks;
    }
    int32_t kept = 0;
    for (int32_t l = 0; l < n.linkCount; ++l) {
        // Links are unsigned, so the upper bound is enough; kNavNone fails it as well. The graph's
        // count must already be set.
        if (n.links[l] >= g_navGraph.count) {
            navgLog(name, "link to no node dropped at node", index);
            continue;
        }
        // Compacts in place, which works because kept never passes l. The attribute moves with its
        // link: links 5, 900, 7 in a graph of 100 nodes become 5, 7 with a count of 2.
        n.links[kept] = n.links[l];
        n.linkAttr[kept] = n.linkAttr[l];
        ++kept;
    }
    // Unused slots are blanked so that no stale index remains behind the count.
    for (int32_t l = kept; l < kNavLinks; ++l) {
        n.links[l] = kNavNone;
        n.linkAttr[l] = 0;
    }
    n.linkCount = static_cast<uint8_t>(kept);
}

// Copies the fields as stored; the link count and the link targets are still unchecked here and
// are put right by navgCheckLinks.
void navgReadNewRecord(const uint8_t* r, NavNode& n) {
    n.x = get_i32le(r);
    n.y = get_i32le(r + 4);
    n.z = get_i32le(r + 8);
    n.flags = r[12];
    n.type = r[13];
    n.group = r[14];
    n.radius = r[15];
    n.sectors = r[16];
    n.roomEntered = r[17];
    n.occupancy = r[18];
    n.linkCount = r[19];
    for (int32_t l = 0; l < kNavLinks; ++l) {
        n.links[l] = get_u16le(r + 20 + 2 * l);
        n.linkAttr[l] = r[40 + l];
    }
}

void navgReadLegacyRecord(const uint8_t* r, NavNode& n) {
    n.x = get_i32le(r + 12);
    n.y = get_i32le(r + 16);
    n.z = get_i32le(r + 20);
    n.linkCount = r[28];
    n.type = r[29];
    n.radius = r[30];
    n.flags = static_cast<uint8_t>(r[31] & ~NAVNODE_PINNED);
    for (int32_t l = 0; l < kNavLinks; ++l) {
        // Links are stored as 32-bit words here and keep their low 16 bits, so a stored -1 becomes
        // 0xFFFF and is later dropped as a link to no node.
        n.links[l] = static_cast<uint16_t>(get_u32le(r + 32 + 4 * l));
        n.linkAttr[l] = static_cast<uint8_t>(get_u16le(r + 72 + 2 * l));
    }
    n.occupancy = r[92];
    // The sector range is spread over the high halves of two bytes: 0x7A and 0x3C pack to 0x73,
    // which the cover test reads as first sector 3, last sector 7.
    n.sectors = static_cast<uint8_t>((r[94] & 0xF0) | (r[95] >> 4));
    // This format has one byte for both, so the room entered equals the node's group.
    n.group = n.roomEntered = r[96];
}

enum class NavgVersion { V2, V1, V0, Legacy };

// The graph from a file image; false (and an empty graph) when the image is refused.
bool navgParse(const uint8_t* bytes, int64_t size, const char* name) {
    if (!bytes || size < 4) {
        navgLog(name, "file too short, bytes", size);
        return false;
    }
    NavgVersion version = NavgVersion::Legacy;
    if (std::memcmp(bytes, "NAI2", 4) == 0) version = NavgVersion::V2;
    else if (std::memcmp(bytes, "NAI1", 4) == 0) version = NavgVersion::V1;
    else if (std::memcmp(bytes, "NAI0", 4) == 0) version = NavgVersion::V0;
    const bool legacy = version == NavgVersion::Legacy;
    // A legacy image has no tag and starts with its node count; the others have a four-byte tag
    // and then the count.
    const int64_t start = legacy ? 4 : 8;
    const int64_t record = legacy ? kNavgLegacyRecord : kNavgNewRecord;
    if (size < start) {
        navgLog(name, "no node count, bytes", size);
        return false;
    }
    const uint32_t count = get_u32le(bytes + (legacy ? 0 : 4));
    // The product is taken in 64 bits so that a huge count cannot wrap and pass. A tagged file
    // with 100 nodes needs at least 8 + 100 * 52 = 5208 bytes.
    if (count >= kNavNone || int64_t(count) * record > size - start) {
        navgLog(name, "node count does not fit the file:", count);
        return false;
    }
    const int64_t end = start + int64_t(count) * record;
    int64_t roomCount = 0;
    // The room section is optional: fewer than four bytes after the nodes means no rooms, not an
    // error.
    if (size - end >= 4) {
        roomCount = get_u32le(bytes + end);
        if (roomCount > kNavRooms) {
            navgLog(name, "room count above 256:", roomCount);
            return false;
        }
        if (roomCount * kNavgRoomRecord > size - end - 4) {
            navgLog(name, "room records cut short, count", roomCount);
            return false;
        }
    }
    // All size checks come before this allocation, so a refused image has not touched the graph,
    // and the reads below stay inside the image.
    if (!navgAllocate(static_cast<int32_t>(count))) {
        navgLog(name, "no memory for nodes:", count);
        return false;
    }
    g_navGraph.count = static_cast<int32_t>(count);
    for (int32_t i = 0; i < g_navGraph.count; ++i) {
        NavNode& n = g_navGraph.nodes[i];
        const uint8_t* r = bytes + start + int64_t(i) * record;
        if (legacy) {
            navgReadLegacyRecord(r, n);
        } else {
            navgReadNewRecord(r, n);
            if (version == NavgVersion::V0) {
                // In this version bytes 16 and 17 together hold the sector range, so what
                // navgReadNewRecord took from byte 17 as the room entered is replaced by the
                // group.
                n.sectors = static_cast<uint8_t>((r[16] & 0xF0) | (r[17] >> 4));
                n.roomEntered = n.group;
            }
            // The pinned bit is honoured from version 2 files alone; the legacy reader strips it
            // itself.
            if (version != NavgVersion::V2) n.flags &= static_cast<uint8_t>(~NAVNODE_PINNED);
        }
        n.occupancy = 0;  // stored occupancy belongs to a run long gone
    }
    // Must follow the count and every record, and come before the index is built, which measures
    // the surviving links.
    for (int32_t i = 0; i < g_navGraph.count; ++i) navgCheckLinks(g_navGraph.nodes[i], i, name);
    // ainav_Clear leaves the rooms as they were, so they are zeroed here; rooms beyond the file's
    // count then have no flags.
    std::memset(g_navGraph.rooms, 0, sizeof g_navGraph.rooms);
    for (int64_t r = 0; r < roomCount; ++r) {
        const uint8_t* at = bytes + end + 4 + r * kNavgRoomRecord;
        g_navGraph.rooms[r].flags = get_u32le(at);
        std::memcpy(g_navGraph.rooms[r].reserved, at + 4, 8);
    }
    navgRebuildIndex();
    return true;
}

// Before any load: every person's navigation state goes, and so does the occupancy it held.
void navgResetPeople() {
    // Must run while the old nodes still exist, because people refer to them by index. The counts
    // are zeroed again after the resets, so nothing the resets do to them remains.
    for (int32_t i = 0; i < g_navGraph.count; ++i) g_navGraph.nodes[i].occupancy = 0;
    if (!dcb_Arrays.people) return;
    for (int32_t i = 0; i < dcb_Arrays.peopleCount && i < DCB_PEOPLE; ++i)
        if (dcb_Arrays.people[i].person_ext) organic_ResetNavState(&dcb_Arrays.people[i]);
    for (int32_t i = 0; i < g_navGraph.count; ++i) g_navGraph.nodes[i].occupancy = 0;
}

// On refusal the groups and rooms are emptied along with the nodes, so nothing of an earlier graph
// can be queried. Returns 1 for a loaded graph, else 0.
int32_t navgLoadBytes(const uint8_t* bytes, int64_t size, const char* name) {
    if (!navgParse(bytes, size, name)) {
        ainav_Clear();
        navgFreeGroups();
        std::memset(g_navGraph.rooms, 0, sizeof g_navGraph.rooms);
        return 0;
    }
    return 1;
}

// A node of -1 means no candidate yet.
struct NavgCandidate {
    int32_t node;
    int32_t score;
};

// How far a point lies outside a node's upright cylinder; 0 means inside it. With radius byte 32
// (2.0), a point 5.0 away across the ground and 1.5 above scores 3.0 + 0.5 = 3.5.
int32_t navgScore(const NavNode& n, const int32_t p[3]) {
    const int64_t h = int64_t(math_FastDistance(navg_Abs(int64_t(n.x) - p[0]), navg_Abs(int64_t(n.y) - p[1]), 0)) -
                      int64_t(n.radius) * 4096;
    // The first 1.0 of height difference costs nothing; beyond it height adds to the score in
    // full.
    const int64_t v = int64_t(navg_Abs(int64_t(n.z) - p[2])) - 0x10000;
    return static_cast<int32_t>(std::min<int64_t>(std::max<int64_t>(h, 0) + std::max<int64_t>(v, 0), 0x7FFFFFFF));
}

// The sight line runs twice its thickness above the viewer's position (its feet) and the node: the
// query's terrain test lowers both ends by the thickness, and so tests the ground just above it,
// where from the feet themselves it would start under the ground, and no one standing on terrain
// would see a node; its sweep of objects is a line of that thickness clear of the ground. The viewer
// is also the query's second object: with none there, a viewer inside a building would have the
// sight query read a missing object's flags.
bool navgSeen(DCB* viewer, int32_t node) {
    const NavNode& n = g_navGraph.nodes[node];
    const auto lifted = [](int32_t z) {
        return static_cast<int32_t>(std::min<int64_t>(int64_t(z) + kNavSightLift, INT32_MAX));
    };
    const int32_t from[3] = {viewer->pos[0], viewer->pos[1], lifted(viewer->pos[2])};
    const int32_t at[3] = {n.x, n.y, lifted(n.z)};
    return query_LineOfSight(viewer, viewer, from, at, kNavSightPad, 1, nullptr) != 0;
}

}  // namespace

// Cuts the name at its first dot, so "alpha.x.y" gives "alpha.ain". A missing or overlong name
// returns 0 and leaves the present graph in place.
int32_t ainav_LoadForMission(const char* missionFile) {
    if (!missionFile) return 0;
    char name[272];
    const size_t stem = std::strcspn(missionFile, ".");
    // The 5 covers ".ain" and its terminating zero, which the second copy brings along.
    if (stem + 5 > sizeof name) return 0;
    std::memcpy(name, missionFile, stem);
    std::memcpy(name + stem, ".ain", 5);
    return ainav_Load(name);
}

// The old graph goes before the file is looked for, so any failure leaves no nodes. People are
// reset first, while their node indices still mean something.
int32_t ainav_Load(const char* path) {
    navgResetPeople();
    ainav_Clear();
    if (!path || !file_Exists(path)) return 0;
    const int32_t size = file_FileSizeEx(path);
    if (size < 0) return 0;
    // One byte more than the file, so that the buffer exists even for an empty file, which the
    // parser then refuses as too short.
    std::vector<uint8_t> bytes(static_cast<size_t>(size) + 1);
    if (file_RawLoaderEx(path, bytes.data()) != size) {
        navgLog(path, "cannot read, bytes", size);
        return 0;
    }
    return navgLoadBytes(bytes.data(), size, path);
}

// Everything needed is copied out of the image, so the caller may release it afterwards.
int32_t ainav_LoadImage(const uint8_t* bytes, int32_t size) {
    navgResetPeople();
    ainav_Clear();
    return navgLoadBytes(bytes, size, nullptr);
}

// Frees the nodes and what hangs on their positions, but not the group lists or rooms;
// ainav_FreeAll does those as well. Node pointers handed out earlier are dead after this.
int32_t ainav_Clear() {
    std::free(g_navGraph.nodes);
    g_navGraph.nodes = nullptr;
    g_navGraph.count = g_navGraph.capacity = 0;
    g_navGraph.tree.reset();
    navgFreeHot();
    return 1;
}

void ainav_FreeAll() {
    navgFreeGroups();
    std::memset(g_navGraph.rooms, 0, sizeof g_navGraph.rooms);
    ainav_Clear();
}

// Builds a graph from arrays, which are copied. Links inside the given nodes are ignored; the
// separate link list is the sole source.
void ainav_SetGraph(const NavNode* nodes, int32_t nodeCount, const NavLink* links, int32_t linkCount) {
    ainav_FreeAll();
    if (nodes && nodeCount > 0) {
        // Extra nodes are cut off so that the highest index stays below kNavNone.
        const int32_t count = std::min<int32_t>(nodeCount, kNavNone - 1);
        if (navgAllocate(count)) {
            g_navGraph.count = count;
            for (int32_t i = 0; i < count; ++i) {
                NavNode& n = g_navGraph.nodes[i];
                n = nodes[i];
                n.linkCount = 0;
                for (int32_t l = 0; l < kNavLinks; ++l) n.links[l] = kNavNone, n.linkAttr[l] = 0;
            }
            for (int32_t i = 0; links && i < linkCount; ++i) {
                // Each entry is one-way, so a two-way link needs two. Entries naming a missing
                // node are skipped, as are those past the node's link limit.
                if (!navgValid(links[i].from) || !navgValid(links[i].to)) continue;
                NavNode& from = g_navGraph.nodes[links[i].from];
                if (from.linkCount >= kNavLinks) continue;
                from.links[from.linkCount] = links[i].to;
                from.linkAttr[from.linkCount] = links[i].attr;
                ++from.linkCount;
            }
        }
    }
    navgRebuildIndex();
    ainav_ClearPaths();
}

int32_t ainav_GetNodeCount() { return g_navGraph.count; }

const NavNode* ainav_GetNode(int32_t node) { return navgValid(node) ? &g_navGraph.nodes[node] : nullptr; }
// Changing a position, type, group or link through this pointer leaves the tree, group lists and
// link lengths as they were built; occupancy and flags are not copied into them.
NavNode* ainav_GetNodeMutable(int32_t node) { return navgValid(node) ? &g_navGraph.nodes[node] : nullptr; }

// The radius byte counts sixteenths of a unit: 16 gives 0x10000, which is 1.0.
int32_t ainav_GetNodeRadius(int32_t node) { return navgValid(node) ? g_navGraph.nodes[node].radius * 4096 : 0; }

// How well the node hides someone from the object: 0 for not at all, up to 1. It must pass the
// sector test and then have something in the way between node and object.
float ainav_GetNodeCover(int32_t node, DCB* object) {
    if (!object || !navgValid(node)) return 0.0f;
    const NavNode& n = g_navGraph.nodes[node];
    if (n.sectors == 0) return 0.0f;
    const double dx = double(n.x) - object->pos[0], dy = double(n.y) - object->pos[1];
    const uint32_t angle = math_RadiansToAngle(std::atan2(dy, dx));
    // The direction runs from the object to the node. The top four bits of its angle pick one of
    // 16 sectors.
    const int32_t sector = static_cast<int32_t>(angle >> 28);
    const int32_t first = n.sectors & 0xF, last = n.sectors >> 4;
    auto inside = [first, last](int32_t s) {
        // The range includes both ends and may wrap past 15: 0x2E is first 14, last 2, covering
        // 14, 15, 0, 1 and 2.
        return first <= last ? (s >= first && s <= last) : (s >= first || s <= last);
    };
    // A direction inside the range gives no cover, unless the node is two-sided and the opposite
    // sector lies outside. For a two-sided range 3 to 7, sector 5 passes because 13 is outside;
    // for 0 to 8, sector 0 fails because 8 is inside.
    if (inside(sector)) {
        if (!(n.flags & NAVNODE_TWO_SIDED)) return 0.0f;
        if (inside((sector + 8) & 15)) return 0.0f;
    }
    const int32_t at[3] = {n.x, n.y, n.z};
    // A clear line means nothing shields the node, whatever its sectors say.
    if (query_SegmentClear(nullptr, object, at, object->pos, 0)) return 0.0f;
    // Crowding lowers the value: up to three occupants keep 1.0, six give 0.5.
    return n.occupancy <= 3 ? 1.0f : 3.0f / float(n.occupancy);
}

// Despite the name, 1 means the node gives cover from the object, not that the object can see it.
int32_t ainav_GetNodeSight(int32_t node, DCB* object) { return ainav_GetNodeCover(node, object) > 0.0f ? 1 : 0; }

// The limit applies to the score, not to the distance from the node's centre, so a point within a
// node's radius and height passes even with limit 0. Returns kNavNone when nothing qualifies.
int32_t ainav_FindNearestNode(const int32_t position[3], int32_t limit, DCB* viewer) {
    if (!position || !g_navGraph.tree || g_navGraph.count == 0) return kNavNone;
    const NavTreeNode* t = g_navGraph.tree.get();
    // Goes down to a single leaf and never climbs back. The overlap at each split is what lets
    // nodes just across it be found.
    while (t->axis != 0) {
        const int32_t c = position[t->axis - 1];
        t = c < t->split ? t->left.get() : t->right.get();
    }
    NavgCandidate best{-1, 0}, runnerUp{-1, 0};
    for (uint16_t i : t->list) {
        if (i == kNavNone || !navgValid(i)) continue;
        const NavgCandidate c{i, navgScore(g_navGraph.nodes[i], position)};
        if (best.node < 0) {
            // The first node fills both places, so a leaf with one node has a runner-up equal to
            // the best.
            best = runnerUp = c;
            continue;
        }
        bool better = c.score < best.score;
        // Inside several nodes at once all scores are 0 and say nothing, so the nearer centre
        // decides.
        if (c.score == 0 && best.score == 0)
            better =
                navgDistance3(g_navGraph.nodes[i], position) < navgDistance3(g_navGraph.nodes[best.node], position);
        if (better) {
            // The runner-up is the best that was just displaced: scores 9, 5, 3 end with 3 as best
            // and 5 as runner-up.
            runnerUp = best;
            best = c;
        }
    }
    if (best.node < 0 || best.score > limit) return kNavNone;
    if (!viewer) return best.node;
    // At most two sight queries are made, however many nodes the leaf holds.
    if (navgSeen(viewer, best.node)) return best.node;
    if (runnerUp.node >= 0 && navgSeen(viewer, runnerUp.node)) return runnerUp.node;
    return kNavNone;
}

void ainav_OccupyNode(DCB* person) {
    if (!person || !person->person_ext) return;
    // A current node of -1 turns into 0xFFFF here, which the validity test rejects, so a person at
    // no node changes nothing.
    const uint16_t n = static_cast<uint16_t>(person->person_ext->cur_node);
    if (!navgValid(n)) return;
    uint8_t& o = g_navGraph.nodes[n].occupancy;
    // Stops at 255; wrapping to 0 would make a crowded node look empty.
    if (o < 0xFF) ++o;
}

// Works from the person's current node, so call it before that field changes, or the count comes
// off the wrong node.
void ainav_ReleaseNode(DCB* person) {
    if (!person || !person->person_ext) return;
    const uint16_t n = static_cast<uint16_t>(person->person_ext->cur_node);
    if (!navgValid(n)) return;
    uint8_t& o = g_navGraph.nodes[n].occupancy;
    // Stops at 0, so a release without a matching claim cannot wrap to 255.
    if (o > 0) --o;
}

// A result of 0 can mean an invalid index as well as the same place.
int32_t ainav_NodeDistance(int32_t a, int32_t b) {
    if (!navgValid(a) || !navgValid(b)) return 0;
    return navg_NodeDistance(g_navGraph.nodes[a], g_navGraph.nodes[b]);
}

const NavNode* navg_Nodes() { return g_navGraph.nodes; }

// Can be null while nodes exist, when its allocation failed; callers must then measure links
// themselves.
const NavHotNode* navg_HotNodes() { return g_navGraph.hot; }

const int32_t* navg_FarLengths() { return g_navGraph.farLengths; }

// Looks at one direction alone: a link back from the other node does not count. Duplicates give
// the first slot.
int32_t ainav_FindLink(int32_t from, int32_t to) {
    if (!navgValid(from) || !navgValid(to)) return -1;
    const NavNode& n = g_navGraph.nodes[from];
    for (int32_t l = 0; l < n.linkCount; ++l)
        if (n.links[l] == to) return l;
    return -1;
}

int32_t ainav_GetLinkFlags(int32_t node, int32_t link) {
    if (!navgValid(node)) return 0;
    const NavNode& n = g_navGraph.nodes[node];
    // Accepts the -1 of ainav_FindLink, so the two calls can be chained without a test between
    // them.
    return link < 0 || link >= n.linkCount ? 0 : n.linkAttr[link];
}

void ainav_SortByDistance(const int32_t point[3], uint16_t* nodes, int32_t count) {
    if (!point || !nodes || count <= 1) return;
    // A stable sort: equal distances keep their order, so every run sorts alike.
    std::stable_sort(nodes, nodes + count, [point](uint16_t a, uint16_t b) {
        // Indices of no node count as infinitely far and end up last.
        const int64_t da = navgValid(a) ? navgDistance3(g_navGraph.nodes[a], point) : INT64_MAX;
        const int64_t db = navgValid(b) ? navgDistance3(g_navGraph.nodes[b], point) : INT64_MAX;
        return da < db;
    });
}

// The pointer stays good across loads, but its lists are freed and rebuilt with each new graph.
NavGroup* ainav_GetGroup(int32_t group) {
    return group >= 0 && group < kNavGroups ? &g_navGraph.groups[group] : nullptr;
}
NavRoom* ainav_GetRoom(int32_t room) { return room >= 0 && room < kNavRooms ? &g_navGraph.rooms[room] : nullptr; }

// A null buffer just asks for the size. The flags are written in little-endian order, four bytes a
// room; the reserved bytes are not saved.
int32_t ainav_SaveFlags(uint8_t* buffer) {
    if (buffer)
        for (int32_t r = 0; r < kNavRooms; ++r) put_u32le(buffer + 4 * r, g_navGraph.rooms[r].flags);
    return kNavFlagBytes;
}

int32_t ainav_LoadFlags(const uint8_t* buffer, int32_t size) {
    // Another size is refused outright, before any room has changed.
    if (!buffer || size != kNavFlagBytes) return 0;
    for (int32_t r = 0; r < kNavRooms; ++r) g_navGraph.rooms[r].flags = get_u32le(buffer + 4 * r);
    return 1;
}
