// The gunship's object class: spawn state, the network state's sizes and the host's refusals, a
// remote copy coasting on its last velocity, the landing light and the parts the outside view draws.
#include <cstring>
#include <vector>

#include "ai/gunship_local.h"
#include "ai/pilot.h"
#include "engine/bytes.h"
#include "frontend/pilot_settings.h"
#include "gunship_fixture.h"
#include "gunship_net_writer.h"
#include "server/objnet.h"
#include "server/outgoing.h"
#include "server/server_send.h"
#include "world/mission_load.h"

namespace {

using gunshiptest::GunshipTest;
using gunshiptest::U;

// No ServerPlayer lives at address 0x10. The pointer serves only as an identity to compare, so
// code reached from these tests may pass it on but must not read through it.
ServerPlayer* const kSender = reinterpret_cast<ServerPlayer*>(0x10);
DCB* g_peerGunship = nullptr;
DCB* peerOfSender(const ServerPlayer* sender) { return sender == kSender ? g_peerGunship : nullptr; }

// Runs one build or apply pass over buf and returns gunship_NetState's verdict: 0 for accepted, -1
// for refused. The sender has to be in the context before the call, because the host checks it
// there. The used count is written after a refusal too, so it means something only when the result
// is 0.
int32_t runState(DCB* o, int32_t mode, int32_t kind, uint8_t* buf, int32_t size, int32_t* used,
                 ServerPlayer* sender = nullptr) {
    ObjNetContext c = objnet_Context(o, mode, kind, buf, size);
    c.sender = sender;
    const int32_t r = gunship_NetState(&c);
    if (used) *used = objnet_Used(&c);
    return r;
}

// Makes kSender the owner of the fixture's gunship g. Any other sender gets a null object from
// peerOfSender, which the host must treat as not owning g.
struct GunshipNet : GunshipTest {
    void SetUp() override {
        GunshipTest::SetUp();
        gunshipnet_State.peerObject = peerOfSender;
        g_peerGunship = g;
    }
};

TEST_F(GunshipTest, SpawnState) {
    const GunshipState* s = st();
    // The default loadout fits the stores.
    EXPECT_EQ((GS_SPAWN_FLAGS & ~GS_ALT_LOCK) | GS_STORES, s->flags);
    EXPECT_EQ(200, s->flares);
    EXPECT_EQ(0xFFFF, s->gear[2]);
    EXPECT_EQ(0xFFFF, s->bay);
    EXPECT_EQ(500, s->cannonRounds);
    EXPECT_EQ(1000, g->hit_points);
    EXPECT_STREQ("ENG_TVRAK_STRT", gunship_State.lastSound);
    // The option is read during the spawn, so it has to be set before spawning again. The first
    // check expects the spawn flags without GS_ALT_LOCK, this one expects them with it.
    gunship_State.options.altLockType = 1;
    gunship_Spawn(g);
    EXPECT_EQ(GS_SPAWN_FLAGS | GS_STORES, st()->flags);
}

// The local player's object at mission start decides what is flown: a gunship becomes the local
// one (pilot commands reach it), anything else leaves no gunship flown, also after one was.
TEST_F(GunshipTest, ThePlayersOwnGunshipIsTheOneFlownAndAPersonFliesNone) {
    // The two definitions differ in their spawn function: this one has the gunship's, while the
    // person's is left without it.
    itemdef_Get(0)->spawn = gunship_Spawn;
    ItemDef* person = itemdef_Grow();
    std::strncpy(person->name, "soldier", sizeof person->name - 1);
    // Cleared so that the check below can pass only if the bind itself sets the local gunship.
    gunship_State.localGunship = nullptr;
    DCB* player = &dcb_Arrays.people[0];
    *player = *g;
    player->def_index = 1;
    player->def = itemdef_Get(0);
    gunship_BindLocalPlayer(player);
    EXPECT_EQ(player, gunship_State.localGunship);
    EXPECT_EQ(500, st(player)->cannonRounds);                  // spawned again as the local one: its loadout fitted
    EXPECT_EQ(1, gunship_PilotCommand(player, 258, 0, 0, 0));  // climb
    EXPECT_EQ(12u, gunship_State.pilot.controlBits & PILOT_COLLECTIVE_MASK);

    // Bound while the earlier player is still the local gunship, so this shows that binding a
    // person clears the old pointer and does not just leave it alone.
    DCB* soldier = &dcb_Arrays.people[1];
    *soldier = DCB{};
    soldier->def_index = 2;
    soldier->def = person;
    gunship_BindLocalPlayer(soldier);
    EXPECT_EQ(nullptr, gunship_State.localGunship);
    EXPECT_EQ(0, gunship_PilotCommand(soldier, 258, 0, 0, 0));  // nothing is flown: passed on
    gunship_BindLocalPlayer(nullptr);
    EXPECT_EQ(nullptr, gunship_State.localGunship);
}

// Follows the settings from the front end to the gunship. They must be applied before the spawn
// that reads them, and the front end is reset in between, so the values seen after the spawn can
// only be the ones handed over.
TEST_F(GunshipTest, ThePlayersSettingsReachTheGunshipAtSpawn) {
    fepilot_State.settings.altLockType = 1;
    fepilot_State.settings.difficulty = -1;
    fe_ApplyPilotSettings();
    fepilot_Reset();
    gunship_Spawn(g);
    EXPECT_TRUE(st()->flags & GS_ALT_LOCK);
    EXPECT_EQ(999, st()->cannonRounds);  // the easiest difficulty's full cannon
    EXPECT_EQ(0, fepilot_State.settings.altLockType);
}

// Both sides send the same 41 bytes of motion. A client adds two more at offset 41 with the damage
// it did to itself, giving 43. The host builds kinds 11 and 12 and refuses kind 10, which is the
// client's.
TEST_F(GunshipNet, MotionIs41BytesFromTheHostAnd43FromAClient) {
    uint8_t buf[64];
    int32_t used = 0;
    EXPECT_EQ(0, runState(g, OBJNET_BUILD_SERVER, 11, buf, sizeof buf, &used));
    EXPECT_EQ(41, used);
    EXPECT_EQ(0, runState(g, OBJNET_BUILD_SERVER, 12, buf, sizeof buf, &used));
    EXPECT_EQ(41, used);
    EXPECT_EQ(-1, runState(g, OBJNET_BUILD_SERVER, 10, buf, sizeof buf, &used));
    gunship_State.pendingSelfDamage = 10;
    EXPECT_EQ(0, runState(g, OBJNET_BUILD_CLIENT, 10, buf, sizeof buf, &used));
    EXPECT_EQ(43, used);
    EXPECT_EQ(10, get_u16le(buf + 41));
    // Building the state takes the pending damage and leaves 0, so the same 10 points are not sent
    // again with the next motion.
    EXPECT_EQ(0, gunship_State.pendingSelfDamage);
    // Loadout: 500 rounds (F4 01), then the stations; health: hit points and damage bits.
    st()->stations[0] = 0x43;
    EXPECT_EQ(0, runState(g, OBJNET_BUILD_SERVER, 2, buf, sizeof buf, &used));
    ASSERT_EQ(16, used);
    EXPECT_EQ(0xF4, buf[0]);
    EXPECT_EQ(0x01, buf[1]);
    EXPECT_EQ(0x43, buf[2]);
    // Health is two 16-bit values, hence 4 bytes; a loadout is 2 bytes of rounds and 14 stations,
    // hence 16.
    EXPECT_EQ(0, runState(g, OBJNET_BUILD_SERVER, 3, buf, sizeof buf, &used));
    EXPECT_EQ(4, used);
    EXPECT_EQ(0, runState(g, OBJNET_BUILD_SERVER, 1, buf, sizeof buf, &used));
    // With no target chosen the 32-bit field holds -1, the value the host also accepts as "none"
    // when it applies a target.
    EXPECT_EQ(-1, static_cast<int32_t>(get_u32le(buf)));
    // Refused once the mission is over or when dead.
    gunship_State.hooks.gameOver = [] { return true; };
    EXPECT_EQ(-1, runState(g, OBJNET_BUILD_SERVER, 11, buf, sizeof buf, &used));
    gunship_State.hooks.gameOver = nullptr;
    g->flags |= DCB_DESTROYED;
    EXPECT_EQ(-1, runState(g, OBJNET_BUILD_CLIENT, 10, buf, sizeof buf, &used));
}

TEST_F(GunshipNet, HostAppliesPendingDamageFromTheSendersOwnGunshipOnly) {
    uint8_t buf[64];
    int32_t used = 0;
    // Lets the client side build a valid motion first. The steps below then change only the two
    // damage bytes, so each result comes from the damage alone.
    ASSERT_EQ(0, runState(g, OBJNET_BUILD_CLIENT, 10, buf, sizeof buf, &used));
    put_u16le(buf + 41, 10);
    EXPECT_EQ(0, runState(g, OBJNET_APPLY_SERVER, 10, buf, 43, &used, kSender));
    EXPECT_EQ(990, g->hit_points);
    // As an unsigned number these two bytes would read 65486 and empty the hit points. They are
    // read as signed, and a negative amount neither damages nor heals.
    put_u16le(buf + 41, static_cast<uint16_t>(-50));  // negative: ignored
    EXPECT_EQ(0, runState(g, OBJNET_APPLY_SERVER, 10, buf, 43, &used, kSender));
    EXPECT_EQ(990, g->hit_points);
    put_u16le(buf + 41, 5000);  // floor 0
    EXPECT_EQ(0, runState(g, OBJNET_APPLY_SERVER, 10, buf, 43, &used, kSender));
    EXPECT_EQ(0, g->hit_points);
    // Another sender, no sender, or a short state: refused.
    g->hit_points = 100;
    EXPECT_EQ(-1, runState(g, OBJNET_APPLY_SERVER, 10, buf, 43, &used, reinterpret_cast<ServerPlayer*>(0x20)));
    EXPECT_EQ(-1, runState(g, OBJNET_APPLY_SERVER, 10, buf, 43, &used, nullptr));
    // One byte short of the 43 a client's motion needs, so the state is refused whole and no part
    // of it reaches the gunship.
    EXPECT_EQ(-1, runState(g, OBJNET_APPLY_SERVER, 10, buf, 42, &used, kSender));
    EXPECT_EQ(100, g->hit_points);
}

TEST_F(GunshipNet, AWrittenClientMotionSetsTheTargetWithSignExtendedAngles) {
    fixtures::GunshipMotion m;
    m.pos[0] = 12 * U;
    // The byte is the top eight bits of a 32-bit angle: 0xC0 becomes 0xC0000000, which is
    // -0x40000000 as a signed value. Without the sign extension the yaw would come out as a large
    // positive number.
    m.angles[0] = 0xC0;  // yaw -0x40000000
    m.vel[1] = 300;
    // The aim point travels in whole units, so 7 is scaled back to 7 * U on arrival, while the
    // velocity of 300 arrives unscaled.
    m.aim[2] = 7;
    m.pendingDamage = 10;
    std::vector<uint8_t> p = fixtures::gunshipMotionPayload(m);
    ASSERT_EQ(43u, p.size());
    int32_t used = 0;
    EXPECT_EQ(0, runState(g, OBJNET_APPLY_SERVER, 10, p.data(), 43, &used, kSender));
    EXPECT_EQ(12 * U, st()->netTarget[0]);
    EXPECT_EQ(-0x40000000, st()->netTarget[3]);
    EXPECT_EQ(300, g->vel[1]);
    EXPECT_EQ(7 * U, st()->aimPoint[2]);
    EXPECT_EQ(990, g->hit_points);
    m.fromClient = false;
    m.vel[1] = 999;
    p = fixtures::gunshipMotionPayload(m);
    ASSERT_EQ(41u, p.size());
    gunship_State.hooks.gameOver = [] { return true; };
    // After the mission a client still answers 0 for a motion it ignores, unlike the builders,
    // which answer -1. Only the unchanged velocity shows that nothing was applied.
    EXPECT_EQ(0, runState(g, OBJNET_APPLY_CLIENT, 11, p.data(), 41, &used));
    EXPECT_EQ(300, g->vel[1]);  // ignored once the mission is over
}

// The host corrects a bad loadout or health value and still answers 0, but refuses a bad target
// with -1. In a station byte the high four bits are the count and the low four the type: 0xF3 is
// fifteen of type 3 and is cut to 0x43, type 7 is unknown and empties the station, and 0x15 fits
// as it is. The 30000 rounds are cut to 500.
TEST_F(GunshipNet, HostCapsLoadoutsAndRefusesHealthRaisesOffThePad) {
    uint8_t buf[16] = {};
    int32_t used = 0;
    put_u16le(buf, 30000);
    buf[2] = 0xF3;  // fifteen rockets
    buf[3] = 0x27;  // an unknown type
    buf[4] = 0x15;
    EXPECT_EQ(0, runState(g, OBJNET_APPLY_SERVER, 2, buf, 16, &used, kSender));
    EXPECT_EQ(0x43, st()->stations[0]);
    EXPECT_EQ(0, st()->stations[1]);
    EXPECT_EQ(0x15, st()->stations[2]);
    EXPECT_EQ(500, st()->cannonRounds);
    g->hit_points = 400;
    put_u16le(buf, 1000);
    put_u16le(buf + 2, 0);
    EXPECT_EQ(0, runState(g, OBJNET_APPLY_SERVER, 3, buf, 4, &used, kSender));
    EXPECT_EQ(400, g->hit_points);  // no pad: no repair
    // Lowering is accepted anywhere: 300 is below the current 400, so it is taken without a pad.
    put_u16le(buf, 300);
    EXPECT_EQ(0, runState(g, OBJNET_APPLY_SERVER, 3, buf, 4, &used, kSender));
    EXPECT_EQ(300, g->hit_points);
    // A target must be a live object or none.
    put_u32le(buf, 77);
    EXPECT_EQ(-1, runState(g, OBJNET_APPLY_SERVER, 1, buf, 4, &used, kSender));
    put_u32le(buf, static_cast<uint32_t>(-1));
    EXPECT_EQ(0, runState(g, OBJNET_APPLY_SERVER, 1, buf, 4, &used, kSender));
}

TEST_F(GunshipNet, ARemoteGunshipCoastsOnItsLastVelocity) {
    DCB* remote = spawnAt(1, 100 * U, 20 * U, false);
    uint8_t buf[64];
    int32_t used = 0;
    st()->flags = GS_ENGINE | GS_GEAR_DOWN;
    // The position sent is taken from the matrix's translation column, so the matrix is set here
    // and not pos.
    g->matrix.m[0][3] = 116 * U;
    g->matrix.m[2][3] = 20 * U;
    g->vel[0] = U / 4;
    ASSERT_EQ(0, runState(g, OBJNET_BUILD_SERVER, 11, buf, sizeof buf, &used));
    EXPECT_EQ(0, runState(remote, OBJNET_APPLY_CLIENT, 11, buf, used, &used));
    EXPECT_EQ(116 * U, st(remote)->netTarget[0]);
    // Repeats the expected motion in integers. Each frame the target moves on by the velocity
    // first, then the shown position closes a sixteenth of the gap. In the first frame the target
    // reaches 116.25 U, the gap is 16.25 U and the shown position moves by about 1.02 U. Swapping
    // the two steps or rounding differently would break the exact comparison.
    int32_t target = 116 * U, shown = 100 * U;
    for (int i = 0; i < 10; ++i) {
        gunship_FrameUpdate(remote);
        target += U / 4;
        shown += (target - shown) / 16;
        EXPECT_EQ(target, st(remote)->netTarget[0]);
        EXPECT_EQ(shown, remote->pos[0]);
    }
}

TEST_F(GunshipTest, LandingLightFollowsTheGear) {
    EXPECT_NEAR(1.0f, gunship_LandingLight(g), 1e-4f);
    st()->gear[2] = 0;
    EXPECT_EQ(0.0f, gunship_LandingLight(g));
    // The gear is put back out so that only the held flag can explain the dark light that follows.
    st()->gear[2] = 0xFFFF;
    g->flags |= DCB_HELD;
    EXPECT_EQ(0.0f, gunship_LandingLight(g));
}

TEST_F(GunshipTest, GearRetractsStageByStageAndTheLightGoesDark) {
    frame(0, PILOT_TOGGLE_GEAR);
    EXPECT_FALSE(st()->flags & GS_GEAR_DOWN);
    // Time for three stages of 42 frames each, 126 in all. The gear flag drops at the command
    // itself, but the stage values reach 0 only after these frames.
    for (int i = 0; i < 3 * 42; ++i) frame();
    EXPECT_EQ(0, st()->gear[0]);
    EXPECT_EQ(0, st()->gear[2]);
    EXPECT_STREQ("OCV_GEARUP", gunship_State.lastRadio);
    EXPECT_EQ(0.0f, gunship_LandingLight(g));
}

TEST_F(GunshipTest, OutsidePartsFollowRotorGearStoresAndBay) {
    st()->rotorSpeed = 0;
    st()->flags |= GS_STORES;
    uint64_t m = gunship_OutsideParts(g);
    EXPECT_TRUE(m & (1ull << 14));
    EXPECT_FALSE(m & (1ull << 15));
    EXPECT_TRUE(m & (1ull << 12));
    EXPECT_TRUE(m & (1ull << 10));  // bay usable
    EXPECT_TRUE(m & (1ull << 3));   // gear leg with flag 0x1
    // A turning speed between stopped and full, where parts 14 and 15 are both drawn. Stopped
    // shows 14 without 15, and full speed drops 14 and shows 17.
    st()->rotorSpeed = 0x8000000;
    m = gunship_OutsideParts(g);
    EXPECT_TRUE((m & (1ull << 14)) && (m & (1ull << 15)));
    st()->rotorSpeed = kGunshipRotorFull;
    st()->gear[0] = 0;
    st()->flags &= ~GS_STORES;
    m = gunship_OutsideParts(g);
    EXPECT_FALSE(m & (1ull << 14));
    EXPECT_TRUE(m & (1ull << 17));
    EXPECT_FALSE(m & (1ull << 3));
    EXPECT_FALSE(m & (1ull << 12));
}

TEST_F(GunshipTest, DestroyOnceOnTheHost) {
    int calls = 0;
    // The hook's lambda captures nothing, so it reaches the local counter through this static
    // pointer. It is set again on each run, since the counter of an earlier run is gone.
    static int* s_calls = nullptr;
    s_calls = &calls;
    gunship_State.hooks.sendDestroyed = [](DCB*) { ++*s_calls; };
    world_State.tickCount = 77;
    g->hit_points = 0;
    gunship_AnimateParts(g);
    EXPECT_TRUE(g->flags & DCB_DESTROYED);
    EXPECT_EQ(77, g->death_tick);
    // A second destruction notice for a gunship already destroyed must send nothing and start no
    // further effect.
    gunship_Event(g, OBJ_EVENT_DESTROYED, 0);
    EXPECT_EQ(1, calls);
    EXPECT_EQ(1, gunship_State.effectCalls);  // one destruction effect, at the first destruction only
    EXPECT_STREQ(kGunshipDeathEffect, gunship_State.lastEffect);
}

struct GunshipWaypointNote {
    int32_t path, index;
};
// Filled by the hook, which captures nothing, and emptied before each case so that the size counts
// one decision's notes.
std::vector<GunshipWaypointNote> g_waypointNotes;

TEST_F(GunshipTest, DecisionNotesTheRouteWaypointsThatHoldTheGunship) {
    PersonExt ext{};
    // The order value picks the route: 5 selects markerPaths[5], whose two waypoints are markers 3
    // and 4.
    ext.order_value1 = 5;
    g->person_ext = &ext;
    MarkerPath& route = world_State.markerPaths[5];
    route = MarkerPath{0, 2, {3, 4}};
    DCB& far = dcb_Arrays.markers[4];
    // The second waypoint is kept out of reach, so every note in the cases comes from the first.
    far.pos[0] = 100 * U;
    far.radius = 10 * U;
    gunship_State.hooks.noteWaypoint = [](DCB*, int32_t path, int32_t index) {
        g_waypointNotes.push_back({path, index});
    };
    // The offsets are from the gunship to a waypoint of radius 10 U. At (3, 4) U the distance is 5
    // U, so it is noted. At (9, 9) U each axis is within 10 U but the distance is about 12.7 U, so
    // it is not.
    const struct {
        const char* what;
        uint8_t side;
        int32_t dx, dy;
        size_t notes;
    } cases[] = {
        {"inside the radius", 1, 3 * U, 4 * U, 1}, {"side 2", 2, 0, 0, 1},
        {"side 0 notes nothing", 0, 0, 0, 0},      {"within both axes but not the fast distance", 1, 9 * U, 9 * U, 0},
        {"outside one axis", 2, 11 * U, 0, 0},
    };
    for (const auto& c : cases) {
        g_waypointNotes.clear();
        g->side = c.side;
        DCB& near = dcb_Arrays.markers[3];
        near.pos[0] = g->pos[0] + c.dx;
        near.pos[1] = g->pos[1] + c.dy;
        near.radius = 10 * U;
        gunship_Event(g, OBJ_EVENT_DECIDE, 0);
        ASSERT_EQ(c.notes, g_waypointNotes.size()) << c.what;
        if (c.notes) {
            EXPECT_EQ(5, g_waypointNotes[0].path) << c.what;
            // The index is the place within the route, 0 for its first waypoint, and not the
            // marker number 3.
            EXPECT_EQ(0, g_waypointNotes[0].index) << c.what;
        }
    }
    // The route is a reference into the shared world state, and ext lives on this function's
    // stack, so both are detached before the test returns.
    route = MarkerPath{};
    g->person_ext = nullptr;
}

TEST_F(GunshipNet, TheHostRelaysWithTheSenderAsTheTargetPlayer) {
    uint8_t buf[16] = {};
    int32_t used = 0;
    const struct {
        int32_t kind, size, filter;
    } cases[] = {
        {1, 4, SRF_NOT_TARGET | SRF_IN_GAME | SRF_NOT_HOST},  // a target: to everyone but the sender
        {2, 16, SRF_TARGET},                                  // a loadout: back to the sender alone
        {3, 4, SRF_TARGET},                                   // health: back to the sender alone
    };
    put_u32le(buf, static_cast<uint32_t>(-1));
    put_u16le(buf, static_cast<uint16_t>(-1));
    for (const auto& c : cases) {
        // Replaces the -1 in the first two bytes with 900, which is below the 1000 hit points of a
        // new gunship and so counts as lowering.
        if (c.kind == 3) put_u16le(buf, 900);
        // Clears the filter left by the previous case, so a relay that failed to set its own would
        // be caught.
        server_SetRecipients(0);
        const int32_t relayed = gunshipnet_State.relayed;
        EXPECT_EQ(0, runState(g, OBJNET_APPLY_SERVER, c.kind, buf, c.size, &used, kSender)) << c.kind;
        EXPECT_EQ(relayed + 1, gunshipnet_State.relayed) << c.kind;
        EXPECT_EQ(c.filter, server_RecipientFilter) << c.kind;
        EXPECT_EQ(kSender, server_SendBuffer()->target) << c.kind;
    }
    // The host's own dropped target goes to every player in the game but its own record.
    gunshipnet_Install();
    // Announcing relays to other players, so the game is marked as networked first. There is no
    // sender here, so the expected filter has no SRF_NOT_TARGET.
    netmode_State.networked = 1;
    const int32_t relayed = gunshipnet_State.relayed;
    gunship_State.hooks.announce(g, 1);
    EXPECT_EQ(relayed + 1, gunshipnet_State.relayed);
    EXPECT_EQ(SRF_IN_GAME | SRF_NOT_HOST, server_RecipientFilter);
    server_SetRecipients(0);
}

}  // namespace
