// The mission script interpreter and its built-ins: the state block, the run schedule, the reset at
// load, the context variables, the squad queue, the code check and the built-ins' values and
// bounds, from small scripts compiled with fixed resource lookups.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "character/player.h"
#include "engine/audio.h"
#include "engine/sys.h"
#include "mission/event.h"
#include "mission/mission.h"
#include "mission/mission_controls.h"
#include "mission/mission_frame.h"
#include "mission/wac_compile.h"
#include "mission/wac_run.h"
#include "platform/audio_out.h"
#include "platform/bytes.h"
#include "scratch.h"
#include "terrain/env.h"
#include "wac_writer.h"
#include "wav_writer.h"
#include "world/dcb.h"
#include "world/itemdef.h"
#include "world/local_person.h"
#include "world/mission_load.h"
#include "world/speaker.h"
#include "world/world_state.h"

namespace {

// These lookups answer every name as not found, with 0 or -1 as each kind requires, so the scripts
// loaded through them have to do without effect, face, sound set, animation and ammo names.
int32_t runEffect(const char*) { return 0; }
int32_t runFace(const char*) { return -1; }
int32_t runSoundSet(const char*) { return 0; }
int32_t runAnim(const char*) { return -1; }
int32_t runAmmo(const char*) { return 0; }
// With a count of 0 no M variable is available to these scripts.
int32_t runMusic() { return 0; }
// An answer of 0 lets the script go on, while 1, as in runReportCancel below, calls the exit hook.
int32_t runReportOk(const char*) { return 0; }
// Does nothing, so that a cancelled report would not end the test program.
void runNoExit() {}

// One map unit in 16.16 fixed point. Positions and ranges are stored in this form, while scripts
// and context variables use whole units: 4 * kRunUnit is read back as 4.
constexpr int32_t kRunUnit = 0x10000;

// The interpreter works on global state spread over several modules. The fixture puts that state
// into a known form before each test and cleans up after it; load compiles a script and runs it
// once, and person and player fill the people table the built-ins search.
class WacRun : public ::testing::Test {
protected:
    void SetUp() override {
        buffer_.assign(WAC_BUFFER_WORDS, 0u);
        event_Reset();
        wac_Reset();
        wac_State.hooks = {runReportOk, runNoExit};
        // The exit code decides whether the G variables outlive the next load, so a value left by
        // another test would change results.
        missionclock_State.exitCode = 0;
        mission_State.winner = -1;
        localperson_State.object = nullptr;
        for (int32_t i = 0; i < WAC_WEAPON_CATEGORIES; ++i) mission_WeaponFired[i] = mission_BlockFire[i] = 0;
        // The tests set the view distance, and the environment actions write colours and flashes,
        // so the whole state is copied here and put back in TearDown.
        env_ = env_State;
    }
    void TearDown() override {
        wac_Reset();
        // The code pointer leads into buffer_, which goes away with the fixture.
        wacc_State.code = nullptr;
        wacc_Reset();
        localperson_State.object = nullptr;
        // The people arrays exist only if a test called person or player.
        if (arrays_) dcb_ClearAll();
        env_State = env_;
    }
    // Compiles the script as a load does and runs it once.
    void load(const std::string& text) {
        wacc_State.code = nullptr;
        wacc_Reset();
        wacc_SetResolver({runEffect, runFace, runSoundSet, runAnim, runAmmo, runMusic});
        wacc_State.code = buffer_.data();
        int32_t pos = 0;
        wac_Compile("x.wac", &pos, WAC_CODE_LIMIT, text.data(), int32_t(text.size()));
        buffer_[size_t(pos++)] = WAC_END_WORD;
        // The count includes the end word, since the check before a run looks for the end word
        // within these words.
        wacc_State.codeWords = pos;
        // On a compile error this leaves load before the script is started, but the test that
        // called load goes on.
        ASSERT_EQ(wacc_State.error[0], 0) << wacc_State.error;
        wac_Start();
    }
    // One tick is one frame. The script itself runs on every 64th tick only, so a test that needs
    // a run per step calls wac_Run instead.
    void frames(int32_t n) {
        for (int32_t i = 0; i < n; ++i) wac_Tick();
    }
    // The V variables belong to the event module and are shared with it. The G variables and the
    // context variables are in wac_State.
    int32_t v(int32_t n) const { return event_State.missionVars[n]; }
    int32_t var(WacVar n) const { return wac_State.vars[n]; }
    // People in slots from 1 on, the player in slot 0 at the origin.
    DCB* person(int32_t slot, int32_t id, int32_t x, int32_t y) {
        // The arrays are allocated at the first person of a test. All people share def_, whose
        // squib rate must not be 0, because the search for near people passes over those without
        // one.
        if (!arrays_) {
            EXPECT_TRUE(dcb_AllocArrays());
            dcb_ClearAll();
            arrays_ = true;
            def_.kind.squib.rate = 5;
        }
        DCB* o = &dcb_Arrays.people[slot];
        o->def_index = 1;
        o->def = &def_;
        o->mission_id = id;
        o->pos[0] = x, o->pos[1] = y, o->pos[2] = 0;
        // The count only grows, so people can be added in any slot order and the searches still
        // reach the highest slot.
        if (dcb_Arrays.peopleCount <= slot) dcb_Arrays.peopleCount = slot + 1;
        return o;
    }
    // The player gets mission id 1, which is what the SSN context variable shows later.
    DCB* player() { return localperson_State.object = person(0, 1, 0, 0); }

    std::vector<uint32_t> buffer_;
    ItemDef def_{};
    EnvState env_;
    bool arrays_ = false;
};

// The sample scripts against their listing written by hand: every code word, the pool, the strings
// (joined by "|") and the first error.
TEST_F(WacRun, SampleScriptsCompileToTheirListing) {
    std::vector<uint32_t> want;
    std::string pool, strings, error;
    const std::string listing = testutil::readText(testutil::sourceDir() + "/tests/mission/golden/sample.words");
    ASSERT_FALSE(listing.empty());
    size_t at = 0;
    while (at < listing.size()) {
        // The last line may lack a line feed. find then gives npos, and min turns it into the end
        // of the text.
        const size_t end = std::min(listing.find('\n', at), listing.size());
        const std::string line = listing.substr(at, end - at);
        at = end + 1;
        // The blank after the colon is kept, because gotPool below puts a blank before each
        // number. For the strings the blank is cut off as well.
        if (line.rfind("pool:", 0) == 0) pool = line.substr(5);
        else if (line.rfind("strings: ", 0) == 0) strings = line.substr(9);
        else if (line.rfind("error:", 0) == 0) error = line.substr(6);
        else if (!line.empty() && line[0] != '#') want.push_back(uint32_t(std::stoul(line.substr(0, 8), nullptr, 16)));
    }
    // Both scripts are joined into one text, so line numbers and IF numbers run through them as
    // through a single file.
    load(fixtures::wacGameScript() + fixtures::wacSampleScript());
    const std::vector<uint32_t> got(buffer_.begin(), buffer_.begin() + wacc_State.codeWords);
    EXPECT_EQ(got, want);
    std::string gotPool, gotStrings;
    for (int32_t i = 0; i < wacc_State.poolCount; ++i) gotPool += " " + std::to_string(wacc_State.pool[i]);
    // The strings lie one behind the other, each with its zero byte, so the next one starts at the
    // length plus one.
    for (int32_t i = 0; i < wacc_State.stringUsed; i += int32_t(std::strlen(wacc_State.strings + i)) + 1)
        gotStrings += (i ? "|" : "") + std::string(wacc_State.strings + i);
    EXPECT_EQ(gotPool, pool);
    EXPECT_EQ(gotStrings, strings);
    EXPECT_EQ(std::string(wacc_State.error), error);
}

TEST_F(WacRun, StateBlockSavesEveryFieldAtItsOffsetAndLoadsBack) {
    load("IF true 1 THEN set G7 77 ENDIF");
    event_State.missionVars[3] = 33;
    // This must come after load, because each run ends by clearing the fired flags.
    mission_WeaponFired[2] = 1;
    mission_BlockFire[9] = 1;
    wac_ScheduleAction(41, 2, 5, 12);
    // Four bytes more than a state needs, filled with 0xEE: the last case reads them at 6300 to
    // show that saving writes nothing past the block.
    std::vector<uint8_t> saved(WAC_STATE_BYTES + 4, 0xEE);
    wac_SaveState(saved.data());
    const struct {
        size_t offset;
        uint32_t value;
    } cases[] = {{0 + 4 * 3, 33},   {1024 + 4 * 7, 77}, {2048, 0}, {2052, 0xFFFFFFFFu}, {6144, WAC_RESET_SEED},
                 {6148 + 4 * 2, 1}, {6188 + 4 * 9, 1},  {6228, 5}, {6244, 41},          {6260, 2},
                 {6276, 12},        {6292, 0},          {6296, 0}, {6300, 0xEEEEEEEEu}};
    for (const auto& c : cases) EXPECT_EQ(get_u32le(saved.data() + c.offset), c.value) << c.offset;

    wac_Reset();
    event_Reset();
    mission_BlockFire[9] = 0;
    // A block that is one byte short is refused before anything is taken over, as G7 staying 0
    // shows.
    EXPECT_EQ(wac_LoadState(saved.data(), WAC_STATE_BYTES - 1), -1);
    EXPECT_EQ(wac_State.block.g[7], 0);
    ASSERT_EQ(wac_LoadState(saved.data(), WAC_STATE_BYTES), 0);
    EXPECT_EQ(event_State.missionVars[3], 33);
    EXPECT_EQ(mission_BlockFire[9], 1);
    std::vector<uint8_t> again(WAC_STATE_BYTES);
    wac_SaveState(again.data());
    // Saving the loaded state again must give the same bytes, which also covers the fields not
    // listed above.
    EXPECT_TRUE(std::equal(again.begin(), again.end(), saved.begin()));
}

TEST_F(WacRun, LoadResetsAndRunsOnceThenEverySixtyFourthFrame) {
    load("IF elapse 5 THEN set V1 1 ENDIF IF false 1 THEN ENDIF IF true 1 THEN inc V2 ENDIF");
    EXPECT_EQ(var(WACV_TICKS), 0);
    EXPECT_EQ(v(1), 1);
    // ifRun keeps the tick at which an IF last ran, here 0 for the run at load. IF 1 was false and
    // IF 3 does not exist, so both hold -1.
    EXPECT_EQ(wac_State.block.ifRun[0], 0);
    EXPECT_EQ(wac_State.block.ifRun[1], -1);
    EXPECT_EQ(wac_State.block.ifRun[3], -1);
    EXPECT_EQ(v(2), 1);
    // After 63 frames nothing has happened yet. The 64th brings the second run and moves the tick
    // count to 1.
    frames(63);
    EXPECT_EQ(v(2), 1);
    frames(1);
    EXPECT_EQ(v(2), 2);
    EXPECT_EQ(var(WACV_TICKS), 1);
    frames(64);
    EXPECT_EQ(v(2), 3);
}

TEST_F(WacRun, GlobalsSurviveOnlyAMissionLink) {
    const struct {
        int32_t exitCode;
        int32_t g;
    } cases[] = {{8, 4}, {4, 0}, {0, 0}, {1, 0}};
    for (const auto& c : cases) {
        load("set G1 4 set V1 9");
        missionclock_State.exitCode = c.exitCode;
        // The exit code at this load decides: with 8 the G variables stay, with the other codes
        // they are cleared. The V variables are cleared in each case.
        load("");
        EXPECT_EQ(wac_State.block.g[1], c.g) << c.exitCode;
        EXPECT_EQ(v(1), 0);
    }
    // A start sets the running code 0 before it loads the script: the code the tear-down saw counts.
    load("set G1 4");
    missionclock_State.exitCode = 8;
    // The code lies in the buffer of the fixture and not in memory of the loader, so the pointer
    // is cleared before the unload.
    wacc_State.code = nullptr;
    wac_Unload();
    missionclock_State.exitCode = 0;
    load("");
    EXPECT_EQ(wac_State.block.g[1], 4);
}

TEST_F(WacRun, NobodyNearGivesTwiceTheViewDistance) {
    env_State.viewdistance = 100 * kRunUnit;
    player();
    // The view distance is 100 units, so 101 is just too far. With nobody found the distances read
    // 2 * 100 = 200 and the id 0.
    person(1, 50, 101 * kRunUnit, 0);  // outside the square
    DCB* blank = person(2, 51, kRunUnit, 0);
    blank->def = nullptr;  // no "sqb_rate": never found
    load("");
    EXPECT_EQ(var(WACV_NEARDIST), 200);
    EXPECT_EQ(var(WACV_DEADDIST), 200);
    EXPECT_EQ(var(WACV_BADDIST), 200);
    EXPECT_EQ(var(WACV_NEARSSN), 0);
    EXPECT_EQ(var(WACV_SSN), 1);
}

TEST_F(WacRun, NearestPersonDeadAndEnemyTiesKeepTheEarlier) {
    env_State.viewdistance = 100 * kRunUnit;
    player();
    // People 61 and 62 are both 10 units away, and the one in the lower slot wins. Flag 0x4 marks
    // 63 as dead, and enemy 64 loses to 61 because it is 40 units away.
    person(1, 61, 10 * kRunUnit, 0)->side = 2;
    person(2, 62, 0, 10 * kRunUnit);
    person(3, 63, 0, 30 * kRunUnit)->flags |= 0x4;
    person(4, 64, 0, 40 * kRunUnit)->side = 2;
    load("");
    EXPECT_EQ(var(WACV_NEARSSN), 61);
    EXPECT_EQ(var(WACV_NEARDIST), 10);
    EXPECT_EQ(var(WACV_BADSSN), 61);
    EXPECT_EQ(var(WACV_DEADSSN), 63);
    EXPECT_EQ(var(WACV_DEADDIST), 30);
}

TEST_F(WacRun, SquadEventIsSeenForItsLifetimeUnlessCleared) {
    load("IF squadevent 7 THEN inc V1 ENDIF");
    wac_ScheduleAction(11, 3, 7, 0);
    // The script runs directly and not by ticks, so the lifetime shows as a number of runs: of 40
    // runs, 30 see the event.
    for (int32_t i = 0; i < 40; ++i) wac_Run(wacc_State.code);
    EXPECT_EQ(v(1), 30);
    EXPECT_EQ(var(WACV_SQUADSSN), 11);
    EXPECT_EQ(var(WACV_SQUADWHO), 3);

    load("IF squadevent 7 THEN inc V1 squadclear ENDIF");
    wac_ScheduleAction(11, 3, 7, 0);
    for (int32_t i = 0; i < 5; ++i) wac_Run(wacc_State.code);
    // The first run that sees the event also clears it, so the other four runs find nothing.
    EXPECT_EQ(v(1), 1);
    EXPECT_EQ(var(WACV_SQUADSSN), 0);
}

TEST_F(WacRun, SpeechLevelAndBearing) {
    EXPECT_EQ(wac_SpeechLevel(255), 209);
    EXPECT_EQ(wac_SpeechLevel(0), 0);
    const struct {
        // Bearings count 256 to the full turn and are taken relative to the heading: a quarter
        // turn is 64, and a heading of 0x40000000, also a quarter turn, brings it back to 0. The
        // second case would give about 51 by its angle alone, but a source this close counts as
        // straight ahead.
        int32_t dx, dy, heading, bearing;
    } cases[] = {{0x3FFF, 0, 0, 0},
                 {0x1000, 0x2FFF, 0, 0},
                 {0, 0x10000, 0, 64},
                 {-0x10000, 0, 0, 128},
                 {0, 0x10000, 0x40000000, 0}};
    for (const auto& c : cases) EXPECT_EQ(wac_SpeechBearing(c.dx, c.dy, c.heading), c.bearing) << c.dx << " " << c.dy;
}

TEST_F(WacRun, RandomStepsTheSeedAndDrawsFromOneToN) {
    load("IF random 6 THEN ENDIF");
    const uint32_t seeds[] = {0x66666624u, 0xCCE703D5u, 0xCE2266A2u};
    const int32_t draws[] = {3, 1, 3};
    for (int i = 0; i < 3; ++i) {
        // The run at load has already drawn once, so the first row is checked without another run.
        if (i) wac_Run(wacc_State.code);
        EXPECT_EQ(wac_State.block.seed, seeds[i]) << i;
        EXPECT_EQ(var(WACV_RND), draws[i]) << i;
    }
    load("IF random 1 THEN inc V1 ENDIF");
    for (int i = 0; i < 20; ++i) wac_Run(wacc_State.code);
    // A draw from one to one is 1, and 1 is the draw that passes, so the run at load and the 20
    // runs after it all count.
    EXPECT_EQ(v(1), 21);
    EXPECT_EQ(var(WACV_RND), 1);
}

TEST_F(WacRun, VariableActionsWriteTheirFirstCell) {
    // sub and dec stop at 0, so 3 less 10 leaves 0. add has no such floor, and 5 with -7 gives -2.
    const struct {
        const char* script;
        int32_t v1;
    } cases[] = {
        {"set V1 3 sub V1 10", 0},
        {"set V1 13 sub V1 10", 3},
        {"dec V1", 0},
        {"set V1 2 dec V1", 1},
        {"set V1 5 add V1 -7", -2},
        {"set V1 3 inc V1", 4},
        {"set 0 5 IF eq 0 0 THEN set V1 1 ENDIF", 1},  // the zero cell stays 0
        {"set - 5 IF eq V9 - THEN set V1 1 ENDIF", 1},
        {"set 3 5 set V1 3", 5},             // constants are shared cells
        {"IF inc V1 THEN inc V1 ENDIF", 2},  // an action's value used as a condition
    };
    for (const auto& c : cases) {
        // Each case compiles anew and so gets a fresh pool. Otherwise the case that overwrites the
        // constant 3 would spoil the cases after it.
        load(c.script);
        EXPECT_EQ(v(1), c.v1) << c.script;
    }
}

TEST_F(WacRun, TimingConditions) {
    // chain compares the ticks since the IF before it ran: at the first run that is 0, so chain 0
    // passes and chain 1 does not. link names an IF relative to its own, and targets outside the
    // script fail. In the last case the OR gives 1 and the XOR with 1 turns it to 0, so V1 stays
    // 0.
    const struct {
        const char* script;
        int32_t v1;
    } cases[] = {
        {"IF true 1 THEN ENDIF IF chain 0 THEN set V1 1 ENDIF", 1},
        {"IF false 1 THEN ENDIF IF chain 0 THEN set V1 1 ENDIF", 0},
        {"IF true 1 THEN ENDIF IF chain 1 THEN set V1 1 ENDIF", 0},
        {"IF true 1 THEN ENDIF IF previous THEN set V1 1 ENDIF", 1},
        {"IF previous THEN set V1 1 ENDIF", 0},
        {"IF false 0 THEN ENDIF IF true 1 THEN ENDIF IF link -1 0 THEN set V1 1 ENDIF", 1},
        {"IF true 1 THEN ENDIF IF link -1 0 THEN set V1 1 ENDIF", 0},  // IF 0 is not a link target
        {"IF link -5 0 THEN set V1 1 ENDIF", 0},
        {"IF link 5000 0 THEN set V1 1 ENDIF", 0},
        {"IF never THEN set V1 1 ENDIF", 1},
        {"IF past 0 THEN set V1 1 ENDIF", 1},
        {"IF before 0 THEN set V1 1 ENDIF", 0},
        {"IF ontick 0 THEN set V1 1 ENDIF", 1},
        {"IF NOT ontick 0 THEN set V1 1 ELSE set V1 2 ENDIF", 2},
        {"IF true 1 AND false 0 OR true 1 XOR true 1 THEN set V1 1 ENDIF", 0},
    };
    for (const auto& c : cases) {
        load(c.script);
        EXPECT_EQ(v(1), c.v1) << c.script;
    }
    load("IF elapse 2 THEN inc V1 ENDIF");
    // One tick and 63 frames make 64, which is one run for each pass of the loop. With the run at
    // load there are five, numbered 0 to 4.
    for (int i = 0; i < 4; ++i) wac_Tick(), frames(63);
    EXPECT_EQ(v(1), 3);  // runs 0, 2 and 4
}

TEST_F(WacRun, BuiltInsCheckWhatTheyIndex) {
    // No people, areas or player are set up here. Bad indices for the weapon tables and events
    // must fail, while actions aimed at a missing person, or given a number in place of a text, do
    // nothing and still pass.
    const struct {
        const char* condition;
        int32_t passes;
    } cases[] = {
        {"blockfire 10 1", 0}, {"blockfire -1 1", 0}, {"blockfire 3 1", 1}, {"weaponfired 10", 0},
        {"weaponfired -1", 0}, {"event -1", 0},       {"event 5", 0},       {"text 5", 1},
        {"report 5", 1},       {"ammorain 3", 1},     {"fxrain 3", 1},      {"SSNwave 5 \"a.wav\" 100", 1},
        {"kill 3", 1},         {"SSNHP 4 100", 1},    {"groupdead 99", 1},  {"groupalive -4", 0},
        {"area 0", 0},         {"dooropen 2", 0},     {"teleport 1 2", 1},  {"targetfx 0", 1},
    };
    for (const auto& c : cases) {
        load(std::string("IF ") + c.condition + " THEN set V1 1 ENDIF");
        EXPECT_EQ(v(1), c.passes) << c.condition;
        // Only one case may set the flag. The case after it starts with a new load, which must
        // have cleared the flag again.
        EXPECT_EQ(mission_BlockFire[3], std::string(c.condition) == "blockfire 3 1") << c.condition;
    }
    load("IF weaponfired 4 THEN inc V1 ENDIF");
    // It has to be set after load, since the run at load would already have cleared it.
    mission_WeaponFired[4] = 1;  // the player fired since the run at load
    wac_Run(wacc_State.code);
    EXPECT_EQ(v(1), 1);
    EXPECT_EQ(mission_WeaponFired[4], 0);  // cleared after every run
}

TEST_F(WacRun, EnvironmentActions) {
    // colorfade 0 comes first, before the colours it applies to. Three colour parts are packed
    // into one word, so 1 2 3 gives 0x010203, while quake 5 becomes 30 ticks and skyspeed 2
    // becomes 2 * 1024.
    load("colorfade 0 sun 1 2 3 fog 4 5 6 skyfog 7 8 9 quake 5 skyspeed 2 flash farflash lightning 1 1 1");
    EXPECT_EQ(env_State.sun.target, 0x010203u);
    EXPECT_EQ(env_State.fog.target, 0x040506u);
    EXPECT_EQ(env_State.skyFog.target, 0x070809u);
    EXPECT_EQ(env_State.quakeTicks, 30);
    EXPECT_EQ(env_State.skySpeedTarget, 2048);
    EXPECT_EQ(env_State.nearFlash, 16);
    EXPECT_EQ(env_State.farFlash, 32);
    EXPECT_EQ(env_State.lightningColour, 0x010101u);
}

TEST_F(WacRun, PeopleActions) {
    player();
    DCB* p = person(1, 21, kRunUnit, 0);
    p->group = 4;
    load("ssnturn 21 180 SSNHP 21 55 SSNSpawn 21 3 GroupHP 4 44 SSNanim 21 17 anim 9");
    // A full turn covers all 32 bits, so 180 degrees alone would be 0x80000000. The stored heading
    // lies a quarter turn beyond that.
    EXPECT_EQ(uint32_t(p->heading), 0xC0000000u);
    // GroupHP comes after SSNHP in the script and the person is in group 4, so the 44 replaces the
    // 55.
    EXPECT_EQ(p->hit_points, 44);
    EXPECT_EQ(p->respawns_left, 3);
    EXPECT_EQ(p->goal_id, 17);
    EXPECT_EQ(localperson_State.object->goal_id, 9);
}

TEST_F(WacRun, PersonExtensionActionsAndTheNearestPersonsValues) {
    env_State.viewdistance = 100 * kRunUnit;
    player();
    DCB* p = person(1, 21, 4 * kRunUnit, 0);
    DCB* q = person(2, 22, 50 * kRunUnit, 0);
    p->group = q->group = 6;
    p->side = 3;
    // Ranges, guard flag and orders are kept in the extension and not in the person, so both
    // people need one before the script runs.
    p->person_ext = &dcb_State.personExts[1];
    q->person_ext = &dcb_State.personExts[2];
    *p->person_ext = PersonExt{};
    *q->person_ext = PersonExt{};
    load(
        "GroupMin 6 2 GroupMax 6 40 GroupAtt 6 30 SSNMax 22 90 ssnguard 21 1 ssn2ssn 22 21 "
        "IF SSNMin 99 1 THEN set V1 1 ENDIF IF GroupSpawn 6 2 THEN set V2 1 ENDIF");
    EXPECT_EQ(p->person_ext->engage_min, 2 * kRunUnit);
    EXPECT_EQ(p->person_ext->engage_max, 40 * kRunUnit);
    // GroupMax gave both people 40, and the later SSNMax changed only person 22 to 90.
    EXPECT_EQ(q->person_ext->engage_max, 90 * kRunUnit);
    EXPECT_EQ(q->person_ext->attack_max, 30 * kRunUnit);
    EXPECT_EQ(p->person_ext->flags & 0x2u, 0x2u);
    EXPECT_EQ(q->person_ext->order_value1, 125);
    // ssn2ssn stores its order number in the first value and the id of the person to go to in the
    // second.
    EXPECT_EQ(q->person_ext->order_value2, 21);
    EXPECT_EQ(v(1), 1);  // no person 99
    EXPECT_EQ(v(2), 1);
    EXPECT_EQ(q->respawns_left, 2);
    wac_Run(wacc_State.code);  // the context sees what the first run set
    EXPECT_EQ(var(WACV_NEARSSN), 21);
    EXPECT_EQ(var(WACV_NEARDIST), 4);
    // The values are those of person 21 at 4 units, not the 90 of person 22 at 50 units.
    EXPECT_EQ(var(WACV_NEAREDMAX), 40);
    EXPECT_EQ(var(WACV_NEARATMAX), 30);
    EXPECT_EQ(var(WACV_NEARGUARD), 1);
    EXPECT_EQ(var(WACV_NEARGROUP), 6);
    EXPECT_EQ(var(WACV_NEARTEAM), 3);
    EXPECT_EQ(var(WACV_NEARFACE), -1);
    load("ssnrelease 22 ssnguard 21 0");
    EXPECT_EQ(q->person_ext->order_value1, 0);
    EXPECT_EQ(p->person_ext->flags & 0x2u, 0u);
    // The people table outlives this test, so the pointers into the extension array are taken
    // back.
    p->person_ext = q->person_ext = nullptr;
}

TEST_F(WacRun, AreasByIdAndLocationBoxes) {
    player();
    person(1, 31, 10 * kRunUnit, 10 * kRunUnit)->pos[2] = 5 * kRunUnit;
    MissionArea areas[2] = {};
    // An area is eight little-endian words with its id first. Area 7 reaches up to one unit in
    // height, so the person at height 5 is inside by ssnarea but not by ssnarea3D.
    const int32_t bounds[2][8] = {{7, 0, 20 * kRunUnit, 0, 20 * kRunUnit, 0, kRunUnit, 2},
                                  {9, 0, 10 * kRunUnit, 0, 10 * kRunUnit, 0, 0, 0}};
    for (int a = 0; a < 2; ++a)
        for (int k = 0; k < 8; ++k) put_u32le(areas[a].raw + 4 * k, uint32_t(bounds[a][k]));
    // Box 0 holds the person strictly, box 1 only on its edge (not strictly), box 2 is of another kind.
    MissionBox boxes[3] = {{{0, 0, 0}, {20 * kRunUnit, 20 * kRunUnit, 20 * kRunUnit}, 5, {}},
                           {{10 * kRunUnit, 0, 0}, {20 * kRunUnit, 20 * kRunUnit, 20 * kRunUnit}, 5, {}},
                           {{0, 0, 0}, {20 * kRunUnit, 20 * kRunUnit, 20 * kRunUnit}, 4, {}}};
    // ssnloc finds a box by this value and not by its place in the list.
    put_u32le(boxes[0].value, 12);
    put_u32le(boxes[1].value, 13);
    put_u32le(boxes[2].value, 14);
    world_State.areas = areas;
    world_State.areaCount = 2;
    world_State.boxes = boxes;
    world_State.boxCount = 3;
    const struct {
        const char* condition;
        int32_t passes;
    } cases[] = {
        {"ssnarea 31 7", 1}, {"ssnarea3D 31 7", 0}, {"ssnarea 31 9", 1}, {"ssnarea 31 0", 0},
        {"ssnarea 31 8", 0}, {"ssnloc 31 12", 1},   {"ssnloc 31 13", 0}, {"ssnloc 32 0", 0},
        {"area 9", 1},       {"area3D 7", 1},       {"outside", 1},
    };
    for (const auto& c : cases) {
        load(std::string("IF ") + c.condition + " THEN set V1 1 ENDIF");
        EXPECT_EQ(v(1), c.passes) << c.condition;
    }
    // The areas and boxes are local to the test, so the world must not keep pointers to them.
    world_State.areas = nullptr;
    world_State.areaCount = 0;
    world_State.boxes = nullptr;
    world_State.boxCount = 0;
}

TEST_F(WacRun, SpeechChannel) {
    testutil::ScratchDir dir;
    // 22050 samples at 22050 per second last one second, long enough for the speech to be still
    // playing at the checks.
    const auto wav = fixtures::wavPcm16(std::vector<int16_t>(22050, 1000), 1, 22050);
    testutil::writeFile(dir.file("talk.wav"), wav.data(), wav.size());
    sys_State.active = 1;
    // The null output lets the audio code run without a sound device.
    audio_SetOutputBackend(plat_AudioOutNull());
    audio_Start();
    DCB* me = player();
    load("SSNradio 0 \"talk.wav\"");
    EXPECT_EQ(wac_SpeechPlaying(), 1);
    // With id 0 the player speaks, although his own mission id is 1.
    EXPECT_EQ(wac_CurrentSpeaker(), me);
    const uint32_t channel = speaker_State.channel;
    // A missing person is passed over: the call still passes, but the running speech keeps its
    // channel. waveready fails for as long as that speech plays.
    load("IF SSNwave 99 \"talk.wav\" 100 THEN set V1 1 ENDIF IF waveready THEN set V2 1 ENDIF");
    EXPECT_EQ(v(1), 1);
    EXPECT_EQ(v(2), 0);
    EXPECT_EQ(speaker_State.channel, channel);
    // Here the file is missing, not the speaker. The call passes as well, but the speech that was
    // playing is stopped.
    load("IF wave \"missing.wav\" 100 THEN set V1 1 ENDIF");
    EXPECT_EQ(v(1), 1);
    EXPECT_EQ(wac_SpeechPlaying(), 0);
    // A speech follows its speaker and ends with its death.
    DCB* talker = person(1, 77, 3 * kRunUnit, 0);
    load("SSNwave 77 \"talk.wav\" 100");
    EXPECT_EQ(wac_CurrentSpeaker(), talker);
    wac_UpdateSpeech();
    EXPECT_EQ(wac_SpeechPlaying(), 1);
    // Flag 0x4 marks the speaker as dead, as in the test of the nearest people.
    talker->flags |= 0x4;
    wac_StopSpeech(0, nullptr);
    EXPECT_EQ(wac_SpeechPlaying(), 0);
    EXPECT_EQ(wac_CurrentSpeaker(), nullptr);
    wac_Reset();
    audio_StopAll();
}

// The hooks are plain function pointers and cannot carry data, so the exits are counted in a
// global.
int32_t g_runExits = 0;
int32_t runReportCancel(const char*) { return 1; }
void runCountExit() { ++g_runExits; }

TEST_F(WacRun, ReportGoesToStandardErrorAndCancelEndsTheProgram) {
    wac_State.hooks = wac_DefaultHooks();  // no display: the box answers OK at once
    testing::internal::CaptureStderr();
    // report# writes its text and then the number on one line, and with the answer OK the script
    // goes on to set V1.
    load("report# \"Checkpoint\" 5 set V1 1");
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_NE(log.find("Script Report: Checkpoint 5"), std::string::npos) << log;
    EXPECT_EQ(v(1), 1);
    wac_State.hooks = {runReportCancel, runCountExit};
    g_runExits = 0;
    load("report \"Stop\" report 7");  // a number is no text: nothing is shown
    EXPECT_EQ(g_runExits, 1);
}

TEST_F(WacRun, BrokenCodeDoesNotRun) {
    // IF 0, true 1, THEN -> 7, set V1 1, end.
    const std::vector<uint32_t> good = {0x49000000, 0x0001000E, 0x01000001, 0x54000007,
                                        0x00028012, 0x02000001, 0x01000001, WAC_END_WORD};
    const struct {
        size_t at;
        uint32_t word;
    } cases[] = {
        {3, 0x54000003},  // a THEN onto itself
        {3, 0x54000002},  // backwards
        {3, 0x54000009},  // past the end
        {0, 0x49000400},  // IF 1024
        {1, 0x00010026},  // condition 38
        {4, 0x00028053},  // action 83
        {1, 0x0002000E},  // wrong argument count
        {2, 0x07000000},  // no such argument kind
        {5, 0x02000100},  // V256
        {6, 0x01000200},  // constant 512
        {1, 0x2001000E},  // no such join
        {7, 0x00000000},  // no end word
    };
    wacc_State.code = nullptr;
    wacc_Reset();
    // The code is written by hand, so the pool has to be filled by hand too: both uses of constant
    // 1 read cell 1.
    wacc_State.pool[1] = 1;
    wacc_State.poolCount = 2;
    std::vector<uint32_t> code = good;
    wacc_State.code = code.data();
    wacc_State.codeWords = int32_t(code.size());
    wac_Start();
    // The unchanged code must run first. Without this, the refusals below would prove nothing.
    EXPECT_EQ(v(1), 1);
    for (const auto& c : cases) {
        code = good;
        code[c.at] = c.word;
        wacc_State.code = code.data();
        // A refused script does not write V1, so the 1 from the run of the good code has to be
        // cleared here.
        event_State.missionVars[1] = 0;
        testing::internal::CaptureStderr();
        wac_Start();
        const std::string log = testing::internal::GetCapturedStderr();
        EXPECT_EQ(v(1), 0) << std::hex << c.word;
        EXPECT_NE(log.find("the script does not run"), std::string::npos);
    }
    wacc_State.code = nullptr;
}

// An ELSE outside any block is written and refused by the check before a run: none of the script runs,
// neither the calls before it nor those after.
TEST_F(WacRun, ElseWithoutIfStopsTheWholeScript) {
    // load cannot be used here, because it stops at any compile error and this script has one.
    wacc_State.code = nullptr;
    wacc_Reset();
    wacc_SetResolver({runEffect, runFace, runSoundSet, runAnim, runAmmo, runMusic});
    wacc_State.code = buffer_.data();
    const std::string text = "set V1 1\nELSE set V2 2";
    int32_t pos = 0;
    wac_Compile("x.wac", &pos, WAC_CODE_LIMIT, text.data(), int32_t(text.size()));
    buffer_[size_t(pos++)] = WAC_END_WORD;
    wacc_State.codeWords = pos;
    EXPECT_STREQ(wacc_State.error, "x.wac (2) ELSE without IF");
    // The set call takes words 0 to 2. The ELSE is written at word 3 in spite of the error, but
    // without a jump target, since no ENDIF closes it.
    EXPECT_EQ(buffer_[3], uint32_t(WAC_ELSE_WORD));
    testing::internal::CaptureStderr();
    wac_Start();
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_EQ(v(1), 0);
    EXPECT_EQ(v(2), 0);
    EXPECT_NE(log.find("the script does not run"), std::string::npos);
    wacc_State.code = nullptr;
}

}  // namespace
