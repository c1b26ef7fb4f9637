// The action table: block parsing with its errors, parameter packing, record reuse, the table
// limit, and the control-register swing.
#include "world/action.h"

#include <gtest/gtest.h>

#include <cctype>
#include <map>
#include <string>
#include <vector>

#include "action_writer.h"
#include "engine/sndtrig.h"
#include "engine/util.h"
#include "engine/wsnd.h"
#include "gfx/ctrlreg.h"
#include "particles/pfx.h"
#include "program/main.h"
#include "scratch.h"
#include "sndtrig_writer.h"
#include "weapons/weapondef.h"
#include "weapons/wpnslots.h"
#include "weapons/wpnstate.h"
#include "world/class_register.h"
#include "world/dcb.h"

namespace {

using fixtures::ActionBlock;

std::vector<std::string> g_log;
const char* g_owner = nullptr;

int32_t parseLine(const TokenLine* line, int32_t number) { return action_ParseKeyword(line, number, g_owner); }

struct ActionTest : ::testing::Test {
    void SetUp() override {
        action_Reset();
        action_ClearAll();
        model_CtrlRegReset();
        g_log.clear();
        action_State.log = [](const char* line) {
            g_log.emplace_back(line);
            return 0;
        };
        pfx_Reset();
    }
    void TearDown() override {
        action_ClearAll();
        action_State.log = util_ErrLog;
        pfx_Reset();
    }
    // Reads the blocks for an owner as a definition file would; the reader's result.
    int32_t read(const std::vector<ActionBlock>& blocks, const char* owner = "WPN") {
        g_owner = owner;
        std::string text = fixtures::actionBlockText(blocks);
        return util_ReadTextBuffer(text.data(), static_cast<int32_t>(text.size()), parseLine);
    }
};

TEST_F(ActionTest, FunctionParametersPack) {
    struct Case {
        const char* line;
        uint32_t params;
    } cases[] = {
        {"function wpn_std_fire", 0},
        {"function wpn_std_fire 7", 7},
        {"function wpn_std_fire 2 3", 0x20003},
        {"function wpn_std_fire 1 2 3", 0x10203},
        {"function wpn_std_fire 1 2 3 4", 0x01020304},
        {"function wpn_std_fire 1 2 3 4 5", 0},        // more than four: left as it was
        {"function wpn_std_fire 1 131071", 0x1FFFF},   // the second of two keeps its low 16 bits
        {"function wpn_std_fire 1 300 301", 0x12C2D},  // the others their low bytes
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        ASSERT_EQ(0, read({{"fire", {c.line}}}));
        const ActionDef* a = action_FindByName("wpn_fire");
        ASSERT_NE(nullptr, a);
        EXPECT_EQ(c.params, a->params);
        EXPECT_EQ(action_Funcs()[4].fn, a->fn);
    }
}

// The weapons' functions come from their registration: without it a function line reads as one not
// found (the action does nothing) rather than binding an empty slot.
TEST_F(ActionTest, FunctionsWaitForTheirRegistration) {
    class_ResetRegistry();
    const int32_t unregistered = read({{"fire", {"function wpn_std_fire", "delay 3"}}});
    const ActionDef* a = action_FindByName("wpn_fire");
    const ActionFn unregisteredFn = a ? a->fn : nullptr;
    const std::string log = g_log.empty() ? std::string() : g_log.front();
    main_RegisterClasses();
    EXPECT_EQ(0, unregistered);
    EXPECT_EQ(action_Null, unregisteredFn);
    EXPECT_EQ("Couldn't find function (wpn_std_fire) for action (WPN_fire)", log);
    action_ClearAll();
    g_log.clear();
    ASSERT_EQ(0, read({{"fire", {"function wpn_std_fire"}}}));
    ASSERT_NE(nullptr, action_FindByName("wpn_fire"));
    EXPECT_EQ(wpn_std_fire, action_FindByName("wpn_fire")->fn);
    EXPECT_TRUE(g_log.empty());
}

TEST_F(ActionTest, KeywordsFillTheRecordAndTheLaterDelayWins) {
    ASSERT_EQ(0, read(fixtures::sampleActionBlocks()));
    const ActionDef* fire = action_FindByName("WPN_FIRE");
    ASSERT_NE(nullptr, fire);
    EXPECT_STREQ("WPN_fire", fire->name);
    EXPECT_EQ(2, fire->startDelay);
    EXPECT_EQ(12, fire->endDelay);  // "delay auto" then "delayend 12"
    EXPECT_STREQ("fire", fire->animName);
    EXPECT_STREQ("muzzle", fire->particlePoint);
    EXPECT_EQ(model_CtrlRegIndex("WPN_TRIGGER"), fire->ctrlReg);
    EXPECT_EQ(4096, fire->ctrlRegStep);
    EXPECT_EQ(-1, fire->animId);
    const ActionDef* reload = action_FindByName("wpn_reload");
    ASSERT_NE(nullptr, reload);
    EXPECT_EQ(-1, reload->startDelay);
    EXPECT_EQ(kActionDefaultStep, reload->ctrlRegStep);
    EXPECT_EQ(nullptr, action_GetCurrent());
    EXPECT_TRUE(g_log.empty());
}

TEST_F(ActionTest, SameNameReusesItsRecordAndOwnersKeepTheirOwn) {
    ASSERT_EQ(0, read({{"fire", {"delay 5"}}}, "RIFLE"));
    ActionDef* first = action_FindByName("rifle_fire");
    ASSERT_EQ(0, read({{"fire", {"delay 9"}}}, "RIFLE"));
    EXPECT_EQ(first, action_FindByName("rifle_fire"));
    EXPECT_EQ(9, first->endDelay);
    ASSERT_EQ(0, read({{"fire", {}}}, "PISTOL"));
    EXPECT_NE(first, action_FindByName("pistol_fire"));
    ASSERT_EQ(0, read({{"bare", {}}}, nullptr));
    EXPECT_NE(nullptr, action_FindByName("bare"));
}

TEST_F(ActionTest, ErrorsStopTheFileOrFallBack) {
    struct Case {
        std::vector<ActionBlock> blocks;
        int32_t result;
        const char* log;  // the first logged line, "" none
    } cases[] = {
        {{{"one", {}, false}, {"two", {}}}, 1, "Error parsing action two: forgot an end"},
        {{{"fire", {"ctrlreg NOT_A_REGISTER"}}}, 1, "Couldn't find ctrlreg (NOT_A_REGISTER) for action (WPN_fire)"},
        // No sound bank loaded (a silent mission): the set is skipped and the file read on.
        {{{"fire", {"soundset NOSUCHSET", "delay 3"}}}, 0, ""},
        {{{"fire", {"particle NoEffect"}}}, 1, "Couldn't find particle (NoEffect) for action (WPN_fire)"},
        {{{"fire", {"function no_such_fn 1", "delay 3"}}},
         0,
         "Couldn't find function (no_such_fn) for action (WPN_fire)"},
        {{{"fire", {"unknownkey 1", "delay 3"}}}, 0, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.log);
        action_ClearAll();
        g_log.clear();
        EXPECT_EQ(c.result, read(c.blocks));
        EXPECT_EQ(std::string(c.log), g_log.empty() ? std::string() : g_log.front());
        if (c.result == 0) {
            const ActionDef* a = action_FindByName("WPN_fire");
            ASSERT_NE(nullptr, a);
            EXPECT_EQ(action_Null, a->fn);
            EXPECT_EQ(3, a->endDelay);
        }
    }
}

// With a sound bank loaded a known set is the action's start sound and an unknown one stops the file.
TEST_F(ActionTest, SoundSetLinesFindTheBanksSets) {
    testutil::ScratchDir dir;
    fixtures::SndTrigBankSpec bank;
    bank.newer = false;
    fixtures::SndTrigLayerSpec layer;
    layer.members = {fixtures::SndTrigMemberSpec{}};
    bank.sets = {{"SHOT", 0x10000, 0, 100, 0, {layer}}};
    const fixtures::Bytes bytes = fixtures::sndtrigBank(bank);
    testutil::writeFile(dir.file("game.lwf"), bytes.data(), bytes.size());
    wsnd_InitBanks(dir.file("game.lwf").c_str(), nullptr);
    ASSERT_NE(nullptr, sndtrig_FindSet("SHOT", wsnd_BankA()));
    ASSERT_EQ(0, read({{"fire", {"soundset shot", "soundsetend SHOT"}}}));
    const ActionDef* a = action_FindByName("WPN_fire");
    ASSERT_NE(nullptr, a);
    EXPECT_EQ(sndtrig_FindSet("SHOT", wsnd_BankA()), a->startSound);
    EXPECT_EQ(a->startSound, a->endSound);
    action_ClearAll();
    EXPECT_EQ(1, read({{"fire", {"soundset NOSUCHSET", "delay 3"}}}));
    ASSERT_FALSE(g_log.empty());
    EXPECT_EQ("Couldn't find soundset (NOSUCHSET) for action (WPN_fire)", g_log.front());
    sndtrig_Free(wsnd_BankA());
}

TEST_F(ActionTest, WithParticlesOffAParticleLineMeansNone) {
    pfx_State.disabled = 1;
    ASSERT_EQ(0, read({{"fire", {"particle Effect_AirExp", "delay 4"}}}));
    const ActionDef* a = action_FindByName("WPN_fire");
    ASSERT_NE(nullptr, a);
    EXPECT_EQ(0, a->particle);
    EXPECT_EQ(4, a->endDelay);
    EXPECT_TRUE(g_log.empty());
}

TEST_F(ActionTest, TheTableHoldsFiveHundredTwelve) {
    std::vector<ActionBlock> blocks;
    for (int i = 0; i < kActionMax; ++i) blocks.push_back({"a" + std::to_string(i), {}});
    ASSERT_EQ(0, read(blocks));
    EXPECT_EQ(nullptr, action_FindFree());
    EXPECT_EQ(1, read({{"one_more", {}}}));
    EXPECT_EQ("Error parsing action WPN_one_more: ran out of action table space", g_log.back());
    // A block already in the table still redefines its record.
    EXPECT_EQ(0, read({{"a7", {"delay 2"}}}));
    EXPECT_EQ(2, action_FindByName("wpn_a7")->endDelay);
}

TEST_F(ActionTest, SwingRisesToTheTopAndFallsBack) {
    ActionDef* a = action_FindFree();
    action_Clear(a);
    action_SetName(a, "swing");
    action_Queue(a, nullptr, nullptr);  // no register: nothing to swing, no record taken
    EXPECT_EQ(0, action_ActiveCount());
    a->ctrlReg = model_CtrlRegIndex("SWING");
    ASSERT_GT(a->ctrlReg, 0);
    action_Queue(a, nullptr, nullptr);
    std::vector<int32_t> expected;
    for (int32_t v = 8192; v <= 57344; v += 8192) expected.push_back(v);
    expected.push_back(65535);
    for (int32_t v = 57343; v >= 8191; v -= 8192) expected.push_back(v);
    for (int32_t want : expected) {
        action_UpdateActive();
        EXPECT_EQ(want, model_State.ctrlRegs[a->ctrlReg]);
    }
    EXPECT_EQ(1, action_ActiveCount());
    action_UpdateActive();  // below 0: freed without writing
    EXPECT_EQ(0, action_ActiveCount());
    EXPECT_EQ(8191, model_State.ctrlRegs[a->ctrlReg]);
}

TEST_F(ActionTest, SwingStepsBeyondTheRegisterActAsAFullStep) {
    const struct {
        int32_t step;
        int32_t firstWrite;  // -1: ended before writing
    } cases[] = {{INT32_MAX, 65535}, {0x10000, 65535}, {INT32_MIN, -1}, {-0x10000, -1}};
    for (const auto& c : cases) {
        ActionDef* a = action_FindFree();
        action_Clear(a);
        action_SetName(a, "swing");
        a->ctrlReg = model_CtrlRegIndex("SWING");
        a->ctrlRegStep = c.step;
        model_State.ctrlRegs[a->ctrlReg] = -1;
        action_Queue(a, nullptr, nullptr);
        action_UpdateActive();
        EXPECT_EQ(c.firstWrite, model_State.ctrlRegs[a->ctrlReg]) << c.step;
        action_UpdateActive();
        EXPECT_EQ(0, action_ActiveCount()) << c.step;
    }
}

TEST_F(ActionTest, ThirtyFirstSwingIsNotStarted) {
    ActionDef* a = action_FindFree();
    action_Clear(a);
    action_SetName(a, "swing");
    a->ctrlReg = model_CtrlRegIndex("SWING");
    for (int i = 0; i < kActionSwingMax + 1; ++i) action_Null(a, nullptr, nullptr);
    EXPECT_EQ(kActionSwingMax, action_ActiveCount());
}

// Naming, renaming and clearing records in any order keeps every named record findable by its
// name in any case, and nothing else: checked against a plain map over a long mixed run.
TEST_F(ActionTest, NamesStayFindableThroughRenamesAndClears) {
    std::vector<ActionDef*> records;
    for (int i = 0; i < kActionMax; ++i) {
        ActionDef* a = action_FindFree();
        ASSERT_NE(nullptr, a);
        action_Clear(a);
        action_SetName(a, ("r" + std::to_string(i)).c_str());
        records.push_back(a);
    }
    std::map<std::string, ActionDef*> expected;
    for (int i = 0; i < kActionMax; ++i) expected["r" + std::to_string(i)] = records[size_t(i)];
    uint32_t lcg = 7;
    for (int step = 0; step < 4000; ++step) {
        lcg = lcg * 1664525u + 1013904223u;
        ActionDef* a = records[(lcg >> 8) % kActionMax];
        const std::string old = a->name;
        const bool clear = (lcg >> 4) % 3 == 0;
        const std::string name = "N" + std::to_string((lcg >> 12) % 700);
        if (!clear && expected.count(name)) continue;  // names stay distinct
        if (!old.empty()) expected.erase(old);
        if (clear) {
            action_Clear(a);
        } else {
            action_SetName(a, name.c_str());
            expected[name] = a;
        }
    }
    for (const auto& [name, record] : expected) {
        std::string upper = name;
        for (char& c : upper) c = char(std::toupper(static_cast<unsigned char>(c)));
        EXPECT_EQ(record, action_FindByName(upper.c_str())) << name;
    }
    for (int i = 0; i < 700; ++i) {
        const std::string name = "n" + std::to_string(i);
        if (!expected.count("N" + std::to_string(i))) {
            EXPECT_EQ(nullptr, action_FindByName(name.c_str())) << name;
        }
    }
    EXPECT_EQ(nullptr, action_FindByName(std::string(70, 'r').c_str()));
}

TEST_F(ActionTest, ClaimFindsOrMakesAndClearsOnlyWhenAsked) {
    ActionDef* made = action_Claim("RIFLE_fire", false);
    ASSERT_NE(nullptr, made);
    EXPECT_STREQ("RIFLE_fire", made->name);
    EXPECT_EQ(made, action_FindByName("rifle_FIRE"));
    made->endDelay = 9;
    const struct {
        const char* name;
        bool clearFound;
        int32_t endDelay;
    } cases[] = {{"rifle_FIRE", false, 9}, {"Rifle_Fire", true, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(made, action_Claim(c.name, c.clearFound));
        EXPECT_STREQ("RIFLE_fire", made->name);  // the record keeps its own spelling
        EXPECT_EQ(c.endDelay, made->endDelay);
        EXPECT_EQ(action_Null, made->fn);
        EXPECT_EQ(made, action_FindByName("rifle_fire"));
    }
    // A free record handed out and changed without a name is cleared when a claim takes it.
    ActionDef* loose = action_FindFree();
    ASSERT_NE(nullptr, loose);
    loose->endDelay = 5;
    EXPECT_EQ(loose, action_Claim("PISTOL_fire", false));
    EXPECT_EQ(0, loose->endDelay);
    // A name no record holds whole is cut and never found again: each claim takes a new record.
    const std::string longName(70, 'q');
    ActionDef* cut = action_Claim(longName.c_str(), false);
    ASSERT_NE(nullptr, cut);
    EXPECT_EQ(std::string(63, 'q'), cut->name);
    EXPECT_NE(cut, action_Claim(longName.c_str(), false));
    // With every record used, a new name gets none and a known one is still found.
    while (ActionDef* a = action_FindFree()) action_SetName(a, ("x" + std::to_string(a - made)).c_str());
    EXPECT_EQ(nullptr, action_Claim("SHOTGUN_fire", false));
    EXPECT_EQ(made, action_Claim("rifle_fire", true));
}

// The base action warms a firing slot as a shot does: the recoil action's two delays, the
// countdown and 4, capped at 20; other states and a missing definition leave the heat alone.
TEST_F(ActionTest, BaseActionWarmsOnlyAFiringSlot) {
    ActionDef recoil{};
    recoil.startDelay = 3;
    recoil.endDelay = 2;
    WeaponDef def{};
    def.actions[kStateRecoil] = &recoil;
    DCB shooter{};
    ActionDef* a = action_FindFree();
    action_Clear(a);
    action_SetName(a, "fire");
    struct Case {
        int32_t state;
        bool armed;
        uint8_t heat;
        int32_t countdown;
        uint8_t expected;
    } const cases[] = {
        {kStateFire, true, 0, 1, 10},
        {kStateFire, true, 15, 0, 20},
        {kStateIdle, true, 0, 1, 0},
        {kStateFire, false, 7, 1, 7},
    };
    for (const Case& c : cases) {
        InventorySlot slot{};
        slot.def = c.armed ? &def : nullptr;
        slot.state = c.state;
        slot.heat = c.heat;
        slot.countdown = c.countdown;
        action_Null(a, &slot, &shooter);
        EXPECT_EQ(c.expected, slot.heat) << c.state << " " << int(c.heat);
    }
}

}  // namespace
