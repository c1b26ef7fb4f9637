// What the host trusts a sender about: its own person, and live objects named by index; the seat
// requests checked against the sender.
#include <gtest/gtest.h>

#include <vector>

#include <cstring>
#include <memory>

#include "ai/seat.h"
#include "client/client_handlers.h"
#include "client/mp_controls.h"
#include "net/netmode.h"
#include "server/peer_object.h"
#include "server/seat_net.h"
#include "server/server_player.h"
#include "server/server_send.h"
#include "wire/mpwire.h"
#include "world/dcb.h"
#include "world/itemdef.h"
#include "world/world_state.h"

namespace {

// Checks who may name which object over the network, and how seat messages change the riders of
// guns on the host and on a client. The fixture builds a small world in which person 3 belongs to
// the sender, person 4 to nobody, and item 0 is a gun. The tests then pass raw message bytes to
// the host's receiver or through the client's handler table and look at the gun's rider and the
// queued queries. Network mode, seat state and the object arrays are shared by the process, so
// SetUp starts in host mode and TearDown undoes everything.
struct SeatNetTest : ::testing::Test {
    std::unique_ptr<ServerPlayer> sender = std::make_unique<ServerPlayer>();
    void SetUp() override {
        itemdef_FreeAll();
        // Takes definition index 0, so that the soldier becomes 1 and the gun 2, the values stored
        // in def_index below.
        itemdef_Grow();
        ItemDef* soldier = itemdef_Grow();
        std::strcpy(soldier->name, "soldier");
        soldier->category = 3;
        ItemDef* mg = itemdef_Grow();
        std::strcpy(mg->name, "mg");
        mg->category = 2;
        mg->attributes = ITEMATTR_PLAYERCONTROL;
        ASSERT_EQ(1, dcb_AllocArrays());
        world_ClearAll();
        seat_Reset();
        netmode_Reset();
        server_SetNetworked(1);
        server_SetHost(1);
        for (int32_t i : {3, 4}) {
            dcb_Arrays.people[i].def_index = 1;
            dcb_Arrays.people[i].def = soldier;
        }
        // Makes 4 the last person index in range; index 5 is used below as the first one that must
        // be refused.
        dcb_Arrays.peopleCount = 5;
        dcb_Arrays.items[0].def_index = 2;
        dcb_Arrays.items[0].def = mg;
        dcb_Arrays.itemCount = 1;
        sender->inUse = 1;
        sender->person = &dcb_Arrays.people[3];
    }
    void TearDown() override {
        netmode_Reset();
        seat_Reset();
        world_ClearAll();
        dcb_FreeArrays();
        itemdef_FreeAll();
    }
};

TEST_F(SeatNetTest, PeerObjectIsTheSendersLivePerson) {
    EXPECT_EQ(&dcb_Arrays.people[3], net_PeerObject(sender.get()));
    EXPECT_EQ(nullptr, net_PeerObject(nullptr));
    // People have the indexes below 256 and items start there, so 256 is item 0. With mustOwn set,
    // person 4 is refused although it is live, because it is not the sender's. Indexes past the
    // count, 0xFFFF and -1 find nothing.
    struct Case {
        int32_t index, mustOwn;
        DCB* expected;
    } cases[] = {
        {3, 1, &dcb_Arrays.people[3]},
        {4, 1, nullptr},
        {4, 0, &dcb_Arrays.people[4]},
        {256, 0, &dcb_Arrays.items[0]},
        {5, 0, nullptr},
        {0xFFFF, 0, nullptr},
        {-1, 0, nullptr},
    };
    for (const Case& c : cases) EXPECT_EQ(c.expected, net_PeerObject(c.index, sender.get(), c.mustOwn)) << c.index;
    // A slot no longer in use owns nothing, even though its person pointer is still set.
    sender->inUse = 0;
    EXPECT_EQ(nullptr, net_PeerObject(3, sender.get(), 1));
}

TEST_F(SeatNetTest, SeatRequestsAreTakenOnlyForTheSendersOwnPerson) {
    // Indexes are sent low byte first: 04 00 is person 4 and 00 01 is 256, the gun. The request
    // differs from the accepted one below only in its person.
    const uint8_t other[6] = {0x04, 0x00, 0x00, 0x01, 0x01, 0x01};
    EXPECT_EQ(0, seatnet_HostReceive(sender.get(), SEAT_MSG_ENTER_REQUEST, other, 6));
    EXPECT_EQ(nullptr, dcb_Arrays.items[0].rider.get());
    const uint8_t own[6] = {0x03, 0x00, 0x00, 0x01, 0x01, 0x01};
    EXPECT_EQ(1, seatnet_HostReceive(sender.get(), SEAT_MSG_ENTER_REQUEST, own, 6));
    EXPECT_EQ(&dcb_Arrays.people[3], dcb_Arrays.items[0].rider.get());
    EXPECT_EQ(0, seatnet_HostReceive(nullptr, SEAT_MSG_LEAVE_REQUEST, own, 6));
    EXPECT_EQ(&dcb_Arrays.people[3], dcb_Arrays.items[0].rider.get());
}

// The host's messages reach the seats through the client's table, and the game state starts a pure
// client's gun link scan: the first gun and its occupant are asked about.
TEST_F(SeatNetTest, ClientTableAppliesSeatsAndStartsTheLinkScan) {
    const MsgHandler** index = nullptr;
    int indexLength = 0;
    ASSERT_EQ(0, msg_BuildHandlerIndex(&index, &indexLength, client_HandlerTable()));
    // A failed ASSERT in here leaves only the lambda, not the test. It still keeps a missing table
    // entry from being called.
    auto dispatch = [&](int type, const uint8_t* payload, int length) {
        ASSERT_LT(type, indexLength);
        ASSERT_NE(nullptr, index[type]);
        index[type]->handler(nullptr, payload, length);
    };
    seatnet_Install();
    // The fixture starts as host, and only a pure client scans for gun links, so the mode has to
    // change before the game state arrives.
    server_SetHost(0);
    client_ClearOutgoing();
    const uint8_t entered[6] = {0x04, 0x00, 0x00, 0x01, 0x01, 0x01};
    dispatch(SEAT_MSG_ENTERED, entered, 6);
    EXPECT_EQ(&dcb_Arrays.people[4], dcb_Arrays.items[0].rider.get());
    uint8_t state[1024];
    const int n = server_PackGameState(state, sizeof state, sender.get());
    dispatch(WIRE_GAME_STATE, state, n - 1);  // cut short: refused
    EXPECT_EQ(0, client_OutgoingCount);
    dispatch(WIRE_GAME_STATE, state, n);
    // Entering the game also asks for the session's lists; the seat links are the link queries.
    std::vector<ClientMessage> queries;
    for (int32_t i = 0; i < client_OutgoingCount; ++i)
        if (client_Outgoing[i].type == SEAT_MSG_LINK_QUERY) queries.push_back(client_Outgoing[i]);
    ASSERT_EQ(2u, queries.size());
    struct Asked {
        int32_t type, size;
        // The gun is asked about first, 00 01 being 256, then its occupant, 04 00 being person 4.
        // The second query exists only because the entered message above seated that person.
        uint8_t index[2];
    } asked[] = {{SEAT_MSG_LINK_QUERY, 2, {0x00, 0x01}}, {SEAT_MSG_LINK_QUERY, 2, {0x04, 0x00}}};
    for (int32_t i = 0; i < 2; ++i) {
        EXPECT_EQ(asked[i].type, queries[size_t(i)].type);
        EXPECT_EQ(asked[i].size, queries[size_t(i)].size);
        EXPECT_EQ(0, std::memcmp(asked[i].index, queries[size_t(i)].data, 2)) << i;
    }
    // The scan waits at item 0 until the link answer arrives. That is the only gun, so the answer
    // moves the cursor to -1, which means no scan is running.
    EXPECT_EQ(0, seat_State.scanCursor);
    // The answer for the last gun ends the scan.
    const uint8_t link[8] = {0x00, 0x01, 0x00, 0x00, 0x00, 0x00, 0x05, 0x00};
    dispatch(SEAT_MSG_LINK_STATE, link, 8);
    EXPECT_EQ(-1, seat_State.scanCursor);
    // The host knows every link: its game state asks for none.
    server_SetHost(1);
    client_ClearOutgoing();
    dispatch(WIRE_GAME_STATE, state, n);
    for (int32_t i = 0; i < client_OutgoingCount; ++i) EXPECT_NE(SEAT_MSG_LINK_QUERY, client_Outgoing[i].type);
    client_ClearOutgoing();
    msg_BuildHandlerIndex(&index, &indexLength, nullptr);
}

}  // namespace
