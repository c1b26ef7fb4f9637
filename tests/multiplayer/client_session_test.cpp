// The client's whole-game session messages handed straight to its table (entering the game, the
// personal result, the granted loadout, the mission header), the loadout request, the mission's
// kills, the roster list, the mute bytes and what the score list, kill list and statistics
// display draw.
#include "client/client_session.h"
#include "character/player.h"
#include "client/client.h"
#include "client/client_handlers.h"
#include "client/client_overlays.h"
#include "client/client_roster.h"
#include "client/client_text.h"
#include "client/gameover.h"
#include "client/hud_takeover.h"
#include "client/mp_controls.h"
#include "engine/bytes.h"
#include "engine/mem.h"
#include "engine/text.h"
#include "net/netmode.h"
#include "server/game_info.h"
#include "server/score.h"
#include "server/server.h"
#include "server/server_player.h"
#include "server/server_send.h"
#include "weapons/round.h"
#include "weapons/round_hit.h"
#include "weapons/weapondef.h"
#include "weapons/wpnstate.h"
#include "world/dcb.h"
#include "world/local_person.h"
#include "world/world_state.h"

#include <gtest/gtest.h>

#include "scratch.h"
#include "textbank_writer.h"

#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

// Weapon records set up for one test and put back afterwards.
class ClisessWeapons {
public:
    // Saves the whole record before wiping it, then hands back the live record so a test can
    // change further fields, such as ammoClass, in the same statement. Category and rank together
    // give the place in the weapon block: index 40 in class 3 gets rank 40 % 25 = 15, so the
    // loadout test looks for it in slot 3 * 25 + 15.
    WeaponDef* set(int32_t index, const char* name, int32_t weaponClass, uint32_t classFilter) {
        WeaponDef* d = wpn_GetRecord(index);
        // The copy has to be taken before the record is cleared, or the destructor would put back
        // an empty weapon.
        kept_.emplace_back(index, *d);
        *d = WeaponDef{};
        std::strcpy(d->name, name);
        d->category = weaponClass;
        d->rank = index % 25;
        d->weaponClass = weaponClass;
        d->classFilter = classFilter;
        d->loadoutSelectable = 1;
        d->clipSize = -1;
        d->roundType = -1;
        return d;
    }
    ~ClisessWeapons() {
        // Restores from the last saved to the first, so if one index was set twice the oldest copy
        // is written last and wins.
        for (auto it = kept_.rbegin(); it != kept_.rend(); ++it) *wpn_GetRecord(it->first) = it->second;
    }

private:
    // Pairs of record index and former contents, in the order the records were set.
    std::vector<std::pair<int32_t, WeaponDef>> kept_;
};

// The event callback is a plain function with no object of its own, so its count and last
// parameter live in globals. A test that reads them has to zero the count first.
int32_t g_clisessEvents = 0;
int32_t g_clisessEventParam = 0;
int32_t clisessEvent(DCB*, int32_t event, int32_t param) {
    // Counts event 4 alone and keeps its parameter; other events pass without a trace.
    if (event == 4) ++g_clisessEvents, g_clisessEventParam = param;
    return 0;
}

// Every key the lists draw, its own text.
std::vector<fixtures::TextBankSection> clisessTexts() {
    // Each key stands as its own text, so an expected line such as "125 STRCLI06" shows which key
    // was looked up. MS is the exception: its text is the lower-case "ms" seen in "[40ms]".
    std::vector<std::pair<std::string, std::string>> client, overlays;
    for (const char* k :
         {"STRCLI04", "STRCLI05", "STRCLI06", "STRCLI07", "STRCLI08", "STRCLI09", "STRCLI17", "STRCLI18"})
        client.push_back({k, k});
    client.push_back({"MS", "ms"});
    for (const char* k : {"STROVR_MEDIC", "STROVR_VUDAVO", "STROVR_GUNNER", "STROVR_CQB", "STROVR_UNKNOWN"})
        overlays.push_back({k, k});
    return {{"Client", client}, {"Overlays", overlays}};
}

// Fixture for a pure client in a networked game. It starts from reset client state with four
// player-owned people, the first of them local. Tests pass payloads to the handlers through
// deliver, then read the client's state, its queue of outgoing messages and the texts recorded by
// the overlay.
class ClientSession : public ::testing::Test {
protected:
    testutil::ScratchDir dir;
    void SetUp() override {
        text_Reset();
        ASSERT_TRUE(fixtures::writeTextBank("clisess.bin", clisessTexts()));
        // The loaded bank belongs to the fixture from here on; TearDown frees it before text_Reset
        // runs.
        text_State.gameBank = text_LoadBank("clisess.bin", 4096);
        ASSERT_NE(nullptr, text_State.gameBank);
        client_Reset();
        clitext_Reset();
        clisess_Reset();
        clov_Reset();
        clientgo_Reset();
        client_ClearOutgoing();
        server_SetNetworked(1);
        server_SetHost(0);
        // Starts outside the game, so a test can see the entry message clear this flag.
        client_State.notInGame = 1;
        ASSERT_EQ(1, dcb_AllocArrays());
        dcb_ClearAll();
        // Person numbers begin at 1 while owner slots begin at 0, and sides alternate between 1
        // and 2. For i = 2 this gives person 3, owner slot 2, side 1, name "man2".
        for (int i = 0; i < 4; ++i) {
            DCB* o = dcb_PersonFromIndex(i + 1);
            o->def_index = 1;
            o->hit_points = 100;
            o->flags = DCB_PLAYER_SLOT;
            o->owner_slot = uint8_t(i);
            std::snprintf(o->name, sizeof o->name, "man%d", i);
            o->side = uint8_t(1 + i % 2);
        }
        dcb_Arrays.peopleCount = 4;
        me = dcb_PersonFromIndex(1);
        localperson_State.object = me;
    }
    void TearDown() override {
        // The local person points into the DCB arrays, so the pointer is dropped before those
        // arrays are freed.
        localperson_State.object = nullptr;
        dcb_FreeArrays();
        client_RosterFree();
        clitext_Reset();
        clisess_Reset();
        clientgo_Reset();
        client_ClearOutgoing();
        client_Reset();
        netmode_Reset();
        // The bank must be freed while text_State still holds its pointer, that is, before
        // text_Reset.
        mem_Free(text_State.gameBank);
        text_Reset();
    }
    // Finds the first handler of this type in the client's own table, which ends at an entry with
    // a null name, and calls it directly with no connection behind it. An unknown type fails the
    // test instead of passing unnoticed.
    static void deliver(int type, const std::vector<uint8_t>& b) {
        for (const MsgHandler* h = client_HandlerTable(); h->name; ++h)
            if (h->type == type) return h->handler(nullptr, b.data(), int(b.size()));
        FAIL() << "no handler for " << type;
    }
    // The types of the queued messages in the order they were queued, so a test can check the
    // sequence of replies and not just their presence.
    static std::vector<int> sentTypes() {
        std::vector<int> out;
        for (int i = 0; i < client_OutgoingCount; ++i) out.push_back(client_Outgoing[i].type);
        return out;
    }
    // The texts recorded by the latest list drawing. The tests draw several times in a row and
    // expect each result to hold the new lines alone.
    static std::vector<std::string> drawnTexts() {
        std::vector<std::string> out;
        for (int i = 0; i < clov_State.drawnCount; ++i) out.push_back(clov_State.drawn[i].text);
        return out;
    }
    // Builds the payload that enters the game: tick at 0, position from 4, yaw at 16, thirty pools
    // at 22 to 141, the pair count at 142 and the pairs from 144, four bytes each. A negative
    // count is written as given but gets no room for pairs, which makes a malformed message.
    static std::vector<uint8_t> gameState(int16_t pairs) {
        std::vector<uint8_t> b(144 + 4 * size_t(pairs > 0 ? pairs : 0), 0);
        put_u32le(b.data(), 777);
        put_i32le(b.data() + 4, 5 << 16);
        put_u16le(b.data() + 16, 0x4000);
        // Each pool gets its own value, so a shifted read shows up: the last one, number 29,
        // starts at byte 138 and holds 129.
        for (int c = 0; c < 30; ++c) put_i32le(b.data() + 22 + 4 * c, 100 + c);
        put_u16le(b.data() + 142, uint16_t(pairs));
        return b;
    }
    // The local person: person number 1, owner slot 0, side 1. It is valid from SetUp until the
    // arrays are freed.
    DCB* me = nullptr;
};

TEST_F(ClientSession, EnteringTheGameTakesPoolsAndRepliesInOrder) {
    me->hit_points = 0;  // dead: no position is sent
    deliver(0x0a, gameState(0));
    EXPECT_EQ(0, client_State.notInGame);
    EXPECT_EQ(777u, client_State.enterTick);
    EXPECT_EQ(5 << 16, me->pos[0]);
    // The message carries 16 bits of yaw, which become the upper half of the 32-bit angle: 0x4000
    // arrives as 0x40000000.
    EXPECT_EQ(0x40000000, me->yaw);
    EXPECT_EQ(129, wpn_State.localPools.pools[29]);
    EXPECT_EQ(0, clitext_State.rosterCursor);
    EXPECT_EQ((std::vector<int>{0x28, 0x29, 0x2d, 0x32, 0x22, 0x23}), sentTypes());
    // Alive: the full position goes out before the requests and again after them.
    client_ClearOutgoing();
    me->hit_points = 100;
    deliver(0x0a, gameState(0));
    const std::vector<int> types = sentTypes();
    // The six requests of the dead player's case plus one position message at either end.
    ASSERT_EQ(8u, types.size());
    EXPECT_EQ(0x3e, types.front());
    EXPECT_EQ(0x3e, types.back());
}

TEST_F(ClientSession, CooperativeObjectivesAreNamedMarkersAndBadSlotsAreRefused) {
    client_State.gameType = 2;
    dcb_Arrays.markerCount = 4;
    std::vector<uint8_t> b = gameState(2);
    // Each pair is a marker slot followed by a name: slot 3 named 12, then slot 0 named 7.
    put_u16le(b.data() + 144, 3);
    put_u16le(b.data() + 146, 12);
    put_u16le(b.data() + 148, 0);
    put_u16le(b.data() + 150, 7);
    deliver(0x0a, b);
    ASSERT_EQ(2, client_State.objectiveCount);
    // The client stores an object index, not the marker slot. Markers come after people, items and
    // decorations, so slot 3 is found three places past the sum of those counts.
    EXPECT_EQ(DCB_PEOPLE + DCB_ITEMS + DCB_DECORATIONS + 3, client_State.objectives[0]);
    EXPECT_EQ(7, client_State.objectiveNames[1]);
    // No pairs: the list stays empty.
    deliver(0x0a, gameState(0));
    EXPECT_EQ(0, client_State.objectiveCount);
    // A slot past the markers, a negative count or pairs past the payload: refused, nothing changes.
    struct Case {
        int16_t pairs;
        int16_t slot;
        // Bytes cut from the end of the payload. In the last case the count says two pairs, but
        // taking 4 bytes from 152 leaves 148, room for just one.
        size_t cut;
    } cases[] = {{1, int16_t(DCB_MARKERS), 0}, {1, -1, 0}, {-1, 0, 0}, {2, 0, 4}};
    for (const Case& c : cases) {
        std::vector<uint8_t> bad = gameState(c.pairs);
        if (c.pairs > 0) put_u16le(bad.data() + 144, uint16_t(c.slot));
        bad.resize(bad.size() - c.cut);
        // Read anew for each case, so every malformed message has to raise the counter by exactly
        // one.
        const uint32_t refused = client_State.refused;
        deliver(0x0a, bad);
        EXPECT_EQ(refused + 1, client_State.refused) << c.pairs << " " << c.slot;
    }
}

// A pure client takes the host's game information whole: name, mission, type, size, points and
// limits; a record cut short is refused and leaves the client's copy as it was.
TEST_F(ClientSession, GameInformationFromTheHostIsTakenWhole) {
    GameInfo host{};
    host.valid = 1;
    std::strcpy(host.gameName, "Night Raid");
    std::strcpy(host.mission, "Harbour");
    host.gameType = 7;
    host.maxPlayers = 12;
    // Gives each entry its own value and starts below zero (-5, -2, 1 and so on), so both the
    // order and the sign have to survive packing.
    for (int i = 0; i < kScorePointCount; ++i) host.points[i] = 3 * i - 5;
    host.limitCount = 2;
    host.limits[0] = {7, 3};
    host.limits[1] = {8, 20};
    std::vector<uint8_t> b(512);
    int32_t n = 0;
    ASSERT_EQ(0, score_PackGameInfo(&host, b.data(), int32_t(b.size()), &n));
    // Trims the buffer to the packed length. Without this the later pop_back would remove an
    // unused trailing byte and not a part of the record.
    b.resize(size_t(n));
    // Empties the client's copy first, so the values checked below can only have come from the
    // message.
    score_ClearGameInfo(&gameinfo_State);
    deliver(0x55, b);
    EXPECT_EQ(0u, client_State.refused);
    EXPECT_EQ(1, gameinfo_State.valid);
    EXPECT_STREQ("Night Raid", gameinfo_State.gameName);
    EXPECT_STREQ("Harbour", gameinfo_State.mission);
    EXPECT_EQ(7, gameinfo_State.gameType);
    EXPECT_EQ(12, gameinfo_State.maxPlayers);
    EXPECT_EQ(0, std::memcmp(host.points, gameinfo_State.points, sizeof host.points));
    ASSERT_EQ(2, gameinfo_State.limitCount);
    EXPECT_EQ(8, gameinfo_State.limits[1].kind);
    EXPECT_EQ(20, gameinfo_State.limits[1].value);
    // One missing byte is enough for a refusal, and the name taken from the complete message must
    // still be there.
    b.pop_back();
    deliver(0x55, b);
    EXPECT_EQ(1u, client_State.refused);
    EXPECT_STREQ("Night Raid", gameinfo_State.gameName);
    score_ClearGameInfo(&gameinfo_State);
}

// What a co-operative host sends on entering the game is what its clients list: team 1 gets the
// waypoints of the first group holding a waypoint marked as an objective, named by their ids; the
// client keeps as many as its list holds.
TEST_F(ClientSession, CooperativeClientListsTheHostsObjectives) {
    client_State.gameType = 2;
    struct Marker {
        int16_t group;
        uint8_t marked;
        int32_t id;
    } const markers[] = {{3, 0, 10}, {5, 1, 11}, {4, 1, 12}, {5, 0, 13}, {5, 1, 14}};
    // The first marked waypoint by index is marker 1, in group 5, so that group is chosen although
    // group 4 has a lower number. Marker 3 shares the group but is not marked, which leaves
    // markers 1 and 4 with ids 11 and 14.
    for (int i = 0; i < 5; ++i) {
        DCB& m = dcb_Arrays.markers[i];
        m.def_index = 1;
        m.group = markers[i].group;
        m.mission_bytes[2] = markers[i].marked;
        m.goal_id = markers[i].id;
    }
    dcb_Arrays.markerCount = 5;
    auto host = std::make_unique<ServerPlayer>();
    host->team = 1;
    std::vector<uint8_t> b(1024);
    // The server's own packing function builds the payload, so this checks both ends of the format
    // against each other. The buffer is cut to the returned length because the handler receives
    // the vector's size as the payload size.
    b.resize(size_t(server_PackGameState(b.data(), int(b.size()), host.get())));
    deliver(0x0a, b);
    ASSERT_EQ(2, client_State.objectiveCount);
    EXPECT_EQ(DCB_PEOPLE + DCB_ITEMS + DCB_DECORATIONS + 1, client_State.objectives[0]);
    EXPECT_EQ(DCB_PEOPLE + DCB_ITEMS + DCB_DECORATIONS + 4, client_State.objectives[1]);
    EXPECT_EQ(11, client_State.objectiveNames[0]);
    EXPECT_EQ(14, client_State.objectiveNames[1]);
    // Another team gets none.
    host->team = 2;
    b.assign(1024, 0);
    b.resize(size_t(server_PackGameState(b.data(), int(b.size()), host.get())));
    deliver(0x0a, b);
    EXPECT_EQ(0, client_State.objectiveCount);
    // A group of 200 marked waypoints: 128 are sent, the list keeps its first 31.
    for (int i = 0; i < 200; ++i) {
        DCB& m = dcb_Arrays.markers[i];
        m.def_index = 1;
        m.group = 7;
        m.mission_bytes[2] = 1;
        m.goal_id = 100 + i;
    }
    dcb_Arrays.markerCount = 200;
    host->team = 1;
    b.assign(1024, 0);
    b.resize(size_t(server_PackGameState(b.data(), int(b.size()), host.get())));
    // Byte 142 is the pair count of the packed message, read before delivery to show that the
    // server's limit and the client's smaller one apply separately.
    EXPECT_EQ(128, get_u16le(b.data() + 142));
    const uint32_t refused = client_State.refused;
    deliver(0x0a, b);
    // More objectives than the list holds is not an error: the surplus is dropped and the message
    // still counts as accepted. The last one kept is index 30, whose id is 100 + 30.
    EXPECT_EQ(refused, client_State.refused);
    ASSERT_EQ(31, client_State.objectiveCount);
    EXPECT_EQ(130, client_State.objectiveNames[30]);
}

TEST_F(ClientSession, GameOverKeepsTheResultAndFeedsTheOverlayTable) {
    client_State.notInGame = 0;
    // The winner, two 16-bit scores (10 and 20), a further byte, the row 3, two NUL-terminated
    // texts and the side 2. Thirty 16-bit numbers follow, each equal to its own position, so an
    // expected 17 or 29 tells which entry landed in a field.
    std::vector<uint8_t> b = {2, 10, 0, 20, 0, 1, 3, 'B', 'o', 'b', 0, 'T', 'a', 'g', 0, 2};
    for (int i = 0; i < 30; ++i) b.push_back(uint8_t(i)), b.push_back(0);
    EXPECT_EQ(nullptr, client_GetGameOverTable());
    deliver(0x18, b);
    EXPECT_EQ(1, client_State.missionOver);
    EXPECT_EQ(2, client_State.gameOverWinner);
    EXPECT_EQ(3, client_State.gameOverRow);
    EXPECT_EQ(2, client_State.gameOverSide);
    EXPECT_STREQ("Tag", clisess_State.gameOverSecond);
    EXPECT_EQ(17, clisess_State.gameOverGroupB[0]);
    EXPECT_EQ(29, clisess_State.gameOverLast);
    // Taking the result queues one reply, a 0x2b whose first 16 bits are zero.
    ASSERT_EQ(1, client_OutgoingCount);
    EXPECT_EQ(0x2b, client_Outgoing[0].type);
    EXPECT_EQ(0, get_u16le(client_Outgoing[0].data));
    const GameOverTable* t = client_GetGameOverTable();
    ASSERT_NE(nullptr, t);
    EXPECT_EQ(2, t->winner);
    EXPECT_EQ(20, t->redScore);
    // The overlay table is available as soon as the result arrives, with the scores filled in but
    // no player rows until the statistics come.
    EXPECT_EQ(0, t->statsReceived);
    EXPECT_EQ(0, t->playerCount);
    // The statistics table in one piece: one column, one row, the rows then show.
    const std::vector<uint8_t> table = {2, 10, 0, 20, 0, 1, 4, 1, 1, 6, 'A', 'l', 0, 0, 2, 0, 1,
                                        0, 2,  0, 3,  0, 4, 0, 5, 0, 6, 0,   7,   0, 9, 0, 0};
    // A four-byte header goes before the data; its first byte is the table's length, 33, and the
    // rest are zero. The 9 near the end of the table is the single column's value for player "Al".
    std::vector<uint8_t> piece = {uint8_t(table.size()), 0, 0, 0};
    piece.insert(piece.end(), table.begin(), table.end());
    deliver(0x53, piece);
    t = client_GetGameOverTable();
    EXPECT_EQ(1, t->statsReceived);
    ASSERT_EQ(1, t->playerCount);
    EXPECT_STREQ("Al", t->players[0].name);
    EXPECT_EQ(9, t->players[0].values[0]);
    // The next mission forgets the result.
    client_ResetMission();
    EXPECT_EQ(nullptr, client_GetGameOverTable());
}

TEST_F(ClientSession, LoadoutListsTheKnifeChosenWeaponsTheirFollowersAndTheMedicPack) {
    ClisessWeapons w;
    // loadoutSubclasses = 2 makes the two records after the rifle, 21 and 22, follow it into the
    // list although neither is picked.
    w.set(20, "WPN_T_RIFLE", 1, 0xF)->loadoutSubclasses = 2;
    w.set(21, "WPN_T_LAUNCHER", 1, 0xF);
    w.set(22, "WPN_T_SIGHT", 0, 0xF);
    w.set(30, "WPN_T_PISTOL", 2, 0xF);
    // The ammo class decides which pool receives the grenade's rounds, here pool 7.
    w.set(40, "WPN_T_GRENADE", 3, 0xF)->ammoClass = 7;
    struct Case {
        int32_t charClass;
        // Weapon indices, with 0 for an empty place. The knife comes first without being picked,
        // classes 6 and 10 end with the medic pack while class 5 does not, and a weapon picked
        // twice is listed twice.
        int32_t picks[6];
        std::vector<std::string> names;
    } cases[] = {
        {5,
         {20, 30, 0, 40, 0, 0},
         {"WPN_KNIFE", "WPN_T_RIFLE", "WPN_T_LAUNCHER", "WPN_T_SIGHT", "WPN_T_PISTOL", "WPN_T_GRENADE"}},
        {6, {0, 59, 0, 0, 0, 0}, {"WPN_KNIFE", "WPN_MEDPACK"}},  // 59 names no weapon
        {10, {30, 30, 0, 0, 0, 0}, {"WPN_KNIFE", "WPN_T_PISTOL", "WPN_T_PISTOL", "WPN_MEDPACK"}},
    };
    for (const Case& c : cases) {
        char out[kClientLoadoutWeapons][32];
        // Returns the number of names written; rows of out past that count are not filled in and
        // must not be read.
        const int32_t n = client_BuildLoadoutList(c.charClass, c.picks, out, kClientLoadoutWeapons);
        std::vector<std::string> names(out, out + n);
        EXPECT_EQ(c.names, names) << c.charClass;
    }
    // The message as the server packs it (class, three weapons, the item weapons' rounds, the item
    // weapons): the list becomes the NUL-separated names, the class the session's, the chosen
    // grenade's pool its count. On the host the local person is dressed and armed the same way,
    // and the session's class stays the server's.
    player_State.local.block = &wpn_State.localBlock;
    // The carry limit for pool 7 lies above both counts delivered below, 3 and 2, so they reach
    // the pool as sent.
    wpn_State.maxCarry[7] = 10;
    deliver(0x57, {5, 20, 30, 0, 3, 0, 0, 40, 0, 0});
    const char expected[] = "WPN_KNIFE\0WPN_T_RIFLE\0WPN_T_LAUNCHER\0WPN_T_SIGHT\0WPN_T_PISTOL\0WPN_T_GRENADE\0";
    // sizeof takes in the literal's own terminator, so the comparison also requires the empty name
    // that closes the list.
    EXPECT_EQ(0, std::memcmp(expected, client_State.loadoutNames, sizeof expected));
    EXPECT_EQ(5, server_LocalCharClass);
    EXPECT_EQ(5, me->player_index);
    EXPECT_EQ(3, wpn_State.localPools.pools[7]);
    EXPECT_EQ(wpn_GetRecord(40), wpn_State.localBlock.slots[3 * 25 + 15].def);
    // Repeats the message as host with class 6 and two rounds. The person and pool must change,
    // while server_LocalCharClass must stay at the 5 set by the first message.
    server_SetHost(1);
    deliver(0x57, {6, 20, 30, 0, 2, 0, 0, 40, 0, 0});
    server_SetHost(0);
    player_State.local.block = nullptr;
    EXPECT_EQ(5, server_LocalCharClass) << "the host keeps the server's class";
    EXPECT_EQ(6, me->player_index);
    EXPECT_EQ(2, wpn_State.localPools.pools[7]);
    // The carry limit, the class and the block pointer are globals that TearDown does not put back
    // itself, so the test does it here.
    wpn_State.maxCarry[7] = 0;
    localplayer_SetCharClass(0);
}

TEST_F(ClientSession, LoadoutRequestKeepsTheFirstOfEachClassAndThreeItems) {
    ClisessWeapons w;
    w.set(20, "WPN_T_RIFLE", 1, 0x1);
    w.set(21, "WPN_T_RIFLE2", 1, 0x1);
    w.set(22, "WPN_T_MEDIC_SMG", 1, 0x2);  // not for class 5
    w.set(30, "WPN_T_PISTOL", 2, 0xF);
    // Known by name but not selectable, so the request has to pass over it, just as it passes over
    // the unknown "NOPE".
    w.set(31, "WPN_T_KNIFE2", 0, 0xF)->loadoutSelectable = 0;
    // Four weapons of the item class for three places, so the last one must be left out.
    for (int i = 0; i < 4; ++i) w.set(40 + i, ("WPN_T_ITEM" + std::to_string(i)).c_str(), 3, 0xF);
    const char names[] =
        "WPN_T_MEDIC_SMG\0WPN_T_RIFLE\0WPN_T_RIFLE2\0NOPE\0WPN_T_KNIFE2\0WPN_T_PISTOL\0"
        "WPN_T_ITEM0\0WPN_T_ITEM1\0WPN_T_ITEM2\0WPN_T_ITEM3\0";
    localplayer_SetCharClass(9);
    // The return value counts the accepted names: rifle, pistol and three items make 5. The
    // medic's weapon fails the class filter, and RIFLE2 comes second in a class already filled by
    // RIFLE, so the order of names decides which weapon is sent.
    EXPECT_EQ(5, client_RequestLoadout(9, names, int32_t(sizeof names)));
    ASSERT_EQ(1, client_OutgoingCount);
    const ClientMessage& m = client_Outgoing[0];
    EXPECT_EQ(0x2f, m.type);
    EXPECT_EQ((std::vector<uint8_t>{9, 20, 30, 0, 40, 41, 42, 5, 5, 5}), std::vector<uint8_t>(m.data, m.data + m.size));
    // A list without its final NUL stops at the capacity.
    client_ClearOutgoing();
    // With a capacity of 5 the name is read as "WPN_T", which matches no weapon. The request is
    // queued all the same, with 0 in the first weapon byte.
    EXPECT_EQ(0, client_RequestLoadout(9, "WPN_T_RIFLE", 5));
    EXPECT_EQ(0, client_Outgoing[0].data[1]);
    localplayer_SetCharClass(0);
}

TEST_F(ClientSession, KillObjectZeroesHitPointsAndSignalsOnlyTheLiving) {
    // Object index 2 in the calls below is person number 3, because person numbers start at 1.
    DCB* o = dcb_PersonFromIndex(3);
    o->event = clisessEvent;
    g_clisessEvents = 0;
    EXPECT_EQ(0, client_KillObject(2, 5, 99));
    EXPECT_EQ(0, o->hit_points);
    EXPECT_EQ(1, g_clisessEvents);
    EXPECT_EQ(99, g_clisessEventParam);
    EXPECT_EQ(5, round_GetHitInfo()->killZoneType);
    // A second kill on a destroyed object still returns 0 as success, but the event count has to
    // stay at 1.
    o->flags |= DCB_DESTROYED;
    EXPECT_EQ(0, client_KillObject(2, 6, 1));
    EXPECT_EQ(1, g_clisessEvents);
    // Both ends of the index range: -1 lies just below it and DCB_TOTAL just past the last object.
    EXPECT_EQ(-1, client_KillObject(-1, 0, 0));
    EXPECT_EQ(-1, client_KillObject(DCB_TOTAL, 0, 0));
    // The hit information is shared between calls, so the zone type is cleared before another test
    // can read it.
    round_GetHitInfo()->killZoneType = 0;
}

TEST_F(ClientSession, RosterListsStayInSlotOrderAndTextsAreCut) {
    // Asks for 60 entries, a name size of 0 and a second text size of 4. The count comes out as
    // kRosterMax and the name size is raised to 1, leaving room for a terminator.
    Roster* list = client_RosterCreate(60, 0, 4, 16);
    ASSERT_NE(nullptr, list);
    EXPECT_EQ(kRosterMax, list->count);
    EXPECT_EQ(1, list->nameSize);
    // Hands the list to the client's roster state, through which client_RosterFree releases it at
    // the end of the test.
    clroster_State.list = list;
    EXPECT_EQ(nullptr, client_RosterGet(list, 3));
    // Slot 3 is added before slot 1, yet slot 1 must head the list: entries are linked by slot and
    // not by time of arrival.
    RosterEntry* e3 = client_RosterAdd(list, 3);
    RosterEntry* e1 = client_RosterAdd(list, 1);
    ASSERT_TRUE(e1 && e3);
    EXPECT_EQ(e1, list->inUse.first);
    EXPECT_EQ(e3, list->inUse.last);
    EXPECT_EQ(kRosterMax - 2, list->free.count);
    client_RosterSetSecond(e3, "LONGTAG");
    // The size of 4 includes the terminator, so three characters of "LONGTAG" remain.
    EXPECT_STREQ("LON", e3->second);
    client_RosterSetPersonIndex(e3, 7);
    EXPECT_EQ(e3, client_RosterFindByIndex(list, 7));
    e3->ping = 5;
    EXPECT_EQ(e3, client_RosterAdd(list, 3));  // already in use: unchanged
    EXPECT_EQ(5, e3->ping);
    client_RosterRelease(e3);
    EXPECT_EQ(1, list->inUse.count);
    EXPECT_EQ(nullptr, client_RosterAdd(list, kRosterMax));
    EXPECT_EQ(nullptr, client_RosterGet(list, -1));
    client_RosterFree();
    // Without a roster the roster messages do nothing.
    deliver(0x43, {1, 0x01, 0, 'X', 0});
    EXPECT_EQ(0u, client_State.refused);
}

TEST_F(ClientSession, MuteBytesFollowTheOwningSlot) {
    // The value 3 sets both low bits, so the chat query and the marker query each find this slot
    // muted.
    client_State.mute[2] = 3;
    const DCB* p = dcb_PersonFromIndex(3);  // owner slot 2
    EXPECT_EQ(1, client_IsChatMuted(p));
    EXPECT_EQ(1, client_IsMarkerMuted(p));
    DCB* robot = dcb_PersonFromIndex(4);
    // Gives the robot the muted owner slot but no player-slot flag. The mute byte must not apply
    // to it, as the slot number means nothing without that flag.
    robot->flags = 0;
    robot->owner_slot = 2;
    EXPECT_EQ(0, client_IsChatMuted(robot));
    EXPECT_EQ(0, client_IsChatMuted(nullptr));
    client_ClearMute(p);
    EXPECT_EQ(0, client_IsMarkerMuted(p));
}

// The kill list of a team game: columns by side, 17 lines a page, the class of the local side and
// the ping; four teams alternate every 128 frames.
TEST_F(ClientSession, KillListPagesColumnsAndTeamAlternation) {
    client_State.gameType = 1;
    client_State.rosterSize = 51;
    ASSERT_EQ(0, client_RosterReset());
    ClitextState& s = clitext_State;
    s.scoreCount = 40;
    for (int i = 0; i < 40; ++i) {
        ScoreListEntry& e = s.scores[i];
        std::snprintf(e.name, sizeof e.name, "p%d", i);
        e.slot = i;
        // The first four entries refer to the people set up by the fixture; the rest point at
        // index 200, outside those four.
        e.personIndex = i < 4 ? i : 200;
        RosterEntry* r = client_RosterAdd(client_Roster(), i);
        // Entries 0 to 35 are on the local person's side 1, enough for a second page, and 36 to 39
        // are on side 3 for the four-team part.
        r->side = uint8_t(i < 36 ? 1 : 3);
    }
    // Player index 6 is drawn as STROVR_MEDIC. Entry 0 gets both a person and a ping, so its line
    // shows class and "[40ms]", while p17 has neither and reads STROVR_UNKNOWN with no ping.
    dcb_PersonFromIndex(1)->player_index = 6;
    client_RosterFindByIndex(client_Roster(), 0)->person = dcb_PersonFromIndex(1);
    client_RosterFindByIndex(client_Roster(), 0)->ping = 40;
    client_PlayerListColumn = 0;
    client_DrawKillList(nullptr);
    std::vector<std::string> t = drawnTexts();
    ASSERT_EQ(19u, t.size());  // header + entries 0..17 of side 1
    EXPECT_EQ("01 #00 p0 (STROVR_MEDIC) [40ms]", t[1]);
    EXPECT_EQ("18 #17 p17 (STROVR_UNKNOWN)", t.back());
    // Rows are 28 apart: the first is at 160 and the eighteenth at 160 + 17 * 28 = 636.
    EXPECT_EQ(636, clov_State.drawn[18].y);
    client_PlayerListColumn = 1;
    client_DrawKillList(nullptr);
    t = drawnTexts();
    ASSERT_EQ(19u, t.size());  // entries 17..34
    // A page advances by 17 but draws 18 entries, so p17 closes the first page and opens the
    // second.
    EXPECT_EQ("18 #17 p17 (STROVR_UNKNOWN)", t[1]);
    EXPECT_EQ(160, clov_State.drawn[1].y);
    // Four teams: bit 7 of the frame count shows sides 3 and 4.
    client_PlayerListColumn = 0;
    s.teamCount = 4;
    client_State.frameCount = 0x80;
    client_DrawKillList(nullptr);
    t = drawnTexts();
    // The header and the four players of side 3. Numbering starts again at 01, and no class is
    // shown because this is not the local side.
    ASSERT_EQ(5u, t.size());
    EXPECT_EQ("01 #36 p36", t[1]);
    EXPECT_EQ(0xFFFFFF00u, clov_State.drawn[1].colour);
}

TEST_F(ClientSession, ScoreListByGameType) {
    ClitextState& s = clitext_State;
    s.scoreCount = 10;
    for (int i = 0; i < 10; ++i) {
        std::snprintf(s.scores[i].name, sizeof s.scores[i].name, "p%d", i);
        s.scores[i].valueA = 100 - i;
        s.scores[i].personIndex = i == 9 ? 0 : 50 + i;  // the local person is tenth
    }
    s.teamCount = 2;
    // Team records are indexed by team number, so these are teams 1 and 2. The scores 5 and 125
    // tell plain numbers from times: as minutes and seconds they read 0:05 and 2:05.
    s.teams[1] = ScoreTeamRecord{5, 0, 2, 0};
    s.teams[2] = ScoreTeamRecord{125, 0, 0, 1};
    struct Case {
        int32_t type;
        uint8_t flags;
        std::vector<std::string> lines;
    } cases[] = {
        {1, 0, {"STRCLI04 10", "  5 STRCLI05", "125 STRCLI06"}},
        {3, 0, {"STRCLI04 10", " 0:05 STRCLI05", " 2:05 STRCLI06 (1)"}},
        {7, 0, {"STRCLI04 10", "5 STRCLI07 0)", "125 STRCLI08 2)"}},
        {6, 0, {"STRCLI04 10", "125 STRCLI08 2)"}},
    };
    for (const Case& c : cases) {
        client_State.gameType = c.type;
        s.listFlags = c.flags;
        client_DrawScoreList(nullptr);
        EXPECT_EQ(c.lines, drawnTexts()) << c.type;
    }
    // Deathmatch: eight lines and then the local person's; minutes with list flag bit 1.
    client_State.gameType = 0;
    s.listFlags = 2;
    client_DrawScoreList(nullptr);
    std::vector<std::string> t = drawnTexts();
    // The header, eight leaders and the local person, who is tenth and would otherwise be missing.
    // The values 100 and 91 are drawn as 1:40 and 1:31.
    ASSERT_EQ(10u, t.size());
    EXPECT_EQ(" 1:40 p0", t[1]);
    EXPECT_EQ(" 1:31 p9", t[9]);
    // The local person's line takes the next row, the ninth, 15 below the eighth, with no gap for
    // the player skipped.
    EXPECT_EQ(395 + 8 * 15, clov_State.drawn[9].y);
    // The side flags of attack and defend follow the teams' objectives.
    client_State.gameType = 6;
    EXPECT_EQ(1u, client_GetSideFlags());
}

TEST_F(ClientSession, StatsDumpAndHistoryLines) {
    ClitextState& s = clitext_State;
    s.hasStats = 1;
    s.stats.number = 4;
    std::strcpy(s.stats.name, "Bob");
    // Each value is its index plus 10, so the number in a line tells which value it came from: #14
    // is index 4 and #16 is index 6.
    for (int i = 0; i < 15; ++i) s.stats.values[i] = 10 + i;
    s.stats.hasTeam = 1;
    s.stats.team = 7;
    s.historyCount = 0;
    client_DrawStats(nullptr);
    std::vector<std::string> t = drawnTexts();
    // Three opening lines, 13 labelled values out of the 15, the team line and 15 history lines,
    // which are drawn even though historyCount is 0.
    ASSERT_EQ(3u + 13u + 1u + 15u, t.size());
    EXPECT_EQ("player #: 4", t[0]);
    EXPECT_EQ("name: \"Bob\"", t[1]);
    EXPECT_EQ("# enemy kills: #14", t[7]);
    EXPECT_EQ("# secs in zone: #16", t[8]);  // the sixth value has no label
    EXPECT_EQ("Team: <7>", t[16]);
    EXPECT_EQ(380, clov_State.drawn[16].y);
}

}  // namespace

namespace {

TEST_F(ClientSession, OverlayModeCyclesAndListsDrawOnlyWhileTheGameRuns) {
    client_PlayerListPage = CLIENT_OVERLAY_SCORES;
    // Starts on the second page so that the return to page 0 on changing the mode can be seen.
    client_PlayerListColumn = 1;
    client_CycleOverlayMode();  // scores -> kill list, on its first page
    EXPECT_EQ(CLIENT_OVERLAY_KILLS, client_PlayerListPage);
    EXPECT_EQ(0, client_PlayerListColumn);
    // Pages wrap in both directions. There are two of them, so one step back from page 0 gives
    // page 1 and one step forward from there gives 0 again.
    client_TurnKillListPage(-1);  // below the first page: the last
    EXPECT_EQ(1, client_PlayerListColumn);
    client_TurnKillListPage(1);
    EXPECT_EQ(0, client_PlayerListColumn);
    EXPECT_EQ(1, client_DrawOverlayLists(nullptr));
    EXPECT_EQ(1, clov_State.boxes);  // the kill list's panel
    client_CycleOverlayMode();
    EXPECT_EQ(0, client_DrawOverlayLists(nullptr));  // mode none
    client_CycleOverlayMode();
    EXPECT_EQ(CLIENT_OVERLAY_SCORES, client_PlayerListPage);
    EXPECT_EQ(1, client_DrawOverlayLists(nullptr));
    client_State.missionOver = 1;
    EXPECT_EQ(0, client_DrawOverlayLists(nullptr));
    // Cleared again so that the next check depends on the networked flag alone.
    client_State.missionOver = 0;
    server_SetNetworked(0);
    EXPECT_EQ(0, client_DrawOverlayLists(nullptr));
    // The page and column are globals the fixture does not set, so they go back to zero for later
    // tests.
    client_PlayerListPage = client_PlayerListColumn = 0;
}

}  // namespace
