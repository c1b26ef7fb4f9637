// The server's checks of its players: reported positions against their history, the timing of
// answers, model checksums, movement speed, kill counts, and the host's ban by address and name.
#include "server_fixture.h"

#include "scratch.h"

#include "ai/farp.h"
#include "character/charattr.h"
#include "character/cmd.h"
#include "client/mp_controls.h"
#include "gfx/model.h"
#include "mp_peer.h"
#include "powerup_writer.h"
#include "server/server_checks.h"
#include "server/server_log.h"
#include "server/server_punt.h"
#include "weapons/powerup.h"

#include <fstream>
#include <sstream>

namespace {

class CheckTest : public MpServer {
protected:
    void SetUp() override {
        MpServer::SetUp();
        ASSERT_EQ(1, dcb_AllocArrays());
        srvchk_Reset();
        srvpunt_Reset();
        def_ = ItemDef{};
    }
    void TearDown() override {
        srvchk_Reset();
        server_PuntLogOn = 0;
        dcb_FreeArrays();
        MpServer::TearDown();
    }
    // An in-game network player with a live person at people slot `index`.
    ServerPlayer* player(uint32_t id, int32_t index) {
        ServerPlayer* p = add(id, ("p" + std::to_string(id)).c_str());
        server_SetPlayerState(p, SPS_IN_GAME);
        DCB* o = dcb_PersonFromIndex(index + 1);
        o->def_index = 1;
        o->def = &def_;
        o->hit_points = 100;
        if (dcb_Arrays.peopleCount <= index) dcb_Arrays.peopleCount = index + 1;
        p->person = o;
        server_ResetPlayerChecks(p, 0);
        return p;
    }
    // One full-position report at the client frame, the server frames advancing with it.
    int32_t report(ServerPlayer* p, int32_t x, int32_t y, int32_t z, uint32_t frame, bool serverFollows = true) {
        if (serverFollows) server_State.frameCount = static_cast<int32_t>(frame);
        return server_ApplyPosition(p, PositionReport{x, y, z, frame});
    }
    // 66 reports standing still: the history is no longer fresh and the last entry is not in slot 0,
    // so the close limits apply.
    uint32_t settle(ServerPlayer* p) {
        uint32_t f = 1;
        for (; f <= 66; ++f) EXPECT_EQ(0, report(p, 0, 0, 0, f));
        EXPECT_EQ(0, server_CheckRecord(p)->historyFresh);
        return f;
    }
    std::vector<int> puntCodes() const {
        std::vector<int> codes;
        for (const PuntRecord& r : srvpunt_State.history)
            if (r.reason) codes.push_back(r.reason);
        return codes;
    }
    ItemDef def_{};
};

TEST_F(CheckTest, StepsAndClimbsPuntOnTheReportTheirLimitsAllow) {
    struct Case {
        const char* what;
        int32_t dx, dz;  // per frame, 16.16
        int reportThatFails;
        int32_t code;
    } cases[] = {
        {"climb 0.5 a frame", 0, 0x8000, 4, 18}, {"step 1.0 a frame", 0x10000, 0, 4, 19},
        {"step 2.0 at once", 0x20000, 0, 1, 19}, {"climb 1.25 at once", 0, 0x14000, 1, 18},
        {"walk 0.15 never", 0x2666, 0, 0, 0},    {"fall 0.8 at once", 0, -0xCCCC, 1, 18},
    };
    uint32_t id = 10;
    for (const Case& c : cases) {
        ServerPlayer* p = player(id, int32_t(id));
        ++id;
        uint32_t f = settle(p);
        int failedAt = 0;
        for (int i = 1; i <= 6 && !failedAt; ++i, ++f) {
            const int32_t code = report(p, c.dx * i, 0, c.dz * i, f);
            if (code == 0) continue;
            failedAt = i;
            EXPECT_EQ(c.code, code) << c.what;
        }
        EXPECT_EQ(c.reportThatFails, failedAt) << c.what;
        EXPECT_EQ(c.code ? 0 : 100, p->person->hit_points) << c.what;
        srvpunt_Reset();
    }
}

TEST_F(CheckTest, FrameNumbersNeverGoBackEvenAfterARestart) {
    ServerPlayer* p = player(7, 1);
    EXPECT_EQ(0, report(p, 0, 0, 0, 100));
    EXPECT_EQ(30, report(p, 0, 0, 0, 99));
    p->person->hit_points = 100;
    server_ResetPlayerChecks(p, 1);
    EXPECT_EQ(30, report(p, 0, 0, 0, 50));
    EXPECT_EQ((std::vector<int>{30, 30}), puntCodes());
}

TEST_F(CheckTest, AnInflatedFrameCounterWinsNoRoomToMove) {
    ServerPlayer* p = player(7, 1);
    uint32_t f = settle(p);
    // The client claims 1000 frames passed while the server saw one: 40 units is far too far.
    EXPECT_EQ(19, report(p, 40 << 16, 0, 0, f + 1000, false));
}

TEST_F(CheckTest, ReportsThatArriveAfterTheKillLeaveTheBodyWhereItFell) {
    // The owner's reports of its last steps, sent before it learnt of the death, reach the host
    // after the kill: full positions (0x3e) and offsets from the last (0x3d), in any order. Every
    // player's copy keeps a dead body where it fell, so the host keeps it there too; and each
    // offset counts from the report before it, so none reads as a frame from the past.
    struct Case {
        const char* what;
        std::vector<uint8_t> types;
        uint32_t flags;
        int32_t hitPoints;
    } cases[] = {
        {"full position, killed", {0x3e}, DCB_DESTROYED, 0},
        {"offset, killed", {0x3d}, DCB_DESTROYED, 0},
        {"full position, no hit points left", {0x3e}, 0, 0},
        {"full, offset, offset, full, offset, killed", {0x3e, 0x3d, 0x3d, 0x3e, 0x3d}, DCB_DESTROYED, 0},
    };
    uint32_t id = 40;
    for (const Case& c : cases) {
        ServerPlayer* p = player(id, int32_t(id));
        ++id;
        uint32_t f = settle(p);
        EXPECT_EQ(0, report(p, 0x8000, 0, 0, f));  // a live step is taken
        EXPECT_EQ(0x8000, p->person->pos[0]) << c.what;
        p->person->flags |= c.flags;
        p->person->hit_points = c.hitPoints;
        for (uint8_t type : c.types) {
            server_State.frameCount = int32_t(++f);
            uint8_t payload[16] = {};
            if (type == 0x3e) {
                put_u32le(payload, f);
                put_u32le(payload + 4, 0x18000);  // 1.5 units on
                server_OnFullPosition(p, payload, 16);
            } else {
                put_u16le(payload, 0x4000);  // a quarter of a unit on
                server_OnPositionOffset(p, payload, 6);
            }
        }
        EXPECT_EQ(0x8000, p->person->pos[0]) << c.what;
        EXPECT_EQ(0, p->person->pos[1]) << c.what;
        EXPECT_TRUE(puntCodes().empty()) << c.what;
    }
}

TEST_F(CheckTest, SilentPlayersArePuntedThenKicked) {
    struct Case {
        uint32_t silent;
        std::vector<int> codes;
        bool removed;
    } cases[] = {{1860, {}, false}, {1861, {24}, false}, {7441, {24, 34}, true}};
    for (const Case& c : cases) {
        srvpunt_Reset();
        server_State.frameCount = 10;
        ServerPlayer* p = player(20, 3);
        p->entryFrame = -5000;
        srvchk_State.skinsAllowed = 1;
        server_State.frameCount = 10 + static_cast<int32_t>(c.silent);
        server_CheckPositions();
        EXPECT_EQ(c.codes, puntCodes()) << c.silent;
        EXPECT_EQ(c.removed, !p->inUse) << c.silent;
        if (p->inUse) server_RemovePlayer(p);
    }
}

TEST_F(CheckTest, ModelChecksumRequestsWalkTheModelsAndDifferencesKick) {
    static std::vector<uint32_t> sums;
    srvchk_State.checksums = [](const uint32_t** s, int32_t* n) {
        *s = sums.data();
        *n = int32_t(sums.size());
    };
    struct Case {
        int32_t models;
        uint32_t firstAsked;
    } cases[] = {{120, 50}, {40, 0}};
    uint32_t id = 30;
    charattr_SetDisabledMask(0x1005);  // the batch tells each player which attributes are off
    for (const Case& c : cases) {
        sums.assign(size_t(c.models), 0x1234);
        ServerPlayer* p = player(id, int32_t(id));
        p->entryFrame = -5000;
        server_CheckRecord(p)->checkCountdown = 1;
        server_SendPending(p);
        drain(id);
        server_CheckPositions();
        server_SendPending(p);
        uint32_t asked = 0xFFFFFFFF, disabled = 0xFFFFFFFF;
        for (auto& m : drain(id)) {
            if (m.first == 0x67) asked = get_u32le(m.second.data());
            if (m.first == 0x3f) disabled = get_u16le(m.second.data());
        }
        EXPECT_EQ(c.firstAsked, asked) << c.models;
        EXPECT_EQ(0x1005u, disabled);
        ++id;
    }
    charattr_Reset();
    ServerPlayer* p = server_FindPlayerByNetId(30);
    sums.assign(120, 0x1234);
    std::vector<uint8_t> answer(4 + 4 * 50);
    put_u32le(answer.data(), 50);
    for (int k = 0; k < 50; ++k) put_u32le(answer.data() + 4 + 4 * k, 0x1234);
    server_OnModelChecksums(p, answer.data(), int(answer.size()));
    EXPECT_TRUE(puntCodes().empty());
    put_u32le(answer.data() + 4 + 4 * 7, 0x9999);
    server_OnModelChecksums(p, answer.data(), int(answer.size()) - 1);  // a torn last word is not read
    EXPECT_EQ((std::vector<int>{32}), puntCodes());
    EXPECT_EQ(1, p->punted);
}

TEST_F(CheckTest, TheFourteenthFastSamplePunts) {
    // Only a person moving under its own movement mode, after the second start timer, is judged.
    struct Case {
        uint32_t personFlags;
        int32_t secondTimer;
        bool punted;
    } cases[] = {{0x80000, 0, true}, {0x100000 | 0x20, 0, true}, {0, 0, false}, {0x80000, 60, false}};
    uint32_t id = 7;
    for (const Case& c : cases) {
        srvpunt_Reset();
        ServerPlayer* p = player(id, int32_t(id));
        ++id;
        p->person->person_flags = c.personFlags;
        server_State.secondTimer = c.secondTimer;
        server_State.frameCount = 300;
        server_CheckMovementSpeed(p);
        for (int i = 1; i <= 14; ++i) {
            ++server_State.frameCount;
            p->person->pos[0] += 0x10000;
            server_CheckMovementSpeed(p);
            EXPECT_EQ(c.punted && i == 14 ? std::vector<int>{19} : std::vector<int>{}, puntCodes()) << i;
        }
        EXPECT_EQ(c.punted, p->person->hit_points == 0) << c.personFlags;
    }
    server_State.secondTimer = 0;
}

TEST_F(CheckTest, KillCountsPuntWithTheirWords) {
    testutil::ScratchDir dir;
    server_PuntLogOn = 1;
    struct Case {
        int32_t limit, suicides, teamKills;
        const char* word;
    } cases[] = {{-1, 10, 50, "#S>9"}, {3, 0, 4, "#FK>x"}, {3, 9, 3, nullptr}};
    uint32_t id = 40;
    for (const Case& c : cases) {
        srvchk_State.killLimit = c.limit;
        ServerPlayer* p = player(id, int32_t(id));
        ++id;
        std::remove("_PUNT.TXT");
        p->stats.word(1) = c.suicides;
        p->stats.word(2) = c.teamKills;
        server_CheckCarryAndKills();
        const std::string log = testutil::readText("_PUNT.TXT");
        if (c.word) EXPECT_NE(std::string::npos, log.find(std::string(" : ") + c.word + " : ")) << log;
        else EXPECT_EQ("", log);
        EXPECT_EQ(c.word != nullptr, p->punted != 0);
        server_RemovePlayer(p);
    }
}

// A kick parks the link (it would send only its parked word); the checks' pass drops the punted
// player, and its last packet still carries the removal notice the kick queued.
TEST_F(CheckTest, APuntedPlayerIsToldBeforeTheChecksDropIt) {
    srvchk_State.killLimit = 3;
    ServerPlayer* p = player(60, 5);
    ServerPlayer* other = player(61, 6);
    p->stats.word(2) = 4;
    server_CheckCarryAndKills();
    ASSERT_EQ(1, p->punted);
    drain(60);
    server_CheckPositions();
    EXPECT_FALSE(p->inUse);
    EXPECT_TRUE(other->inUse);
    bool told = false;
    for (const auto& m : drain(60)) told |= m.first == WIRE_REMOVAL_NOTICE && m.second == std::vector<uint8_t>{1};
    EXPECT_TRUE(told);
}

TEST_F(CheckTest, HudMarksByKindAndAFullRefreshClearsFirst) {
    struct Case {
        int32_t id, category, unitType;
        uint32_t attributes, flags;
        uint8_t side;
        int32_t type, colour, markFlags;
    } cases[] = {
        {4091, 0, 0, 0, 0, 2, 2, 10, 0},
        {4100, 0, 0, 0, 0, 1, 6, 9, 0},
        {500, 1, 3, 0, 0, 1, 11, 10, 0},
        {500, 1, 3, 0, DCB_DESTROYED, 1, -1, 10, 1},
        {600, 3, 0, 0, 0, 2, 3, 9, 0},
        {600, 3, 0, 0, DCB_DESTROYED, 0, 8, 12, 1},
        {700, 2, 0, 0x20000000, 0, 1, -1, 10, 0},
        {700, 2, 0, 0x80000, 0, 0, 13, 12, 0},
        {700, 2, 0, 0x40000, 0, 1, 0, 10, 0},
    };
    std::vector<ItemDef> defs(std::size(cases));
    for (size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        defs[i].id = c.id;
        defs[i].category = c.category;
        defs[i].unit_type = static_cast<uint8_t>(c.unitType);
        defs[i].attributes = c.attributes;
        DCB o{};
        o.def_index = 1;
        o.def = &defs[i];
        o.flags = c.flags;
        o.side = c.side;
        const HudMark m = server_ClassifyHudMark(&o);
        EXPECT_EQ(c.type, m.type) << i;
        EXPECT_EQ(c.type >= 0 ? c.colour : m.colour, m.colour) << i;
        EXPECT_EQ(c.markFlags, m.flags) << i;
    }
    ServerPlayer* p = player(7, 1);
    p->playFlags |= 1;
    server_SendPending(p);
    drain(7);
    server_SendHudMarks(p->slot);
    server_SendPending(p);
    const auto got = drain(7);
    ASSERT_FALSE(got.empty());
    EXPECT_EQ(0x3b, got[0].first);
    EXPECT_EQ(0, p->playFlags & 1);
}

TEST_F(CheckTest, APeersCheatsArePuntedWithTheirCodes) {
    // Each cheat after 70 honest reports (the history is settled), one report a server frame.
    struct Case {
        const char* cheat;
        int count;
        int code;  // on the last report; 0 none
    } cases[] = {{"walk", 30, 0},     {"speed", 4, 19},   {"climb", 4, 18},
                 {"teleport", 1, 19}, {"inflate", 1, 19}, {"rewind", 1, 30}};
    uint32_t id = 90;
    for (const Case& c : cases) {
        srvpunt_Reset();
        ServerPlayer* p = player(id, int32_t(id - 80));
        const uint32_t from = id++;
        fixtures::MpPeer peer([from](const uint8_t* b, int n) {
            mpFake().inbox.push_back({from, std::vector<uint8_t>(b, b + n)});
            return 0;
        });
        const auto step = [&](const char* kind) {
            ++server_State.frameCount;
            EXPECT_TRUE(peer.sendCheat(kind));
            server_ReceiveAll();
        };
        for (int i = 0; i < 70; ++i) step("walk");
        ASSERT_TRUE(puntCodes().empty()) << c.cheat;
        for (int i = 1; i <= c.count; ++i) {
            step(c.cheat);
            const std::vector<int> want = i == c.count && c.code ? std::vector<int>{c.code} : std::vector<int>{};
            EXPECT_EQ(want, puntCodes()) << c.cheat << " " << i;
        }
        EXPECT_EQ(c.code != 0, p->person->hit_points == 0) << c.cheat;  // punted and killed
    }
    // A model answer that does not match the server's models.
    static std::vector<uint32_t> sums(120, 0x1234);
    srvchk_State.checksums = [](const uint32_t** s, int32_t* n) {
        *s = sums.data();
        *n = int32_t(sums.size());
    };
    srvpunt_Reset();
    player(id, int32_t(id - 80));
    fixtures::MpPeer stale([id](const uint8_t* b, int n) {
        mpFake().inbox.push_back({id, std::vector<uint8_t>(b, b + n)});
        return 0;
    });
    stale.sendStaleModels(50);
    server_ReceiveAll();
    EXPECT_EQ(std::vector<int>{32}, puntCodes());
    EXPECT_FALSE(stale.sendCheat("warp"));
}

// A peer that holds its person in the air: the character update counts each airborne frame (stood
// in here, no world runs), and the 186th frame of a flight that never rises punts with code 22 and
// kills the person. A peer walking on the ground is never counted.
TEST_F(CheckTest, AHoveringPeerIsPuntedForItsProlongedFlight) {
    const struct {
        const char* cheat;
        bool airborne;
        int count;
        int code;  // on the last report; 0 none
    } cases[] = {{"walk", false, 200, 0}, {"hover", true, 186, 22}};
    uint32_t id = 70;
    for (const auto& c : cases) {
        srvpunt_Reset();
        ServerPlayer* p = player(id, int32_t(id - 60));
        const uint32_t from = id++;
        fixtures::MpPeer peer([from](const uint8_t* b, int n) {
            mpFake().inbox.push_back({from, std::vector<uint8_t>(b, b + n)});
            return 0;
        });
        server_State.frameCount = 240;
        for (int i = 1; i <= c.count; ++i) {
            ++server_State.frameCount;
            ASSERT_TRUE(peer.sendCheat(c.cheat));
            server_ReceiveAll();
            if (c.airborne) server_CountAirborne(p);
            else server_ClearAirborne(p);
            server_CheckMovementSpeed(p);
            const std::vector<int> want = i == c.count && c.code ? std::vector<int>{c.code} : std::vector<int>{};
            ASSERT_EQ(want, puntCodes()) << c.cheat << " " << i;
        }
        EXPECT_EQ(c.code != 0, p->person->hit_points == 0) << c.cheat;
    }
}

TEST_F(CheckTest, PickupsPadsAndBuildingsTakeTheirMarks) {
    std::string text = fixtures::powerupDefText(
        {{"medkit", {{"hp", "25"}}, {}}, {"crate", {{"allammo", "1"}}, {}}, {"gun", {{"weapon", "3"}}, {}}});
    ASSERT_EQ(0, powerup_AllocDefsFromText(text.data(), int32_t(text.size())));
    ModelNode model{};
    const int32_t wasNetworked = server_IsNetworked();
    struct Case {
        int32_t id, category;
        uint32_t attributes;
        int32_t powerup;  // table index + 1
        bool networked, withModel;
        int32_t type, colour;
    } cases[] = {
        {900, 0, 0x2, 1, false, true, 16, 12}, {900, 0, 0x2, 2, false, true, 17, 12},
        {900, 0, 0x2, 3, false, true, -1, 0},  {900, 0, 0x2, 1, true, true, -1, 0},
        {900, 0, 0x2, 1, false, false, -1, 0}, {kFarpPadItem, 2, 0, 0, true, true, 5, 6},
        {901, 5, 0, 0, true, true, -1, 0},  // a building without a map outline
    };
    for (size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        server_SetNetworked(c.networked ? 1 : 0);
        ItemDef def{};
        def.id = c.id;
        def.category = c.category;
        def.attributes = c.attributes;
        DCB o{};
        o.def_index = 1;
        o.def = &def;
        o.model = c.withModel ? &model : nullptr;
        o.class_state.words[kPupWordDef] = c.powerup;
        const HudMark m = server_ClassifyHudMark(&o);
        EXPECT_EQ(c.type, m.type) << i;
        if (c.type >= 0) {
            EXPECT_EQ(c.colour, m.colour) << i;
        }
    }
    server_SetNetworked(wasNetworked);
    powerup_FreeDefs();
}

TEST_F(CheckTest, BannedListsKeepTheNewest512AndTheFileReadsBack) {
    testutil::ScratchDir dir;
    server_State.settings.connectionType = 2;
    for (int i = 0; i < 600; ++i) {
        const uint32_t id = 100 + uint32_t(i % 5);
        const std::string name = i == 599 ? "Bob \"x\"\r\nENDBLOCK" : "B" + std::to_string(i);
        ServerPlayer* p = add(id, name.c_str());
        ASSERT_NE(nullptr, p);
        ASSERT_EQ(0, server_BanPlayer(p->slot));
        EXPECT_FALSE(p->inUse);  // the banned player left
    }
    EXPECT_EQ(512, server_State.bannedAddressCount);
    server_WriteBannedList();
    const std::string text = testutil::readText("banned.txt");
    EXPECT_EQ(512, std::count(text.begin(), text.end(), '\n'));
    EXPECT_EQ(server_ReadBannedFile(), 512);
    EXPECT_STREQ("B88", server_State.bannedNames[0]);  // the oldest 88 were dropped
    EXPECT_STREQ("Bob _x___ENDBLO", server_State.bannedNames[511]);
}

TEST_F(CheckTest, BanFileLinesAndNames) {
    char dotted[64];
    std::snprintf(dotted, sizeof dotted, "%20s   \"%s\"\n", "10.1.2.3", "Bob");
    EXPECT_STREQ("            10.1.2.3   \"Bob\"\n", dotted);
    struct Case {
        const char* text;
        int32_t count;
        uint32_t address;
        const char* name;
    } cases[] = {
        {"10.1.2.3 Bob\n", 1, 0x0302010A, "Bob"},
        {"10.1.2.3\n", 1, 0x0302010A, "?"},
        {"/10.1.2.3 Bob\n\n", 0, 0, ""},
        {"   10.1.2.3   \"Bob Smith\"\r\n", 1, 0x0302010A, "Bob Smith"},
        {"1.2 SixteenCharsLong\n", 1, 0x0201, "?"},
        {"99999999999999999999.x.-1.7 a\n", 1, 0x07FF00FFu, "a"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.count, server_ReadBannedText(c.text, int32_t(std::strlen(c.text)))) << c.text;
        if (c.count == 0) continue;
        EXPECT_EQ(c.address, server_State.bannedAddresses[0]) << c.text;
        EXPECT_STREQ(c.name, server_State.bannedNames[0]) << c.text;
    }
    // A name that is only the stand-in for none bans nobody; an address does.
    server_ReadBannedText("10.1.2.3\n", 9);
    EXPECT_FALSE(server_IsBanned(0, "?"));
    EXPECT_TRUE(server_IsBanned(0x0302010A, "someone"));
}

// "banned.txt" is read as a definition file: commas separate words as blanks do, "//" and ";"
// start comments, quotes keep a name whole.
TEST_F(CheckTest, BanFileReadsAsADefinitionFile) {
    testutil::ScratchDir dir;
    ASSERT_TRUE(testutil::writeFile(dir.file("banned.txt"),
                                    "9.8.7.6,Comma\n"
                                    "1.2.3.4 Semi;colon\n"
                                    "5.6.7.8 // no name\n"
                                    "; a note\n"
                                    "4.3.2.1 \"Semi;co, kept\"\n"));
    ASSERT_EQ(4, server_ReadBannedFile());
    const struct {
        uint32_t address;
        const char* name;
    } want[] = {{0x06070809, "Comma"}, {0x04030201, "Semi"}, {0x08070605, "?"}, {0x01020304, "Semi;co, kept"}};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(want[i].address, server_State.bannedAddresses[i]) << i;
        EXPECT_STREQ(want[i].name, server_State.bannedNames[i]) << i;
    }
}

// The ban command on the host bans the player of the slot at once; a pure client hands the slot to
// its server as an operator request.
TEST_F(CheckTest, TheBanCommandBansOnTheHostAndAsksFromAClient) {
    server_State.settings.connectionType = 2;
    mpFake().names[9] = "Eve";
    ServerPlayer* p = add(9, "Eve");
    ASSERT_NE(nullptr, p);
    client_ClearOutgoing();
    cmd_Execute(107, p->slot, 0, 0, 0);
    EXPECT_STREQ("Eve", server_State.bannedNames[0]);
    EXPECT_FALSE(p->inUse);
    for (int32_t i = 0; i < client_OutgoingCount; ++i) EXPECT_NE(107, client_Outgoing[i].type) << i;

    server_SetHost(0);
    cmd_Execute(107, 3, 0, 0, 0);
    server_SetHost(1);
    ASSERT_EQ(1, client_OutgoingCount);
    EXPECT_EQ(107, client_Outgoing[0].type);
    EXPECT_EQ(3u, get_u32le(client_Outgoing[0].data));
    client_ClearOutgoing();
}

TEST_F(CheckTest, ABannedPlayerIsRefusedOnRejoin) {
    server_State.settings.connectionType = 2;
    mpFake().names[9] = "Eve";
    ServerPlayer* p = add(9, "Eve");
    ASSERT_EQ(0, server_BanPlayer(p->slot));
    EXPECT_EQ(-1, server_BanPlayer(0));  // the host's own record
    ServerPlayer* again = add(10, "Eve");
    ASSERT_NE(nullptr, again);
    const auto join = joinPayload(wire_DefaultJoin());
    server_AdmitClient(again, join.data(), int(join.size()));
    server_SendPending(again);
    auto got = drain(10);
    ASSERT_EQ(1u, got.size());
    EXPECT_EQ(-8, int32_t(get_u32le(got[0].second.data())));
}

}  // namespace
