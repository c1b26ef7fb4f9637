// The object state codecs and the object events: health levels, compact coordinates, the parented
// block, round trips of every class codec, short records, the code-10 report's bounds, and the
// event records on both sides (the full-state request of an out-of-step client).
#include "server/objnet.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <vector>

#include "character/player.h"
#include "client/client.h"
#include "client/client_objects.h"
#include "client/mp_controls.h"
#include "client/mp_frame.h"
#include "engine/bytes.h"
#include "engine/math.h"
#include "net/msg.h"
#include "net/netmode.h"
#include "replica_digest.h"
#include "server/flagrules.h"
#include "server/objnet_event.h"
#include "server/server_player.h"
#include "world/dcb.h"
#include "world/itemdef.h"
#include "world/local_person.h"

namespace {

// Checks object records by building them as the host and applying them as a pure client, within
// one process and one object array. The fixture fills an item table whose entries name the codecs,
// and the tests call these directly through relay or wrapped in event records with a header. Both
// roles share the same globals, so the host flag is flipped between building and applying, and has
// to be back at 1 before the next build. A second fixture adds a joined sender whose code-10
// reports go from client to server. Positions are 16.16 fixed point, so this constant is one world
// unit.
constexpr int32_t kOnU = 0x10000;

// The order has to match the items table in SetUp: an enumerator is used as the definition's
// index, and 500 plus it is the id in event records, so kOnGuard travels as 502. Entry 0 is kept
// for no object, because a deleted slot has def_index 0.
enum OnItem { kOnUnused, kOnSoldier, kOnGuard, kOnJeep, kOnGull, kOnFish, kOnLight, kOnBird, kOnCount };

struct ObjNet : ::testing::Test {
    void SetUp() override {
        math_InitSinTable();
        // The table is emptied first so that the definitions grown below get the indices 0 to
        // kOnCount - 1, which make() passes to itemdef_Get.
        itemdef_FreeAll();
        const struct {
            const char* name;
            int32_t category;
            ObjNetStateFn codec;
        } items[kOnCount] = {{"unused", 6, nullptr},
                             {"player", ITEM_PERSON, objnet_PlayerState},
                             {"guard", ITEM_PERSON, objnet_GenericState},
                             {"jeep", ITEM_VEHICLE, objnet_GenericState},
                             {"gull", 6, objnet_SgulState},
                             {"fish", 6, objnet_PrnhState},
                             {"light", 6, objnet_SlgtState},
                             {"bird", 6, objnet_PengState}};
        for (int32_t i = 0; i < kOnCount; ++i) {
            ItemDef* d = itemdef_Grow();
            std::strncpy(d->name, items[i].name, sizeof d->name - 1);
            d->id = 500 + i;
            d->category = items[i].category;
            d->netstate = items[i].codec;
            // The maximum that health levels are measured against. The read-back values 75 and 43
            // expected in later tests are shares of this 100.
            d->hp = 100;
        }
        ASSERT_EQ(1, dcb_AllocArrays());
        dcb_ClearAll();
        objnet_Reset();
        player_Reset();
        client_State.player = ClientPlayerValues{};
        client_ClearOutgoing();
        server_SetNetworked(1);
        server_SetHost(1);
        // objnet_BuildClientEvent returns -1 without a local player, so the code-10 tests need
        // this set.
        localplayer_State.hasLocalPlayer = 1;
        // Any running start delay would make a player's report kill its sender instead of moving
        // it, so it starts at zero.
        server_State.startDelay = 0;
        // One more than the 99 that the report fixture stores as the sender's last report frame,
        // so a first report has exactly one frame of movement to spend.
        server_State.frameCount = 100;
        server_GameState = 0;
    }
    void TearDown() override {
        // The event test points this at a slot of the object arrays. It is cleared before they are
        // freed, so that no later test compares against a dangling pointer.
        localperson_State.object = nullptr;
        dcb_FreeArrays();
        itemdef_FreeAll();
        netmode_Reset();
        server_State.frameCount = 0;
    }

    // Places an object by its 0-based index over the whole block, people first and items from
    // DCB_PEOPLE on. Only the fields set here change: a slot used twice keeps its flags, parent
    // and the rest unless dcb_ClearAll runs in between.
    static DCB* make(int32_t wholeIndex, int32_t item, int32_t x, int32_t y, int32_t z) {
        // The lookup takes a 1-based index, hence the plus one; whole index 0 is the first person.
        DCB* o = dcb_PersonFromIndex(wholeIndex + 1);
        o->def_index = item;
        o->def = itemdef_Get(item);
        o->pos[0] = x;
        o->pos[1] = y;
        o->pos[2] = z;
        o->hit_points = 100;
        // The counts only grow, to one past the highest slot in use, so objects may be made in any
        // order. Index DCB_PEOPLE + 1 makes itemCount at least 2, even if the first item slot
        // stays empty.
        if (wholeIndex < DCB_PEOPLE) dcb_Arrays.peopleCount = std::max(dcb_Arrays.peopleCount, wholeIndex + 1);
        else dcb_Arrays.itemCount = std::max(dcb_Arrays.itemCount, wholeIndex - DCB_PEOPLE + 1);
        return o;
    }
    // Builds on the host (mode 1) then applies on a pure client (mode 2): the codec's results.
    static std::pair<int32_t, int32_t> relay(DCB* from, DCB* to, int32_t code, std::vector<uint8_t>* bytes = nullptr) {
        uint8_t b[256];
        server_SetHost(1);
        ObjNetContext c = objnet_Context(from, OBJNET_BUILD_SERVER, code, b, sizeof b);
        const int32_t built = from->def->netstate(&c);
        // The reader gets exactly the bytes the builder used, not the whole buffer, so a reader
        // that wants more than was written fails here.
        const int32_t n = objnet_Used(&c);
        if (bytes) bytes->assign(b, b + n);
        server_SetHost(0);
        ObjNetContext a = objnet_Context(to, OBJNET_APPLY_CLIENT, code, b, n);
        // A failed build gives -1 for both results and never reaches the reader. The host flag is
        // set back to 1 either way, so callers can relay again at once.
        const int32_t applied = built < 0 ? -1 : to->def->netstate(&a);
        server_SetHost(1);
        return {built, applied};
    }
};

// The expected values put level 2 above three quarters of the maximum, level 1 from 0x7000/0x10000
// (43.75%) up to and including three quarters, and level 0 below that. Reading back gives the top
// of the band: 76 of 100 is level 2 and returns 100, 75 returns 75, and 0 returns 43. A maximum of
// zero gives level 2 and reads back as 0.
TEST_F(ObjNet, HealthLevelsAndWhatTheyReadBackAs) {
    const struct {
        int32_t h, m, level, back;
    } cases[] = {
        {49152, 65536, 1, 49152}, {49153, 65536, 2, 65536}, {0x7000, 65536, 1, 49152}, {0x6FFF, 65536, 0, 0x6FFF},
        {75, 100, 1, 75},         {76, 100, 2, 100},        {0, 100, 0, 43},           {5, 0, 2, 0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.level, objnet_HealthLevel(c.h, c.m)) << c.h << "/" << c.m;
        EXPECT_EQ(c.back, objnet_HealthFromLevel(c.level, c.m)) << c.h << "/" << c.m;
    }
}

TEST_F(ObjNet, EveryClassCodecRoundTripsAgainstTheReference) {
    const int32_t ref[3] = {1000 * kOnU, -2000 * kOnU, 30 * kOnU};
    objnet_SetReference(ref);
    // The builder's reference and the client's are separate variables, and both must hold the same
    // point for positions to come back equal.
    for (int a = 0; a < 3; ++a) client_State.player.reference[a] = static_cast<uint32_t>(ref[a]);
    const struct {
        int32_t item, code;
    } cases[] = {{kOnSoldier, 11}, {kOnSoldier, 12}, {kOnGull, 11}, {kOnGull, 12}, {kOnFish, 11},
                 {kOnFish, 12},    {kOnLight, 11},   {kOnBird, 11}, {kOnBird, 12}, {kOnJeep, 12}};
    for (const auto& c : cases) {
        // The same two slots serve every case, so they are cleared; otherwise a field the codec
        // failed to carry could still hold the previous case's value and pass.
        dcb_ClearAll();
        DCB* from = make(DCB_PEOPLE + 1, c.item, ref[0] + kOnU, ref[1] + 3 * kOnU, ref[2] + 0x8000);
        DCB* to = make(DCB_PEOPLE + 2, c.item, 0, 0, 0);
        // The angles here have only high bits set, so the exact comparisons below hold even where
        // a record carries an angle in fewer bits.
        from->yaw = 0x40000000;
        from->pitch = static_cast<int32_t>(0xF0000000u);
        from->vel[2] = -1234;
        from->heading = 0x20000000;
        from->orders = 0x30000;
        from->weapon_index = 7;
        from->goal_id = 36;
        from->person_flags = 0x00AB0000u;
        from->player_index = 3;
        from->class_state.words[4] = 3;
        from->flags = 0x40;
        const auto [built, applied] = relay(from, to, c.code);
        ASSERT_EQ(0, built) << c.item << "/" << c.code;
        ASSERT_EQ(0, applied) << c.item << "/" << c.code;
        for (int a = 0; a < 3; ++a) EXPECT_EQ(from->pos[a], to->pos[a]) << c.item << "/" << c.code << " axis " << a;
        // Code 12 is checked for position alone; the comparisons that follow are for the full
        // state, code 11.
        if (c.code != 11) continue;
        EXPECT_EQ(from->yaw, to->yaw) << c.item;
        if (c.item == kOnSoldier) {
            EXPECT_EQ(from->pitch, to->pitch);
            EXPECT_EQ(from->vel[2], to->vel[2]);
            EXPECT_EQ(from->person_flags, to->person_flags);
            EXPECT_EQ(from->goal_id, to->goal_id);
            EXPECT_EQ(from->weapon_index, to->weapon_index);
            EXPECT_EQ(from->player_index, to->player_index);
            EXPECT_EQ(100, to->hit_points);
            EXPECT_EQ(0x40u, to->flags & 0xFF);
        }
        if (c.item == kOnGull) {
            EXPECT_EQ(from->orders, to->orders);
            EXPECT_NE(0, to->vel[1]) << "the velocity follows the speed and heading";
        }
        if (c.item == kOnBird) {
            EXPECT_EQ(3, to->class_state.words[4]);
        }
    }
}

// A client reads another player's hit points from the health level, except for a person the
// server holds dead: the lowest level still reads back as hit points, which would raise the dead.
TEST_F(ObjNet, AClientSeesAPlayerTheServerHoldsDeadWithNoHitPoints) {
    // With a maximum of 100, 50 falls in the middle band and is seen as 75, while 20 falls in the
    // lowest and is seen as 43. The two destroyed rows would also read 43 from their level, so the
    // flag has to decide the 0.
    const struct {
        int32_t hp;
        uint32_t flags;
        int32_t seen;
    } cases[] = {{100, 0, 100}, {50, 0, 75}, {20, 0, 43}, {0, DCB_DESTROYED, 0}, {-30, DCB_DESTROYED, 0}};
    for (const auto& c : cases) {
        dcb_ClearAll();
        DCB* from = make(0, kOnSoldier, 0, 0, 0);
        DCB* to = make(1, kOnSoldier, 0, 0, 0);
        from->hit_points = static_cast<int16_t>(c.hp);
        from->flags = c.flags;
        ASSERT_EQ(std::make_pair(0, 0), relay(from, to, 11)) << c.hp;
        EXPECT_EQ(c.seen, to->hit_points) << c.hp;
        EXPECT_EQ(c.flags, to->flags & 0xFF) << c.hp;
    }
}

TEST_F(ObjNet, CompactCoordinatesKeepTheirPrecision) {
    const struct {
        int32_t value;
        uint16_t packed;
    } cases[] = {{65536, 0x8000}, {0, 0}, {-1, 1}};
    for (const auto& c : cases) {
        EXPECT_EQ(c.packed, net_PackCompact16(c.value)) << c.value;
        EXPECT_EQ(c.value, net_UnpackCompact16(c.packed)) << c.value;
    }
}

TEST_F(ObjNet, ASeatedObjectSendsItsOffsetInTheParentsFrame) {
    DCB* jeep = make(DCB_PEOPLE, kOnJeep, 50 * kOnU, 60 * kOnU, 2 * kOnU);
    jeep->yaw = 0x40000000;  // a quarter turn
    // The rider is at (-1, 2) from the jeep in world axes. The quarter turn makes that (2, 1) in
    // the jeep's frame, which are the two offsets read from the record below.
    DCB* from = make(0, kOnSoldier, 50 * kOnU - kOnU, 60 * kOnU + 2 * kOnU, 3 * kOnU);
    from->parent = jeep;
    DCB* to = make(1, kOnSoldier, 0, 0, 0);
    std::vector<uint8_t> bytes;
    ASSERT_EQ(std::make_pair(0, 0), relay(from, to, 12, &bytes));
    EXPECT_EQ(DCB_PEOPLE + 1, get_i16le(bytes.data())) << "the parent's 1-based object index";
    // In the jeep's frame the rider sits 2 units ahead and 1 to its right.
    EXPECT_NEAR(2 * kOnU, net_UnpackCompact16(get_u16le(bytes.data() + 2)), 64);
    EXPECT_NEAR(kOnU, net_UnpackCompact16(get_u16le(bytes.data() + 4)), 64);
    EXPECT_EQ(jeep, static_cast<DCB*>(to->parent));
    // The client rebuilds the world position from the parent and the packed offset. Turning and
    // packing both round, so 64/65536 of a unit is allowed per axis.
    for (int a = 0; a < 3; ++a) EXPECT_NEAR(from->pos[a], to->pos[a], 64) << a;
}

TEST_F(ObjNet, GenericBuildsOnlyOnTheHostForALiveObjectWithAnExtension) {
    DCB* guard = make(0, kOnGuard, 0, 0, 0);
    uint8_t b[64];
    const auto build = [&](int32_t code) {
        ObjNetContext c = objnet_Context(guard, OBJNET_BUILD_SERVER, code, b, sizeof b);
        return objnet_GenericState(&c);
    };
    // Code 1 carries the guard's target, which lives in the extension record, so it is refused
    // until one is attached. The jeep's code 12 in the round-trip test builds with none.
    EXPECT_EQ(-1, build(1)) << "no extension record";
    ASSERT_TRUE(dcb_AttachPersonExt(guard));
    EXPECT_EQ(0, build(1));
    EXPECT_EQ(0, build(11));
    server_SetHost(0);
    EXPECT_EQ(-1, build(1));
    EXPECT_EQ(-1, build(11));
    server_SetHost(1);
    guard->flags |= DCB_DESTROYED;
    EXPECT_EQ(-1, build(11));
    EXPECT_EQ(-1, build(3)) << "a code the codec does not know";
}

TEST_F(ObjNet, AShortOrHostileRecordChangesNothing) {
    const int32_t items[] = {kOnSoldier, kOnGuard, kOnGull, kOnFish, kOnLight, kOnBird};
    for (int32_t item : items) {
        DCB* from = make(DCB_PEOPLE + 1, item, 5 * kOnU, 6 * kOnU, 7 * kOnU);
        if (item == kOnGuard) dcb_AttachPersonExt(from);
        DCB* to = make(DCB_PEOPLE + 2, item, kOnU, kOnU, kOnU);
        uint8_t b[64];
        ObjNetContext c = objnet_Context(from, OBJNET_BUILD_SERVER, 11, b, sizeof b);
        ASSERT_EQ(0, from->def->netstate(&c)) << item;
        const int32_t n = objnet_Used(&c);
        server_SetHost(0);
        // Every length from empty to one byte short is tried, so a reader has to find that the
        // record is short before it writes position or yaw; storing fields as they are read would
        // leave a half-moved object.
        for (int32_t cut = 0; cut < n; ++cut) {
            const DCB before = *to;
            ObjNetContext a = objnet_Context(to, OBJNET_APPLY_CLIENT, 11, b, cut);
            EXPECT_EQ(-1, to->def->netstate(&a)) << item << " cut at " << cut;
            EXPECT_EQ(0, std::memcmp(before.pos, to->pos, sizeof to->pos)) << item << " cut at " << cut;
            EXPECT_EQ(before.yaw, to->yaw) << item << " cut at " << cut;
        }
        server_SetHost(1);
    }
    // An AI target past the object block (the largest index too) is refused.
    DCB* guard = make(2, kOnGuard, 0, 0, 0);
    ASSERT_TRUE(dcb_AttachPersonExt(guard));
    // Targets are 0-based, so DCB_TOTAL is the first index past the end. INT32_MAX matters because
    // adding one to it before the range check would overflow.
    for (int32_t target : {int32_t(INT32_MAX), int32_t(DCB_TOTAL), int32_t(-2)}) {
        uint8_t b[4];
        put_i32le(b, target);
        ObjNetContext a = objnet_Context(guard, OBJNET_APPLY_CLIENT, 1, b, sizeof b);
        EXPECT_EQ(-1, objnet_GenericState(&a)) << target;
    }
    // A parent index naming an empty slot or outside the block is refused.
    DCB* to = make(1, kOnSoldier, kOnU, kOnU, kOnU);
    // Parent indices are 1-based, unlike targets: 5 means slot 4, which is empty, and 2 means slot
    // 1, the very object being applied, so an object cannot become its own parent. 60000 lies
    // beyond the block and would be negative as a signed 16-bit number.
    for (uint16_t parent : {uint16_t(5), uint16_t(60000), uint16_t(2)}) {
        uint8_t b[8] = {};
        put_u16le(b, parent);
        ObjNetContext a = objnet_Context(to, OBJNET_APPLY_CLIENT, 12, b, sizeof b);
        EXPECT_EQ(-1, objnet_PlayerState(&a)) << parent;
        EXPECT_EQ(kOnU, to->pos[0]) << parent;
    }
}

// Adds two players in the game, each with a person 100 units from the other. Reports are sent as
// sender, who owns slot 0 and carries weapon 3.
struct ObjNetReport : ObjNet {
    ServerPlayer sender{};
    ServerPlayer other{};
    DCB* me = nullptr;
    DCB* you = nullptr;
    void SetUp() override {
        ObjNet::SetUp();
        me = make(0, kOnSoldier, 100 * kOnU, 100 * kOnU, 0);
        you = make(1, kOnSoldier, 200 * kOnU, 100 * kOnU, 0);
        me->weapon_index = 3;
        sender.person = me;
        sender.state = SPS_IN_GAME;
        sender.objnetReportFrame = 99;
        other.person = you;
        other.state = SPS_IN_GAME;
    }
    // A code-10 report of a client-side copy of `me` moved to (x, y) with the parent and weapon.
    std::vector<uint8_t> report(int32_t x, int32_t y, uint16_t parent, uint8_t weapon, int16_t index = 0) {
        std::vector<uint8_t> r(kObjectEventHead + 27);
        put_i16le(r.data(), index);
        put_u16le(r.data() + 2, 500 + kOnSoldier);
        r[4] = 10;
        // The body is 27 bytes: a 32-bit word, three 32-bit coordinates, three 16-bit values,
        // three single bytes and the 16-bit parent, so 4 + 12 + 6 + 3 + 2. The parent starts at
        // the odd offset 25, which is why it is written bytewise.
        uint8_t* p = r.data() + kObjectEventHead;
        put_u32le(p, 77);
        put_i32le(p + 4, x);
        put_i32le(p + 8, y);
        put_i32le(p + 12, 0);
        put_u16le(p + 16, 0x4000);
        put_u16le(p + 18, 0);
        put_u16le(p + 20, 0);
        p[22] = 0x05;
        p[23] = 44;
        p[24] = weapon;
        put_u16le(p + 25, parent);
        return r;
    }
    int32_t apply(const std::vector<uint8_t>& r, ServerPlayer* from) {
        return objnet_ApplyClientEvent(from, r.data(), static_cast<int32_t>(r.size()));
    }
};

TEST_F(ObjNetReport, TheClientBuildsWhatTheServerReads) {
    // The client's copy of the person has moved half a unit and turned; the server's has not.
    const DCB serverCopy = *me;
    // One object plays both sides: it is changed as the client's copy, built into a report, then
    // put back from serverCopy, so the values checked afterwards can only have come from the
    // report. Half a unit is within one frame's step, so the move is taken in full.
    me->pos[0] += kOnU / 2;
    me->yaw = 0x40000000;
    me->goal_id = 44;
    const int32_t movedX = me->pos[0];
    uint8_t b[64];
    int32_t n = 0;
    ASSERT_EQ(0, objnet_BuildClientEvent(me, b, sizeof b, 10, &n));
    EXPECT_EQ(kObjectEventHead + 27, n);
    *me = serverCopy;
    EXPECT_EQ(0, apply(std::vector<uint8_t>(b, b + n), &sender));
    EXPECT_EQ(movedX, me->pos[0]);
    EXPECT_EQ(0x40000000, me->yaw);
    EXPECT_EQ(44, me->goal_id);
    // Accepting a report stamps the sender with the current frame, from which the next report's
    // allowance is counted.
    EXPECT_EQ(server_State.frameCount, sender.objnetReportFrame);
    localplayer_State.hasLocalPlayer = 0;
    EXPECT_EQ(-1, objnet_BuildClientEvent(me, b, sizeof b, 10, &n)) << "a dedicated server reports nothing";
}

TEST_F(ObjNetReport, ReportsAreBoundedAndChecked) {
    DCB* jeep = make(DCB_PEOPLE, kOnJeep, 100 * kOnU, 102 * kOnU, 0);
    const int32_t x0 = me->pos[0];
    // A jump of 100 units in one frame moves the person by one frame's step only.
    EXPECT_EQ(0, apply(report(x0 + 100 * kOnU, me->pos[1], 0, 3), &sender));
    // The sender last reported in frame 99 and it is now frame 100, so the 100-unit jump is cut to
    // a single kObjNetStepLimit. The report is still accepted, with result 0.
    EXPECT_EQ(x0 + kObjNetStepLimit, me->pos[0]);
    // A parent index of 2,000 names no vehicle: the report is refused whole.
    const int32_t x1 = me->pos[0];
    EXPECT_EQ(-1, apply(report(x1, me->pos[1], 2000, 3), &sender));
    EXPECT_EQ(x1, me->pos[0]);
    // A vehicle 20 units away is not in reach either; one beside the person is.
    jeep->pos[1] = 120 * kOnU;
    EXPECT_EQ(-1, apply(report(0, 0, DCB_PEOPLE + 1, 3), &sender));
    jeep->pos[1] = me->pos[1];
    jeep->pos[0] = me->pos[0];
    EXPECT_EQ(0, apply(report(0, 0, DCB_PEOPLE + 1, 3), &sender));
    EXPECT_EQ(jeep, static_cast<DCB*>(me->parent));
    // Weapon 250 is none of the person's: the rest is taken, the weapon kept.
    EXPECT_EQ(0, apply(report(me->pos[0], me->pos[1], 0, 250), &sender));
    EXPECT_EQ(3, me->weapon_index);
    // A report that names another player's person changes nothing.
    const DCB before = *you;
    // The report is well formed and moves the other person by just one unit; the sender owns slot
    // 0, not slot 1, and that is what refuses it.
    EXPECT_EQ(-1, apply(report(you->pos[0] + kOnU, you->pos[1], 0, 3, 1), &sender));
    EXPECT_EQ(before.pos[0], you->pos[0]);
    // An index outside the block is refused before anything is read through it.
    EXPECT_EQ(-1, apply(report(0, 0, 0, 3, -5), &sender));
    EXPECT_EQ(-1, apply(report(0, 0, 0, 3, 32000), &sender));
}

TEST_F(ObjNetReport, DuringTheStartDelayAReportKillsItsSender) {
    server_State.startDelay = 62;
    // Set beforehand so that the test can see it cleared: the death is credited to nobody. The
    // report counts as accepted, yet its quarter-unit move is not applied.
    me->last_attacker = you;
    const int32_t x0 = me->pos[0];
    EXPECT_EQ(0, apply(report(x0 + kOnU / 4, me->pos[1], 0, 3), &sender));
    EXPECT_EQ(0, me->hit_points);
    EXPECT_EQ(nullptr, static_cast<DCB*>(me->last_attacker));
    EXPECT_EQ(x0, me->pos[0]);
    // server_State is global and TearDown resets only its frame count, so the delay is put back
    // here.
    server_State.startDelay = 0;
}

TEST_F(ObjNet, EventRecordsAndTheOutOfStepClient) {
    DCB* guard = make(3, kOnGuard, 4 * kOnU, 5 * kOnU, 0);
    ASSERT_TRUE(dcb_AttachPersonExt(guard));
    guard->person_ext->target = dcb_Arrays.people;
    make(0, kOnSoldier, 0, 0, 0);
    uint8_t b[kObjectEventCapacity];
    int32_t n = 0;
    ASSERT_EQ(0, objnet_BuildObjectEvent(guard, b, sizeof b, 1, &n));
    ASSERT_EQ(kObjectEventHead + 4, n);
    EXPECT_EQ(3, get_i16le(b));
    EXPECT_EQ(500 + kOnGuard, get_u16le(b + 2));
    EXPECT_EQ(1, b[4]);
    EXPECT_EQ(0, get_i32le(b + 5));
    // This refused build is given the same buffer that is applied next, so it must leave the
    // earlier record usable. The length is spelled out from here on rather than taken from n.
    EXPECT_EQ(-1, objnet_BuildObjectEvent(guard, b, kObjectEventHead + 3, 1, &n)) << "does not fit";
    // On a pure client: the record applies to the matching slot.
    server_SetHost(0);
    guard->person_ext->target = nullptr;
    EXPECT_EQ(OBJNET_EVENT_APPLIED, objnet_ApplyObjectEvent(b, kObjectEventHead + 4));
    EXPECT_EQ(dcb_Arrays.people, static_cast<DCB*>(guard->person_ext->target));
    // A freed slot changes nothing and is out of step; the client's handler asks for the object's
    // full state once.
    dcb_Delete(guard);
    client_ClearOutgoing();
    // Applying only reports that a request is due and queues nothing. The queueing belongs to
    // client_OnObjectEvent, so calling both here yields one message, not two.
    EXPECT_EQ(OBJNET_EVENT_REQUESTED, objnet_ApplyObjectEvent(b, kObjectEventHead + 4));
    EXPECT_EQ(0, client_OutgoingCount);
    client_OnObjectEvent(nullptr, b, kObjectEventHead + 4);
    ASSERT_EQ(1, client_OutgoingCount);
    // The request reuses the object-remove type with flag 1 and carries the 0-based slot, 3. The
    // slot itself stays empty until an answer arrives.
    EXPECT_EQ(kObjectRemoveType, client_Outgoing[0].type);
    EXPECT_EQ(1, client_Outgoing[0].flags);
    EXPECT_EQ(-1, client_Outgoing[0].lifetime);
    EXPECT_EQ(3, get_i16le(client_Outgoing[0].data));
    EXPECT_EQ(0, guard->def_index);
    // The own person is the client's: the server's events about it are left alone.
    DCB* own = make(5, kOnSoldier, 0, 0, 0);
    localperson_State.object = own;
    // The build needs the host role and the apply needs the client role. The person moves in
    // between, so a wrongly applied record would pull it back from 9 units to 0.
    server_SetHost(1);
    ASSERT_EQ(0, objnet_BuildObjectEvent(own, b, sizeof b, 12, &n));
    server_SetHost(0);
    own->pos[0] = 9 * kOnU;
    EXPECT_EQ(OBJNET_EVENT_IGNORED, objnet_ApplyObjectEvent(b, n));
    EXPECT_EQ(9 * kOnU, own->pos[0]);
    // Indices outside the block and short records are refused without a request.
    client_ClearOutgoing();
    put_i16le(b, -1);
    EXPECT_EQ(OBJNET_EVENT_REFUSED, objnet_ApplyObjectEvent(b, n));
    // Four bytes end before the code byte at offset 4, so not even the header is complete.
    EXPECT_EQ(OBJNET_EVENT_REFUSED, objnet_ApplyObjectEvent(b, 4));
    EXPECT_EQ(0, client_OutgoingCount);
}

}  // namespace

namespace {

// The replica digest of the server's objects equals that of a client's replicas once every object's
// full state went through the codecs, and it changes with what the relay carries.
TEST_F(ObjNet, TheReplicaDigestAgreesAfterTheRelay) {
    const int32_t ref[3] = {10 * kOnU, 20 * kOnU, 0};
    objnet_SetReference(ref);
    for (int a = 0; a < 3; ++a) client_State.player.reference[a] = static_cast<uint32_t>(ref[a]);
    DCB* a = make(0, kOnSoldier, 12 * kOnU + 0x1234, 21 * kOnU, 0x777);
    // Some coordinates and angles here have low bits set, so if a codec drops bits, the digest has
    // to disregard the same ones.
    DCB* b = make(1, kOnSoldier, 40 * kOnU, 25 * kOnU + 0x4321, 0);
    DCB* gull = make(DCB_PEOPLE, kOnGull, 30 * kOnU, 30 * kOnU, 5 * kOnU);
    gull->yaw = 0x37FFFFFF;
    a->yaw = 0x12345678;
    // Of 100, 60 is in the middle band and reads back as 75 after the relay, so the digest may
    // depend on the health level but not on the exact hit points.
    a->hit_points = 60;
    b->pitch = static_cast<int32_t>(0xF7000000u);
    b->person_flags = 0x00120000u;
    const uint32_t server = fixtures::replicaDigest(ref);
    for (DCB* o : {a, b, gull}) {
        uint8_t rec[64];
        int32_t n = 0;
        ASSERT_EQ(0, objnet_BuildObjectEvent(o, rec, sizeof rec, 11, &n));
        server_SetHost(0);
        // Each object is relayed onto itself, so the digest before and after is taken over the
        // same slots. The codec is called directly, past the event header, because it reads only
        // the body.
        ObjNetContext c = objnet_Context(o, OBJNET_APPLY_CLIENT, 11, rec + kObjectEventHead, n - kObjectEventHead);
        ASSERT_EQ(0, o->def->netstate(&c));
        server_SetHost(1);
    }
    EXPECT_EQ(server, fixtures::replicaDigest(ref));
    // The weapon is part of the full state, so changing it must change the digest. This also rules
    // out a digest that is the same for everything.
    b->weapon_index = 9;
    EXPECT_NE(server, fixtures::replicaDigest(ref));
}

}  // namespace
