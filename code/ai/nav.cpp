#include "ai/nav.h"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <vector>

#include "engine/math.h"
#include "terrain/trn.h"
#include "world/dcb.h"
#include "world/digest.h"

namespace {

struct Link {
    NavLink link;
    int32_t danger;  // 16.16
};

std::vector<NavNode> g_nodes;
std::vector<Link> g_links;
PathRecord g_paths[DCB_PEOPLE];

bool validNode(int32_t n) { return n >= 0 && n < static_cast<int32_t>(g_nodes.size()); }

int32_t clampedAbs(int64_t v) { return static_cast<int32_t>(std::min<int64_t>(std::llabs(v), 0x7FFFFFFF)); }

int32_t distanceTo(const NavNode& n, const int32_t p[3]) {
    return math_FastDistance(clampedAbs(int64_t(n.x) - p[0]), clampedAbs(int64_t(n.y) - p[1]),
                             clampedAbs(int64_t(n.z) - p[2]));
}

// Breadth-first search by hops with the links' danger (in whole units) as extra hops; the first
// node accepted by `goal` ends it. Writes the path record of the person. 0 when none is found.
template <typename Goal>
int32_t search(DCB* person, int32_t from, Goal goal) {
    PathRecord* rec = ainav_GetPathRecord(person);
    if (!rec || !validNode(from)) return 0;
    const size_t count = g_nodes.size();
    std::vector<int64_t> cost(count, INT64_MAX);
    std::vector<int32_t> back(count, -1);
    cost[static_cast<size_t>(from)] = 0;
    std::vector<char> done(count, 0);
    // A small graph: a plain scan for the cheapest open node keeps the order fixed (lowest index
    // among equals), which keeps plans the same run after run.
    for (;;) {
        int32_t best = -1;
        for (size_t i = 0; i < count; ++i)
            if (!done[i] && cost[i] != INT64_MAX && (best < 0 || cost[i] < cost[static_cast<size_t>(best)]))
                best = static_cast<int32_t>(i);
        if (best < 0) return 0;
        done[static_cast<size_t>(best)] = 1;
        if (goal(best)) {
            int32_t chain[kPathEntries];
            int32_t n = 0;
            for (int32_t at = best; at >= 0; at = back[static_cast<size_t>(at)]) {
                if (n == kPathEntries) return 0;  // longer than a record holds
                chain[n++] = at;
            }
            rec->count = n;
            for (int32_t i = 0; i < n; ++i) rec->nodes[i] = static_cast<uint16_t>(chain[i]);
            for (int32_t i = n; i < kPathEntries; ++i) rec->nodes[i] = kNavNone;
            if (person->person_ext) person->person_ext->path_index = n - 1;
            return 1;
        }
        for (const Link& l : g_links) {
            if (l.link.from != best) continue;
            const int64_t c = cost[static_cast<size_t>(best)] + 0x10000 + l.danger;
            if (c < cost[l.link.to]) {
                cost[l.link.to] = c;
                back[l.link.to] = best;
            }
        }
    }
}

}  // namespace

void ainav_SetGraph(const NavNode* nodes, int32_t nodeCount, const NavLink* links, int32_t linkCount) {
    g_nodes.clear();
    g_links.clear();
    if (nodes && nodeCount > 0) g_nodes.assign(nodes, nodes + std::min<int32_t>(nodeCount, 0xFFFE));
    if (links && linkCount > 0)
        for (int32_t i = 0; i < linkCount; ++i)
            if (validNode(links[i].from) && validNode(links[i].to)) g_links.push_back({links[i], 0});
    ainav_ClearPaths();
}

int32_t ainav_NodeCount() { return static_cast<int32_t>(g_nodes.size()); }
const NavNode* ainav_GetNode(int32_t node) { return validNode(node) ? &g_nodes[static_cast<size_t>(node)] : nullptr; }

PathRecord* ainav_GetPathRecord(const DCB* person) {
    if (!person || !dcb_Arrays.people) return nullptr;
    const DCB* base = dcb_Arrays.people;
    if (person < base || person >= base + DCB_PEOPLE) return nullptr;
    return &g_paths[person - base];
}

void ainav_ClearPaths() {
    for (PathRecord& r : g_paths) {
        r = PathRecord{};
        for (uint16_t& n : r.nodes) n = kNavNone;
    }
}

int32_t ainav_FindNearestNode(const int32_t point[3], int32_t limit, DCB*) {
    if (!point) return kNavNone;
    int32_t best = kNavNone;
    int64_t bestDistance = int64_t(limit) + 1;
    for (size_t i = 0; i < g_nodes.size(); ++i) {
        const int32_t d = distanceTo(g_nodes[i], point);
        if (d < bestDistance) {
            bestDistance = d;
            best = static_cast<int32_t>(i);
        }
    }
    return best;
}

int32_t ainav_FindPath(DCB* person, int32_t from, int32_t to) {
    if (!validNode(to)) return 0;
    return search(person, from, [to](int32_t n) { return n == to; });
}

int32_t ainav_FindFiringPath(DCB* person, int32_t from, DCB* target) {
    if (!person || !target) return 0;
    const int64_t now = math_FastDistance(clampedAbs(int64_t(target->pos[0]) - person->pos[0]),
                                          clampedAbs(int64_t(target->pos[1]) - person->pos[1]),
                                          clampedAbs(int64_t(target->pos[2]) - person->pos[2]));
    return search(person, from, [&](int32_t n) {
        return distanceTo(g_nodes[static_cast<size_t>(n)], target->pos) >= now / 2 && ainav_GetNodeSight(n, target);
    });
}

int32_t ainav_FindLink(int32_t a, int32_t b) {
    for (size_t i = 0; i < g_links.size(); ++i)
        if (g_links[i].link.from == a && g_links[i].link.to == b) return static_cast<int32_t>(i);
    return -1;
}

int32_t ainav_GetLinkFlags(int32_t, int32_t link) {
    if (link < 0 || link >= static_cast<int32_t>(g_links.size())) return 0;
    return g_links[static_cast<size_t>(link)].link.flags;
}

int32_t ainav_GetNodeRadius(int32_t node) {
    return validNode(node) ? g_nodes[static_cast<size_t>(node)].radius * 4096 : 0;
}

int32_t ainav_GetNodeSight(int32_t node, DCB* object) {
    if (!validNode(node) || !object) return 0;
    const NavNode& n = g_nodes[static_cast<size_t>(node)];
    const TrnPoint a{n.x, n.y, n.z + 0x18000}, b{object->pos[0], object->pos[1], object->pos[2] + 0x10000};
    TrnPoint hit = b;
    return trn_LineOfSight(&a, &b, &hit) ? 1 : 0;
}

int32_t ainav_GetPathNode(DCB* person) {
    const PathRecord* rec = ainav_GetPathRecord(person);
    if (!rec || !person->person_ext || !rec->active) return kNavNone;
    const int32_t i = person->person_ext->path_index;
    if (i < 0 || i >= rec->count || i >= kPathEntries) return kNavNone;
    return rec->nodes[i];
}

void ainav_ReleaseNode(DCB*) {}

void ainav_AddLinkDanger(int32_t a, int32_t b, int32_t amount) {
    const int32_t link = ainav_FindLink(a, b);
    if (link < 0) return;
    int32_t& d = g_links[static_cast<size_t>(link)].danger;
    d = static_cast<int32_t>(std::min<int64_t>(int64_t(d) + amount, 0x7FFFFFFF));
}

int32_t ainav_GetLinkDanger(int32_t a, int32_t b) {
    const int32_t link = ainav_FindLink(a, b);
    return link < 0 ? 0 : g_links[static_cast<size_t>(link)].danger;
}

uint32_t ainav_PathDigest(uint32_t crc) {
    if (!dcb_Arrays.people) return crc;
    for (int32_t i = 0; i < dcb_Arrays.peopleCount && i < DCB_PEOPLE; ++i) {
        if (!dcb_Arrays.people[i].def_index) continue;
        const PathRecord& r = g_paths[i];
        crc = world_DigestWord(crc, r.count);
        crc = world_DigestWord(crc, r.active);
        for (int32_t n = 0; n < r.count && n < kPathEntries; ++n) crc = world_DigestWord(crc, r.nodes[n]);
        for (int32_t g : r.goal) crc = world_DigestWord(crc, g);
    }
    return crc;
}
