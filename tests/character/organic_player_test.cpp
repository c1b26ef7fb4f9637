// The player-driven person: actions from stance and direction, idles, stance sounds, area boxes,
// the mission-file box, jumps, landings, the seat slide, diving, ladders, the spawn and the HUD
// status record.
#include <algorithm>
#include <string>

#include "ai/ai_player.h"
#include "ai/nav.h"
#include "ai_fixture.h"
#include "box_model.h"
#include "character/cmdact.h"
#include "character/combat.h"
#include "character/organic.h"
#include "character/organic_player.h"
#include "client/client.h"
#include "client/mp_controls.h"
#include "client/playernet.h"
#include "frontend/controls.h"
#include "hud/hud.h"
#include "mission/mission.h"
#include "mission/session.h"
#include "server/server_player.h"
#include "weapons/ammopool.h"
#include "weapons/weapondef.h"
#include "weapons/wpnslots.h"
#include "weapons/wpnstate.h"
#include "world/cam.h"
#include "world/local_person.h"
#include "world/volume.h"
#include "world/world_state.h"

namespace aitest {
namespace {

// Combined with a direction in the low bits, from 0 for forward through 4 for back up to 7.
// Without it a person stands still, whatever the direction bits say.
constexpr uint32_t kMove = 0x80000;  // speed 1

// Sound names in the order they were played. The list stands outside the fixture because the hook
// that fills it is a plain function with no fixture to write to.
std::vector<std::string> named;
void recordNamed(const char* name, const int32_t*, const DCB*) { named.push_back(name); }

// Drives `organic_PlayerThink` step by step for a person registered as the local player. It
// changes global state that other tests share, so the local player flag and the camera are saved
// when the fixture is built and put back at the end.
struct PlayerTest : AiTest {
    // `world_State.boxes` points at this member, so it has to live as long as steps are run.
    MissionBox box{};
    int32_t savedLocalPlayer = client_HasLocalPlayer;
    CamState savedCam = cam_State;

    void SetUp() override {
        AiTest::SetUp();
        server_SetHost(1);
        localplayer_State.hasLocalPlayer = 1;
        named.clear();
        // Set after the base set-up, so that the test's recorder is the one in place when the
        // steps run.
        organic_State.playNamedSound = recordNamed;
        std::memset(&world_State.missionHeader, 0, sizeof world_State.missionHeader);
        world_State.boxes = nullptr;
        world_State.boxCount = 0;
        ainav_State.noFallDamage = 0;
        cam_State.mode = kCamChase;
        client_ClearOutgoing();
    }
    // The pointer to the fixture's box is dropped first, because the box goes away with the
    // fixture. The base class tears down last, in reverse of the set-up.
    void TearDown() override {
        world_State.boxes = nullptr;
        world_State.boxCount = 0;
        organic_Reset();
        localplayer_State.hasLocalPlayer = savedLocalPlayer;
        cam_State = savedCam;
        client_ClearOutgoing();
        AiTest::TearDown();
    }
    // Also makes the new person the local player, so a second call takes that role away from the
    // first person while leaving its think function in place.
    DCB* addPlayer(int32_t z = 0) {
        DCB* p = addPerson(1, 0, 0, z);
        p->think = organic_PlayerThink;
        localperson_State.object = p;
        return p;
    }
    // One mission box around the origin of the given kind and value bytes.
    void setBox(int32_t kind, const void* value, size_t size) {
        // The value bytes start as zeros and are then overwritten from the front, so a name copied
        // without its end mark is still terminated. What the bytes mean depends on the kind: a
        // 16-bit number for kind 1, a file name for kind 3. `size` must fit in `box.value`.
        box = MissionBox{{-4 * U, -4 * U, -4 * U}, {4 * U, 4 * U, 4 * U}, kind, {}};
        std::memcpy(box.value, value, size);
        world_State.boxes = &box;
        world_State.boxCount = 1;
    }
    void setBoxWord(int32_t kind, int16_t v) { setBox(kind, &v, sizeof v); }
    static void run(DCB* p, int32_t from, int32_t to) {
        // Both ends are included, so consecutive calls must continue at the next number. The loop
        // stops early if the person is removed, which clears `def_index`.
        for (int32_t s = from; s <= to && p->def_index; ++s) {
            world_State.stepCount = s;
            organic_PlayerThink(p);
        }
    }
};

// Actions are not simply a base number plus the direction: standing gives 36 for direction 0 and
// 43 for 1, while prone gives 60 for 0 and 61 for 7. Without speed the stance alone decides, as 1,
// 13 or 14.
TEST_F(PlayerTest, StanceAndDirectionChooseTheAction) {
    writeMap({"anim_idle"});
    struct Case {
        uint32_t flags;
        int32_t action;
    };
    const Case cases[] = {
        {kMove | PFLAG_CROUCH | 3, 57},
        {kMove | PFLAG_PRONE | 7, 61},
        {kMove | 1, 43},
        {kMove, 36},
        {kMove | PFLAG_PRONE, 60},
        {PFLAG_CROUCH, 13},
        {PFLAG_PRONE, 14},
        {0, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.flags);
        dcb_Arrays.peopleCount = 0;
        DCB* p = addPlayer();
        p->person_flags = c.flags;
        // The stance is handled once in 4 steps, so four steps are enough to see one choice.
        run(p, 1, 4);
        EXPECT_EQ(c.action, p->goal_id);
    }
}

// At one stance step in 4 steps, the 62nd falls within step 248. Up to step 244 the first idle
// must hold.
TEST_F(PlayerTest, StandingStillTurnsToTheSecondIdleAfter62StanceSteps) {
    writeMap({"anim_idle"});
    DCB* p = addPlayer();
    run(p, 1, 61 * 4);
    EXPECT_EQ(ACT_IDLE, p->goal_id);
    run(p, 61 * 4 + 1, 62 * 4);
    EXPECT_EQ(ACT_IDLE_2, p->goal_id);
    p->person_flags = kMove;
    // One stance step of movement is enough to restart the count. Had it gone on, the next
    // standing step would still show the second idle.
    run(p, 62 * 4 + 1, 63 * 4);
    p->person_flags = 0;
    run(p, 63 * 4 + 1, 64 * 4);
    EXPECT_EQ(ACT_IDLE, p->goal_id);  // movement reset the count
}

// Each stance is held for several stance steps yet sounds a single time, so the sound belongs to
// the change and not to the state. With both bits set, no third name is added.
TEST_F(PlayerTest, StanceChangesSoundOnceAndBothBitsAreSilent) {
    writeMap({"anim_idle"});
    DCB* p = addPlayer();
    p->person_flags = PFLAG_CROUCH;
    run(p, 1, 8);
    p->person_flags = PFLAG_PRONE;
    run(p, 9, 40);
    p->person_flags = PFLAG_PRONE | PFLAG_CROUCH;
    run(p, 41, 60);
    EXPECT_EQ((std::vector<std::string>{"TO_CROUCH", "TO_PRONE"}), named);
}

// One box step falls within 16 steps: 12 goes to 7, 2 and then -3. Healing is cut at the maximum,
// so 95 plus 10 gives 100 and not 105.
TEST_F(PlayerTest, HealthBoxesHurtEvery16StepsAndHealToTheMaximum) {
    writeMap({"anim_idle"});
    DCB* p = addPlayer();
    setBoxWord(1, -5);
    p->hit_points = 12;
    run(p, 1, 16);
    EXPECT_EQ(7, p->hit_points);
    run(p, 17, 32);
    EXPECT_EQ(2, p->hit_points);
    // Still alive at 2 hit points, so no death has been reported yet. This makes the count of 1
    // after the next box step belong to that step.
    EXPECT_EQ(0, std::count(hits.begin(), hits.end(), 1));
    run(p, 33, 48);
    EXPECT_EQ(-3, p->hit_points);
    EXPECT_EQ(1, std::count(hits.begin(), hits.end(), 1));  // the class hears of the death at once
    run(p, 49, 50);
    EXPECT_TRUE(p->flags & PERSON_DEAD);

    dcb_Arrays.peopleCount = 0;
    p = addPlayer();
    setBoxWord(1, 10);
    p->hit_points = 95;
    run(p, 1, 16);
    EXPECT_EQ(100, p->hit_points);
    run(p, 17, 32);
    EXPECT_EQ(100, p->hit_points);
}

// The box value becomes the next mission's file name with ".bms" added, and exit code 8 ends the
// current mission. Names holding a slash, a backslash or a colon are dropped whole, leaving the
// session untouched.
TEST_F(PlayerTest, MissionFileBoxesTakeOnlyPlainNames) {
    writeMap({"anim_idle"});
    struct Case {
        const char* value;
        const char* file;  // null: ignored
    };
    const Case cases[] = {{"MISSN001", "MISSN001.bms"},
                          {"ab", "ab.bms"},
                          {"../x", nullptr},
                          {"a/b", nullptr},
                          {"C:x", nullptr},
                          {"a\\b", nullptr}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        dcb_Arrays.peopleCount = 0;
        DCB* p = addPlayer();
        // A known earlier name shows whether the box wrote anything. For the same reason the
        // on-disk mark starts at 1, so that a lookup of a missing file is seen as a change to 0.
        std::strcpy(fe_Session.missionFile, "before");
        missionclock_State.exitCode = 0;
        mission_SessionOnDisk = 1;
        setBox(3, c.value, std::strlen(c.value));
        run(p, 1, 16);
        EXPECT_STREQ(c.file ? c.file : "before", fe_Session.missionFile);
        EXPECT_EQ(c.file ? 8 : 0, missionclock_State.exitCode);
        EXPECT_EQ(c.file ? 0 : 1, mission_SessionOnDisk);  // no such file on disk
    }
    missionclock_State.exitCode = 0;
}

// The jump key is held for 150 steps, long enough to land and jump again if holding were allowed.
// Letting go for the single step 151 is what permits the second jump at step 152.
TEST_F(PlayerTest, JumpNeedsTheGroundTheCooldownAndARelease) {
    writeMap({"anim_idle"});
    server_SetNetworked(1);
    DCB* p = addPlayer();
    p->person_flags = PFLAG_JUMP;
    int32_t jumps = 0;
    for (int32_t s = 1; s <= 150; ++s) {
        run(p, s, s);
        // This exact upward speed is seen on the take-off step alone, since gravity takes 0xd0
        // from it on the following step. Counting it therefore counts jumps, not steps in the air.
        if (p->vel[2] != 0x1600) continue;
        ++jumps;
        EXPECT_EQ(114, p->goal_id);
        EXPECT_EQ(ACT_JUMP_LOOP, p->orders);
        EXPECT_EQ(32, p->heading);
        EXPECT_TRUE(p->flags & PERSON_AIRBORNE);
    }
    EXPECT_EQ(1, jumps);  // held: no second jump after landing
    EXPECT_FALSE(p->flags & PERSON_AIRBORNE);
    // Networked play sends one message for the jump, and holding the key must not send more.
    ASSERT_EQ(1, client_OutgoingCount);
    EXPECT_EQ(0x37, client_Outgoing[0].type);
    EXPECT_EQ(4, client_Outgoing[0].size);
    p->person_flags = 0;
    run(p, 151, 151);
    p->person_flags = PFLAG_JUMP;
    run(p, 152, 152);
    EXPECT_EQ(0x1600, p->vel[2]);
}

// Past a landing speed of 0x3800, one hit point is lost for every 0x10 of excess: 0x3810 costs 1
// and 0x3900 costs 0x100 / 0x10 = 16. At exactly 0x3800 the screen flashes without damage. With
// fall damage off, even the flash is left out.
TEST_F(PlayerTest, LandingHarderThanTheLimitCostsHitPoints) {
    writeMap({"anim_idle"});
    struct Case {
        int32_t speed;
        int32_t hp;
        int32_t flashes;
        int32_t noFallDamage = 0;
    };
    for (const Case& c : {Case{-0x3000, 100, 0}, Case{-0x3800, 100, 1}, Case{-0x3810, 99, 1}, Case{-0x3900, 84, 1},
                          Case{-0x3900, 100, 0, 1}}) {
        SCOPED_TRACE(c.speed);
        ainav_Reset();
        EXPECT_EQ(0, ainav_IsFallDamageOff());  // the reset turns fall damage back on
        ainav_State.noFallDamage = c.noFallDamage;
        dcb_Arrays.peopleCount = 0;
        // Only 0x100 above the ground, so the first step already lands and the speed at impact is
        // the one given by the case.
        DCB* p = addPlayer(0x100);
        p->flags |= PERSON_AIRBORNE;
        // For the case of -0x3800 the person starts at -0x3730, and taking 0xd0 brings it to the
        // wanted speed at impact.
        p->vel[2] = c.speed + 0xd0;  // gravity is taken first
        player_State.combatRecord = {};
        run(p, 1, 1);
        EXPECT_EQ(c.hp, p->hit_points);
        EXPECT_EQ(c.flashes, player_State.combatRecord.flashes);
        EXPECT_EQ(0, p->vel[2]);
    }
}

// The person starts 4.0 from its seat and must have about 2.0 left after 11 steps. Since halving
// alone would not reach the seat, the last bit is closed by a snap, which shows as `attach_point`
// going back to 0.
TEST_F(PlayerTest, SeatSlideHalvesAboutEvery11StepsThenSnaps) {
    writeMap({"anim_idle"});
    DCB* p = addPlayer();
    p->person_ext->flags |= EXT_GUARD;
    DCB* seat = &dcb_Arrays.items[0];
    seat->def_index = 1;
    seat->def = soldier;
    seat->pos[0] = 4 * U;
    seat->yaw = 0x40000000;
    p->attach_to = seat;
    p->attach_point = 1;
    run(p, 1, 11);
    EXPECT_NEAR(2 * U, 4 * U - p->pos[0], U / 8);
    int32_t s = 12;
    for (; s < 200 && p->attach_point; ++s) run(p, s, s);
    EXPECT_EQ(0, p->attach_point);
    // Eighty steps are about seven halvings, which would leave some 0.03 of the 4.0, so the snap
    // has to come before the gap gets that small.
    EXPECT_LT(s, 80);
    EXPECT_NEAR(4 * U, p->pos[0], 0x1000);
    seat->def_index = 0;
}

TEST_F(PlayerTest, DivingBelowTheSurfaceSplashesOnceUntilSurfacing) {
    writeMap({"anim_idle"});
    server_SetNetworked(1);
    env_State.waterHeight = 3 * U;
    DCB* p = addPlayer(2 * U);
    run(p, 1, 600);  // falls in, then floats up to the surface line
    ASSERT_TRUE(p->flags & PERSON_IN_WATER);
    EXPECT_FALSE(p->flags & PERSON_UNDER_WATER);
    // The fall into the water has left its own splash and events. They are cleared here so that
    // the counts below belong to the dive alone.
    effects.clear();
    events_Clear();
    // Pushes the person just under the surface line. It floats up again within the following 200
    // steps, and neither that nor the time under water may add a second splash.
    p->pos[2] -= 0x3000;
    run(p, 601, 800);
    ASSERT_EQ(std::vector<std::string>{"Effect_sboatwake"}, effects);
    // The sound event's record and the message 0x31 that tells the players.
    ASSERT_EQ(2, events_Count());
    EXPECT_STREQ("SURFACE_WTR", events_At(0)->name);
    EXPECT_EQ(0x31, events_At(1)->values[0]);
    EXPECT_FALSE(p->flags & PERSON_UNDER_WATER);  // surfaced again
    EXPECT_EQ(ACT_SWIM_IDLE, p->goal_id);
}

// A level view counts as looking down: a pitch of 0 gives the same action 33 as a negative one,
// and 31 needs a pitch above 0.
TEST_F(PlayerTest, ForwardOnALadderClimbsUpOnlyWhenLookingUp) {
    writeMap({"anim_idle"});
    for (const auto& [pitch, action] : {std::pair{0x1000, 31}, std::pair{0, 33}, std::pair{-0x1000, 33}}) {
        SCOPED_TRACE(pitch);
        dcb_Arrays.peopleCount = 0;
        DCB* p = addPlayer();
        world_State.volumeState.ladderPoint[2] = -U;  // the top below: no step back off the ladder
        p->flags |= PERSON_ON_LADDER;
        p->person_flags = kMove;
        p->pitch = pitch;
        run(p, 1, 1);
        EXPECT_EQ(action, p->goal_id);
    }
}

// Stepping back off a ladder leaves it half a unit away from the ladder's face, even when other
// people moved after the player's grab (their moves reset the world's ladder contact).
TEST_F(PlayerTest, SteppingBackOffALadderLeavesItFacingAway) {
    writeMap({"anim_idle"});
    // A ladder volume whose first face looks along +x: climbed facing -x.
    fixtures::BoxModel model({{VOL_LADDER, {-U, -U, -U}, {U, U, 4 * U}}});
    // `placeObject` below takes the index of this new definition as the count less one, and the
    // check after it makes sure that both mean the same entry.
    ItemDef* def = itemdef_Grow();
    DCB* ladder = fixtures::placeObject(&dcb_Arrays.decorations[0], itemdef_Count() - 1, &model, 0, 0, 0, 8 * U);
    ASSERT_EQ(def, ladder->def);
    DCB* neighbours[1] = {ladder};
    DCB* p = addPlayer();
    p->flags |= DCB_PLAYER_SLOT;
    p->neighbours = neighbours;
    p->neighbour_count = 1;
    p->pos[0] = U / 2;
    // Half a turn, with 0x40000000 being a quarter, so the person at +x looks toward the ladder.
    // The previous heading is set to match, so that the step sees no turn.
    p->yaw = p->prev_pos[3] = static_cast<int32_t>(0x80000000u);
    p->pitch = 0x1000;  // looking up: the grab from below
    run(p, 1, 1);
    ASSERT_TRUE(p->flags & PERSON_ON_LADDER);
    const int32_t x = p->pos[0];
    // Wipes the shared ladder contact between grab and step back, so the way off has to come from
    // what the person itself still holds.
    world_ResetVolumeState();  // another person's move
    p->pitch = -0x1000;        // no new grab from below
    // Direction 4 is backward. As the person faces -x, stepping back adds half a unit to x.
    p->person_flags = kMove | 4;
    run(p, 2, 2);
    EXPECT_FALSE(p->flags & PERSON_ON_LADDER);
    EXPECT_NEAR(x + U / 2, p->pos[0], 0x100);
    // The neighbour list is an array on this function's stack, so the person must stop referring
    // to it before the test returns.
    p->neighbour_count = 0;
    ladder->def_index = 0;
}

// The mission id is 10000 plus `net_word`, here 10003. The stance bits are cleared while the
// direction bits stay, so flags of prone, crouch and 2 become 2. The upper body starts out facing
// the way the whole body does.
TEST_F(PlayerTest, SpawnStartsTheStandardLoadout) {
    writeMap({"anim_idle"});
    DCB* p = addPlayer();
    p->net_word = 3;
    p->person_flags = PFLAG_PRONE | PFLAG_CROUCH | 2;
    p->yaw = 0x1234;
    server_SetNetworked(1);
    // A networked machine that is not the host is the one that would have to report its spawn,
    // which gives the empty queue below its meaning.
    server_SetHost(0);
    organic_PlayerSpawn(p);
    EXPECT_EQ(10003, p->mission_id);
    EXPECT_EQ(2u, p->person_flags);
    EXPECT_EQ(ACT_IDLE, p->goal_id);
    EXPECT_EQ(3, p->action_state);
    EXPECT_EQ(0x1234, p->upper_yaw);
    // The person's codec builds no event 3 (it reports itself with code 10), so nothing is sent.
    EXPECT_EQ(0, client_OutgoingCount);
}

// Speed is shown without its sign: 1.0 gives 131 and -2.0 gives 262. Health is a fraction of
// 65536, so 50 of 100 is 32768, and 150 is held at the full 65536.
TEST_F(PlayerTest, HudStatusReportsSpeedHealthAndStance) {
    writeMap({"anim_idle"});
    DCB* p = addPlayer();
    struct Case {
        int32_t vx, hp;
        uint32_t flags;
        int32_t speed, health;
        uint8_t stance;
    };
    const Case cases[] = {{0x10000, 50, 0, 131, 32768, 0},
                          {0, 150, PFLAG_CROUCH, 0, 65536, 1},
                          {-0x20000, 100, PFLAG_PRONE, 262, 65536, 2}};
    for (const Case& c : cases) {
        p->vel[0] = c.vx;
        p->hit_points = static_cast<int16_t>(c.hp);
        p->person_flags = c.flags;
        hud_Draw(p);
        EXPECT_EQ(c.speed, hud_Status.speed);
        EXPECT_EQ(c.health, hud_Status.health);
        EXPECT_EQ(c.stance, hud_Status.stance);
        EXPECT_EQ(p, hud_Status.person);
    }
    // The person is still prone from the last case, so the 3 shows that being stationed outranks
    // the stance bits.
    p->person_ext->flags |= EXT_GUARD;
    hud_Draw(p);
    EXPECT_EQ(3, hud_Status.stance);
}

// Magazines come from the pool chosen by `ammoClass`: 90 rounds in clips of 30 make 3. Mode 1 adds
// the 12 rounds in the clip for 15. A clip slot other than 0 reads the shared slot's 25 rounds
// instead of the slot's own, and -1 stands for a value that is not shown.
TEST_F(PlayerTest, HudStatusCountsMagazinesAndRoundsByTheWeaponsMode) {
    writeMap({"anim_idle"});
    DCB* p = addPlayer();
    WeaponDef def{};
    def.ammoClass = 5;
    def.clipSize = 30;
    def.displayByte = 7;
    InventorySlot slot{};
    slot.def = &def;
    slot.clip = 12;
    p->inventory = &slot;
    struct Case {
        int32_t mode, clipSlot, state;
        int32_t magazines, rounds;
    };
    const Case cases[] = {
        {0, 0, 0, 3, 12},   // 90 rounds in the pool: three magazines, the slot's own clip
        {1, 0, 0, 15, 12},  // the rounds added to the magazines
        {-1, 0, 0, 3, -1},  // no rounds shown
        {0, 2, 0, 3, 25},   // a shared clip slot
        {0, 0, 7, -1, -1},  // reloading: nothing shown
    };
    // The pools are global, so they are copied here and restored at the end. The weapon and its
    // slot are locals, which is why the person's inventory pointer is cleared there too.
    const PoolSet saved = wpn_State.localPools;
    wpn_State.localPools.pools[5] = 90;
    wpn_State.localPools.clipSlots[2] = 25;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode * 100 + c.clipSlot * 10 + c.state);
        def.modeWord = c.mode;
        def.clipSlot = c.clipSlot;
        slot.state = c.state;
        hud_Draw(p);
        EXPECT_EQ(c.magazines, hud_Status.magazines);
        EXPECT_EQ(c.rounds, hud_Status.rounds);
        EXPECT_EQ(&def, hud_Status.weapon);
        EXPECT_EQ(7, hud_Status.displayByte);
    }
    wpn_State.localPools = saved;
    p->inventory = nullptr;
}

// Unlike a death caused by a health box, a death found at the start of a step adds no entry to
// `hits`. The host records the death event instead, as the first one.
TEST_F(PlayerTest, DyingPlayerTellsNoClassAndTheHostSendsTheDeath) {
    writeMap({"anim_idle"});
    server_SetNetworked(1);
    DCB* p = addPlayer();
    p->hit_points = 0;
    run(p, 1, 1);
    EXPECT_TRUE(p->flags & PERSON_DEAD);
    EXPECT_EQ(0, std::count(hits.begin(), hits.end(), 1));
    ASSERT_GE(events_Count(), 1);
    EXPECT_EQ(WEV_DEATH, events_At(0)->kind);
    // `run` would stop early if the body were removed, so `def_index` still being 1 means that it
    // lasted all 400 steps.
    run(p, 2, 400);  // the intact body stays until the player respawns
    EXPECT_EQ(1, p->def_index);
}

// One is added for each airborne step of a person in a player slot who is not the local player.
// Landing sets the count back to 0.
TEST_F(PlayerTest, HostCountsARemotePlayersStepsInTheAir) {
    writeMap({"anim_idle"});
    server_State.table = server_AllocPlayerTable(8);  // the host's player table
    ASSERT_NE(nullptr, server_State.table);
    server_ResetAirRecords();
    DCB* remote = addPlayer(4 * U);
    localperson_State.object = nullptr;
    // Takes over the role of local player, which makes the first person a remote one. The count
    // under test applies to such persons.
    addPlayer();  // the local player, whose steps are not counted
    remote->flags |= DCB_PLAYER_SLOT;
    remote->owner_slot = 3;
    remote->flags |= PERSON_AIRBORNE;
    run(remote, 1, 5);
    EXPECT_EQ(5, server_PlayerByIndex(3)->airSteps);
    run(remote, 6, 200);  // landed: the count starts again
    EXPECT_FALSE(remote->flags & PERSON_AIRBORNE);
    EXPECT_EQ(0, server_PlayerByIndex(3)->airSteps);
    server_PlayerByIndex(3)->airSteps = 9;
    // The request wins over the counting in the same step: 9 becomes 0, not 10 or 1, although the
    // person is in the air.
    server_PlayerByIndex(3)->resetAirSteps = 1;  // the host asked for a fresh count
    remote->flags |= PERSON_AIRBORNE;
    remote->pos[2] = 4 * U;
    run(remote, 201, 201);
    EXPECT_EQ(0, server_PlayerByIndex(3)->airSteps);
    // As a signed byte 200 is -56, so it must be refused as an index instead of reaching in front
    // of the table.
    EXPECT_EQ(nullptr, server_PlayerByIndex(static_cast<int8_t>(200)));  // a slot byte past 127: no record
    server_FreePlayerTable(&server_State.table);
}

}  // namespace
}  // namespace aitest
