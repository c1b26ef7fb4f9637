// The server frame and the per-player update on a dedicated server over the in-memory driver: the
// set-up stream's order, batches and pacing, the interest ranking and the ten relayed players, and
// the frame's timers (the first once-a-second block, drowning, the dead-too-long punt, a strike,
// the post-game countdown).
#include "server_fixture.h"

#include "../common/units.h"
#include "box_model.h"
#include "client/client_handlers.h"
#include "client/mp_controls.h"
#include "engine/mission_clock.h"
#include "server/objnet.h"
#include "server/server_frame.h"
#include "server/server_handlers.h"
#include "server/server_relay.h"
#include "server/server_win.h"
#include "server/session_start.h"
#include "terrain/env.h"
#include "world/itemdef.h"
#include "world/mission_load.h"

#include <algorithm>
#include <memory>
#include <set>

namespace {

// Indices into the item definition table. They must keep the order of the rows in SfServer::SetUp,
// since each itemdef_Grow() there adds the next index.
enum SfDef { kSfUnused, kSfSoldier, kSfCrate, kSfHut, kSfMarker, kSfDefs };

// Adds a small world to the in-memory server: a handful of item definitions and the object arrays,
// with players tied to persons by inGame(). Tests step the server by whole frames or by a single
// update, then read the result from the player's message queue with take(), from the world events,
// or from the server's own counters.
struct SfServer : MpServer {
    // One solid cube reaching from -U to U on each axis, used as the wall that blocks a line of
    // sight.
    std::unique_ptr<fixtures::BoxModel> box =
        std::make_unique<fixtures::BoxModel>(std::vector<fixtures::BoxVolume>{{VOL_SOLID, {-U, -U, -U}, {U, U, U}}}, 2);

    void SetUp() override {
        MpServer::SetUp();
        // Starts the host again with 20 in place of the base's 8, as one test puts fourteen
        // players in the game beside the host.
        fixtures::mppeer_StartHost(mpFakeDriver(), 20);
        // The table must be empty here, or the grown rows would not land on the indices of SfDef.
        itemdef_FreeAll();
        const struct {
            int32_t id, category;
        } rows[kSfDefs] = {{0, 6}, {10, 3}, {3100, 6}, {2300, ITEM_BUILDING}, {4000, 4}};
        for (const auto& r : rows) {
            ItemDef* d = itemdef_Grow();
            d->id = r.id;
            d->category = r.category;
            d->hp = 10;
        }
        // The soldier definition gets the function that packs a player's state for the network.
        itemdef_Get(kSfSoldier)->netstate = objnet_PlayerState;
        ASSERT_EQ(1, dcb_AllocArrays());
        world_ClearAll();
        server_State.gameOn = 1;
        // Puts the timers back to their start, so that tests can count frames from 1.
        server_ResetFrameTimers();
    }
    void TearDown() override {
        env_State.waterHeight = 0;
        srvwin_State.gameOver = 0;
        // The hooks may point at a lambda of the test that just ran, so they are dropped here.
        srvframe_State.hooks = ServerFrameHooks{};
        missionclock_SetExitCode(0);
        srvmsg_Reset();
        // Objects point at their definitions, so the world is cleared first, then the arrays are
        // freed, and the definitions go last.
        world_ClearAll();
        dcb_FreeArrays();
        itemdef_FreeAll();
        MpServer::TearDown();
    }

    // Sets the index and the pointer of the definition together, as the two must agree. Returns
    // the object, so that a caller can set further fields in the same expression.
    static DCB* place(DCB* o, int32_t def, int32_t x, int32_t y = 0) {
        o->def_index = def;
        o->def = itemdef_Get(def);
        o->radius = 2 * U;
        o->pos[0] = x;
        o->pos[1] = y;
        return o;
    }
    // A network player in the game with person `person` (of the people array).
    ServerPlayer* inGame(uint32_t id, int32_t person, int32_t x, int32_t y = 0, uint8_t side = 1) {
        ServerPlayer* p = add(id, ("p" + std::to_string(id)).c_str());
        DCB* o = place(&dcb_Arrays.people[person], kSfSoldier, x, y);
        o->side = side;
        // The person is complete, side included, before the player's state becomes in game.
        p->person = o;
        server_SetPlayerState(p, SPS_IN_GAME);
        return p;
    }
    // The messages queued on the player's link since the last call, {type, payload}; all of them
    // are then released, as the client's acknowledgement would.
    static std::vector<std::pair<int, std::vector<uint8_t>>> take(ServerPlayer* p) {
        // Reads the link's queue and not the sent packets, so nothing has to be flushed first.
        // Emptying it also gives the paced set-up streams room to go on.
        std::vector<std::pair<int, std::vector<uint8_t>>> out;
        for (MsgNode* n = p->connection.queue.first; n;) {
            // The next pointer and the payload are taken before the release, after which the node
            // may no longer be read.
            MsgNode* next = n->next;
            out.push_back({n->type, std::vector<uint8_t>(n->payload, n->payload + n->length)});
            msg_ReleaseNode(&n);
            n = next;
        }
        return out;
    }
    static std::vector<int> types(const std::vector<std::pair<int, std::vector<uint8_t>>>& messages) {
        std::vector<int> t;
        for (const auto& m : messages) t.push_back(m.first);
        return t;
    }
    static int broadcasts(int type) {
        int n = 0;
        for (int32_t i = 0; i < events_Count(); ++i) {
            const WorldEventRecord* r = events_At(i);
            // The first value of a broadcast event is its message type; each match adds 1.
            n += r->kind == WEV_BROADCAST && r->values[0] == type;
        }
        return n;
    }
};

TEST_F(SfServer, SetupStreamSendsOneStepATickInOrder) {
    ServerPlayer* p = add(7, "joiner");
    // Forgets whatever adding the player queued, so that the first tick shows the stream alone.
    take(p);
    server_SetPlayerState(p, SPS_SETUP_REQUESTED);
    std::vector<std::vector<int>> ticks;
    for (int i = 0; i < 9; ++i) {
        server_UpdatePlayer(p);
        ticks.push_back(types(take(p)));
    }
    // Nine updates: one message in each of the first eight, six of them 0x26, and four together in
    // the last, which also moves the state on.
    const std::vector<std::vector<int>> expected = {
        {0x28}, {0x02}, {0x26}, {0x26}, {0x26}, {0x26}, {0x26}, {0x26}, {0x17, 0x06, 0x63, 0x0c}};
    EXPECT_EQ(expected, ticks);
    EXPECT_EQ(SPS_SETUP_SENT, p->state);
    // The stream is over once the state has changed; a further update queues nothing.
    server_UpdatePlayer(p);
    EXPECT_TRUE(take(p).empty());
}

// A host that publishes its server information names the same mission file in every set-up
// stream: the stream's first message carries it as a bare name a client takes.
TEST_F(SfServer, TheSetupStreamNamesThePublishedMissionFile) {
    const SessionHostValues host{9, 1, 1, 1, 0, "mp", "mp_village.bms", "", "The Village", "hello"};
    // Published before the player's stream starts, because its first message carries this
    // information.
    session_RebuildServerInfo(host);
    ServerPlayer* p = add(7, "joiner");
    take(p);
    server_SetPlayerState(p, SPS_SETUP_REQUESTED);
    server_UpdatePlayer(p);
    const auto sent = take(p);
    ASSERT_EQ(std::vector<int>({0x28}), types(sent));
    WireReader r = wire_Reader(sent[0].second.data(), int(sent[0].second.size()));
    // The title comes ahead of the file name and has to be read to get past it.
    char title[64], file[64];
    wire_GetString(&r, title, sizeof title);
    wire_GetString(&r, file, sizeof file);
    ASSERT_FALSE(r.failed);
    EXPECT_STREQ("mp_village.bms", file);
    EXPECT_TRUE(client_IsBareMissionName(file));
}

TEST_F(SfServer, StalledClientStallsTheStreamAndNothingIsSkipped) {
    ServerPlayer* p = add(7, "joiner");
    take(p);
    server_SetPlayerState(p, SPS_SETUP_REQUESTED);
    // Never acknowledged: after two messages queued the stream waits.
    for (int i = 0; i < 20; ++i) server_UpdatePlayer(p);
    // Twenty updates leave just two messages, since the queue was never emptied.
    EXPECT_EQ(std::vector<int>({0x28, 0x02}), types(take(p)));
    // Once the queue is free the stream goes on with the step after 0x02.
    server_UpdatePlayer(p);
    EXPECT_EQ(std::vector<int>({0x26}), types(take(p)));
}

TEST_F(SfServer, LoadStreamRepeatsTheLastItemAndBatchesMarkers) {
    for (int i = 0; i < 20; ++i) place(&dcb_Arrays.items[i], kSfCrate, i * U);
    for (int i = 0; i < 7; ++i) place(&dcb_Arrays.markers[i], kSfMarker, i * U)->mission_id = 100 + i;
    // The count spans the whole item array, though only the first 20 places are filled; the empty
    // ones must add no messages.
    dcb_Arrays.itemCount = DCB_ITEMS;
    dcb_Arrays.markerCount = 7;
    ServerPlayer* p = add(7, "joiner");
    take(p);
    server_SetPlayerState(p, SPS_LOADED);
    std::vector<std::vector<std::pair<int, std::vector<uint8_t>>>> ticks;
    // The limit of 40 ends the loop even if the state is never reached.
    for (int i = 0; i < 40 && p->state == SPS_LOADED; ++i) {
        server_UpdatePlayer(p);
        ticks.push_back(take(p));
    }
    EXPECT_EQ(SPS_SYNCHRONISED, p->state);
    int itemTicks = 0, items = 0;
    std::vector<std::vector<uint8_t>> markerBatches;
    std::vector<int> order;
    for (const auto& tick : ticks) {
        int itemsThisTick = 0;
        for (const auto& m : tick) {
            // A type is noted only when it differs from the one before, so each run shrinks to one
            // entry and a mixed order would show up as repeats.
            if (order.empty() || order.back() != m.first) order.push_back(m.first);
            itemsThisTick += m.first == 0x08;
            if (m.first == 0x1c) markerBatches.push_back(m.second);
        }
        items += itemsThisTick;
        itemTicks += itemsThisTick > 0;
    }
    EXPECT_EQ(std::vector<int>({0x0b, 0x08, 0x1c, 0x15}), order);
    EXPECT_EQ(3, itemTicks);
    // The 20 crates make 22 messages over three ticks, two of them repeats.
    EXPECT_EQ(22, items);
    ASSERT_EQ(2u, markerBatches.size());
    const std::vector<uint8_t>& last = markerBatches[1];
    ASSERT_EQ(size_t(kMarkerBatchSize), last.size());
    // A batch starts with the index of its first marker and the number it holds, two bytes each.
    // Of seven markers the second batch starts at 5 and holds 2.
    EXPECT_EQ(5, get_u16le(last.data()));
    EXPECT_EQ(2, get_u16le(last.data() + 2));
    // The entry carries the definition's id, 4000, and not its table index.
    EXPECT_EQ(4000, get_u16le(last.data() + 4));
    // The second entry is marker 6, whose mission id was set to 100 + 6; the field lies 24 bytes
    // into the entry.
    EXPECT_EQ(106, get_i32le(last.data() + 4 + kMarkerEntrySize + 24));
    // A batch keeps its full size, with the unused entries zeroed.
    EXPECT_TRUE(std::all_of(last.begin() + 4 + 2 * kMarkerEntrySize, last.end(), [](uint8_t b) { return b == 0; }));
}

TEST_F(SfServer, MarkerBatchRefusesShortBuffersAndStartsPastTheEnd) {
    dcb_Arrays.markerCount = 3;
    uint8_t b[kMarkerBatchSize];
    int32_t taken = -1;
    // One byte too few packs nothing, and taken is still written: it goes from -1 to 0.
    EXPECT_EQ(0, server_PackMarkerBatch(b, kMarkerBatchSize - 1, 0, &taken));
    EXPECT_EQ(0, taken);
    // A start equal to the marker count is allowed and gives a full-size batch with no markers; a
    // negative start is refused.
    EXPECT_EQ(kMarkerBatchSize, server_PackMarkerBatch(b, sizeof b, 3, &taken));
    EXPECT_EQ(0, taken);
    EXPECT_EQ(0, server_PackMarkerBatch(b, sizeof b, -1, &taken));
}

TEST_F(SfServer, WeaponAvailabilityListsNeverAndConditional) {
    int32_t values[kWeaponCount];
    for (int32_t i = 0; i < kWeaponCount; ++i) values[i] = 1;
    values[3] = 0;
    values[41] = 2;
    server_SetWeaponAvailability(values);
    uint8_t b[1 + 2 * kWeaponCount];
    ASSERT_EQ(5, server_PackWeaponAvailability(b, sizeof b));
    // The list is a count and then pairs of weapon index and value, with weapons of value 1 left
    // out. Weapons 3 and 41 make 1 + 2 * 2 = 5 bytes, so the 3-byte buffer below is refused.
    EXPECT_EQ(std::vector<uint8_t>({2, 3, 0, 41, 2}), std::vector<uint8_t>(b, b + 5));
    EXPECT_EQ(0, server_PackWeaponAvailability(b, 3));
    // Null makes no weapon an exception, which leaves just the count byte.
    server_SetWeaponAvailability(nullptr);
    EXPECT_EQ(1, server_PackWeaponAvailability(b, sizeof b));
}

TEST_F(SfServer, InterestOfAnEnemyInViewAndBehindAWall) {
    ServerPlayer* p = inGame(11, 0, 0, 0, 1);
    ServerPlayer* e = inGame(12, 1, 10 * U, 0, 2);
    inGame(13, 2, 900 * U, 900 * U, 1);  // taken by the round robin
    // The wall covers 4 to 6 units along the line from the viewer at 0 to the other player at 10.
    DCB* wall = place(&dcb_Arrays.decorations[0], kSfHut, 5 * U);
    wall->model = &box->node;
    DCB* list[1] = {wall};
    p->person->flags |= DCB_IN_BUILDING;
    e->person->flags |= DCB_IN_BUILDING;
    const struct {
        int32_t neighbours;
        uint8_t side;
        int32_t score;
    } cases[] = {{0, 2, 3564}, {1, 2, 1188}, {0, 1, 2376}};
    for (const auto& c : cases) {
        p->person->neighbours = list;
        // With a count of 0 the wall is not looked at, although the list pointer is set.
        p->person->neighbour_count = c.neighbours;
        e->person->side = c.side;
        // The cursor is set in each round so that the turn falls to the third player; otherwise
        // the round robin could pick this one and hide its real score.
        srvframe_Slot(p)->robinCursor = static_cast<uint8_t>(e->slot);
        server_RankPlayerInterest(p);
        EXPECT_EQ(c.score, srvframe_Slot(e)->interest) << c.neighbours << " " << int(c.side);
    }
    // The list is a local array, so the person must not keep pointing at it after the test.
    p->person->neighbours = nullptr;
    p->person->neighbour_count = 0;
}

TEST_F(SfServer, ForcedAndRequestedPlayersAreAlwaysAmongTheTen) {
    ServerPlayer* p = inGame(30, 0, 0, 0);
    std::vector<ServerPlayer*> others;
    // Ten enemies stand 1 to 10 units away and three stand 2000 away. With two of the far ones
    // forced in, twelve compete for ten places.
    for (int i = 1; i <= 13; ++i) others.push_back(inGame(30 + i, i, (i <= 10 ? i : 2000) * U, 0, 2));
    // The three far ones score 0: one is asked for twice over, one is the round robin's.
    ServerPlayer* asked = others[10];
    ServerPlayer* robin = others[11];
    // The same person is requested twice, to show that a duplicate does not use up a second place.
    p->byteList[0] = p->byteList[1] = static_cast<uint8_t>(dcb_PersonIndex(asked->person));
    p->byteListCount = 2;
    // The round robin moves on by one before it picks, so the cursor is set to the slot before the
    // wanted one.
    srvframe_Slot(p)->robinCursor = static_cast<uint8_t>(robin->slot - 1);
    take(p);
    // Ten relayed players and the player's own state make 11.
    EXPECT_EQ(11, server_SendPlayerStates(p));
    std::set<int> relayed;
    int own = 0;
    for (const auto& m : take(p)) {
        own += m.first == 0x05;
        // The event record names the object by its 0-based index in the block.
        if (m.first == 0x12) relayed.insert(get_i16le(m.second.data()) + 1);
    }
    EXPECT_EQ(1, own);
    EXPECT_EQ(10u, relayed.size());
    EXPECT_TRUE(relayed.count(dcb_PersonIndex(asked->person)));
    EXPECT_TRUE(relayed.count(dcb_PersonIndex(robin->person)));
    // The far player that nobody asked for stays out.
    EXPECT_FALSE(relayed.count(dcb_PersonIndex(others[12]->person)));
    // Requests hold for one sending and are used up by it.
    EXPECT_EQ(0, p->byteListCount);
}

TEST_F(SfServer, FirstFrameRunsTheSecondBlockAndPostsTheListing) {
    frames(1);
    EXPECT_EQ(1, srvframe_State.secondBlocks);
    EXPECT_EQ(1, srvframe_State.listingKeyCount);
    // The block runs on frame 1 and again on frame 63: frames 2 to 62 must leave the counter
    // alone, which makes the period 62 frames.
    frames(61);
    EXPECT_EQ(1, srvframe_State.secondBlocks);
    frames(1);
    EXPECT_EQ(2, srvframe_State.secondBlocks);
    EXPECT_EQ(63, server_State.frameCount);
}

TEST_F(SfServer, DrowningSoundsThenDeath) {
    // The water level is put high above the ground the player stands on, so the breath counter
    // runs from the first frame.
    env_State.waterHeight = 10 * U;
    ServerPlayer* p = inGame(11, 0, 0);
    std::vector<int> soundFrames;
    int deathFrame = 0;
    for (int frame = 1; frame <= 2881 && !deathFrame; ++frame) {
        // Cleared before each frame, so that a sound found below belongs to this very frame.
        events_Clear();
        server_Frame();
        for (int32_t i = 0; i < events_Count(); ++i)
            if (events_At(i)->kind == WEV_SOUND) soundFrames.push_back(frame);
        if (p->person->hit_points < 0) deathFrame = frame;
    }
    // The sounds come 192 frames apart; one more such step after 2688 is 2880, and death follows
    // on the next frame.
    EXPECT_EQ(std::vector<int>({2304, 2496, 2688}), soundFrames);
    EXPECT_EQ(2881, deathFrame);
}

// The marks a shot leaves on its shooter (fired, and not silenced) last until the server's clear:
// on the first frame, then every 744 frames, for people and items alike; other flags stay.
TEST_F(SfServer, ShotMarksClearEvery744Frames) {
    constexpr uint32_t kShot = 0x8000000, kLoud = 0x4000, kKept = 0x80000;
    DCB* person = place(&dcb_Arrays.people[0], kSfSoldier, 0);
    DCB* item = place(&dcb_Arrays.items[0], kSfSoldier, 4 * U);
    // Both counts are set so that the first person and the first item are in use when the server
    // clears the marks.
    dcb_Arrays.peopleCount = dcb_Arrays.itemCount = 1;
    person->flags = item->flags = kShot | kLoud | kKept;
    frames(1);
    EXPECT_EQ(kKept, person->flags);
    EXPECT_EQ(kKept, item->flags);
    person->flags |= kShot | kLoud;
    item->flags |= kShot;
    // The marks were cleared on frame 1; these frames run up to 744 and must keep them, and frame
    // 745 clears again.
    frames(743);
    EXPECT_EQ(kShot | kLoud | kKept, person->flags);
    EXPECT_EQ(kShot | kKept, item->flags);
    frames(1);
    EXPECT_EQ(kKept, person->flags);
    EXPECT_EQ(kKept, item->flags);
}

TEST_F(SfServer, DeadForMoreThan360SecondsIsKickedAndLeftOnceTold) {
    ServerPlayer* p = inGame(11, 0, 0);
    ServerPlayer* other = inGame(12, 1, 5 * U);
    p->person->flags |= DCB_DESTROYED;
    // At 62 frames a second this is exactly 360 seconds, or 22320 frames, and the player is still
    // in; the next frame goes over the limit.
    frames(62 * 360);
    EXPECT_TRUE(p->inUse);
    // Empties the earlier packets, so that the notice found below was sent in the last frame.
    drain(11);
    frames(1);
    // The removal notice went out in the kick's own frame, and the record is free again.
    bool told = false;
    for (const auto& m : drain(11)) told |= m.first == WIRE_REMOVAL_NOTICE && m.second == std::vector<uint8_t>{1};
    EXPECT_TRUE(told);
    EXPECT_FALSE(p->inUse);
    EXPECT_TRUE(other->inUse);
}

TEST_F(SfServer, StrikeFallsWhereRequested1280FramesLater) {
    srvmsg_State.fireMissions[0] = ServerFireMission{0, 40 * U, -7 * U, 1280};
    // The request waits 1280 frames: after 1279 nothing has fallen, and one more brings the
    // strike.
    frames(1279);
    EXPECT_EQ(0, srvframe_State.strikes);
    events_Clear();
    frames(1);
    EXPECT_EQ(1, srvframe_State.strikes);
    ASSERT_EQ(1, broadcasts(0x1d));
    for (int32_t i = 0; i < events_Count(); ++i) {
        const WorldEventRecord* r = events_At(i);
        // The same frame may record other events, so just the strike's broadcast is examined.
        if (r->values[0] != 0x1d) continue;
        EXPECT_EQ(2, r->bytes[0]);
        EXPECT_EQ(200, r->bytes[1]);
    }
}

TEST_F(SfServer, GameOverStopsTheEchoesAndSetsTheExitCode) {
    // Static, so that the hook's lambda can read it without a capture.
    static int32_t cycle = 0;
    srvframe_State.hooks.missionCycle = [] { return cycle; };
    // The exit code is 4 only when the cycle hook answers 1 and the cycle is not stopped; both
    // other combinations give 3.
    const struct { int32_t cycle, stop, code; } cases[] = {{0, 0, 3}, {1, 0, 4}, {1, 1, 3}};
    for (const auto& c : cases) {
        cycle = c.cycle;
        // The operator's console word stops the cycle; the same word again lets it go on.
        if (srvframe_State.stopCycle != c.stop) {
            EXPECT_EQ(1, server_ConsoleCommand("stopcycle"));
        }
        EXPECT_EQ(c.stop, srvframe_State.stopCycle);
        srvframe_State.exitCode = 0;
        missionclock_SetExitCode(0);
        srvwin_State.gameOver = 0;
        // A frame with the game still running ends the last case's countdown, so that each case
        // counts from its own game over.
        frames(1);
        srvwin_State.gameOver = 1;
        events_Clear();
        // The countdown lasts 2790 frames, 45 seconds at 62 a second. Up to the last frame there
        // is no exit code, and neither broadcast type is sent.
        frames(2789);
        EXPECT_EQ(0, srvframe_State.exitCode);
        EXPECT_EQ(0, broadcasts(0x54));
        EXPECT_EQ(0, broadcasts(0x58));
        frames(1);
        EXPECT_EQ(c.code, srvframe_State.exitCode) << c.cycle << c.stop;
        EXPECT_EQ(c.code, mission_ExitCode) << c.cycle << c.stop;  // the mission leaves at its end
    }
}

TEST_F(SfServer, NetDelayIsBoundedAndAnnounced) {
    ServerPlayer* p = inGame(11, 0, 0);
    server_NetDelay = 7;
    // Both values lie just outside 0 to 100 and are refused, which leaves the 7 in place.
    for (int32_t bad : {-1, 101}) server_SetNetDelay(bad);
    EXPECT_EQ(7, server_NetDelay);
    take(p);
    server_SetNetDelay(50);
    EXPECT_EQ(50, server_NetDelay);
    int second = 1;
    const int interval = net_GetConnectionRate(server_State.settings.connectionSpeed, &second);
    // The delay is counted in send intervals of so many frames. With an interval of 1, 50 * 1000 /
    // 62 gives 806ms, as the division drops the fraction.
    const std::string expected = "Delay set to " + std::to_string(50 * interval * 1000 / 62) + "ms";
    bool delay = false, line = false;
    for (const auto& m : take(p)) {
        // The new delay travels as four bytes, lowest first.
        delay |= m.first == 0x16 && m.second == std::vector<uint8_t>{50, 0, 0, 0};
        // Starts at 9, so that a kind of 0 below can only have come from the message.
        uint8_t kind = 9;
        char text[64] = {};
        if (m.first == WIRE_TEXT && wire_ReadText(m.second.data(), int(m.second.size()), &kind, text, sizeof text) == 0)
            line |= kind == 0 && expected == text;
    }
    EXPECT_TRUE(delay);
    EXPECT_TRUE(line) << expected;
    // The delay is a global that the fixture does not restore.
    server_NetDelay = 0;
}

TEST_F(SfServer, NearestEnemySkipsFriendsRobotsAndTheDead) {
    ServerPlayer* p = inGame(11, 0, 0, 0, 1);
    ServerPlayer* friendly = inGame(12, 1, 2 * U, 0, 1);
    ServerPlayer* dead = inGame(13, 2, 3 * U, 0, 2);
    ServerPlayer* robot = inGame(14, 3, 4 * U, 0, 2);
    // Nearer candidates stand at 2, 3 and 4 units, so this player at 9 is found only if all three
    // are passed over.
    ServerPlayer* enemy = inGame(15, 4, 0, -9 * U, 2);
    inGame(16, 5, 9 * U, 1, 2);  // farther by a fraction: the first found wins the whole-unit tie
    dead->person->flags |= DCB_DESTROYED;
    robot->robot = 1;
    EXPECT_EQ(enemy, server_FindNearestEnemy(p));
    EXPECT_EQ(nullptr, server_FindNearestEnemy(nullptr));
    // Without the robot mark the player at 4 units wins, so the mark alone had kept it out.
    robot->robot = 0;
    EXPECT_EQ(robot, server_FindNearestEnemy(p));
    EXPECT_NE(friendly, server_FindNearestEnemy(p));
}

TEST_F(SfServer, RobotsTurnFaceTheNearestEnemyOrLeaveWhenParked) {
    ServerPlayer* enemy = inGame(11, 0, 0, 10 * U, 2);
    ServerPlayer* robot = server_AddRobot();
    ASSERT_NE(nullptr, robot);
    robot->person = place(&dcb_Arrays.people[1], kSfSoldier, 0);
    robot->person->side = 1;
    server_SetPlayerState(robot, SPS_IN_GAME);
    // Mode 1 ignores the enemy and turns by a fixed step, to one side for odd slots and to the
    // other for even ones.
    const int32_t turn = (robot->slot & 1) ? -0x3ffe000 : 0x3ffe000;
    const struct {
        int32_t mode;
        bool enemyNear;
        int32_t yaw, anim;
    } cases[] = {{1, true, turn, 44}, {2, true, 0x40000000, 1}, {3, true, 0x40000000, 36}, {2, false, -0x5ffe000, 1}};
    // The enemy stands along the second axis from the robot, so facing it means a yaw of
    // 0x40000000, a quarter of a full 32-bit turn. In the last case the enemy is 600 units off,
    // too far to be faced, and the robot turns by a step instead.
    for (const auto& c : cases) {
        srvframe_State.robotMode = c.mode;
        enemy->person->pos[1] = c.enemyNear ? 10 * U : 600 * U;
        // Turning steps add to the present yaw, so each case starts from 0.
        robot->person->yaw = 0;
        server_TickRobots();
        EXPECT_EQ(c.yaw, robot->person->yaw) << c.mode << c.enemyNear;
        EXPECT_EQ(c.anim, robot->person->orders) << c.mode << c.enemyNear;
    }
    // A parked robot is removed on its next tick, and its record becomes free.
    robot->parked[1] = 1;
    server_TickRobots();
    EXPECT_FALSE(robot->inUse);
}

TEST_F(SfServer, OpenSessionUsesTheGamePortOrTheDefault) {
    static int ports[2] = {};
    static int openResult = 0;
    // A copy, so that the shared fake driver keeps its own entries; static, because the network
    // layer holds a pointer to it.
    static NetApiDriver sockets = *mpFakeDriver();
    sockets.setPorts = [](int remote, int local) {
        ports[0] = remote;
        ports[1] = local;
        return 0;
    };
    sockets.openTcpip = [](const char*) { return openResult; };
    net_RegisterDriver(NET_DRIVER_SOCKETS, &sockets);
    const struct {
        int32_t kind, gamePort, openResult, result, port;
    } cases[] = {
        {1, 0, 0, 1, kSrvframeDefaultPort}, {2, 4000, 0, 1, 4000}, {4, 0, 1, 0, kSrvframeDefaultPort}, {7, 0, 0, 0, 0}};
    // Game port 0 selects the default port. Kind 4 fails in the driver's open, after the ports
    // were set, while kind 7 is refused before they are touched.
    for (const auto& c : cases) {
        // Zeroed in each round, so that 0 afterwards means setPorts was not called.
        ports[0] = ports[1] = 0;
        openResult = c.openResult;
        srvframe_State.gamePort = c.gamePort;
        EXPECT_EQ(c.result, server_OpenSession(c.kind, nullptr, nullptr, "")) << c.kind;
        EXPECT_EQ(c.port, ports[0]) << c.kind;
        EXPECT_EQ(c.port, ports[1]) << c.kind;
    }
    srvframe_State.gamePort = 0;
}

}  // namespace
