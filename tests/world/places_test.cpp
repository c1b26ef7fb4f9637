// The tick's packed copy of the people's places and its grids: near queries find every entry in
// their box (also after a person changed cells during the tick), and the walks visit people in
// slot order with the free slots, the unbounded aim points and the slots beyond the copy.
#include <vector>

#include "box_model.h"
#include "units.h"
#include "world/places.h"
#include "world_fixture.h"

using namespace worldtest;
using namespace fixtures;

namespace {

struct PlacesTest : WorldTest {
    DCB* at(int slot, int32_t x, int32_t y) {
        DCB* p = placeObject(&dcb_Arrays.people[slot], kSoldier, nullptr, x, y, 0, U);
        if (slot >= dcb_Arrays.peopleCount) dcb_Arrays.peopleCount = slot + 1;
        return p;
    }
    void TearDown() override {
        world_DropPeoplePlaces();
        WorldTest::TearDown();
    }
};

std::vector<int32_t> placeMembers(const PlaceSet& set) {
    std::vector<int32_t> out;
    for (int32_t i = set.next(0); i < PLACE_SLOTS; i = set.next(i + 1)) out.push_back(i);
    return out;
}

bool placeHas(const PlaceSet& set, int32_t slot) { return set.has(slot); }

TEST_F(PlacesTest, NearQueriesFindEveryEntryInTheirBox) {
    // Places around cell borders of both grids, on both sides of zero, and far away.
    const struct {
        int32_t x, y;
    } places[] = {{0, 0},
                  {4 * U - 1, 4 * U},
                  {-1, -1},
                  {-4 * U, 4 * U - 1},
                  {16 * U, -16 * U},
                  {-40 * U, 3 * U},
                  {70 * U, 70 * U},
                  {INT32_MAX, INT32_MIN},
                  {INT32_MIN, 0},
                  {300 * U, -300 * U}};
    const int32_t n = int32_t(std::size(places));
    for (int32_t i = 0; i < n; ++i) at(i, places[i].x, places[i].y);
    world_TakePeoplePlaces();
    const struct {
        int64_t x0, y0, x1, y1;
    } boxes[] = {
        {-U, -U, U, U},                      // fine grid, one cell or four
        {-5 * U, -5 * U, 5 * U, 5 * U},      // fine grid
        {-50 * U, -20 * U, 20 * U, 20 * U},  // coarse grid
        {60 * U, 60 * U, 80 * U, 80 * U},
        {int64_t(INT32_MAX) - U, int64_t(INT32_MIN) - U, int64_t(INT32_MAX) + U, int64_t(INT32_MIN) + U},
        {int64_t(INT32_MIN), -U, int64_t(INT32_MIN) + U, U},
        {-1000 * U, -1000 * U, 1000 * U, 1000 * U},  // wider than the grids: every entry
    };
    for (const auto& b : boxes) {
        const PlaceSet near = world_PlacesNear(b.x0, b.y0, b.x1, b.y1);
        for (int32_t i = 0; i < n; ++i) {
            const bool inside =
                places[i].x >= b.x0 && places[i].x <= b.x1 && places[i].y >= b.y0 && places[i].y <= b.y1;
            if (inside) {
                EXPECT_TRUE(placeHas(near, i)) << i << " in box " << b.x0 << "," << b.y0;
            }
        }
    }
    // A small box leaves out entries a few cells away.
    const PlaceSet small = world_PlacesNear(-U, -U, U, U);
    EXPECT_TRUE(placeHas(small, 0) && placeHas(small, 2));
    for (int32_t far : {4, 5, 6, 9}) EXPECT_FALSE(placeHas(small, far)) << far;
    // A box turned inside out, and no copy, find nothing.
    EXPECT_TRUE(placeMembers(world_PlacesNear(U, U, -U, -U)).empty());
    world_DropPeoplePlaces();
    EXPECT_TRUE(placeMembers(world_PlacesNear(-U, -U, U, U)).empty());
}

TEST_F(PlacesTest, APersonNotedIntoAnotherCellIsFoundThere) {
    for (int i = 0; i < 4; ++i) at(i, 10 * U * i, 0);
    world_TakePeoplePlaces();
    EXPECT_EQ(std::vector<int32_t>{1}, placeMembers(world_PlacesNear(9 * U, -U, 11 * U, U)));  // grids built
    DCB* moved = &dcb_Arrays.people[1];
    moved->pos[0] = -50 * U;
    moved->pos[1] = 33 * U;
    world_NotePersonPlace(moved);
    EXPECT_TRUE(placeHas(world_PlacesNear(-51 * U, 32 * U, -49 * U, 34 * U), 1));
    EXPECT_TRUE(placeHas(world_PlacesNear(-100 * U, 0, 0, 100 * U), 1));
    // Back in its cell, and freed: a free slot leaves the used entries for the loose ones.
    moved->pos[0] = 10 * U;
    moved->pos[1] = 0;
    world_NotePersonPlace(moved);
    EXPECT_TRUE(placeHas(world_PlacesNear(9 * U, -U, 11 * U, U), 1));
    moved->def_index = 0;
    world_NotePersonPlace(moved);
    EXPECT_TRUE(placeHas(world_PlacesLoose(), 1));
    EXPECT_FALSE(placeHas(world_PlacesNear(-1000 * U, -1000 * U, 1000 * U, 1000 * U), 1));
}

TEST_F(PlacesTest, WalksVisitNearPeopleLooseSlotsAndSlotsBeyondTheCopyInOrder) {
    at(0, 0, 0);
    at(1, 50 * U, 0);  // out of reach
    at(2, 2 * U, -2 * U);
    at(3, 0, 0)->def_index = 0;            // free slot inside the copy
    at(4, 50 * U, 50 * U)->def = nullptr;  // no definition: its aim point is not bounded
    at(5, -3 * U, U);
    world_TakePeoplePlaces();
    at(6, 90 * U, 0);  // joined after the copy was taken
    auto walk = [](const PeopleWalk& w, int32_t count) {
        std::vector<int32_t> out;
        for (int32_t i = w.next(0); i < count; i = w.next(i + 1)) out.push_back(i);
        return out;
    };
    const int32_t count = dcb_Arrays.peopleCount;
    EXPECT_EQ((std::vector<int32_t>{0, 2, 3, 4, 5, 6}), walk(world_PeopleNear(0, 0, 4 * U), count));
    EXPECT_EQ((std::vector<int32_t>{0, 1, 2, 3, 4, 5, 6}), walk(world_PeopleNear(0, 0, -1), count));
    // Sides and the allied flag as filed.
    dcb_Arrays.people[2].side = 7;
    world_NotePersonPlace(&dcb_Arrays.people[2]);
    EXPECT_EQ(std::vector<int32_t>{2}, placeMembers(world_PlacesOfSide(7)));
    world_DropPeoplePlaces();
    EXPECT_EQ((std::vector<int32_t>{0, 1, 2, 3, 4, 5, 6}), walk(world_PeopleNear(0, 0, 4 * U), count));
}

}  // namespace
