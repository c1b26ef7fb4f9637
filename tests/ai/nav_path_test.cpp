// Route search: the path layout, failures that leave occupancy alone, the crowding and danger
// terms of the priority, the heap's ties, danger ageing and the cover search.
#include "nav_fixture.h"

namespace navtest {
namespace {

using fixtures::AinFile;

struct NavPathTest : NavFixture {
    std::vector<NavSearchTrace> traces;
    static inline NavPathTest* current = nullptr;
    void SetUp() override {
        NavFixture::SetUp();
        current = this;
        ainav_State.onSearch = [](const NavSearchTrace& t) { current->traces.push_back(t); };
    }
    std::vector<uint16_t> entries(DCB* p) {
        const NavPath* r = ainav_GetPath(p);
        return std::vector<uint16_t>(r->entries, r->entries + r->count);
    }
};

TEST_F(NavPathTest, RoutesAreStoredGoalFirstWithoutTheStart) {
    ASSERT_EQ(1, load(chain(3)));
    DCB* p = person(0, 0, 0);
    ASSERT_EQ(1, ainav_FindPath(p, 1, 1));
    EXPECT_EQ(std::vector<uint16_t>{1}, entries(p));
    EXPECT_EQ(1, ainav_GetPath(p)->valid);
    ASSERT_EQ(1, ainav_FindPath(p, 0, 2));
    EXPECT_EQ((std::vector<uint16_t>{2, 1}), entries(p));
    EXPECT_EQ(1, p->person_ext->path_index);
    EXPECT_EQ(2, ainav_GetPathNode(p));
    ASSERT_FALSE(traces.empty());
    EXPECT_EQ(0, traces.back().start);
    EXPECT_EQ(1, traces.back().result);
}

TEST_F(NavPathTest, FailuresLeaveNoPathAndTheOccupancyAsItWas) {
    ASSERT_EQ(1, load(chain(3)));
    DCB* p = person(0, 0, 0);
    p->person_ext->cur_node = 2;
    ainav_OccupyNode(p);
    ASSERT_EQ(1, ainav_FindPath(p, 0, 2));
    const struct { int32_t start, goal; } cases[] = {{2, 0}, {-1, 1}, {0, 3}, {0, 0xFFFF}};
    for (const auto& c : cases) {
        EXPECT_EQ(0, ainav_FindPath(p, c.start, c.goal)) << c.start << "->" << c.goal;
        EXPECT_EQ(0, ainav_GetPath(p)->valid);
        EXPECT_EQ(0, ainav_GetPath(p)->count);
        EXPECT_EQ(1, ainav_GetNode(2)->occupancy);
        EXPECT_EQ(kNavNone, ainav_GetPathNode(p));
    }
    EXPECT_EQ(0, ainav_FindPath(nullptr, 0, 2));
}

TEST_F(NavPathTest, CrowdingCostsNearTheStartOnly) {
    ASSERT_EQ(1, load(chain(3)));
    DCB* p = person(0, 0, 0);
    ASSERT_EQ(1, ainav_FindPath(p, 0, 2));  // leaves the start entry (length 0) at closed index 0
    ainav_GetNodeMutable(1)->occupancy = 25;
    const struct {
        int32_t step, weight, added;
    } cases[] = {{10 * U, 0x8000, 0x80000}, {50 * U, 0x8000, 0}, {10 * U, 0, 0}};
    for (const auto& c : cases) EXPECT_EQ(c.step + 7 + c.added, ainav_PathCost(1, 0, c.step, 7, c.weight, 0)) << c.step;
    ainav_GetNodeMutable(1)->occupancy = 10;  // below the cap: (50 - 10) x 10 x 0.5 / 50
    EXPECT_EQ(10 * U + 0x40000, ainav_PathCost(1, 0, 10 * U, 0, 0x8000, 0));
    EXPECT_EQ(3 + 400 * U, ainav_PathCost(1, 0xFFFF, 5, 3, 0x8000, 400 * U));
}

TEST_F(NavPathTest, DangerAgesAwayInOrder) {
    ainav_AddLinkDanger(0, 1, 0x1900000);
    ainav_AddLinkDanger(16, 1, 0x80000);  // bucket 1, beside 1 -> 2
    ainav_AddLinkDanger(1, 2, 0x80000);
    ainav_AddLinkDanger(0xFFFF, 2, 0x80000);
    EXPECT_EQ(400 * U, ainav_GetLinkDanger(0, 1));
    EXPECT_EQ(0, ainav_GetLinkDanger(0xFFFF, 2));
    ainav_AgeLinkDanger();
    ainav_AgeLinkDanger();
    EXPECT_EQ(0, ainav_GetLinkDanger(1, 2));
    EXPECT_EQ(392 * U, ainav_GetLinkDanger(0, 1));
    for (int32_t i = 2; i < 99; ++i) ainav_AgeLinkDanger();
    EXPECT_EQ(4 * U, ainav_GetLinkDanger(0, 1));
    ainav_AgeLinkDanger();
    EXPECT_EQ(0, ainav_GetLinkDanger(0, 1));
}

TEST_F(NavPathTest, DangerAndCrowdingTurnRoutesAside) {
    // Two routes from 0 to 3: over 1 (shorter) and over 2.
    AinFile f;
    f.nodes = {node(0, 0), node(4 * U, U), node(4 * U, -2 * U), node(8 * U, 0)};
    f.nodes[0].link(1).link(2);
    f.nodes[1].link(3);
    f.nodes[2].link(3);
    ASSERT_EQ(1, load(f));
    DCB* p = person(0, 0, 0);
    ASSERT_EQ(1, ainav_FindPath(p, 0, 3));
    EXPECT_EQ((std::vector<uint16_t>{3, 1}), entries(p));
    ainav_AddLinkDanger(1, 3, 0x1900000);
    ASSERT_EQ(1, ainav_FindPath(p, 0, 3));
    EXPECT_EQ((std::vector<uint16_t>{3, 2}), entries(p));
    for (int32_t i = 0; i < 100; ++i) ainav_AgeLinkDanger();
    ainav_GetNodeMutable(1)->occupancy = 20;  // a brain in formation 0 keeps off crowded nodes
    ASSERT_EQ(1, ainav_FindPath(p, 0, 3));
    EXPECT_EQ((std::vector<uint16_t>{3, 2}), entries(p));
    p->person_ext->brain->formation = 1;
    ASSERT_EQ(1, ainav_FindPath(p, 0, 3));
    EXPECT_EQ((std::vector<uint16_t>{3, 1}), entries(p));
}

TEST_F(NavPathTest, CoverSearchFindsTheCoveredNodeOrNone) {
    // A line of nodes westwards from the person; the threat far to the east; node 2 has cover
    // behind a wall.
    AinFile f;
    for (int32_t i = 0; i < 4; ++i) {
        f.nodes.push_back(node(-i * 3 * U, 0, U));
        if (i + 1 < 4) f.nodes.back().link(static_cast<uint16_t>(i + 1));
    }
    f.nodes[2].sectors = 0x10;  // exposed only to a threat in the west (directions 0 and 1)
    ASSERT_EQ(1, load(f));
    DCB* p = person(0, 0, 0, U);
    DCB* threat = person(1, 40 * U, 0, U);
    EXPECT_EQ(0, ainav_FindCoverPath(p, 0, threat));  // no wall yet: nothing covers
    EXPECT_EQ(0, ainav_GetPath(p)->valid);
    wall(0, -4 * U, 0);
    ASSERT_EQ(1, ainav_FindCoverPath(p, 0, threat));
    EXPECT_EQ((std::vector<uint16_t>{2, 1}), entries(p));
    EXPECT_EQ(-6 * U, ainav_GetPath(p)->goal[0]);
    EXPECT_EQ(1, p->person_ext->path_index);
    // Starting on the covered node: the path is that node alone.
    ASSERT_EQ(1, ainav_FindCoverPath(p, 2, threat));
    EXPECT_EQ(std::vector<uint16_t>{2}, entries(p));
    EXPECT_EQ(0, ainav_FindCoverPath(p, 0, nullptr));
}

TEST_F(NavPathTest, CoverPriorityPenalisesStepsTowardTheThreat) {
    ASSERT_EQ(1, load(chain(3)));
    DCB* p = person(0, 0, 0);
    ASSERT_EQ(1, ainav_FindPath(p, 0, 2));  // closed: 0 (node 0), 1 (node 1, parent 0)
    const int32_t east[3] = {100 * U, 0, 0}, west[3] = {-100 * U, 0, 0};
    // Expanding node 1 (closed entry 1, reached from node 0): the step 0 -> 1 heads east.
    EXPECT_EQ(2 * U + 5 + 200 * U, ainav_CoverPathCost(1, 1, 5, east));
    EXPECT_EQ(2 * U + 5, ainav_CoverPathCost(1, 1, 5, west));
    ainav_GetNodeMutable(1)->occupancy = 5;  // crowded: the cost doubles
    EXPECT_EQ(2 * (2 * U + 5), ainav_CoverPathCost(1, 1, 5, west));
    EXPECT_EQ(0, ainav_CoverPathCost(2, 0xFFFF, 5, east));
}

}  // namespace
}  // namespace navtest

namespace navtest {
namespace {

// The saved navigation block puts paths, occupancy, claims, dangers and room flags back as they
// were; a block that does not read whole against the graph changes nothing.
TEST_F(NavPathTest, TheSavedBlockRestoresPathsAndRefusesForeignGraphs) {
    ASSERT_EQ(1, load(chain(4)));
    DCB* p = person(0, 0, 0);
    ASSERT_EQ(1, ainav_FindPath(p, 0, 3));
    ainav_GetNodeMutable(1)->occupancy = 3;
    ainav_GetNodeMutable(2)->flags |= NAVNODE_CLAIMED;
    ainav_AddLinkDanger(0, 1, 0x90000);
    ainav_AddLinkDanger(17, 2, 0x50000);
    ainav_GetRoom(5)->flags = NAVROOM_CLEARED;
    const uint32_t before = ainav_PathDigest(0);
    std::vector<uint8_t> block(size_t(ainav_SaveState(nullptr)));
    ASSERT_EQ(int32_t(block.size()), ainav_SaveState(block.data()));

    ainav_ClearPaths();
    ainav_AgeLinkDanger();
    ainav_GetNodeMutable(1)->occupancy = 0;
    ainav_GetNodeMutable(2)->flags &= uint8_t(~NAVNODE_CLAIMED);
    ainav_GetRoom(5)->flags = 0;
    const uint32_t changed = ainav_PathDigest(0);
    ASSERT_NE(before, changed);

    struct Case {
        const char* what;
        size_t at;
        uint8_t value;
        int32_t cut;
    } hostile[] = {
        {"node count of another graph", 1024, 5, 0},
        {"path of a slot past the people", 1024 + 4 + 8 + 4 + 1, 1, 0},
        {"path node outside the graph", block.size() - 4 - 16 - 2 - 2, 9, 0},
        {"negative danger", block.size() - 1, 0x80, 0},
        {"one byte short", 0, 0, 1},
    };
    for (const Case& c : hostile) {
        std::vector<uint8_t> bad = block;
        if (c.cut) bad.pop_back();
        else bad[c.at] = c.value;
        EXPECT_FALSE(ainav_CheckState(bad.data(), int32_t(bad.size()))) << c.what;
        EXPECT_EQ(0, ainav_LoadState(bad.data(), int32_t(bad.size()))) << c.what;
        EXPECT_EQ(changed, ainav_PathDigest(0)) << c.what;
    }
    ASSERT_EQ(1, ainav_LoadState(block.data(), int32_t(block.size())));
    EXPECT_EQ(before, ainav_PathDigest(0));
    EXPECT_EQ((std::vector<uint16_t>{3, 2, 1}), entries(p));
    EXPECT_EQ(0x90000, ainav_GetLinkDanger(0, 1));
}

}  // namespace
}  // namespace navtest
