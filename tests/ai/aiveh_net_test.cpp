// The AI vehicles' network state: the host's motion record read back on a client, the cursor that
// always moves by the record's size, and the records a client refuses without changing anything.
#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

#include "ai/ai.h"
#include "aiveh_fixture.h"
#include "server/objnet.h"

namespace {

using aivehtest::aivehHelo;

// Host and client are two helicopters in one world, slots 0 and 1, and only the bytes of a record
// pass between them. The host gets distinctive values while the client keeps its defaults, so
// whatever a record changes shows up.
struct AivehNetTest : aivehtest::AivehWorld {
    DCB* host = nullptr;
    DCB* client = nullptr;
    void SetUp() override {
        AivehWorld::SetUp();
        host = vehicle(0, "n.aip", aivehHelo());
        client = vehicle(1, "n.aip", aivehHelo());
        host->pos[0] = 1000 * 65536;
        host->pos[1] = -250 * 65536;
        host->pos[2] = 64 * 65536;
        host->yaw = 0x40000000;
        // The angles used here have only their top byte set, so they survive being sent as single
        // bytes and can be compared exactly. This one is negative as a signed value, which tests
        // the sign as well.
        host->pitch = static_cast<int32_t>(0xF0000000u);
        host->vel[0] = 3 * 65536;
        host->vel[2] = -65536;
        host->vehicle_ai->aim[3] = 0x20000000;
        host->vehicle_ai->aim[4] = 0x10000000;
        host->vehicle_ai->state = AIVEH_HELO_COMBAT;
        host->vehicle_ai->nextState = AIVEH_HELO_EVADE;
    }
    // Packs the host's record and cuts the buffer to what the cursor counted. The room must hold
    // the whole record: the cursor also counts bytes that did not fit, and the resize would then
    // pad with zeros.
    std::vector<uint8_t> build(int32_t code, int32_t room = 64) {
        std::vector<uint8_t> bytes(static_cast<size_t>(room), 0);
        ObjNetContext c = objnet_Context(host, OBJNET_BUILD_SERVER, code, bytes.data(), room);
        EXPECT_EQ(0, aiveh_PackState(&c));
        bytes.resize(static_cast<size_t>(objnet_Used(&c)));
        return bytes;
    }
    // The bytes are taken by value because the context needs a writable pointer; a record shared
    // by several cases thus stays as it was built.
    int32_t apply(DCB* v, int32_t code, std::vector<uint8_t> bytes, int32_t mode = OBJNET_APPLY_CLIENT) {
        ObjNetContext c = objnet_Context(v, mode, code, bytes.data(), static_cast<int32_t>(bytes.size()));
        return aiveh_PackState(&c);
    }
};

TEST_F(AivehNetTest, MotionRecordReachesTheClientsNetworkGoal) {
    const std::vector<uint8_t> bytes = build(11);
    ASSERT_EQ(19u, bytes.size());
    // Set beforehand so that the later check proves the motion record clears it.
    client->flags |= DCB_HELD;
    ASSERT_EQ(0, apply(client, 11, bytes));
    const AIVehicleBlock* b = client->vehicle_ai;
    // compact16 keeps the top 11 to 12 bits of a value.
    const auto near = [](int32_t want, int32_t got) {
        // Allows an error of 1/1024 of the value plus one unit: for 1000 m that is 64001 units,
        // just under a metre. The 64-bit difference cannot overflow.
        return std::abs(int64_t(want) - got) <= (std::abs(want) >> 10) + 1;
    };
    for (int a = 0; a < 3; ++a) EXPECT_TRUE(near(host->pos[a], b->netGoal[a])) << a;
    EXPECT_EQ(0x40000000, b->netGoal[3]);
    EXPECT_EQ(static_cast<int32_t>(0xF0000000u), b->netGoal[4]);
    EXPECT_EQ(0x20000000, b->pendingAim[3]);
    EXPECT_EQ(0x10000000, b->pendingAim[4]);
    EXPECT_EQ(AIVEH_HELO_COMBAT, b->state);
    EXPECT_EQ(AIVEH_HELO_EVADE, b->nextState);
    EXPECT_TRUE(near(3 * 65536, client->vel[0]));
    EXPECT_TRUE(near(-65536, client->vel[2]));
    EXPECT_EQ(0u, client->flags & DCB_HELD);
    EXPECT_EQ(0, client->pos[0]);  // the movement glides there, the record does not jump
    // Code 12: the position alone; code 1: the target by its index.
    EXPECT_EQ(6u, build(12).size());
    DCB* t = person(3, 5, 5, 0);
    aiveh_SetTarget(host, t);
    ASSERT_EQ(0, apply(client, 1, build(1)));
    EXPECT_EQ(t, client->vehicle_ai->target);
    EXPECT_EQ(1, t->attacker_count);  // the host's count only
    // Having no target must travel too: the client still holds the person from the previous record
    // and has to drop it.
    aiveh_SetTarget(host, nullptr);
    ASSERT_EQ(0, apply(client, 1, build(1)));
    EXPECT_EQ(nullptr, client->vehicle_ai->target);
}

TEST_F(AivehNetTest, ACursorShortOfRoomStillMovesByTheRecordsSize) {
    // The 0xEE filling shows which bytes were written. Byte 9 lies inside the room, but a two-byte
    // word starting there would need byte 10, so the word is left out whole rather than cut in
    // half.
    std::vector<uint8_t> bytes(10, 0xEE);
    ObjNetContext c = objnet_Context(host, OBJNET_BUILD_SERVER, 11, bytes.data(), 10);
    EXPECT_EQ(0, aiveh_PackState(&c));
    EXPECT_EQ(19, objnet_Used(&c));
    EXPECT_TRUE(c.overrun);
    EXPECT_NE(0xEE, bytes[6]);  // the yaw byte fitted
    EXPECT_EQ(0xEE, bytes[9]);  // the first velocity word did not
}

TEST_F(AivehNetTest, AClientRefusesWhatCannotBeAndChangesNothing) {
    const std::vector<uint8_t> good = build(11);
    struct Case {
        const char* what;
        int32_t code;
        std::vector<uint8_t> bytes;
        int32_t mode;
        int32_t result;
    };
    std::vector<uint8_t> badState = good;
    // Byte 17 of the motion record carries the state; the rest of the record stays valid, so the
    // state alone causes the refusal.
    badState[17] = 25;
    std::vector<uint8_t> noObject = {0x10, 0x00, 0x00, 0x00};  // index 16: a free person slot
    // Little-endian 0x7FFFFFFF, the largest positive index.
    std::vector<uint8_t> farIndex = {0xFF, 0xFF, 0xFF, 0x7F};
    const Case cases[] = {
        {"short motion", 11, std::vector<uint8_t>(good.begin(), good.begin() + 10), OBJNET_APPLY_CLIENT, -1},
        {"state 25", 11, badState, OBJNET_APPLY_CLIENT, -1},
        {"short position", 12, {1, 2, 3}, OBJNET_APPLY_CLIENT, -1},
        {"index of no object", 1, noObject, OBJNET_APPLY_CLIENT, -1},
        {"index past the objects", 1, farIndex, OBJNET_APPLY_CLIENT, -1},
        {"mode 3", 11, good, OBJNET_BUILD_CLIENT, -1},
        {"a client's own state to the host", 11, good, OBJNET_APPLY_SERVER, -1},
        {"code 7", 7, good, OBJNET_APPLY_CLIENT, -1},
    };
    DCB* t = person(2, 5, 5, 0);
    // A target is in place before the cases, so a refused record that cleared or replaced it would
    // be noticed.
    client->vehicle_ai->target = t;
    // All cases hit the same client, so a change let through by one case also fails the checks of
    // those after it.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(c.result, apply(client, c.code, c.bytes, c.mode));
        EXPECT_EQ(0, client->vehicle_ai->netGoal[0]);
        EXPECT_EQ(AIVEH_HELO_FOLLOWWP, client->vehicle_ai->state);
        EXPECT_EQ(t, client->vehicle_ai->target);
    }
    // A wreck stays where the client has it.
    client->flags |= DCB_DESTROYED;
    // The result is 0, not -1: the record is accepted and read, but its values are not applied to
    // a wreck.
    EXPECT_EQ(0, apply(client, 11, good));
    EXPECT_EQ(0, client->vehicle_ai->netGoal[0]);
    // The host sends nothing about a dead vehicle or one without a block.
    host->flags |= DCB_DESTROYED;
    // 32 bytes are more than the 19 a motion record takes, so lack of room cannot be the cause of
    // the refusals.
    std::vector<uint8_t> out(32);
    ObjNetContext c = objnet_Context(host, OBJNET_BUILD_SERVER, 11, out.data(), 32);
    EXPECT_EQ(-1, aiveh_PackState(&c));
    DCB* bare = item(7, 0, 0, 0);
    c = objnet_Context(bare, OBJNET_BUILD_SERVER, 12, out.data(), 32);
    EXPECT_EQ(-1, aiveh_PackState(&c));
}

}  // namespace
