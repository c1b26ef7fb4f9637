// The host's identity check of joining players, its system event reports, the single-play tally,
// the respawn's placement and hooks, and the server messages the client reads back: dialog cues,
// the roster timer list and the game-over statistics.
#include "server_fixture.h"

#include "character/player.h"
#include "client/client_handlers.h"
#include "client/client_roster.h"
#include "client/client_session.h"
#include "client/client_text.h"
#include "client/client_words.h"
#include "client/gameover.h"
#include "client/mp_frame.h"
#include "net/ban.h"
#include "online_service.h"
#include "server/score.h"
#include "server/server_fire.h"
#include "server/server_ident.h"
#include "server/server_tally.h"
#include "server/server_win.h"
#include "weapons/wpnplayer.h"
#include "world/itemdef.h"

#include <string>
#include <vector>

namespace {

// One whole unit in 16.16 fixed point, 1 << 16.
constexpr int32_t kWordsUnit = 65536;

// Fixture for tests that play host and client in one process: a message built by the server code
// is handed as bytes straight to the client's handler, with server_SetHost choosing the side that
// acts. It adds the tally, text, session and word state to the base server and clears them around
// each test.
class ServerWordsTest : public MpServer {
protected:
    void SetUp() override {
        MpServer::SetUp();
        ASSERT_EQ(1, dcb_AllocArrays());
        dcb_ClearAll();
        srvtally_Reset();
        srvwin_Reset();
        clitext_Reset();
        clisess_Reset();
        cliwords_Reset();
        // Later results come from these values: a score of 10 gives the points per hit, and a mana
        // of 40 is what a respawned person's meter2 returns to.
        def_ = ItemDef{};
        def_.hp = 100;
        def_.mana = 40;
        def_.score = 10;
    }
    void TearDown() override {
        // srvtally_Reset leaves the hooks installed, as the tally test relies on, so they are
        // emptied separately; otherwise a later test would still call this one's lambdas.
        srvtally_State.hooks = ServerTallyHooks{};
        srvtally_Reset();
        srvspawn_State.hooks = ServerSpawnHooks{};
        cliwords_State.hooks = ClientWordHooks{};
        cliwords_Reset();
        clitext_Reset();
        clisess_Reset();
        srvwin_Reset();
        server_GameState = 0;
        srvchk_State.eventHook = nullptr;
        // The ban test adds an id to this list, so the list goes with the test.
        ban_ListDestroy(&ban_State.serverList);
        player_Reset();
        server_Difficulty = 0;
        dcb_FreeArrays();
        MpServer::TearDown();
    }
    // Prepares the person at a zero-based index; dcb_PersonFromIndex counts from 1, hence index +
    // 1. peopleCount is raised to cover the person and is not lowered: index 6 makes it at least
    // 7. Calling it again for the same index sets the side anew and leaves fields such as the
    // flags alone.
    DCB* person(int32_t index, uint8_t side) {
        DCB* o = dcb_PersonFromIndex(index + 1);
        o->def_index = 1;
        o->def = &def_;
        o->side = side;
        if (dcb_Arrays.peopleCount <= index) dcb_Arrays.peopleCount = index + 1;
        return o;
    }
    // Joins a player and gives it a person. The id and the person index are independent here, so a
    // mix-up of the two shows in the tests.
    ServerPlayer* inGame(uint32_t id, int32_t index, uint8_t team) {
        ServerPlayer* p = add(id, ("w" + std::to_string(id)).c_str());
        server_SetPlayerState(p, SPS_IN_GAME);
        p->team = team;
        p->person = person(index, team);
        p->person->flags |= DCB_PLAYER_SLOT;
        return p;
    }
    ItemDef def_{};
};

TEST_F(ServerWordsTest, FindKeyValue) {
    // The length is given because the text holds zeros inside. 32 bytes include the literal's own
    // final zero, so "cut" is a properly ended key with no value after it.
    const std::string list("name\0Al\0PUBPCID\0ABCD\0empty\0\0cut", 32);
    const auto* bytes = reinterpret_cast<const uint8_t*>(list.data());
    struct Case {
        const char* key;
        int32_t size;
        int32_t found;
        const char* value;
    };
    const Case cases[] = {
        {"pubpcid", 16, 1, "ABCD"},  // any case
        {"PUBPCID", 3, 1, "AB"},     // cut to the buffer
        {"empty", 16, 1, ""},        //
        {"cut", 16, 0, ""},          // a key without a value at the end of the list
        {"Al", 16, 0, ""},           // values are not keys
        {"nothing", 16, 0, ""},
    };
    for (const Case& c : cases) {
        // The buffer starts with other text, so the empty results show that a failed search also
        // clears it.
        char value[16] = "junk";
        EXPECT_EQ(c.found, server_FindKeyValue(bytes, int32_t(list.size()), c.key, value, c.size)) << c.key;
        EXPECT_STREQ(c.value, value) << c.key;
    }
    char value[8];
    EXPECT_EQ(0, server_FindKeyValue(nullptr, 10, "name", value, sizeof value));
    EXPECT_EQ(0, server_FindKeyValue(bytes, 7, "name", value, sizeof value));  // "Al" not ended
}

TEST_F(ServerWordsTest, OnlineIdIsVerifiedUnderTheIssuedKeysAndTheBanList) {
    // These two settings together switch the identity check on; the end of the test turns the
    // login setting off again.
    server_State.settings.connectionType = 1;
    server_State.settings.onlineLogin = 1;
    // Keys sit in two separate slots, so the check has to look beyond the first to accept an id
    // issued under the other.
    server_State.pcidKeys[0] = 0x1234567;
    server_State.pcidKeys[3] = 0x1777777;
    // The started server holds its ban list; the operator bans one id.
    ASSERT_NE(nullptr, ban_State.serverList);
    ban_ListAdd(ban_State.serverList, "BADGUY", "someone");
    // Builds join data in the key, zero, value, zero form the server searches. The explicit length
    // of 8 keeps the zero after the key.
    auto extra = [](const std::string& value) { return std::string("PUBPCID\0", 8) + value + std::string(1, '\0'); };
    struct Case {
        std::string data;
        int32_t result;
        const char* id;
    };
    // A banned id is still stored with the player, since it was issued properly; an invalid one
    // leaves the stored id empty.
    const Case cases[] = {
        {extra(svc_IssuePubPcid("PLAYER7", 0x1777777)), SERVER_LOGIN_NONE, "PLAYER7"},
        {extra(svc_IssuePubPcid("BADGUY", 0x1234567)), SERVER_LOGIN_BANNED, "BADGUY"},
        {extra(svc_IssuePubPcid("PLAYER7", 0x1555555)), SERVER_LOGIN_INVALID, ""},  // a key never issued
        {extra("ABCDABCD"), SERVER_LOGIN_INVALID, ""},                              // four bytes
        {extra("XYZ"), SERVER_LOGIN_INVALID, ""},
        {std::string("OTHER\0x\0", 8), SERVER_LOGIN_INVALID, ""},
        {std::string(), SERVER_LOGIN_INVALID, ""},
    };
    // One player goes through the whole table, so an id left over from the accepted or banned
    // cases would show in the invalid ones that follow.
    ServerPlayer* p = add(9, "joiner");
    for (const Case& c : cases) {
        const auto* data = reinterpret_cast<const uint8_t*>(c.data.data());
        EXPECT_EQ(c.result, server_CheckOnlineId(p, data, int32_t(c.data.size()))) << c.id;
        EXPECT_EQ(c.result, p->loginResult);
        EXPECT_STREQ(c.id, p->onlineId);
    }
    // Without the login setting nothing is checked and the id is cleared.
    server_State.settings.onlineLogin = 0;
    const std::string good = extra(svc_IssuePubPcid("PLAYER7", 0x1777777));
    EXPECT_EQ(SERVER_LOGIN_NONE,
              server_CheckOnlineId(p, reinterpret_cast<const uint8_t*>(good.data()), int32_t(good.size())));
    EXPECT_STREQ("", p->onlineId);
}

// File scope lets the hook, a lambda without captures, reach it.
std::vector<std::vector<uint8_t>> g_wordsEvents;

TEST_F(ServerWordsTest, PuntsReachTheSystemEventHookWithThePlayersHandle) {
    ServerPlayer* p = add(3, "cheat");
    // A number unlike the others in the test, so it can be recognised in the record.
    p->eventHook = 77;
    EXPECT_EQ(-1, server_SystemEvent(p, 29));  // no hook installed
    g_wordsEvents.clear();
    srvchk_State.eventHook = [](const uint8_t* record, int32_t size) {
        // The bytes are copied so that they can be examined after the hook has returned.
        g_wordsEvents.emplace_back(record, record + size);
        return 0;
    };
    EXPECT_EQ(0, server_SystemEvent(p, 29));
    EXPECT_EQ(-1, server_SystemEvent(server_GetPlayer(0), 21));  // never for the host's own record
    // Three reports were made and one arrived: the first had no hook and the last was for the
    // host's own record.
    ASSERT_EQ(1u, g_wordsEvents.size());
    EXPECT_EQ(44u, g_wordsEvents[0].size());
    // The player's handle is at byte 4 and the event number at byte 8, both 32 bits with the low
    // byte first.
    EXPECT_EQ(77u, get_u32le(&g_wordsEvents[0][4]));
    EXPECT_EQ(29u, get_u32le(&g_wordsEvents[0][8]));
}

std::string g_wordsShown;
int g_wordsEnded = 0;

TEST_F(ServerWordsTest, SinglePlayTallyAndBerserk) {
    // The tally is kept in single play only, so networking is off until the last part of the test.
    server_SetNetworked(0);
    srvtally_State.hooks.showMessage = [](const char* text) { g_wordsShown = text ? text : "?"; };
    srvtally_State.hooks.setEndMessage = [](const char*, int32_t) { ++g_wordsEnded; };
    struct Case {
        uint8_t side;
        int32_t hitsBefore;  // hits that leave the mission running
    };
    // Civilians take nine hits, friends one; the next ends the mission.
    const Case cases[] = {{0, 9}, {1, 1}};
    for (const Case& c : cases) {
        // Both cases start from zero hits and a running game; the hooks set above stay in place
        // through the resets.
        srvtally_Reset();
        srvwin_Reset();
        g_wordsShown = "";
        g_wordsEnded = 0;
        DCB* shooter = person(0, 1);
        // The shooter is on side 1, so a target on side 0 is a civilian and one on side 1 a
        // friend.
        DCB* target = person(1, c.side);
        for (int i = 0; i < c.hitsBefore; ++i) server_TallyPlayerHit(shooter, target, 1.0f);
        EXPECT_EQ(0, srvtally_State.berserk) << int(c.side);
        EXPECT_EQ(0, srvwin_State.gameOver);
        // This is the hit that passes the allowance, the tenth for a civilian and the second for a
        // friend. It sets berserk and ends the mission with winner 2, the defeat.
        server_TallyPlayerHit(shooter, target, 1.0f);
        EXPECT_EQ(1, srvtally_State.berserk);
        EXPECT_EQ(1, srvwin_State.missionsPlayed);
        EXPECT_EQ(2, srvwin_State.winner);
        EXPECT_EQ(1, g_wordsEnded);
        const int32_t points = c.side == 0 ? srvtally_State.civilianPoints : srvtally_State.friendlyPoints;
        // The ending hit costs points as well: ten civilian hits make -100, two friendly hits -20.
        EXPECT_EQ(-10 * (c.hitsBefore + 1), points);
    }
    // Enemies by kind; a plain hit on a head-shot victim counts double; hard play x 3/2.
    srvtally_Reset();
    server_Difficulty = 1;
    DCB* enemy = person(2, 2);
    // This flag makes the hit count double: 10 points become 20, and the 3/2 of difficulty 1 makes
    // them 30.
    enemy->flags |= 0x8000;
    server_TallyPlayerHit(person(0, 1), enemy, 1.0f);
    EXPECT_EQ(1, srvtally_State.enemyHits[2]);
    EXPECT_EQ(30, srvtally_State.enemyPoints[2]);
    server_TallyScriptPoints(100);
    server_Difficulty = -1;
    server_TallyScriptPoints(100);
    EXPECT_EQ(2, srvtally_State.scriptAwards);
    // 100 script points become 150 at difficulty 1 and 75 at -1, together 225.
    EXPECT_EQ(225, srvtally_State.scriptPoints);
    // A networked game keeps no tally.
    server_SetNetworked(1);
    server_TallyScriptPoints(100);
    server_TallyPlayerHit(person(0, 1), enemy, 1.0f);
    EXPECT_EQ(2, srvtally_State.scriptAwards);
    EXPECT_EQ(1, srvtally_State.enemyHits[2]);
}

std::string g_wordsDialog;

TEST_F(ServerWordsTest, DialogCueReachesAClientAsItsLine) {
    inGame(5, 1, 1);
    events_Clear();
    server_SendDialogCue("DLG_INTRO", 3);
    // The cue is the newest entry of the event log; an empty log gives null and stops the test at
    // the next line.
    const WorldEventRecord* r = events_Count() > 0 ? events_At(events_Count() - 1) : nullptr;
    ASSERT_NE(nullptr, r);
    ASSERT_EQ(0x24, r->values[0]);
    const std::vector<uint8_t> payload(r->bytes, r->bytes + r->length);
    // The name with its zero, then the line number 3 in two bytes, low byte first.
    EXPECT_EQ(std::vector<uint8_t>({'D', 'L', 'G', '_', 'I', 'N', 'T', 'R', 'O', 0, 3, 0}), payload);

    cliwords_State.hooks.playDialog = [](int32_t, const char* name, int32_t line) {
        g_wordsDialog = std::string(name) + "/" + std::to_string(line);
        return 1;
    };
    g_wordsDialog.clear();
    client_OnDialog(nullptr, payload.data(), int(payload.size()));
    EXPECT_EQ("", g_wordsDialog);  // the host plays its own dialogs
    // From here the process acts as a client, so the same bytes that were ignored a moment ago are
    // played.
    server_SetHost(0);
    client_OnDialog(nullptr, payload.data(), int(payload.size()));
    EXPECT_EQ("DLG_INTRO/3", g_wordsDialog);
    g_wordsDialog.clear();
    const uint32_t refused = client_State.refused;
    // Ten bytes cover the name and its zero and nothing more. The handler counts a refusal and
    // does not call the hook.
    client_OnDialog(nullptr, payload.data(), 10);  // the line number is missing
    EXPECT_EQ(refused + 1, client_State.refused);
    EXPECT_EQ("", g_wordsDialog);
    // The host role is put back, so that the fixture ends as the server it started.
    server_SetHost(1);
}

TEST_F(ServerWordsTest, OwnInfoIsTheTimerListTheClientCountsDown) {
    // The roster is sized from this value, so it is set before the reset and cleared again after
    // the roster is freed.
    client_State.rosterSize = 8;
    ASSERT_EQ(0, client_RosterReset());
    Roster* roster = client_Roster();
    ServerPlayer* a = inGame(5, 4, 1);
    ServerPlayer* b = inGame(6, 6, 2);
    // One byte for the number of entries and three bytes for each player.
    uint8_t bytes[1 + 3 * kServerMaxPlayers];
    const int n = server_PackOwnInfo(bytes, sizeof bytes, a);
    ASSERT_EQ(1 + 3 * 3, n);  // the host's own record, a and b
    EXPECT_EQ(3, bytes[0]);
    client_OnTimerList(nullptr, bytes, n);
    ASSERT_EQ(3, cliwords_State.timerCount);
    RosterEntry* ea = client_RosterGet(roster, a->slot);
    ASSERT_NE(nullptr, ea);
    // The host's own record comes first in the list, which puts a at index 1. The client finds the
    // same person object because both sides share the arrays here.
    EXPECT_EQ(a->person, cliwords_State.timers[1].person);
    // Timers of 2 and 0 against three countdowns: the first reaches 0 after two and stays there,
    // and the second does not go below 0.
    ea->timer = 2;
    client_RosterGet(roster, b->slot)->timer = 0;
    client_RosterGet(roster, 0)->timer = 5;  // the host's record has no person: its timer stays
    client_CountDownTimers();
    client_CountDownTimers();
    client_CountDownTimers();
    EXPECT_EQ(0, ea->timer);
    EXPECT_EQ(0, client_RosterGet(roster, b->slot)->timer);
    EXPECT_EQ(5, client_RosterGet(roster, 0)->timer);
    // A list longer than its payload is refused and the kept list stays.
    const uint32_t refused = client_State.refused;
    // The count byte still says three entries, which need 10 bytes, and 9 are given.
    client_OnTimerList(nullptr, bytes, n - 1);
    EXPECT_EQ(refused + 1, client_State.refused);
    EXPECT_EQ(3, cliwords_State.timerCount);
    client_RosterFree();
    client_State.rosterSize = 0;
}

TEST_F(ServerWordsTest, GameOverStatisticsReachTheOverlaysTable) {
    ServerPlayer* a = inGame(5, 4, 1);
    ServerPlayer* b = inGame(6, 6, 2);
    // Only a gets a unit name, so both forms of the display name are covered.
    std::strcpy(a->secondName, "[U]");
    // Three columns, the middle one not on the standard page.
    std::vector<ScoreRule> rules(kScoreRuleCount);
    score_BuildTable(rules.data());
    // The shared score table is swapped for a local one; the pointer is kept to be put back at the
    // end, because the local table dies with the test.
    ScoreRule* const keptTable = score_State.table;
    score_State.table = rules.data();
    ScoreRule* rule = score_GetRule(rules.data(), 1);
    // Setting the count to 0 drops the columns the standard table gave this rule, so the three
    // added next are the whole set. Rule 1 is the one used, as the game type is 1.
    rule->columnCount = 0;
    score_AddColumn(rule, 1, 1);
    score_AddColumn(rule, 27, 0);
    score_AddColumn(rule, 3, 1);
    a->stats.word(STATS_EXPERIENCE) = 30;
    b->stats.word(STATS_EXPERIENCE) = 70;
    server_State.settings.gameType = 1;
    // The first argument asks for a full record and the second is the winner, which the client's
    // table must show as 2.
    server_BuildGameOverStats(1, 2);
    const GameOverStats& s = srvwin_State.stats;
    ASSERT_GT(s.columnCount, 0);
    int32_t size = 0;
    const uint8_t* block = server_GameOverBuffer(&size);
    // The piece starts with four bytes, the first two holding the size of the whole block and the
    // other two left at zero. The block follows complete, so a single piece carries it.
    std::vector<uint8_t> piece(4);
    put_u16le(piece.data(), uint16_t(size));
    piece.insert(piece.end(), block, block + size);
    server_SetHost(0);
    clisess_State.gameOver = 1;  // the personal result comes first
    client_OnStatsPiece(nullptr, piece.data(), int(piece.size()));
    server_SetHost(1);
    const GameOverTable* t = client_GetGameOverTable();
    ASSERT_NE(nullptr, t);
    EXPECT_EQ(1, t->statsReceived);
    EXPECT_EQ(2, t->winner);
    // The client's table has room for kGameOverFields columns, so a longer list is cut to that.
    EXPECT_EQ(std::min(s.columnCount, kGameOverFields), t->fieldCount);
    for (int32_t c = 0; c < t->fieldCount; ++c) {
        EXPECT_EQ(s.columnIds[c], t->fields[c].kind);
        EXPECT_EQ(s.columnShown[c], t->fields[c].shown);
    }
    // The loop reads rows on both sides by index, so unequal counts stop the test first.
    ASSERT_EQ(s.rowCount, t->playerCount);
    for (int32_t r = 0; r < t->playerCount; ++r) {
        EXPECT_EQ(s.rows[r].slot, t->players[r].id);
        EXPECT_EQ(s.rows[r].team, t->players[r].team);
        EXPECT_EQ(s.rows[r].score, t->players[r].rowValues[0]);
        for (int32_t c = 0; c < t->fieldCount; ++c) EXPECT_EQ(s.rows[r].columns[c], t->players[r].values[c]);
    }
    // The display name is the unit name and the name.
    for (int32_t r = 0; r < t->playerCount; ++r)
        EXPECT_STREQ(t->players[r].id == a->slot ? "[U] w5" : "w6", t->players[r].name);
    EXPECT_EQ(s.teamRowCount, t->teamRowCount);
    // Column 27 was added with a shown flag of 0, and the flag arrives with the column rather than
    // the column being left out.
    EXPECT_EQ(0, t->fields[1].shown);
    score_State.table = keptTable;
}

int g_wordsShakes = 0;

TEST_F(ServerWordsTest, RespawnPlacesAtRestAndResetsTheHostsView) {
    srvspawn_State.hooks.resetViewShake = [] { ++g_wordsShakes; };
    g_wordsShakes = 0;
    ServerPlayer* other = inGame(5, 4, 1);
    // The person is given speed, an empty meter2 and counts in its check record, so the zeros and
    // the refill below can only come from the respawn.
    other->person->vel[0] = 5 * kWordsUnit;
    other->person->meter2 = 0;
    ServerCheckRecord* check = server_CheckRecord(other);
    ASSERT_NE(nullptr, check);
    check->sideways = check->upward = 3;
    server_RespawnPlayer(other, nullptr);
    EXPECT_EQ(0, other->person->vel[0]);
    EXPECT_EQ(0, check->sideways + check->upward);
    // Both stored heights take the person's new height, so no difference from the old place
    // remains between them.
    EXPECT_EQ(other->person->pos[2], other->objnetHeights[0]);
    EXPECT_EQ(other->person->pos[2], other->objnetHeights[1]);
    // meter2 is refilled to the mana of the definition, 40.
    EXPECT_EQ(40, other->person->meter2);
    // The view shake is reset for the host's own person alone, so another player's respawn leaves
    // the counter at 0.
    EXPECT_EQ(0, g_wordsShakes);

    // The host's own person: the view starts over and the local weapon state survives the reload.
    localplayer_State.hasLocalPlayer = 1;
    // Record 0 is the host's own and has no person until one is assigned here.
    ServerPlayer* host = server_GetPlayer(0);
    host->person = person(7, 1);
    // Nonzero values, so that a respawn which cleared the weapon state would be noticed.
    wpnplayer_State.scopeState = 1;
    wpnplayer_State.viewWeaponOffset = 31;
    server_RespawnPlayer(host, nullptr);
    EXPECT_EQ(1, g_wordsShakes);
    EXPECT_EQ(1, wpnplayer_State.scopeState);
    EXPECT_EQ(31, wpnplayer_State.viewWeaponOffset);
}

TEST_F(ServerWordsTest, TagTextIsCutAndNeedsAPersonExtension) {
    DCB* tagged = person(2, 1);
    // The tag text is kept in the person's extension, so one person gets an extension and the
    // other stays without.
    ASSERT_NE(nullptr, dcb_AttachPersonExt(tagged));
    DCB* plain = person(3, 1);
    struct Case {
        int16_t index;
        std::string text;
        const char* kept;
    };
    // 40 characters are cut to 30. Index 3 has no extension, and -1 and 9999 match no person, so
    // those texts are dropped.
    const Case cases[] = {
        {2, "ALPHA", "ALPHA"},   {2, std::string(40, 'x'), "xxxxxxxxxxxxxxxxxxxxxxxxxxxxxx"},  // 30 characters kept
        {3, "NOEXT", nullptr},   {-1, "NOBODY", nullptr},
        {9999, "PAST", nullptr},
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> b(2);
        // The index travels as 16 bits with the low byte first; -1 is sent as 65535.
        put_u16le(b.data(), uint16_t(c.index));
        b.insert(b.end(), c.text.begin(), c.text.end());
        b.push_back(0);
        client_OnTagText(nullptr, b.data(), int(b.size()));
        if (c.kept) {
            EXPECT_STREQ(c.kept, tagged->person_ext->team_order_text) << c.text;
        }
    }
    // A text for a person without an extension must not create one.
    EXPECT_EQ(nullptr, plain->person_ext);
    const uint32_t refused = client_State.refused;
    // The index 2 is good, but the text has no closing zero. Both handlers refuse it, and the text
    // kept from before stays.
    const uint8_t unterminated[] = {2, 0, 'A', 'B'};
    client_OnTagText(nullptr, unterminated, 4);
    client_OnMapMarker(nullptr, unterminated, 4);
    EXPECT_EQ(refused + 2, client_State.refused);
    EXPECT_STREQ("xxxxxxxxxxxxxxxxxxxxxxxxxxxxxx", tagged->person_ext->team_order_text);
}

TEST_F(ServerWordsTest, RoundsFiredInTheFirstFramesKeepBeingRelayed) {
    ServerPlayer* watcher = inGame(5, 4, 1);
    ServerPlayer* shooter = inGame(6, 6, 2);
    srvfire_Reset();
    // The relay compares round stamps with frame numbers, so the count starts at 0 to reach the
    // very first frames.
    server_State.frameCount = 0;
    // The first relay, in server frame 0, marks the watcher's rounds as relayed up to frame 0.
    server_SendRecentRounds(watcher);
    // Frame 0 is a valid mark: the round stamped 1 below is newer than it and has to go out at the
    // next relay.
    EXPECT_EQ(0, watcher->entryFrame);
    RoundRecord& r = srvfire_State.ring[0];
    r = RoundRecord{};
    r.stamp = 1;
    r.shooter = dcb_PersonIndex(shooter->person);
    // The muzzle is put at the watcher's own position, so distance cannot keep the round from
    // being relayed.
    std::copy_n(watcher->person->pos, 3, r.muzzle);
    // The ring is written by hand, so its fill count is too; at 0 the round would not be counted
    // as present.
    srvfire_State.fillCount = 1;
    server_State.frameCount = 1;
    server_SendRecentRounds(watcher);
    EXPECT_EQ(1, srvfire_State.relayed);
    // Removes the hand-written round, which the fixture's TearDown does not clear itself.
    srvfire_Reset();
}

}  // namespace
