// The world's event list: each event the world makes reaches the host's sender as it is made, the
// list shows what went out (the event's own record and the message queued for the players), and
// the event's part here (an object removed is deleted) happens whatever the process is.
#include "world/events.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "engine/bytes.h"
#include "net/netmode.h"
#include "wire/mpwire.h"
#include "world/dcb.h"
#include "world_fixture.h"

namespace {

// The list and the networked and host flags are global state, so both ends of a test reset them.
// SetUp clears the list after the base fixture has built the world, so anything recorded during
// that setup is not counted. TearDown puts both flags back to 0 before the base fixture takes the
// world down.
struct EventsTest : worldtest::WorldTest {
    void SetUp() override {
        WorldTest::SetUp();
        events_Clear();
    }
    void TearDown() override {
        events_Clear();
        server_SetNetworked(0);
        server_SetHost(0);
        WorldTest::TearDown();
    }
    // Item slot 2 is filled by hand, so itemCount must be 3 to bring the slot into range, and
    // dcb_ObjectsChanged has to follow the direct writes. Calling this again restores def_index
    // after a test case has removed the object.
    DCB* barrel() {
        DCB* o = &dcb_Arrays.items[2];
        o->def_index = worldtest::kBarrel;
        o->def = itemdef_Get(worldtest::kBarrel);
        o->pos[0] = 5 << 16;
        dcb_Arrays.itemCount = 3;
        dcb_ObjectsChanged();
        return o;
    }
    // "kind" or "kind:type" of each record, in order.
    static std::vector<std::string> records() {
        std::vector<std::string> out;
        for (int32_t i = 0; i < events_Count(); ++i) {
            const WorldEventRecord* r = events_At(i);
            // Only a broadcast shows its message type, taken from values[0]. A sound on a host
            // therefore reads as "2" followed by "3:" and the number of WIRE_SOUND.
            out.push_back(r->kind == WEV_BROADCAST ? "3:" + std::to_string(r->values[0]) : std::to_string(r->kind));
        }
        return out;
    }
};

// The values index Case::sent, so their order must match the three lists there.
enum Mode { kSingle, kHost, kClient };

TEST_F(EventsTest, EachEventGoesOutAsTheProcessSendsIt) {
    using List = std::vector<std::string>;
    const std::string removed = "3:" + std::to_string(WIRE_OBJECT_REMOVED);
    const std::string destroyed = "3:" + std::to_string(WIRE_OBJECT_DESTROYED);
    const std::string sound = "3:" + std::to_string(WIRE_SOUND);
    const std::string broken = "3:" + std::to_string(WIRE_PART_BROKEN);
    struct Case {
        const char* name;
        std::function<void(DCB*)> make;
        List sent[3];  // single player, networked host, client
    };
    const int32_t point[3] = {1 << 16, 2 << 16, 3 << 16};
    // Static storage lets the "message" lambda use the array without capturing it.
    static const uint8_t bytes[3] = {7, 8, 9};
    // A client records nothing for the first five events and only the plain message for the last.
    // Single player records the destroyed, removed and plain messages, but nothing for the other
    // three. Type 0x55 is 85 in decimal, hence "3:85".
    const Case cases[] = {
        {"sound", [&](DCB*) { events_Sound("BANG", point); }, {{}, {"2", sound}, {}}},
        {"destroyed", [](DCB* o) { events_Destroyed(o, 3); }, {{destroyed}, {destroyed}, {}}},
        {"destroyed by", [](DCB* o) { events_DestroyedBy(nullptr, o); }, {{}, {destroyed}, {}}},
        {"part broken",
         [&](DCB* o) {
             const PosRecord at{point[0], point[1], point[2], 0, 0, 0};
             events_PartBroken(o, &at, 0);
         },
         {{}, {broken}, {}}},
        {"removed", [](DCB* o) { events_Remove(o); }, {{removed}, {removed}, {}}},
        {"message", [](DCB*) { events_Message(0x55, 1, -1, 12, bytes, 3); }, {{"3:85"}, {"3:85"}, {"3:85"}}},
    };
    for (const Case& c : cases)
        for (Mode m : {kSingle, kHost, kClient}) {
            SCOPED_TRACE(std::string(c.name) + " mode " + std::to_string(m));
            // Single player is networked 0 and host 1, the host is 1 and 1, and the client is 1
            // and 0.
            server_SetNetworked(m != kSingle);
            server_SetHost(m != kClient);
            DCB* o = barrel();
            // The index is taken before the event runs, because a removal clears the object's
            // def_index.
            const int32_t index = dcb_PersonIndex(o);
            events_Clear();
            c.make(o);
            EXPECT_EQ(c.sent[m], records());
            for (int32_t i = 0; i < events_Count(); ++i) {
                const WorldEventRecord* r = events_At(i);
                if (r->kind == WEV_BROADCAST && r->values[0] == WIRE_OBJECT_DESTROYED) {
                    EXPECT_EQ(index - 1, get_u16le(r->bytes)) << "the message names the object from 0";
                    // The second 16-bit word carries the 3 given to events_Destroyed;
                    // events_DestroyedBy with a null first argument leaves it 0.
                    EXPECT_EQ(c.name == std::string("destroyed") ? 3 : 0, get_u16le(r->bytes + 2));
                }
                if (r->kind == WEV_SOUND) {
                    EXPECT_STREQ("BANG", r->name);
                    EXPECT_EQ(2 << 16, r->values[1]);
                }
                if (r->kind == WEV_BROADCAST && r->values[0] == 0x55) {
                    EXPECT_EQ(12, r->values[3]) << "the recipient filter the message named";
                    EXPECT_EQ(3, r->length);
                }
            }
            // A removed object leaves the world on every process; nothing else takes an object away.
            EXPECT_EQ(c.name == std::string("removed") ? 0 : int32_t(worldtest::kBarrel), o->def_index);
        }
}

TEST_F(EventsTest, AFullListDropsAndCountsTheRest) {
    server_SetNetworked(1);
    server_SetHost(1);
    const int32_t point[3] = {0, 0, 0};
    // On a host each call makes two records, so this loop offers twice the capacity: half fit and
    // half are counted as dropped.
    for (int32_t i = 0; i < kWorldEventCapacity; ++i) events_Sound("TICK", point);
    EXPECT_EQ(kWorldEventCapacity, events_Count());
    EXPECT_EQ(kWorldEventCapacity, events_Dropped()) << "each sound event and its message";
    EXPECT_EQ(nullptr, events_At(kWorldEventCapacity));
    EXPECT_EQ(nullptr, events_At(-1));
    // Clearing resets the drop count along with the list, while the sender stays installed, as the
    // last check shows.
    events_Clear();
    EXPECT_EQ(0, events_Count());
    EXPECT_EQ(0, events_Dropped());
    EXPECT_TRUE(events_HasSender()) << "the game's programs start with the sender installed";
}

}  // namespace
