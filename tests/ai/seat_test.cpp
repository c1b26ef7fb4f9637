// Seats and mounted guns: the nearest usable place, the requests and the host's answers with their
// exact payloads, the mounted-gun links, the "seatbelt" switch, and received messages that name
// no live object or someone else's person.
#include "ai/seat.h"
#include "character/player.h"
#include "engine/bytes.h"
#include "gfx/model_cache.h"
#include "nav_fixture.h"
#include "net/netmode.h"
#include "world/local_person.h"

namespace navtest {
namespace {

// Checks how a person takes and leaves a mounted gun, from the search among neighbours through the
// request and the host's answer to the link kept on both sides: the person's `riding` and the
// gun's `rider`. The guns share one model and one definition, so a change to either reaches every
// gun of a test. The network switches choose the role: networked alone is a client, networked with
// host is the server, host alone is single play. These switches and the seat state are global, so
// they are reset before and after each test.
struct SeatTest : NavFixture {
    ModelNode gunModel{};
    std::vector<ModelPoint> points;
    ItemDef* gunDef = nullptr;
    std::vector<DCB*> near;

    void SetUp() override {
        NavFixture::SetUp();
        seat_Reset();
        netmode_Reset();
        localperson_State.object = nullptr;
        gunDef = itemdef_Grow();
        std::strcpy(gunDef->name, "mg");
        gunDef->category = 2;
        gunDef->attributes = ITEMATTR_PLAYERCONTROL;
        // No render levels: every point lies at the object's own position.
        points.assign(2, ModelPoint{});
        // The hinge comes first on purpose: an answer of seat 2 then shows that the CONTROL point
        // was picked and that seats count from one.
        std::strcpy(points[0].name, "hinge");
        std::strcpy(points[1].name, "CONTROL");
        // The model borrows the vector's storage, so `points` must not grow or be reassigned after
        // this.
        gunModel.points = reinterpret_cast<uint8_t*>(points.data());
        gunModel.pointCount = 2;
    }
    void TearDown() override {
        localperson_State.object = nullptr;
        netmode_Reset();
        seat_Reset();
        NavFixture::TearDown();
    }
    DCB* gun(int32_t slot, int32_t x, int32_t y) {
        DCB* g = &dcb_Arrays.items[slot];
        // The fixture's definition is the last one grown; a definition added after SetUp would
        // make this index disagree with `def`.
        g->def_index = itemdef_Count() - 1;
        g->def = gunDef;
        g->model = &gunModel;
        g->pos[0] = x, g->pos[1] = y, g->pos[2] = U;  // above the flat no-terrain floor
        // The count covers the highest slot used: a gun in slot 5 alone makes it 6, with slots 0
        // to 4 counted as well.
        dcb_Arrays.itemCount = std::max(dcb_Arrays.itemCount, slot + 1);
        return g;
    }
    // The person points into `near`, which the next call overwrites, so only one person at a time
    // can have a list.
    void neighbours(DCB* p, std::initializer_list<DCB*> list) {
        near.assign(list);
        p->neighbours = near.data();
        p->neighbour_count = static_cast<int32_t>(near.size());
    }
    // The outgoing messages form a ring of 64 under a running count: with 65 sent, the newest is
    // in slot 0. At least one must have been sent.
    static const SeatMessage& last() { return seat_State.outgoing[(seat_State.outgoingCount - 1) % 64]; }
    static std::vector<uint8_t> bytes(const SeatMessage& m) { return {m.payload, m.payload + m.size}; }
};

TEST_F(SeatTest, NearestPlaceNeedsReachAndAClearLine) {
    DCB* p = person(0, 0, 0, U);
    wall(0, 2 * U, 0);                 // between the person and anything on +x
    DCB* behind = gun(1, 0x4E666, 0);  // 4.9 units behind the wall
    DCB* open = gun(2, 0, 5 * U);      // 5.0 units in the open
    DCB* far = gun(3, 0, -0x50001);    // just beyond reach
    // The gun behind the wall is nearest and comes first, so distance or list order alone would
    // pick it; `far` misses the reach of 0x50000 by one.
    neighbours(p, {behind, far, open});
    DCB* o = nullptr;
    int32_t kind = -1, seat = 0, distance = 0;
    ASSERT_EQ(1, seat_FindNearest(p, &o, &kind, &seat, &distance));
    EXPECT_EQ(open, o);
    EXPECT_EQ(SEAT_GUN, kind);
    EXPECT_EQ(2, seat);  // the second point of the model's list
    EXPECT_EQ(5 * U, distance);

    DCB* twin = gun(4, -5 * U, 0);  // as near as `open`: the first found stays
    neighbours(p, {open, twin});
    ASSERT_EQ(1, seat_FindNearest(p, &o, &kind, &seat, &distance));
    EXPECT_EQ(open, o);
    open->rider = p;  // taken, destroyed or without points: not offered
    twin->flags |= DCB_DESTROYED;
    EXPECT_EQ(0, seat_FindNearest(p, &o, &kind, &seat, &distance));
    // `twin` is still destroyed, so `open` is the one candidate and only the missing points can
    // rule it out.
    open->rider = nullptr;
    gunModel.pointCount = 0;
    EXPECT_EQ(0, seat_FindNearest(p, &o, &kind, &seat, &distance));
}

TEST_F(SeatTest, ClientRequestsCarryTheObjectIndices) {
    server_SetNetworked(1);  // a pure client
    DCB* p = person(3, 0, 0);
    localperson_State.object = p;
    DCB* g = gun(5, U, 0);  // object index 256 + 5 = 0x105
    seat_RequestEnter(p, g, SEAT_GUN, 2);
    ASSERT_EQ(1, seat_State.outgoingCount);
    EXPECT_EQ(SEAT_MSG_ENTER_REQUEST, last().type);
    // Low byte first: person 3, object 0x105, then the seat and the kind. A leave request has the
    // same layout with seat 0.
    EXPECT_EQ((std::vector<uint8_t>{0x03, 0x00, 0x05, 0x01, 0x02, 0x01}), bytes(last()));
    EXPECT_EQ(nullptr, p->riding.get());  // nothing changes before the host answers
    seat_RequestLeave(p, g, SEAT_GUN);
    EXPECT_EQ(SEAT_MSG_LEAVE_REQUEST, last().type);
    EXPECT_EQ((std::vector<uint8_t>{0x03, 0x00, 0x05, 0x01, 0x00, 0x01}), bytes(last()));
    DCB* other = person(4, 0, 0);
    seat_RequestLeave(other, g, SEAT_GUN);  // only the local player asks
    EXPECT_EQ(2, seat_State.outgoingCount);

    // The host's answer seats him; the link state of another object is applied and asked onward.
    const uint8_t entered[6] = {0x03, 0x00, 0x05, 0x01, 0x02, 0x01};
    EXPECT_EQ(1, seat_ReceiveClient(SEAT_MSG_ENTERED, entered, 6));
    EXPECT_EQ(g, p->riding.get());
    EXPECT_EQ(2, p->seat_number);
    EXPECT_EQ(1, seat_ReceiveClient(SEAT_MSG_LEFT, entered, 6));
    EXPECT_EQ(nullptr, g->rider.get());
}

TEST_F(SeatTest, HostAnswersLinkQueriesAndRefusesAnOccupiedGun) {
    server_SetNetworked(1);
    server_SetHost(1);
    DCB* a = person(7, 0, 0);
    DCB* b = person(8, 0, 0);
    DCB* mount = person(2, 0, 0);
    a->riding = mount;
    seat_OnLinkQuery(a);
    EXPECT_EQ(SEAT_MSG_LINK_STATE, last().type);
    EXPECT_EQ(SEAT_TO_ASKER, last().filter);
    // The mount sits in slot 2 but goes out as 3: a link is sent as index plus one, unlike the
    // plain indices in the requests.
    EXPECT_EQ((std::vector<uint8_t>{0x07, 0x00, 0x03, 0x00, 0x00, 0x00, 0x00, 0x00}), bytes(last()));
    a->riding = nullptr;

    DCB* g = gun(1, U, 0);
    const uint8_t ask[6] = {0x07, 0x00, 0x01, 0x01, 0x02, 0x01};
    EXPECT_EQ(1, seat_ReceiveHost(SEAT_MSG_ENTER_REQUEST, ask, 6, a));
    EXPECT_EQ(SEAT_MSG_ENTERED, last().type);
    EXPECT_EQ(SEAT_TO_CLIENTS, last().filter);
    EXPECT_EQ(a, g->rider.get());
    const uint8_t second[6] = {0x08, 0x00, 0x01, 0x01, 0x02, 0x01};
    // The result is 1 although the gun is taken: the message itself is valid, and the refusal
    // travels in the answer.
    EXPECT_EQ(1, seat_ReceiveHost(SEAT_MSG_ENTER_REQUEST, second, 6, b));
    EXPECT_EQ(SEAT_MSG_LEFT, last().type);  // refused: every client takes him off again
    EXPECT_EQ(SEAT_TO_ALL, last().filter);
    EXPECT_EQ(a, g->rider.get());
    EXPECT_EQ(nullptr, b->riding.get());
}

TEST_F(SeatTest, ARefusedEmplacedGunStaysWithItsGunner) {
    server_SetNetworked(1);
    server_SetHost(1);
    gunDef->attributes = ITEMATTR_EWEAP;
    gunDef->netstate = [](ObjNetContext*) { return int32_t{0}; };
    DCB* a = person(7, 0, 0);
    DCB* b = person(8, 0, 0);
    DCB* g = gun(1, U, 0);
    seat_RequestEnter(a, g, SEAT_EMPLACED, 1);
    ASSERT_EQ(a, g->rider.get());
    // A marker on this test's stack: the refused request must leave the gun's inventory pointer
    // alone, and it is cleared at the end before the slot goes out of scope.
    InventorySlot held{};
    g->inventory = &held;  // the slot the gunner held before
    seat_RequestEnter(b, g, SEAT_EMPLACED, 1);
    EXPECT_EQ(SEAT_MSG_LEFT, last().type);
    EXPECT_EQ(a, g->rider.get());
    EXPECT_EQ(g, a->riding.get());
    EXPECT_EQ(&held, g->inventory);
    g->inventory = nullptr;
}

TEST_F(SeatTest, HostileMessagesAreRefusedAndChangeNothing) {
    server_SetNetworked(1);
    server_SetHost(1);
    DCB* a = person(7, 0, 0);
    // Person 8 and gun 1 are live, so the cases naming them fail for their stated reason and not
    // for a missing object.
    person(8, 0, 0);
    gun(1, U, 0);
    DCB* dead = gun(2, U, 0);
    dead->def_index = 0;
    struct Case {
        const char* what;
        int32_t type;
        std::vector<uint8_t> payload;
    } cases[] = {
        {"index 0xFFFF", SEAT_MSG_ENTER_REQUEST, {0xFF, 0xFF, 0x01, 0x01, 0x02, 0x01}},
        {"another player's person", SEAT_MSG_ENTER_REQUEST, {0x08, 0x00, 0x01, 0x01, 0x02, 0x01}},
        {"a dead gun", SEAT_MSG_ENTER_REQUEST, {0x07, 0x00, 0x02, 0x01, 0x02, 0x01}},
        {"a truncated payload", SEAT_MSG_ENTER_REQUEST, {0x07, 0x00, 0x01, 0x01, 0x02}},
        {"an unknown kind", SEAT_MSG_LEAVE_REQUEST, {0x07, 0x00, 0x01, 0x01, 0x00, 0x09}},
        {"a query past the block", SEAT_MSG_LINK_QUERY, {0x00, 0x40}},
        {"a server message", SEAT_MSG_ENTERED, {0x07, 0x00, 0x01, 0x01, 0x02, 0x01}},
    };
    for (const Case& c : cases) {
        const int32_t before = seat_State.refused;
        EXPECT_EQ(0, seat_ReceiveHost(c.type, c.payload.data(), int32_t(c.payload.size()), a)) << c.what;
        // Each bad message counts as exactly one refusal.
        EXPECT_EQ(before + 1, seat_State.refused) << c.what;
    }
    EXPECT_EQ(0, seat_ReceiveHost(SEAT_MSG_LINK_QUERY, nullptr, 2, a));
    const uint8_t badMount[8] = {0x07, 0x00, 0xFF, 0xFF, 0x00, 0x00, 0x00, 0x00};
    EXPECT_EQ(0, seat_ReceiveClient(SEAT_MSG_LINK_STATE, badMount, 8));
    EXPECT_EQ(0, seat_ReceiveClient(SEAT_MSG_LINK_STATE, badMount, 7));
    // Nothing is sent back for a malformed message, whereas a valid request for an occupied gun is
    // answered with SEAT_MSG_LEFT.
    EXPECT_EQ(0, seat_State.outgoingCount);
    EXPECT_EQ(nullptr, a->riding.get());
}

TEST_F(SeatTest, MountedGunLinks) {
    DCB* p = person(0, 0, 0);
    DCB* q = person(1, 0, 0);
    DCB* g = gun(1, U, 0);
    EXPECT_EQ(1, dcb_SeatOnGun(p, g, 2));
    EXPECT_EQ(0, dcb_SeatOnGun(p, g, 2));  // already linked both ways
    EXPECT_EQ(0, dcb_SeatOnGun(q, g, 2));  // taken
    EXPECT_EQ(2, p->seat_number);
    // The gun is moved and turned after the seating, so the person can only match it if
    // dcb_PlaceOnGun copies its place and yaw; his own look yaw must survive.
    g->pos[2] = 3 * U;
    g->yaw = 0x40000000;
    p->look_yaw = 123;
    dcb_PlaceOnGun(p, g);
    EXPECT_EQ(3 * U, p->pos[2]);  // at the seat point (here the gun's own place)
    EXPECT_EQ(0x40000000, p->yaw);
    EXPECT_EQ(123, p->look_yaw);
    EXPECT_EQ(1, dcb_LeaveGun(p, g));
    EXPECT_EQ(nullptr, g->rider.get());
    EXPECT_EQ(0, p->seat_number);
    EXPECT_EQ(1, dcb_LeaveGun(nullptr, nullptr));
    // The gun is free again by now, so only the missing attribute can cause the refusal.
    gunDef->attributes = 0;
    EXPECT_EQ(0, dcb_SeatOnGun(q, g, 2));  // not a mounted gun
}

TEST_F(SeatTest, SeatbeltBlocksLeavingButNotBoarding) {
    server_SetHost(1);  // single play
    DCB* p = person(0, 0, 0);
    localperson_State.object = p;
    DCB* g = gun(1, U, 0);
    neighbours(p, {g});
    seat_State.hooks.seatbelt = [] { return int32_t{1}; };
    // One call serves both ways: on foot it boards the nearest place, seated it leaves. The belt
    // is on for both of these calls, yet only the second is blocked.
    seat_Use(p);
    EXPECT_EQ(g, p->riding.get());
    seat_Use(p);
    EXPECT_EQ(g, p->riding.get());
    seat_State.hooks.seatbelt = nullptr;
    seat_Use(p);
    EXPECT_EQ(nullptr, p->riding.get());
    EXPECT_EQ(nullptr, g->rider.get());
    EXPECT_EQ(0, seat_State.outgoingCount);  // single play: nothing for the network
}

}  // namespace
}  // namespace navtest
