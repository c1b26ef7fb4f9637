// The server's game rules over the in-memory network: fired rounds and their relay, teams and
// spawn places, kill notices and object capture.
#include "server_fixture.h"

#include "cfg_writer.h"
#include "model_writer.h"
#include "scratch.h"

#include "character/charattr.h"
#include "character/player.h"
#include "client/client.h"
#include "client/client_overlays.h"
#include "client/client_text.h"
#include "client/mp_controls.h"
#include "client/playerlink.h"
#include "frontend/cfg.h"
#include "frontend/fe_premenu.h"
#include "frontend/menu.h"
#include "frontend/mpmenu.h"
#include "gfx/model.h"
#include "mission/mission.h"
#include "program/loop.h"
#include "program/mission_hooks.h"
#include "server/game_info.h"
#include "server/score.h"
#include "server/server_capture.h"
#include "server/server_checks.h"
#include "server/server_fire.h"
#include "server/server_frame.h"
#include "server/server_handlers.h"
#include "server/server_kill.h"
#include "server/server_listing.h"
#include "server/server_scores.h"
#include "server/server_spawn.h"
#include "server/server_status.h"
#include "server/server_win.h"
#include "server/team_stats.h"
#include "weapons/ammodef.h"
#include "weapons/round.h"
#include "weapons/weapondef.h"
#include "weapons/wpnslots.h"
#include "wire/mpwire_client.h"
#include "world/game_type.h"
#include "world/itemdef.h"
#include "world/local_person.h"

#include <algorithm>
#include <cmath>
#include <set>
#include <string>

namespace {

constexpr int32_t kUnit = 65536;
constexpr int32_t kRifle = 9;
constexpr int32_t kRifleRounds = 1;  // ammunition index
constexpr int32_t kRifleClass = 2;   // ammunition class

class ServerGameTest : public MpServer {
protected:
    void SetUp() override {
        MpServer::SetUp();
        math_InitSinTable();
        ASSERT_EQ(1, dcb_AllocArrays());
        dcb_ClearAll();
        itemdef_FreeAll();
        itemdef_Grow();
        soldier_ = itemdef_Grow();
        soldier_->category = 3;
        soldier_->hp = 100;
        ammodef_FreeAll();
        ASSERT_EQ(1, ammodef_AllocTable(3));
        for (const char* n : {"default", "rifle", "grenade"}) {
            AmmoDef* a = ammodef_NewDef(n);
            a->velocity = 620;
            a->maxAge = 124;
        }
        round_ClearAll();
        round_Reset();
        srvmsg_Reset();
        srvwin_Reset();
        srvfire_Reset();
        srvkill_Reset();
        srvspawn_Reset();
        server_ResetCaptures();
        server_State.gameOn = 1;
        kept_ = *wpn_GetRecord(kRifle);
        WeaponDef* w = wpn_GetRecord(kRifle);
        *w = WeaponDef{};
        std::strcpy(w->name, "WPN_TEST_RIFLE");
        w->category = 1;
        w->clipSize = -1;
        w->roundType = kRifleRounds;
        w->roundsPerShot = 1;
        w->ammoClass = kRifleClass;
    }
    void TearDown() override {
        *wpn_GetRecord(kRifle) = kept_;
        server_ResetCaptures();
        srvfire_Reset();
        srvspawn_Reset();
        round_ClearAll();
        dcb_FreeArrays();
        ammodef_FreeAll();
        itemdef_FreeAll();
        gameinfo_State = GameInfo{};
        MpServer::TearDown();
    }

    DCB* object(int32_t index) {
        DCB* o = dcb_PersonFromIndex(index + 1);
        o->def_index = 1;
        o->def = soldier_;
        if (index < DCB_PEOPLE && dcb_Arrays.peopleCount <= index) dcb_Arrays.peopleCount = index + 1;
        return o;
    }
    // An in-game player whose person at people slot `index` holds the rifle with 30 rounds.
    ServerPlayer* player(uint32_t id, int32_t index, uint8_t team) {
        ServerPlayer* p = add(id, ("p" + std::to_string(id)).c_str());
        server_SetPlayerState(p, SPS_IN_GAME);
        p->team = team;
        p->person = object(index);
        p->person->side = team;
        p->person->flags |= DCB_PLAYER_SLOT;
        InventorySlot* s = &p->weapons.slots[25];
        wpn_InitSlot(s, wpn_GetRecord(kRifle), p->person);
        p->person->inventory = s;
        p->pools.pools[kRifleClass] = 30;
        return p;
    }
    // A local shot of the rifle from `dx`, `dz` units beside the shooter.
    static FiredRoundRequest shot(ServerPlayer* p, double dx, double dz = 0) {
        FiredRoundRequest q{};
        q.player = p;
        q.shooter = p ? p->person : nullptr;
        q.fireFlags = 2;
        q.index = kRifle;
        const int32_t* at = q.shooter->pos;
        q.muzzle[0] = at[0] + int32_t(dx * kUnit);
        q.muzzle[1] = at[1];
        q.muzzle[2] = at[2] + int32_t(dz * kUnit);
        q.roundId = 0x205;
        return q;
    }
    static std::vector<std::vector<uint8_t>> sent(const ServerPlayer* p, int type) {
        std::vector<std::vector<uint8_t>> out;
        for (const MsgNode* n = p->connection.queue.first; n; n = n->next)
            if (n->type == type) out.emplace_back(n->payload, n->payload + n->length);
        return out;
    }
    // The broadcasts of one type since the outgoing list was cleared, as {first bytes}.
    static std::vector<std::vector<uint8_t>> broadcasts(int type) {
        std::vector<std::vector<uint8_t>> out;
        for (int32_t i = 0; i < events_Count(); ++i) {
            const WorldEventRecord* r = events_At(i);
            if (r->kind == WEV_BROADCAST && r->values[0] == type)
                out.emplace_back(r->bytes, r->bytes + std::min<int32_t>(r->length, 40));
        }
        return out;
    }
    static bool logged(const char* text) {
        for (int32_t i = 0; i < server_State.logLineCount; ++i)
            if (std::strstr(server_State.logLines[i], text)) return true;
        return false;
    }
    ItemDef* soldier_ = nullptr;
    WeaponDef kept_{};
};

TEST_F(ServerGameTest, FiredRoundChecks) {
    ServerPlayer* a = player(11, 1, 1);
    ServerPlayer* b = player(12, 2, 2);
    DCB* gun = object(20);
    gun->ammo_kind = 50;
    struct Case {
        const char* what;
        double dx, dz;
        bool manned;
        int32_t index;
        uint32_t fireFlags;
        ServerPlayer* shooterOf;
        int32_t pool;
        int32_t result;
        const char* log;
    };
    const Case cases[] = {
        {"on foot at 1.5", 1.5, 0, false, kRifle, 2, a, 30, FIRED_OK, nullptr},
        {"on foot at 2.5", 2.5, 0, false, kRifle, 2, a, 30, FIRED_TOO_FAR,
         "RoundFired: Rejected - Too far, Player:p11"},
        {"2.5 above", 0, 2.5, false, kRifle, 2, a, 30, FIRED_TOO_FAR, "Dist:00028000"},
        {"manned at 2.5", 2.5, 0, true, kRifle, 2, a, 30, FIRED_OK, nullptr},
        {"manned at 3.5", 3.5, 0, true, kRifle, 2, a, 30, FIRED_TOO_FAR, nullptr},
        {"no definition", 0, 0, false, 42, 2, a, 30, FIRED_NO_WEAPON, "Tried to fire NULL wpn, 42"},
        {"another's shooter", 0, 0, false, kRifle, 2, b, 30, FIRED_WRONG_OWNER, "bad addround owner"},
        {"no ammunition", 0, 0, false, kRifle, 2, a, 0, FIRED_NO_AMMO, "Ammo left:0 (NO AMMO!)"},
        {"ammunition 255", 0, 0, false, 255, 1, a, 30, FIRED_BAD_AMMO, nullptr},
        {"by ammunition", 1, 0, false, kRifleRounds, 1, a, 30, FIRED_OK, nullptr},
    };
    for (const Case& c : cases) {
        server_State.logLineCount = 0;
        a->person->riding = c.manned ? gun : nullptr;
        a->pools.pools[kRifleClass] = c.pool;
        FiredRoundRequest q = shot(a, c.dx, c.dz);
        q.shooter = c.shooterOf->person;
        q.index = c.index;
        q.fireFlags = c.fireFlags;
        const int32_t before = srvfire_State.fillCount;
        EXPECT_EQ(c.result, server_ClientFiredRound(&q)) << c.what;
        EXPECT_EQ(before + (c.result == FIRED_OK ? 1 : 0), srvfire_State.fillCount) << c.what;
        if (c.log) {
            EXPECT_TRUE(logged(c.log)) << c.what;
        }
    }
    a->person->riding = nullptr;
    // The last accepted round went by ammunition: its id carries the player's slot.
    const RoundRecord& last = srvfire_State.ring[srvfire_State.writeIndex - 1];
    EXPECT_EQ(server_AmmoRoundId(a, 0x205), last.roundId);
    EXPECT_EQ(kRifleRounds, last.index);
    EXPECT_EQ(1u, last.fireFlags);
}

// The local player fires from the weapons it plays with: on a networked host those are its own
// record's, not the single-play block.
TEST_F(ServerGameTest, TheLocalPlayerFiresFromTheBlockItPlaysWith) {
    ServerPlayer* a = player(11, 1, 1);
    const PlayerState saved = player_State;
    const LocalPersonState savedPerson = localperson_State;
    localperson_State.object = a->person;
    struct Case {
        WeaponBlock* block;
        int32_t result;
    };
    const Case cases[] = {{&a->weapons, FIRED_OK}, {nullptr, FIRED_NO_AMMO}};
    for (const Case& c : cases) {
        player_State.local.block = c.block;
        FiredRoundRequest q = shot(a, 1);
        EXPECT_EQ(c.result, server_ClientFiredRound(&q)) << (c.block ? "the record's block" : "no block taken");
    }
    player_State = saved;
    localperson_State = savedPerson;
}

TEST_F(ServerGameTest, AmmunitionRoundIds) {
    ServerPlayer p{};
    p.slot = 3;
    EXPECT_EQ(0x0605, server_AmmoRoundId(&p, 0x205));
    EXPECT_EQ(0x6605, server_AmmoRoundId(nullptr, 0x205));
}

TEST_F(ServerGameTest, RelaySendsTheTwelveNearestLinesAndNeverTheShootersOwn) {
    ServerPlayer* p = player(21, 1, 1);
    p->person->pos[0] = p->person->pos[1] = p->person->pos[2] = 0;
    SrvfireState& s = srvfire_State;
    // Rounds fired along x at 10 k units to the side: round k scores 1024 - 10 k.
    for (int32_t k = 0; k < 20; ++k) {
        s.ring[k] = RoundRecord{5, 0, {-100 * kUnit, 10 * k * kUnit, 0, 0, 0}, kRifle, 0, uint16_t(100 + k), 2, 0, 0};
    }
    // The player's own round passes through it and is never sent back.
    s.ring[20] = RoundRecord{5, dcb_PersonIndex(p->person), {0, 0, 0, 0, 0}, kRifle, 0, 999, 2, 0, 0};
    // A round older than the player's last relay is not sent again.
    s.ring[21] = RoundRecord{1, 0, {0, 0, 0, 0, 0}, kRifle, 0, 998, 2, 0, 0};
    s.fillCount = s.writeIndex = 22;
    p->entryFrame = 2;
    server_State.frameCount = 6;
    server_SendRecentRounds(p);
    const auto got = sent(p, WIRE_ROUND);
    ASSERT_EQ(size_t(kRelayPerTick), got.size());
    std::set<int> ids;
    for (const auto& m : got) {
        WireRound r{};
        ASSERT_EQ(0, wire_ReadRound(m.data(), int(m.size()), &r));
        ids.insert(r.roundId);
    }
    std::set<int> want;
    for (int k = 0; k < 12; ++k) want.insert(100 + k);
    EXPECT_EQ(want, ids);
    EXPECT_EQ(6, p->entryFrame);
    // Nothing new since: nothing is sent; a player outside the game gets nothing.
    server_SendRecentRounds(p);
    EXPECT_EQ(size_t(kRelayPerTick), sent(p, WIRE_ROUND).size());
    server_SetPlayerState(p, SPS_STATISTICS);
    s.ring[0].stamp = 9;
    server_SendRecentRounds(p);
    EXPECT_EQ(size_t(kRelayPerTick), sent(p, WIRE_ROUND).size());
}

TEST_F(ServerGameTest, RingWrapsAtTwoHundredFiftySixAndARelayWalksThemAll) {
    ServerPlayer* p = player(31, 1, 1);
    DCB* ai = object(40);
    server_State.frameCount = 10;
    const int32_t muzzle[6] = {0, 0, 0, 0, 0, 0};
    const int32_t still[3] = {0, 0, 0};
    for (int i = 0; i < 300; ++i)
        ASSERT_EQ(1, server_AddRound(muzzle, ai, 2, kRifle, kRifleRounds, 0, 0, 0, still, nullptr));
    EXPECT_EQ(kRecentRounds, srvfire_State.fillCount);
    EXPECT_EQ(300 % kRecentRounds, srvfire_State.writeIndex);
    p->entryFrame = 5;
    server_SendRecentRounds(p);
    EXPECT_EQ(kRecentRounds, srvfire_State.scratch->count);
    EXPECT_EQ(size_t(kRelayPerTick), sent(p, WIRE_ROUND).size());
}

TEST_F(ServerGameTest, TeamAssignment) {
    struct Case {
        const char* what;
        int32_t gameType, numTeams;
        const char* passwords[4];
        const char* given;
        int32_t requested;
        int32_t result, team;
    };
    const Case cases[] = {
        {"wrong password", 1, 2, {"alpha", "", "", ""}, "beta", 1, 1, 2},
        {"right password", 1, 2, {"alpha", "", "", ""}, "alpha", 2, 1, 1},
        {"case matters", 1, 2, {"alpha", "", "", ""}, "ALPHA", 1, 1, 2},
        {"both locked", 1, 2, {"alpha", "beta", "", ""}, "gamma", 1, 0, 0},
        {"four equal", 1, 4, {"", "", "", ""}, "", 0, 1, 1},
        {"four, team 1 locked", 1, 4, {"alpha", "", "", ""}, "", 0, 1, 2},
        {"deathmatch slot 3", 0, 2, {"", "", "", ""}, "", 1, 1, 8},
        {"co-operative", 2, 2, {"alpha", "beta", "", ""}, "x", 2, 1, 1},
    };
    for (const Case& c : cases) {
        server_State.settings.gameType = c.gameType;
        gameinfo_State.numTeams = c.numTeams;
        for (int t = 0; t < 4; ++t) str_Copy(server_State.settings.teamPasswords[t], 17, c.passwords[t]);
        ServerPlayer p{};
        p.slot = 3;
        EXPECT_EQ(c.result, server_AssignTeam(&p, c.given, c.requested, 0)) << c.what;
        EXPECT_EQ(c.team, p.team) << c.what;
    }
}

TEST_F(ServerGameTest, ElevatedMarkersAndTheFarthestMarkerWins) {
    ItemDef* marker = itemdef_Grow();
    marker->id = 6096;
    const int32_t heights[3] = {100, 98, 0};
    for (int i = 0; i < 3; ++i) {
        DCB& m = dcb_Arrays.markers[i];
        m.def_index = 2;
        m.def = marker;
        m.pos[0] = 50 * i * kUnit;
        m.pos[2] = heights[i] * kUnit;
    }
    dcb_Arrays.markerCount = 3;
    EXPECT_EQ(3, server_CountSpawnMarkers());
    EXPECT_NE(0u, dcb_Arrays.markers[0].flags & kSpawnElevated);
    EXPECT_EQ(0u, dcb_Arrays.markers[1].flags & kSpawnElevated);
    // Another player stands by marker 0: the new person goes to marker 2, the farthest.
    ServerPlayer* other = player(41, 1, 1);
    other->person->pos[0] = 0;
    DCB* person = object(2);
    server_RankSpawnMarkers(person, 6096);
    EXPECT_EQ(100 * kUnit, person->pos[0]);
}

// A spawn point of the person's side places it where its model's "psp" point lies, turned with the
// spawn point; one of another side leaves the choice to the markers (none here: it stays put).
TEST_F(ServerGameTest, ASpawnPointsPspPointPlacesThePersonThroughItsMatrix) {
    fixtures::MdlFile f = fixtures::mdl_SampleBox(0.5f, "SAMPLEBOX.TGA");
    f.points.push_back({2 * kUnit, 0, kUnit, 0, "psp"});
    const std::vector<uint8_t> bytes = fixtures::mdl_Write(f);
    ModelNode node{};
    const ModelCaps caps = model_State.caps;
    model_State.caps = {1, 1, 1, 1};
    ASSERT_EQ(0, model_ReadMemory(&node, bytes.data(), bytes.size()));
    model_State.caps = caps;
    ItemDef* post = itemdef_Grow();
    post->attributes = ITEMATTR_SPAWNPOINT;
    post->models[0] = &node;
    DCB& spawn = dcb_Arrays.items[3];
    spawn.def_index = itemdef_Count() - 1;
    spawn.def = post;
    spawn.side = 1;
    spawn.pos[0] = 10 * kUnit;
    spawn.pos[1] = 20 * kUnit;
    dcb_Arrays.itemCount = 4;
    const int32_t spawnIndex = DCB_PEOPLE + 3;
    // Where the person ends up, from the spawn point: along x, across (either way), and the height.
    const struct {
        uint8_t side;
        int32_t yaw;
        double dx, across, z;
        bool placed;
    } cases[] = {{1, 0, 2, 0, 1, true}, {1, 0x40000000, 0, 2, 1, true}, {2, 0, -10, 20, 0, false}};
    for (const auto& c : cases) {
        DCB* person = object(5);
        std::fill_n(person->pos, 3, 0);
        person->side = c.side;
        spawn.yaw = c.yaw;
        CharSelection selection{5, c.side, spawnIndex, person};
        server_PlaceAtSpawn(&selection, spawnIndex);
        const double x = (person->pos[0] - spawn.pos[0]) / double(kUnit);
        const double y = (person->pos[1] - spawn.pos[1]) / double(kUnit);
        EXPECT_NEAR(c.dx, x, 0.01) << int(c.side) << " " << c.yaw;
        EXPECT_NEAR(c.across, std::abs(y), 0.01) << int(c.side) << " " << c.yaw;
        if (c.placed) {
            EXPECT_NEAR(c.z, person->pos[2] / double(kUnit), 0.01) << c.yaw;
        }
    }
    post->models[0] = nullptr;
    model_ReleaseNode(&node);
}

TEST_F(ServerGameTest, RevivedPlayerRespawnsWhereItFellWithShorterProtection) {
    ServerPlayer* p = player(51, 1, 1);
    p->person->flags |= DCB_DESTROYED;
    srvkill_State.revived[p->slot] = 1;
    const int32_t fell[3] = {7 * kUnit, 8 * kUnit, 9 * kUnit + 0x4000};
    std::copy_n(fell, 3, srvkill_State.revivePos[p->slot]);
    server_RespawnPlayer(p, nullptr);
    EXPECT_EQ(fell[0], p->person->pos[0]);
    EXPECT_EQ(fell[2], p->person->pos[2]);
    EXPECT_EQ(kSpawnProtectionRevived, p->person->spawn_protection);
    EXPECT_EQ(0u, p->person->flags & DCB_DESTROYED);
    EXPECT_EQ(1u, broadcasts(0x10).size());
    EXPECT_EQ(0x2u, p->playerFlags & 0x2) << "the player-flags word notes the respawn";
    EXPECT_EQ(1, p->playFlags);
    server_RespawnPlayer(p, nullptr);
    EXPECT_EQ(kSpawnProtection, p->person->spawn_protection);
}

// A killed player of a team game comes back at the marker of its team's set farthest from the
// other players (not the first marker, not the other team's), protected: a kill box spares it
// until it fires, and then it does not.
TEST_F(ServerGameTest, ARespawnTakesTheFarthestTeamMarkerAndIsProtectedUntilItFires) {
    server_State.settings.gameType = 1;
    gameinfo_State.gameType = 1;
    gameinfo_State.numTeams = 2;
    ItemDef* blue = itemdef_Grow();
    blue->id = 6096;  // the first set of side 1 in a team game
    ItemDef* red = itemdef_Grow();
    red->id = 6097;
    const struct {
        ItemDef* def;
        int32_t x;
    } markers[] = {{blue, 0}, {blue, 50}, {blue, 100}, {red, 48}};
    for (int i = 0; i < 4; ++i) {
        DCB& m = dcb_Arrays.markers[i];
        m.def_index = 2 + (markers[i].def == red);
        m.def = markers[i].def;
        m.pos[0] = markers[i].x * kUnit;
        m.pos[1] = 30 * kUnit;
    }
    dcb_Arrays.markerCount = 4;
    server_CountSpawnMarkers();
    ServerPlayer* dead = player(61, 1, 1);
    ServerPlayer* enemy = player(62, 2, 2);
    ServerPlayer* mate = player(63, 3, 1);
    enemy->person->pos[0] = 2 * kUnit;
    enemy->person->pos[1] = 30 * kUnit;
    mate->person->pos[0] = 99 * kUnit;
    mate->person->pos[1] = 30 * kUnit;
    DCB* me = dead->person;
    me->flags |= DCB_DESTROYED;
    me->hit_points = 0;
    server_RespawnPlayer(dead, nullptr);
    EXPECT_EQ(50 * kUnit, me->pos[0]);
    EXPECT_EQ(30 * kUnit, me->pos[1]);
    EXPECT_EQ(0u, me->flags & DCB_DESTROYED);
    EXPECT_GT(me->hit_points, 0);
    EXPECT_EQ(kSpawnProtection, me->spawn_protection);
    // A box around the marker only.
    const int32_t box[6] = {45 * kUnit, 25 * kUnit, -100 * kUnit, 55 * kUnit, 35 * kUnit, 100 * kUnit};
    server_KillInBox(box[0], box[1], box[2], box[3], box[4], box[5]);
    EXPECT_GT(me->hit_points, 0) << "protected";
    // The test's class starts with no weapons: the rifle is picked up again.
    wpn_InitSlot(&dead->weapons.slots[25], wpn_GetRecord(kRifle), me);
    me->inventory = &dead->weapons.slots[25];
    dead->pools.pools[kRifleClass] = 30;
    const FiredRoundRequest q = shot(dead, 0);
    ASSERT_EQ(FIRED_OK, server_ClientFiredRound(&q));
    EXPECT_EQ(0, me->spawn_protection);
    server_KillInBox(box[0], box[1], box[2], box[3], box[4], box[5]);
    EXPECT_EQ(0, me->hit_points);
}

// A networked host ends its mission as the program does, through the loop state's exit: each player
// leaves the game for the next mission (told by 0x21) with nothing of the last one left, neither its
// person nor its scores, and the teams' scores start again too; the next mission's start then gives
// each player a new person.
TEST_F(ServerGameTest, TheHostsMissionEndLeavesEachPlayerCleanForTheNextMission) {
    const MissionHooks kept = mission_State.hooks;
    program_InstallMissionHooks();
    ServerPlayer* p = player(50, 3, 1);
    ServerPlayer* q = player(51, 4, 2);
    p->stats.word(STATS_ENEMY_KILLS) = 3;
    q->stats.word(STATS_DEATHS) = 3;
    server_TeamStats(1)->word(STATS_ENEMY_KILLS) = 3;
    p->decorationCursor = 40;  // the last mission's set-up stream
    server_SendPending(p);
    server_SendPending(q);
    drain(50);
    drain(51);

    mission_GameLoop.exit();

    for (ServerPlayer* r : {p, q}) {
        EXPECT_EQ(SPS_MEASURED, r->state) << r->slot;
        EXPECT_EQ(nullptr, r->person) << r->slot;
        for (int32_t n = 1; n <= kServerStatsWords; ++n) EXPECT_EQ(0, r->stats.word(n)) << r->slot << " word " << n;
        EXPECT_EQ(0, r->decorationCursor) << r->slot;
    }
    EXPECT_EQ(0, server_TeamStats(1)->word(STATS_ENEMY_KILLS));
    for (uint32_t id : {50u, 51u}) {
        server_SendPending(server_FindPlayerByNetId(id));
        int ended = 0;
        for (const auto& m : drain(id)) ended += m.first == 0x21;
        EXPECT_EQ(1, ended) << id;
    }
    // The next mission's start gives each of them a person of this mission (a player still holding
    // the last one's would get none).
    CharAttr& playersClass = charattr_State.table[4];  // class 5, which the players chose
    playersClass.inUse = 1;
    playersClass.number = 5;
    playersClass.cammo[kAttrDesertCammo - kAttrJungleCammo] = soldier_->id = 5005;  // the ground's camouflage
    mission_State.hooks.spawnPlayers();
    for (ServerPlayer* r : {p, q}) {
        ASSERT_NE(nullptr, r->person) << r->slot;
        EXPECT_EQ(soldier_, r->person->def) << r->slot;
        EXPECT_EQ(r->slot, r->person->owner_slot) << r->slot;
    }
    EXPECT_NE(p->person, q->person);
    charattr_Reset();
    mission_State.hooks = kept;
}

TEST_F(ServerGameTest, KillNotices) {
    struct Case {
        const char* what;
        int killer;  // 0 none, 1 the victim, 2 an enemy, 3 a team mate
        uint32_t victimFlags;
        int32_t underwater;
        int32_t firstCode;
        int32_t killFlags;
    };
    const Case cases[] = {
        {"own grenade", 1, 0, 0, 1, KILLFLAG_SUICIDE},
        {"enemy", 2, 0, 0, 4, 0},
        {"team mate", 3, 0, 0, 7, KILLFLAG_TEAM},
        {"head shot", 2, kVictimHeadShot, 0, 10, KILLFLAG_HEAD},
        {"drowned", 0, 0, 3000, 26, KILLFLAG_ENVIRONMENT},
        {"fell", 0, kVictimFell, 0, 48, KILLFLAG_ENVIRONMENT},
        {"shot underwater", 2, 0, 3000, 4, 0},
    };
    ServerPlayer* v = player(61, 1, 1);
    ServerPlayer* enemy = player(62, 2, 2);
    ServerPlayer* mate = player(63, 3, 1);
    for (const Case& c : cases) {
        events_Clear();
        DCB* killers[4] = {nullptr, v->person, enemy->person, mate->person};
        v->person->last_attacker = killers[c.killer];
        v->person->flags = DCB_PLAYER_SLOT | c.victimFlags;
        srvkill_State.underwater[v->slot] = c.underwater;
        server_OnPlayerKilled(v->person);
        const auto notices = broadcasts(0x19);
        ASSERT_EQ(1u, notices.size()) << c.what;
        const int code = notices[0][0];
        const bool ranged = c.firstCode <= 15;
        EXPECT_TRUE(code >= c.firstCode && code <= c.firstCode + (ranged ? 2 : 0)) << c.what << " " << code;
        EXPECT_EQ(c.killFlags, srvkill_State.killFlags[v->slot]) << c.what;
        EXPECT_EQ(0u, v->person->flags & (kVictimHeadShot | kVictimFell)) << c.what;
        EXPECT_EQ(1u, broadcasts(0x0e).size()) << c.what;
        if (c.killer == 1) {
            EXPECT_EQ(0, int(int8_t(notices[0][2]))) << c.what;
        }
    }
}

// Team kills made through the kill path count against the killer: the once-a-second check punts it
// with code 6 ("#FK>x") and kicks it on the kill past the session's limit; its victim stays.
TEST_F(ServerGameTest, TeamKillsPastTheLimitPuntTheKiller) {
    std::vector<ScoreRule> rules(kScoreRuleCount);
    score_BuildTable(rules.data());
    ScoreRule* keptTable = score_State.table;
    score_State.table = rules.data();
    const int32_t keptType = server_State.settings.gameType;
    server_State.settings.gameType = gameinfo_State.gameType = 1;
    srvchk_State.killLimit = 3;
    ServerPlayer* victim = player(81, 1, 1);
    ServerPlayer* mate = player(82, 2, 1);
    for (int kill = 1; kill <= 4; ++kill) {
        victim->person->last_attacker = mate->person;
        victim->person->flags = DCB_PLAYER_SLOT;
        server_OnPlayerKilled(victim->person);
        server_CheckCarryAndKills();
        EXPECT_EQ(kill == 4, mate->punted != 0) << kill;
    }
    EXPECT_EQ(4, mate->stats.word(2));
    EXPECT_TRUE(server_IsParked(mate));
    EXPECT_EQ(0, victim->punted);
    srvchk_State.killLimit = -1;
    server_State.settings.gameType = keptType;
    score_State.table = keptTable;
}

// A killed player's respawn request waits out its respawn delay, which the server's seconds count
// down; then the same request brings the person back with its spawn protection.
TEST_F(ServerGameTest, ARespawnRequestWaitsOutTheDelayThenRespawns) {
    ServerPlayer* v = player(75, 1, 1);
    ServerPlayer* enemy = player(76, 2, 2);
    v->person->last_attacker = enemy->person;
    v->person->flags = DCB_PLAYER_SLOT | DCB_DESTROYED;
    v->person->hit_points = -1;
    server_OnPlayerKilled(v->person);
    const int32_t delay = srvframe_Slot(v)->respawnDelay;
    EXPECT_GE(delay, 3);
    uint8_t b[16];
    const int32_t anySpawn[kWireClientValues] = {};
    const int n = wire_WriteClient(b, sizeof b, WIRE_C_RESPAWN, anySpawn, nullptr);
    server_ProcessClientRequestRespawn(v, b, n);
    EXPECT_NE(0u, v->person->flags & DCB_DESTROYED);
    frames(62 * delay);
    EXPECT_EQ(0, srvframe_Slot(v)->respawnDelay);
    server_ProcessClientRequestRespawn(v, b, n);
    EXPECT_EQ(0u, v->person->flags & DCB_DESTROYED);
    EXPECT_GT(v->person->hit_points, 0);
    EXPECT_GT(v->person->spawn_protection, 0);
}

TEST_F(ServerGameTest, ReviveAfterTheWoundCountdownIsRefused) {
    ServerPlayer* t = player(71, 1, 1);
    ServerPlayer* m = player(72, 2, 1);
    m->charClass = 6;
    t->woundCountdown = 0;
    server_MedicRevive(t->person, m->person);
    EXPECT_EQ(0, srvkill_State.revived[t->slot]);
    t->woundCountdown = 50;
    t->person->pos[2] = 0;
    server_MedicRevive(t->person, m->person);
    EXPECT_EQ(1, srvkill_State.revived[t->slot]);
    EXPECT_EQ(0x4000, srvkill_State.revivePos[t->slot][2]);
    EXPECT_EQ(0, t->woundCountdown);
}

TEST_F(ServerGameTest, ALeavingPlayersReviveIsNotLeftForTheNextInItsSlot) {
    ServerPlayer* t = player(73, 1, 1);
    ServerPlayer* m = player(74, 2, 1);
    m->charClass = 6;
    t->woundCountdown = 50;
    server_MedicRevive(t->person, m->person);
    const int32_t slot = t->slot;
    ASSERT_EQ(1, srvkill_State.revived[slot]);
    server_RemovePlayer(t);
    EXPECT_EQ(0, srvkill_State.revived[slot]);
    EXPECT_EQ(0, srvkill_State.revivePos[slot][2]);
    EXPECT_EQ(0, srvkill_State.reviver[slot]);
}

class CaptureTest : public ServerGameTest {
protected:
    void SetUp() override {
        ServerGameTest::SetUp();
        gameinfo_State.gameType = 1;
        post_ = itemdef_Grow();
        post_->attributes = ITEMATTR_CHANGETEAM | ITEMATTR_SPAWNPOINT;
        post = dcb_Arrays.items;
        post->def_index = 2;
        post->def = post_;
        post->side = 2;
        dcb_Arrays.itemCount = 1;
        blue = player(81, 1, 1);
        red = player(82, 2, 2);
        events_Clear();
    }
    // {type, bytes} of the side, progress and notice broadcasts in order.
    static std::vector<std::pair<int, std::vector<uint8_t>>> told() {
        std::vector<std::pair<int, std::vector<uint8_t>>> out;
        for (int32_t i = 0; i < events_Count(); ++i) {
            const WorldEventRecord* r = events_At(i);
            if (r->kind == WEV_BROADCAST)
                out.emplace_back(r->values[0], std::vector<uint8_t>(r->bytes, r->bytes + std::min(r->length, 8)));
        }
        return out;
    }
    ItemDef* post_ = nullptr;
    DCB* post = nullptr;
    ServerPlayer* blue = nullptr;
    ServerPlayer* red = nullptr;
};

TEST_F(CaptureTest, TakenInTenSecondsThroughNeutral) {
    capture_State.captureSeconds = 10;
    server_ClaimObject(post, 1, blue->person);
    server_ProcessCaptures();
    auto t = told();
    ASSERT_EQ(3u, t.size());
    EXPECT_EQ(0x4d, t[0].first);
    EXPECT_EQ(0, t[0].second[2]);  // neutral at once
    EXPECT_EQ(0x50, t[1].first);
    EXPECT_EQ((std::vector<uint8_t>{0, 1, 2, 1, 0, 10}),
              std::vector<uint8_t>(t[1].second.begin(), t[1].second.begin() + 6));
    EXPECT_EQ(0x19, t[2].first);
    EXPECT_EQ(41, t[2].second[0]);
    for (int second = 1; second <= 10; ++second) {
        events_Clear();
        server_ProcessCaptures();
        t = told();
        ASSERT_GE(t.size(), 1u) << second;
        EXPECT_EQ(0x50, t[0].first);
        EXPECT_EQ(second, t[0].second[4]);
        EXPECT_EQ(10, t[0].second[5]);
    }
    EXPECT_EQ(1, post->side);
    ASSERT_EQ(3u, t.size());
    EXPECT_EQ(0x4d, t[1].first);
    EXPECT_EQ(1, t[1].second[2]);
    EXPECT_EQ(43, t[2].second[0]);
    EXPECT_EQ(0, capture_State.captureCount);
}

TEST_F(CaptureTest, ContestedInstantAndFreeForAll) {
    struct Case {
        const char* what;
        int32_t gameType, seconds, ownerSide;
        bool bothSides;
        int32_t sideAfter;
        size_t messages;
    };
    const Case cases[] = {
        {"two sides at once", 1, 10, 0, true, 0, 0},
        {"instant", 1, 0, 2, false, 1, 3},  // neutral, then side 1 and notice 43
        {"deathmatch", 0, 0, 2, false, 2, 0},
        {"king of the hill", 4, 0, 2, false, 2, 0},
        {"flagmatch", 9, 0, 2, false, 2, 0},
    };
    for (const Case& c : cases) {
        server_ResetCaptures();
        events_Clear();
        gameinfo_State.gameType = c.gameType;
        capture_State.captureSeconds = c.seconds;
        post->side = uint8_t(c.ownerSide);
        server_ClaimObject(post, 1, blue->person);
        if (c.bothSides) server_ClaimObject(post, 2, red->person);
        server_ProcessCaptures();
        EXPECT_EQ(c.sideAfter, post->side) << c.what;
        EXPECT_EQ(c.messages, told().size()) << c.what;
        EXPECT_EQ(0, capture_State.captureCount) << c.what;
    }
}

// The respawn wait the host sets, in "kqv.cfg" and then with the host screen's stepper, is the wait
// the server gives a player killed soon after he came in: his respawn request is refused until that
// many seconds have passed, and never less than 3.
TEST_F(ServerGameTest, TheHostsRespawnWaitHoldsAQuicklyKilledPlayer) {
    testutil::ScratchDir dir;
    struct Case {
        const char* inFile;
        const char* step;
        int32_t wait;
    } cases[] = {{"7", "1", 8}, {"1", "1", 3}, {"0", "-1", 120}};
    uint32_t id = 90;
    for (const Case& c : cases) {
        cfg_SetDefaults();
        ASSERT_TRUE(fixtures::writeSettings(
            "kqv.cfg", fixtures::settingsLines({"version = 8", std::string("timeout = ") + c.inFile})));
        cfg_Read();
        MenuButton respawnStepper{};
        str_Copy(respawnStepper.param1, sizeof respawnStepper.param1, c.step);
        hostgame_inc_BulletSprd(&respawnStepper, 16);
        fe_ApplySessionOptions();
        ServerPlayer* v = player(id, int32_t(id - 80), 1);
        ServerPlayer* enemy = player(id + 1, int32_t(id - 79), 2);
        id += 2;
        v->person->last_attacker = enemy->person;
        v->person->flags = DCB_PLAYER_SLOT | DCB_DESTROYED;
        v->person->hit_points = -1;
        server_OnPlayerKilled(v->person);
        uint8_t b[16];
        const int32_t anySpawn[kWireClientValues] = {};
        const int n = wire_WriteClient(b, sizeof b, WIRE_C_RESPAWN, anySpawn, nullptr);
        frames(kSrvframeSecondFrames * (c.wait - 1));
        server_ProcessClientRequestRespawn(v, b, n);
        EXPECT_NE(0u, v->person->flags & DCB_DESTROYED) << "still waiting after " << c.wait - 1 << " s";
        frames(kSrvframeSecondFrames);
        server_ProcessClientRequestRespawn(v, b, n);
        EXPECT_EQ(0u, v->person->flags & DCB_DESTROYED) << "respawned after " << c.wait << " s";
    }
    cfg_SetDefaults();
    fe_ApplySessionOptions();
}

// The host's settings as an operator writes them into "kqv.cfg", taken up as a game starts: kill
// notices on or off, the start delay (counted down in seconds and shown on the status screen), the
// server's name in the status header, the dropped-weapon switch and the skins switch.
TEST_F(ServerGameTest, HostSettingsFromTheSettingsFileReachTheGame) {
    testutil::ScratchDir dir;
    struct Case {
        const char* deathmes;
        const char* startdelay;
        const char* noDrop;
        const char* skins;
        bool notices;
        int32_t delaySeconds;
        const char* delayShown;
        bool canDrop;
        int32_t skinsAllowed;
    } cases[] = {{"1", "0", "0", "0", true, 0, "0:00", true, 0}, {"0", "2", "1", "1", false, 120, "1:59", false, 1}};
    ServerPlayer* v = player(61, 1, 1);
    ServerPlayer* enemy = player(62, 2, 2);
    for (const Case& c : cases) {
        cfg_SetDefaults();
        ASSERT_TRUE(fixtures::writeSettings(
            "kqv.cfg", fixtures::settingsLines(
                           {"version = 8", std::string("deathmes = ") + c.deathmes,
                            std::string("startdelay = ") + c.startdelay, std::string("mp_NoDropWeapons = ") + c.noDrop,
                            std::string("allowcustomskins = ") + c.skins, "game_name = \"Ridge Line\""})));
        cfg_Read();
        ASSERT_EQ(std::atoi(c.deathmes), cfg_Settings.deathmes) << "the file was read";
        fe_ApplySessionOptions();
        // A kill is told to the players or not.
        events_Clear();
        v->person->last_attacker = enemy->person;
        v->person->flags = DCB_PLAYER_SLOT;
        server_OnPlayerKilled(v->person);
        EXPECT_EQ(c.notices ? 1u : 0u, broadcasts(0x19).size()) << c.deathmes;
        // The next mission waits the start delay, a second at a time.
        server_ResetMissionCounters();
        EXPECT_EQ(c.delaySeconds, server_GetStartDelay()) << c.startdelay;
        frames(2 * kSrvframeSecondFrames);
        EXPECT_EQ(std::max(0, c.delaySeconds - 2), server_GetStartDelay()) << c.startdelay;
        StatusLine lines[kStatusMaxLines];
        const int32_t n = server_StatusLines(lines, kStatusMaxLines);
        std::string shown;
        for (int32_t i = 0; i < n; ++i) shown += std::string(lines[i].text) + "\n";
        EXPECT_NE(std::string::npos, shown.find("Ridge Line")) << shown;
        const std::string delay = c.delaySeconds ? "1:58" : "0:00";
        EXPECT_NE(std::string::npos, shown.find(delay + " ")) << shown;
        EXPECT_EQ(c.canDrop, client_CanDropWeapon()) << c.noDrop;
        EXPECT_EQ(c.skinsAllowed, srvchk_State.skinsAllowed) << c.skins;
    }
    // A team password from the settings file locks that team: only its password joins it.
    ASSERT_TRUE(fixtures::writeSettings(
        "kqv.cfg", fixtures::settingsLines({"version = 8", "red_password = \"alpha\"", "mp_numteams = 2"})));
    cfg_Read();
    fe_ApplySessionOptions();
    const int32_t keptType = server_State.settings.gameType;
    server_State.settings.gameType = 1;
    gameinfo_State.numTeams = 2;
    for (const char* given : {"alpha", "beta"}) {
        ServerPlayer p{};
        p.slot = 3;
        EXPECT_EQ(1, server_AssignTeam(&p, given, 1, 0)) << given;
        EXPECT_EQ(std::strcmp(given, "alpha") == 0 ? 1 : 2, p.team) << given;
    }
    server_State.settings.gameType = keptType;
    // A game on the online service shows its session key in the header, and the operator's console
    // word that closes the game shows there too.
    ASSERT_TRUE(fixtures::writeSettings(
        "kqv.cfg",
        fixtures::settingsLines({"version = 8", "mp_service = 1", "game_name = \"Ridge Line\"", "country = \"DE\"",
                                 "host_password = \"pw\"", "ping = 0", "msg = \"hello\"", "allowcustomskins = 1"})));
    cfg_Read();
    fe_ApplySessionOptions();
    server_State.appId = 4242;
    // The online listing shows them too.
    char record[kListingSize];
    ASSERT_GT(server_FormatListing(record, sizeof record, 0), 0);
    for (const char* field :
         {" ServerName = Ridge+Line", " Country = DE", " Password = Y", " AllowPing = n", " Msg = hello", " Skins = Y"})
        EXPECT_NE(nullptr, std::strstr(record, field)) << field << " in " << record;
    for (const char* locked : {"", " (LOCKED!)"}) {
        StatusLine lines[kStatusMaxLines];
        const int32_t n = server_StatusLines(lines, kStatusMaxLines);
        std::string header;
        for (int32_t i = 0; i < n; ++i)
            if (lines[i].y == 10 && lines[i].x == 512) header = lines[i].text;
        EXPECT_NE(std::string::npos, header.find(std::string("Ridge Line")));
        EXPECT_EQ(header.size() - std::strlen(locked) - 6, header.rfind("(4242)")) << header;
        EXPECT_EQ(1, server_ConsoleCommand("closegame"));
    }
    EXPECT_EQ(0, server_State.gameClosed) << "the word twice opens the game again";
    cfg_SetDefaults();
    fe_ApplySessionOptions();
}

}  // namespace

// A kill in a team game through the server's kill path, the score list the server sends handed to a
// client's handler: the client's team lines credit the killer's team, each team in its own record,
// with two teams and with four.
TEST_F(ServerGameTest, TheScoreListAClientDrawsAfterAKillCreditsTheKillersTeam) {
    std::vector<ScoreRule> rules(kScoreRuleCount);
    score_BuildTable(rules.data());
    ScoreRule* keptTable = score_State.table;
    score_State.table = rules.data();
    const int32_t keptType = server_State.settings.gameType, keptTeams = gameinfo_State.numTeams;
    const int32_t keptClientType = client_State.gameType, keptInfoType = gameinfo_State.gameType;
    server_State.settings.gameType = gameinfo_State.gameType = GAMETYPE_TEAM_DEATHMATCH;
    client_State.gameType = GAMETYPE_TEAM_DEATHMATCH;
    struct Case {
        int32_t teams, killerTeam;
        std::vector<std::string> lines;  // the team lines the client draws: kills, then the team's name
    } cases[] = {
        {2, 2, {"  0 ", "  1 "}},
        {2, 1, {"  1 ", "  0 "}},
        {4, 3, {"  0 ", "  0 ", "  1 ", "  0 "}},
    };
    uint32_t id = 90;
    int32_t person = 3;
    for (const Case& c : cases) {
        for (int32_t t = 0; t <= 4; ++t)
            if (PlayerStats* s = server_TeamStats(t)) *s = PlayerStats{};
        gameinfo_State.numTeams = c.teams;
        const uint8_t victimTeam = uint8_t(c.killerTeam == 1 ? 2 : 1);
        ServerPlayer* killer = player(id++, person, uint8_t(c.killerTeam));
        ServerPlayer* victim = player(id++, person + 1, victimTeam);
        victim->person->last_attacker = killer->person;
        server_OnPlayerKilled(victim->person);
        uint8_t b[1024];
        const int32_t n = server_BuildScoreTable(b, sizeof b);
        ASSERT_GT(n, 0);
        client_OnScoreList(nullptr, b, n);
        ASSERT_EQ(c.teams, clitext_State.teamCount) << c.teams;
        client_State.frameCount = 0;  // four teams: the first pair's page
        client_DrawScoreList(nullptr);
        std::vector<std::string> lines;  // the header's line first, then the team lines (no text bank here)
        for (int i = 1; i < clov_State.drawnCount; ++i) lines.push_back(clov_State.drawn[i].text);
        EXPECT_EQ(c.lines, lines) << c.teams << " teams, killer on " << c.killerTeam;
        person += 2;
    }
    gameinfo_State.numTeams = keptTeams;
    gameinfo_State.gameType = keptInfoType;
    client_State.gameType = keptClientType;
    clitext_Reset();
    server_State.settings.gameType = keptType;
    score_State.table = keptTable;
}
