// The navigation graph: the ".ain" layouts and their checks, the room flags of save games, the
// group lists, nearest-node queries through the tree, cover values and occupancy.
#include <random>

#include "nav_fixture.h"
#include "ridge_terrain.h"

namespace navtest {
namespace {

using fixtures::AinFile;
using fixtures::AinVersion;

struct NavGraphTest : NavFixture {};

TEST_F(NavGraphTest, NewLayoutsKeepOrClearThePinnedBit) {
    for (AinVersion v : {AinVersion::Nai2, AinVersion::Nai1}) {
        AinFile f;
        f.version = v;
        f.nodes = {node(0, 0), node(U, 0)};
        f.nodes[0].flags = 0x03;
        f.nodes[0].occupancy = 9;  // stored occupancy is not kept
        const std::vector<uint8_t> bytes = fixtures::ainFile(f);
        ASSERT_EQ(112u, bytes.size());
        ASSERT_EQ(1, ainav_LoadImage(bytes.data(), 112));
        EXPECT_EQ(2, ainav_GetNodeCount());
        EXPECT_EQ(v == AinVersion::Nai2 ? 0x03 : 0x02, ainav_GetNode(0)->flags);
        EXPECT_EQ(0, ainav_GetNode(0)->occupancy);
        uint8_t flags[1024];
        std::memset(flags, 0xEE, sizeof flags);
        EXPECT_EQ(1024, ainav_SaveFlags(flags));
        EXPECT_TRUE(std::all_of(flags, flags + 1024, [](uint8_t b) { return b == 0; }));
    }
}

TEST_F(NavGraphTest, OlderLayoutsRepackSectorsAndRooms) {
    AinFile f;
    f.version = AinVersion::Nai0;
    f.nodes = {node(0, 0)};
    f.nodes[0].sectors = 0xA3;      // byte 16 as stored
    f.nodes[0].roomEntered = 0x5C;  // byte 17 as stored
    f.nodes[0].group = 7;
    f.nodes[0].flags = 0x01;
    ASSERT_EQ(1, load(f));
    EXPECT_EQ(0xA5, ainav_GetNode(0)->sectors);
    EXPECT_EQ(7, ainav_GetNode(0)->roomEntered);
    EXPECT_EQ(0, ainav_GetNode(0)->flags);

    AinFile legacy;
    legacy.version = AinVersion::Legacy;
    legacy.nodes = {node(3 * U, -2 * U, U), node(0, 0)};
    fixtures::AinNode& n = legacy.nodes[0];
    n.group = 4, n.type = 6, n.radius = 12, n.flags = 0x13, n.sectors = 0x62;
    n.link(1, NAVLINK_LADDER);
    const std::vector<uint8_t> bytes = fixtures::ainFile(legacy);
    ASSERT_EQ(4u + 2 * 104, bytes.size());
    ASSERT_EQ(1, ainav_LoadImage(bytes.data(), static_cast<int32_t>(bytes.size())));
    const NavNode* r = ainav_GetNode(0);
    EXPECT_EQ(3 * U, r->x);
    EXPECT_EQ(-2 * U, r->y);
    EXPECT_EQ(U, r->z);
    EXPECT_EQ(4, r->group);
    EXPECT_EQ(4, r->roomEntered);
    EXPECT_EQ(6, r->type);
    EXPECT_EQ(12 * 4096, ainav_GetNodeRadius(0));
    EXPECT_EQ(0x12, r->flags);
    EXPECT_EQ(0x62, r->sectors);
    EXPECT_EQ(0, ainav_FindLink(0, 1));
    EXPECT_EQ(NAVLINK_LADDER, ainav_GetLinkFlags(0, 0));
}

TEST_F(NavGraphTest, RoomTrailerAndSavedFlags) {
    AinFile f;
    f.nodes = {node(0, 0), node(U, 0)};
    f.trailer = true;
    f.rooms.resize(2);
    f.rooms[0].flags = 3;
    f.rooms[1].reserved[7] = 0x55;
    ASSERT_EQ(1, load(f));
    EXPECT_EQ(1024, ainav_SaveFlags(nullptr));  // the size, with nothing written
    uint8_t saved[1024] = {};
    ASSERT_EQ(1024, ainav_SaveFlags(saved));
    EXPECT_EQ(0, std::memcmp(saved, "\x03\x00\x00\x00", 4));
    EXPECT_EQ(0x55, ainav_GetRoom(1)->reserved[7]);
    uint8_t other[1024] = {};
    other[4] = 0x18;
    EXPECT_EQ(0, ainav_LoadFlags(other, 1023));
    EXPECT_EQ(3u, ainav_GetRoom(0)->flags);
    EXPECT_EQ(1, ainav_LoadFlags(other, 1024));
    EXPECT_EQ(0u, ainav_GetRoom(0)->flags);
    EXPECT_EQ(0x18u, ainav_GetRoom(1)->flags);
}

TEST_F(NavGraphTest, CountsFromTheFileAreChecked) {
    struct Case {
        const char* what;
        AinFile file;
        int32_t result, nodes;
    };
    std::vector<Case> cases;
    {
        AinFile f = chain(2);
        f.trailer = true;
        f.rooms.resize(257);
        cases.push_back({"257 rooms", f, 0, 0});
    }
    {
        AinFile f = chain(2);
        f.trailer = true;
        f.rooms.resize(2);
        f.declaredRooms = 3;
        cases.push_back({"room records cut short", f, 0, 0});
    }
    {
        AinFile f = chain(3);
        f.declaredNodes = 4;
        cases.push_back({"more nodes than bytes", f, 0, 0});
    }
    {
        AinFile f = chain(3);
        f.version = AinVersion::Legacy;
        f.declaredNodes = 0x7FFFFFFF;
        cases.push_back({"legacy count beyond the file", f, 0, 0});
    }
    {
        AinFile f = chain(2);
        f.trailer = true;  // no rooms: a count of 0
        cases.push_back({"empty trailer", f, 1, 2});
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(c.result, load(c.file));
        EXPECT_EQ(c.nodes, ainav_GetNodeCount());
        const int32_t at[3] = {0, 0, 0};
        EXPECT_EQ(c.nodes ? 0 : kNavNone, ainav_FindNearestNode(at, 0x80000, nullptr));
    }
    const uint8_t tiny[3] = {1, 2, 3};
    EXPECT_EQ(0, ainav_LoadImage(tiny, 3));
    EXPECT_EQ(0, ainav_Load("missing.ain"));
}

TEST_F(NavGraphTest, BadLinksAreDroppedInOrder) {
    AinFile f = chain(3);
    fixtures::AinNode& n = f.nodes[0];
    n.linkCount = 0;
    n.link(3, 1).link(2, 8).link(0xFFFF).link(1, 9);
    ASSERT_EQ(1, load(f));
    const NavNode* r = ainav_GetNode(0);
    ASSERT_EQ(2, r->linkCount);
    EXPECT_EQ(2, r->links[0]);
    EXPECT_EQ(8, r->linkAttr[0]);
    EXPECT_EQ(1, r->links[1]);
    EXPECT_EQ(9, ainav_GetLinkFlags(0, 1));
    EXPECT_EQ(0, ainav_GetLinkFlags(0, 2));
    EXPECT_EQ(0, ainav_GetLinkFlags(0, -1));
    EXPECT_EQ(-1, ainav_FindLink(0, 0xFFFF));
    EXPECT_EQ(-1, ainav_FindLink(0, 3));

    AinFile eleven = chain(2);
    eleven.nodes[0].linkCount = 11;  // the eleventh would overrun the record
    ASSERT_EQ(1, load(eleven));
    EXPECT_EQ(10, ainav_GetNode(0)->linkCount);  // clamped to 10 (the zero targets are node 0)
}

TEST_F(NavGraphTest, GroupsListTheRoleNodesInIndexOrder) {
    AinFile f;
    const uint8_t types[] = {7, 6, 7, 8, 9, 2, 6};
    for (uint8_t t : types) {
        f.nodes.push_back(node(0, 0));
        f.nodes.back().type = t;
        f.nodes.back().group = 3;
    }
    f.nodes[2].group = 4;
    ASSERT_EQ(1, load(f));
    const NavGroup* g = ainav_GetGroup(3);
    ASSERT_NE(nullptr, g);
    ASSERT_EQ(1, g->watch.count);
    EXPECT_EQ(0, g->watch.nodes[0]);
    ASSERT_EQ(2, g->clearing.count);
    EXPECT_EQ(1, g->clearing.nodes[0]);
    EXPECT_EQ(6, g->clearing.nodes[1]);
    EXPECT_EQ(1, g->grenade.count);
    EXPECT_EQ(1, g->markers.count);
    EXPECT_EQ(2, ainav_GetGroup(4)->watch.nodes[0]);
    EXPECT_EQ(nullptr, ainav_GetGroup(256));
    EXPECT_EQ(nullptr, ainav_GetGroup(-1));
    ainav_FreeAll();
    EXPECT_EQ(0, ainav_GetGroup(3)->watch.count);
}

TEST_F(NavGraphTest, NearestNodeScoresAndTieBreaks) {
    AinFile f;
    // Two nodes whose radius (2.0) holds the point: both score 0; the nearer in 3D wins.
    f.nodes = {node(U, 0, 0), node(-U / 2, 0, 0), node(-U / 2, 0, 0), node(40 * U, 0)};
    for (auto& n : f.nodes) n.radius = 32;
    ASSERT_EQ(1, load(f));
    const int32_t at[3] = {0, 0, 0};
    EXPECT_EQ(1, ainav_FindNearestNode(at, 0x80000, nullptr));  // node 2 ties with 1: the earlier stays
    const int32_t far[3] = {20 * U, 0, 0};
    EXPECT_EQ(kNavNone, ainav_FindNearestNode(far, 0x80000, nullptr));  // 17.0 beyond both radii
    const int32_t above[3] = {U, 0, 0x18000};                           // 0.5 above the 1.0 allowance
    EXPECT_EQ(0, ainav_FindNearestNode(above, 0x80000, nullptr));
    EXPECT_EQ(kNavNone, ainav_FindNearestNode(above, 0x7FFF, nullptr));
    EXPECT_EQ(kNavNone, ainav_FindNearestNode(nullptr, 0x80000, nullptr));
}

// A soldier standing on the ground sees the nodes around it over the terrain, its own node too,
// but not one behind the ridge.
TEST_F(NavGraphTest, AViewerStandingOnTheTerrainSeesTheNodesAroundIt) {
    testutil::RidgeTerrain ridge;  // flat at 0, a ridge 4.0 high over x 4.0 to 9.0
    DCB* viewer = person(0, 2 * U, 0, 0);
    const struct {
        const char* what;
        int32_t x, y;
        bool seen;
    } cases[] = {{"its own node", 2 * U, 0, true},
                 {"six units along the flat", 2 * U, 6 * U, true},
                 {"behind the ridge", 10 * U, 0, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        AinFile f;
        f.nodes = {node(c.x, c.y, U)};  // a node stands 1.0 above the ground
        f.nodes[0].radius = 16;
        ASSERT_EQ(1, load(f));
        EXPECT_EQ(0, ainav_FindNearestNode(viewer->pos, 0x80000, nullptr));
        EXPECT_EQ(c.seen ? 0 : kNavNone, ainav_FindNearestNode(viewer->pos, 0x80000, viewer));
    }
}

TEST_F(NavGraphTest, TreeAnswersAsAScanNearTheNodes) {
    std::mt19937 rng(58);
    AinFile f;
    for (int32_t i = 0; i < 3000; ++i) {
        f.nodes.push_back(node(int32_t(rng() % 400) * U, int32_t(rng() % 400) * U, int32_t(rng() % 8) * U));
        f.nodes.back().radius = 4;
    }
    ASSERT_EQ(1, load(f));
    for (int32_t q = 0; q < 500; ++q) {
        const NavNode* n = ainav_GetNode(int32_t(rng() % 3000));
        const int32_t at[3] = {n->x + int32_t(rng() % 0x20000) - 0x10000, n->y + int32_t(rng() % 0x20000) - 0x10000,
                               n->z};
        // The scan's answer: the best score, the nearer in 3D among zero scores, the earlier on ties.
        int32_t best = -1;
        int64_t bestScore = 0, bestDist = 0;
        for (int32_t i = 0; i < ainav_GetNodeCount(); ++i) {
            const NavNode* c = ainav_GetNode(i);
            const int64_t dx = std::llabs(int64_t(c->x) - at[0]), dy = std::llabs(int64_t(c->y) - at[1]),
                          dz = std::llabs(int64_t(c->z) - at[2]);
            const int64_t h = std::max<int64_t>(math_FastDistance(int32_t(dx), int32_t(dy), 0) - c->radius * 4096, 0);
            const int64_t score = h + std::max<int64_t>(dz - U, 0);
            const int64_t d = math_FastDistance(int32_t(dx), int32_t(dy), int32_t(dz));
            if (best < 0 || (score == 0 && bestScore == 0 ? d < bestDist : score < bestScore))
                best = i, bestScore = score, bestDist = d;
        }
        const int32_t got = ainav_FindNearestNode(at, 0x80000, nullptr);
        ASSERT_NE(kNavNone, got);
        const NavNode* g = ainav_GetNode(got);
        const NavNode* b = ainav_GetNode(best);
        // The same node, or one at the same place (duplicates of a random grid).
        EXPECT_TRUE(got == best || (g->x == b->x && g->y == b->y && g->z == b->z)) << q;
    }
}

TEST_F(NavGraphTest, CoverBySectorsSidesWallsAndCrowding) {
    AinFile f;
    // Above the ground: outside any terrain a segment at height 0 counts as under it.
    f.nodes = {node(0, 0, U), node(0, 0, U), node(0, 0, U), node(0, 0, U)};
    f.nodes[1].sectors = 0x73;  // sectors 3..7 exposed
    f.nodes[2].sectors = 0x73;  // two-sided
    f.nodes[2].flags = NAVNODE_TWO_SIDED;
    f.nodes[3].sectors = 0x08;  // sectors 8..15 and 0 exposed, two-sided
    f.nodes[3].flags = NAVNODE_TWO_SIDED;
    ASSERT_EQ(1, load(f));
    DCB* threat = person(0, -10 * U, 0, U);  // from the threat to the nodes: sector 0 (east)
    wall(0, -5 * U, 0);
    EXPECT_EQ(0.0f, ainav_GetNodeCover(0, threat));  // no cover data
    EXPECT_EQ(1.0f, ainav_GetNodeCover(1, threat));  // sector 0 not exposed, the wall blocks
    EXPECT_EQ(0.0f, ainav_GetNodeCover(1, nullptr));
    ainav_GetNodeMutable(1)->occupancy = 6;
    EXPECT_EQ(0.5f, ainav_GetNodeCover(1, threat));
    EXPECT_EQ(1, ainav_GetNodeSight(1, threat));
    // From the south (direction sector 4, exposed): a one-sided node gives none; a two-sided one
    // looks at the opposite sector (12, covered) and then at the wall.
    threat->pos[0] = 0, threat->pos[1] = -10 * U;
    wall(0, 0, -5 * U);
    dcb_Arrays.decorations[0].yaw = 0x40000000;
    EXPECT_EQ(0.0f, ainav_GetNodeCover(1, threat));
    EXPECT_EQ(1.0f, ainav_GetNodeCover(2, threat));
    dcb_Arrays.decorations[0].def = nullptr;  // no wall: the segment is clear
    EXPECT_EQ(0.0f, ainav_GetNodeCover(2, threat));
    EXPECT_EQ(0, ainav_GetNodeSight(2, threat));
    threat->pos[0] = 10 * U, threat->pos[1] = 0;     // direction sector 8, opposite 0
    EXPECT_EQ(0.0f, ainav_GetNodeCover(3, threat));  // the range 8..0 holds both
}

TEST_F(NavGraphTest, OccupancyNeverWraps) {
    ASSERT_EQ(1, load(chain(2)));
    DCB* p = person(0, 0, 0);
    p->person_ext->cur_node = 1;
    ainav_ReleaseNode(p);
    EXPECT_EQ(0, ainav_GetNode(1)->occupancy);
    ainav_OccupyNode(p);
    ainav_OccupyNode(p);
    EXPECT_EQ(2, ainav_GetNode(1)->occupancy);
    p->person_ext->cur_node = -1;
    ainav_OccupyNode(p);
    EXPECT_EQ(2, ainav_GetNode(1)->occupancy);
    // Loading again resets the person's node and zeroes what it held.
    ASSERT_EQ(1, load(chain(2)));
    EXPECT_EQ(-1, p->person_ext->cur_node);
    EXPECT_EQ(0, ainav_GetNode(1)->occupancy);
}

TEST_F(NavGraphTest, MissionFileNamesTheGraph) {
    const std::vector<uint8_t> bytes = fixtures::ainFile(chain(3));
    FILE* f = std::fopen("camp.ain", "wb");
    ASSERT_NE(nullptr, f);
    ASSERT_EQ(bytes.size(), std::fwrite(bytes.data(), 1, bytes.size(), f));
    std::fclose(f);
    EXPECT_EQ(1, ainav_LoadForMission("camp.v2.bms"));
    EXPECT_EQ(3, ainav_GetNodeCount());
    EXPECT_EQ(0, ainav_LoadForMission("other.bms"));
    EXPECT_EQ(0, ainav_GetNodeCount());
}

TEST_F(NavGraphTest, SortByDistanceKeepsTies) {
    AinFile f;
    f.nodes = {node(5 * U, 0), node(U, 0), node(-U, 0), node(3 * U, 0)};
    ASSERT_EQ(1, load(f));
    uint16_t order[4] = {0, 1, 2, 3};
    const int32_t at[3] = {0, 0, 0};
    ainav_SortByDistance(at, order, 4);
    EXPECT_EQ((std::vector<uint16_t>{1, 2, 3, 0}), std::vector<uint16_t>(order, order + 4));
    EXPECT_EQ(2 * U, ainav_NodeDistance(1, 2));
}

}  // namespace
}  // namespace navtest
