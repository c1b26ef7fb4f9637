// Game commands: the arranged table, the queue and its ticks, keys, mouse and joystick into
// commands, the dispatcher's gates, the soldier and system commands, the per-frame state word and
// the tuning panel.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <string>
#include <vector>

#include "character/cmd.h"
#include "character/cmdact.h"
#include "character/console.h"
#include "character/player.h"
#include "client/client.h"
#include "client/mp_controls.h"
#include "engine/bytes.h"
#include "engine/input.h"
#include "engine/sndtrig.h"
#include "engine/sys.h"
#include "engine/wsnd.h"
#include "frontend/controls.h"
#include "hud/hud_state.h"
#include "mission/event.h"
#include "mission/mission.h"
#include "mission/mission_controls.h"
#include "net/netmode.h"
#include "scratch.h"
#include "server/server_player.h"
#include "server/server_win.h"
#include "sndtrig_writer.h"
#include "wav_writer.h"
#include "weapons/weapondef.h"
#include "weapons/wpnslots.h"
#include "world/cam.h"
#include "world/cheats.h"
#include "world/dcb.h"
#include "world/itemdef.h"
#include "world/local_person.h"

namespace {

struct Ran {
    int32_t command, p1, p2, p3, alternate;
    bool operator==(const Ran&) const = default;
};
std::vector<Ran> g_runs;
bool g_queueFromHandler = false;

// A player input class that takes every command and notes it.
int32_t recordCommand(DCB*, int32_t command, int32_t p1, int32_t p2, int32_t p3) {
    g_runs.push_back({command, p1, p2, p3, cmd_CurrentAlternate()});
    if (g_queueFromHandler && command == 401) cmd_Queue(402, 0, 0, 0, 0);  // due now: runs this frame
    return 1;
}

class Commands : public ::testing::Test {
protected:
    ItemDef def{};
    DCB me{};
    void SetUp() override {
        cmd_LoadDefaultTable();
        cmd_ArrangeTable();
        cmdact_Reset();
        input_ResetKeyboard();
        input_State.joy = JoyState{};
        input_State.mouse.dx = input_State.mouse.dy = 0;
        input_State.mouse.buttons = 0;
        missionclock_State.tick = 100;
        missionclock_State.gameover = missionclock_State.paused = 0;
        server_SetNetworked(0);
        server_SetHost(0);
        client_StartDelay = 0;
        client_ClearOutgoing();
        player_Reset();
        fe_Controls = FeControls{1, 0, 64, 0, 0, 0, 0, {0, 0, 0}};
        def.inputCommand = recordCommand;
        def.inputFrame = player_TroopFrame;
        me.def = &def;
        me.def_index = 1;
        localperson_State.object = &me;
        cmd_MissionStart();
        cmd_SetMouseCaptured(false);
        g_runs.clear();
        g_queueFromHandler = false;
    }
    void TearDown() override {
        localperson_State.object = nullptr;
        server_SetNetworked(0);
        input_ResetKeyboard();
    }
    std::vector<GameCommand> Queued() {
        int32_t n = 0;
        const GameCommand* q = cmd_QueueEntries(&n);
        return {q, q + n};
    }
    void UseSoldier() { def.inputCommand = player_TroopCommand; }
};

// The leave, night-vision and refusal sounds are the world bank's sets of their names, found at each
// mission start; a name the bank lacks stays silent.
TEST_F(Commands, CommandSoundsAreFoundInTheWorldBankAtMissionStart) {
    testutil::ScratchDir dir;
    const fixtures::Bytes wav = fixtures::wavPcm16(std::vector<int16_t>(64, 100), 1, 22050);
    testutil::writeFile("s.wav", wav.data(), wav.size());
    fixtures::SndTrigBankSpec bank;
    bank.sounds = {{"S", 1, "s.wav", {}}};
    fixtures::SndTrigLayerSpec layer;
    layer.members = {{0, 0x10000, 0, 255, 255}};
    bank.sets = {{kCmdSoundRefusal, 0x10000, 0, 20, 0, {layer}}, {kCmdSoundNightVisionOn, 0x10000, 0, 20, 0, {layer}}};
    const fixtures::Bytes bytes = fixtures::sndtrigBank(bank);
    testutil::writeFile("A.LWF", bytes.data(), bytes.size());
    wsnd_InitBanks("A.LWF", "NONE.LWF");
    cmd_MissionStart();
    EXPECT_NE(nullptr, cmdact_State.sounds.refusal);
    EXPECT_EQ(sndtrig_FindSet(kCmdSoundRefusal, wsnd_BankA()), cmdact_State.sounds.refusal);
    EXPECT_EQ(sndtrig_FindSet(kCmdSoundNightVisionOn, wsnd_BankA()), cmdact_State.sounds.nightVisionOn);
    EXPECT_EQ(nullptr, cmdact_State.sounds.nightVisionOff);
    EXPECT_EQ(nullptr, cmdact_State.sounds.leave);
    sndtrig_Free(wsnd_BankA());
    cmdact_State.sounds = CmdSounds{};
}

TEST_F(Commands, ArrangedTableKeepsThirteenRecordsOffTheirNumbers) {
    std::vector<std::string> off;
    int32_t bound = 0;
    for (int32_t i = 0; i < kCommandSlots; ++i) {
        bound += cmd_State.table[i].number != 0;
        if (cmd_State.table[i].number && cmd_State.table[i].number != i) off.push_back(cmd_State.table[i].name);
    }
    std::sort(off.begin(), off.end());
    const std::vector<std::string> expected = {"Crouch_alt",      "Prone_alt", "ScopeZeroDecMse", "ScopeZeroInc",
                                               "ScopeZeroIncMse", "Stand_alt", "alt_move_back",   "cycleweaponN",
                                               "move_forward",    "pause",     "rudder_alt",      "strafe_left",
                                               "strafe_right"};
    EXPECT_EQ(expected, off);
    EXPECT_EQ(kCommandDefaults - 1, bound);  // every default row but the null one
    const std::pair<int32_t, const char*> at[] = {
        {152, "alt_move_forward"}, {34, "pause2"},           {211, "cycleweaponP"},
        {212, "ScopeZeroDec"},     {156, "strafe_left_alt"}, {201, "Knife"},
        {301, "wingman1"},         {1, "command"},           {0, "null"}};
    for (const auto& [pos, name] : at) EXPECT_STREQ(name, cmd_State.table[pos].name) << pos;
}

TEST_F(Commands, BindingRebindsOnlyTheLiveBindingsOfItsPosition) {
    const CommandDef before = cmd_State.table[152];
    const CmdState kept = cmd_State;
    const CommandBinding binding{0x44, 'K', 16, 2, 1, 130, 3};
    for (int32_t index : {152, -1, kCommandSlots}) cmd_SetBinding(index, binding);
    // Positions outside the table touch nothing around it.
    EXPECT_EQ(kept.frameStart, cmd_State.frameStart);
    for (int32_t i = 0; i < kCommandSlots; ++i) {
        if (i == 152) continue;
        EXPECT_EQ(0, std::memcmp(&kept.table[i], &cmd_State.table[i], sizeof(CommandDef))) << i;
    }
    const CommandDef& c = cmd_State.table[152];
    EXPECT_EQ(0x44u, c.flags);
    EXPECT_EQ('K', c.key);
    EXPECT_EQ(16, c.modKey);
    EXPECT_EQ(2, c.mouse);
    EXPECT_EQ(1, c.modMouse);
    EXPECT_EQ(130, c.joy);
    EXPECT_EQ(3, c.modJoy);
    EXPECT_EQ(before.number, c.number);
    EXPECT_EQ(before.textId, c.textId);
    EXPECT_STREQ(before.name, c.name);
}

TEST_F(Commands, QueueDropsTheThirtyThirdAndWaitsForFutureTicks) {
    for (int32_t i = 0; i < kCmdQueueSize; ++i) EXPECT_EQ(i + 1, cmd_Queue(401, 0, i, 0, 0));
    EXPECT_EQ(0, cmd_Queue(401, 0, 99, 0, 0));
    EXPECT_EQ(100, Queued()[0].tick);  // tick 0 means now
    cmd_ProcessFrame(100);
    ASSERT_EQ(32u, g_runs.size());
    EXPECT_EQ(31, g_runs.back().p1);

    // A future entry holds the due entries behind it; commands queued during execution for this
    // tick run in the same frame.
    g_runs.clear();
    g_queueFromHandler = true;
    cmd_Queue(403, 105, 0, 0, 0);
    cmd_Queue(401, 100, 0, 0, 0);
    cmd_ProcessFrame(100);
    EXPECT_TRUE(g_runs.empty());
    missionclock_State.tick = 105;
    cmd_ProcessFrame(105);
    const std::vector<Ran> expected = {{403, 0, 0, 0, 0}, {401, 0, 0, 0, 0}, {402, 0, 0, 0, 0}};
    EXPECT_EQ(expected, g_runs);

    // Next-frame entries run the next frame, tagged.
    g_runs.clear();
    g_queueFromHandler = false;
    cmd_QueueNext(149, 0, 7, 8, 0);
    EXPECT_TRUE(Queued().empty());
    missionclock_State.tick = 106;
    cmd_ProcessFrame(106);
    ASSERT_EQ(1u, g_runs.size());
    EXPECT_EQ((Ran{149, 7, 8, kCmdNextFrameTag, 0}), g_runs[0]);
}

TEST_F(Commands, KeysBecomeCommands) {
    struct Case {
        const char* what;
        int32_t key;
        bool shift, ctrl, networked;
        std::vector<uint32_t> commands;  // queued, with the alternate bit
        int32_t param2;
    };
    const Case cases[] = {
        {"1 is the knife, before the squad order", 0x31, false, false, false, {201}, 3},
        {"[ always steps back", 0xDB, false, false, false, {211 | kCmdAlternate}, 3},
        {"] steps forward", 0xDD, false, false, false, {211}, 3},
        {"] with Shift steps back", 0xDD, true, false, false, {211 | kCmdAlternate}, 3},
        {"Page Down is prone", 0x22, false, false, false, {171}, 3},
        {"Ctrl+Page Down repeats the console line", 0x22, false, true, false, {126}, 3},
        {"F5 waits for the release", 0x74, false, false, false, {}, 0},
        {"Backspace is refused when networked", 0x08, false, false, true, {}, 0},
        {"Backspace in single player", 0x08, false, false, false, {218}, 3},
    };
    for (const Case& c : cases) {
        SetUp();
        server_SetNetworked(c.networked);
        sys_State.keyboard.down[VK_SHIFT_KEY] = c.shift;
        sys_State.keyboard.down[VK_CONTROL_KEY] = c.ctrl;
        input_OnKeyDown(c.key, 0);
        cmd_ProcessKeyEvents();
        std::vector<uint32_t> got;
        for (const GameCommand& e : Queued()) {
            got.push_back(e.command);
            EXPECT_EQ(c.param2, e.param2) << c.what;
        }
        EXPECT_EQ(c.commands, got) << c.what;
    }
}

// Command 11 on a key of its own (a record added for it, bound as the key-mapping screens bind a
// position): each press takes the HUD from the player's colour setting to the next of its six,
// wrapping after the last, and the HUD draws with that colour.
TEST_F(Commands, TheKeyOfCommandElevenStepsTheColourTheHudDrawsWith) {
    UseSoldier();
    CommandDef& added = cmd_State.table[kCommandDefaults + 40];
    added.number = 11;
    added.category = 10;
    cmd_SetBinding(kCommandDefaults + 40, {0x05000800, 0x7D, 0, 0, 0, 0, 0});
    mission_SetHudColour(4);  // "hud_color_index" 4
    hud_LoadDefs();
    EXPECT_EQ(kHudPalette[4], hud_State.color);
    for (const int32_t want : {5, 0, 1}) {
        input_OnKeyDown(0x7D, 0);
        cmd_ProcessFrame(missionclock_State.tick);
        input_OnKeyUp(0x7D, 0);
        cmd_ProcessFrame(missionclock_State.tick);
        EXPECT_EQ(want, hud_State.colorIndex);
        EXPECT_EQ(kHudPalette[want], hud_State.color) << want;
    }
    mission_SetHudColour(0);
    hud_ResetState();
}

// The radar zoom keys ("=" in, "-" out) zoom the map the HUD draws, 2% a press, and while the command
// map is open its map instead.
TEST_F(Commands, TheRadarZoomKeysZoomTheMapsTheHudDraws) {
    UseSoldier();
    const int32_t hud = hud_MapZoom(0), page = hud_MapZoom(1);
    auto press = [](int32_t key) {
        input_OnKeyDown(key, 0);
        cmd_ProcessFrame(missionclock_State.tick);
        input_OnKeyUp(key, 0);
        cmd_ProcessFrame(missionclock_State.tick);
    };
    press(0xBB);
    EXPECT_EQ(int32_t(hud * 0.98), hud_MapZoom(0));
    EXPECT_EQ(page, hud_MapZoom(1));
    cmdact_State.commandMap = 1;
    press(0xBD);
    EXPECT_EQ(int32_t(page * 1.02), hud_MapZoom(1));
    cmdact_State.commandMap = 0;
}

TEST_F(Commands, KeyUpRecordsFireOnReleaseOnly) {
    input_OnKeyDown(0x74, 0);
    cmd_ProcessKeyEvents();
    EXPECT_TRUE(Queued().empty());
    input_OnKeyUp(0x74, 0);
    cmd_ProcessKeyEvents();
    ASSERT_EQ(1u, Queued().size());
    EXPECT_EQ(420u, Queued()[0].command);
    cmd_ProcessKeyEvents();
    EXPECT_EQ(1u, Queued().size());
}

TEST_F(Commands, HeldKeysAndScrollLockQueueEveryFrame) {
    UseSoldier();
    input_OnKeyDown(0x57, 0);  // W, held
    cmd_ProcessFrame(100);
    EXPECT_EQ(uint32_t(INTENT_FORWARD), cmdact_State.intent);
    missionclock_State.tick = 101;
    cmd_ProcessKeyEvents();
    cmd_PollHeldKeys();
    ASSERT_EQ(1u, Queued().size());
    EXPECT_EQ(uint32_t(CMD_MOVE_FORWARD), Queued()[0].command);
    EXPECT_EQ(4 * 6, Queued()[0].param2);  // 3 at the press, 3 more a tick later

    cmd_FlushInput();
    input_SetLockKey(VK_LOCK_SCROLL, 1);
    if (!input_IsScrollLockOn()) GTEST_SKIP() << "lock keys cannot be set here";
    def.inputCommand = recordCommand;
    for (int32_t frame = 0; frame < 2; ++frame) {
        g_runs.clear();
        cmd_ProcessFrame(++missionclock_State.tick);
        ASSERT_EQ(1u, g_runs.size());
        EXPECT_EQ((Ran{152, 0, 1, 1, 0}), g_runs[0]);
    }
    input_SetLockKey(VK_LOCK_SCROLL, 0);
}

// The gunship's flying keys share W, A, S, D, Q and E with the soldier's: a soldier on foot queues
// none of their commands, pressed or held, and the local person who flies queues them.
TEST_F(Commands, FlyingKeysQueuePilotCommandsOnlyWhileTheLocalPersonFlies) {
    const auto pilotCommands = [this](int32_t key, bool ctrl, bool flying) {
        SetUp();
        if (flying) itemdef_BindInputClass("pilot", &def);
        else UseSoldier();
        sys_State.keyboard.down[VK_CONTROL_KEY] = ctrl;
        input_OnKeyDown(key, 0);
        cmd_ProcessKeyEvents();
        cmd_PollHeldKeys();
        std::vector<uint32_t> got;
        for (const GameCommand& e : Queued())
            if (cmd_State.table[e.command & ~kCmdAlternate].category == 7) got.push_back(e.command);
        return got;
    };
    const struct {
        int32_t key;
        bool ctrl;
        uint32_t flying;  // the pilot command the key queues in the gunship
    } keys[] = {
        {0x57, false, CMD_CYCLIC_FORWARD},
        {0x53, false, CMD_CYCLIC_BACK},
        {0x41, false, CMD_PEDAL_LEFT},
        {0x44, false, CMD_PEDAL_RIGHT},
        {0x51, false, CMD_CYCLIC_LEFT},
        {0x45, false, CMD_CYCLIC_RIGHT},
        {0x21, false, CMD_COLLECTIVE_UP},
        {0x2D, false, CMD_COLLECTIVE_DOWN},
        {0x4A, false, CMD_DESIGNATE_TARGET},
        {0x4A, true, CMD_TARGET_MODE},
        {0x56, false, CMD_GEAR},
    };
    for (const auto& k : keys) {
        const std::string what = "key " + std::to_string(k.key) + (k.ctrl ? " with Ctrl" : "");
        EXPECT_EQ(std::vector<uint32_t>{}, pilotCommands(k.key, k.ctrl, false)) << "on foot, " << what;
        EXPECT_EQ(std::vector<uint32_t>{k.flying}, pilotCommands(k.key, k.ctrl, true)) << "flying, " << what;
    }
}

TEST_F(Commands, MouseMovementAndEvents) {
    sys_State.active = 1;
    cmd_SetMouseCaptured(true);
    input_State.mouse.dx = 10;
    input_State.mouse.dy = 5;
    cmd_PollMouse();
    auto q = Queued();
    ASSERT_EQ(2u, q.size());
    EXPECT_EQ(164u, q[0].command);  // look pitch: dy negated, x 64 x 2048 / 65536
    EXPECT_EQ(-10, q[0].param1);
    EXPECT_EQ(166u, q[1].command);
    EXPECT_EQ(20, q[1].param1);
    cmd_SetMouseCaptured(false);
    cmd_FlushInput();
    cmd_PollMouse();
    EXPECT_TRUE(Queued().empty());

    // Events: the scope takes the right press, the second fire the right release; the wheel with
    // Ctrl adjusts the zero.
    cmd_OnMouseEvent(MOUSE_EV_RDOWN, 2);
    cmd_OnMouseEvent(MOUSE_EV_RUP, 0);
    cmd_OnMouseEvent(MOUSE_EV_WHEEL_DOWN, 0);
    sys_State.keyboard.down[VK_CONTROL_KEY] = 1;
    cmd_OnMouseEvent(MOUSE_EV_WHEEL_DOWN, 0);
    q = Queued();
    ASSERT_EQ(4u, q.size());
    EXPECT_EQ(6u, q[0].command);
    EXPECT_EQ(150u, q[1].command);
    EXPECT_EQ(211u, q[2].command);
    EXPECT_EQ(212u | kCmdAlternate, q[3].command);
    sys_State.active = 0;
}

TEST_F(Commands, JoystickButtonsLatchAndAxesFollowTheMask) {
    fe_Controls.joyEnabled = 1;
    cmd_BuildBindingLists();
    EXPECT_EQ(0xF3000u, cmd_AxisMask());   // no third or fourth axis
    input_State.joy.current[0] = 1u << 0;  // button 1: fire, once per press
    input_State.joy.axis[1] = 300;         // axis 2: the pitch record
    cmd_MapJoystick();
    cmd_MapJoystick();
    auto q = Queued();
    ASSERT_EQ(3u, q.size());
    EXPECT_EQ(149u, q[0].command);
    EXPECT_EQ(265u, q[1].command);
    EXPECT_EQ(300, q[1].param1);
    EXPECT_EQ(265u, q[2].command);
    fe_Controls.joyInvert[0] = 1;
    cmd_MapJoystick();
    EXPECT_EQ(-300, Queued().back().param1);
}

TEST_F(Commands, GatesRefuseBeforeAnyHandler) {
    struct Case {
        const char* what;
        int32_t command, param3;
        bool dead, paused, ended, networked, delay;
        bool runs;
    };
    const Case cases[] = {
        {"gameplay while alive", 201, 0, false, false, false, false, false, true},
        {"gameplay while dead", 201, 0, true, false, false, false, false, false},
        {"dead-only while alive", 216, 0, false, false, false, false, false, false},
        {"gameplay while paused", 201, 0, false, true, false, false, false, false},
        {"system while paused", 34, 0, false, true, false, false, false, true},
        {"after the end", 201, 0, false, false, true, false, false, false},
        {"after the end, passed through", 201, kCmdPassThrough, false, false, true, false, false, true},
        {"after the end, networked", 201, kCmdPassThrough, false, false, true, true, false, false},
        {"hidden while networked", 120, 0, false, false, false, true, false, false},
        {"start delay", 211, 0, false, false, false, false, true, false},
        {"no start-delay flag", 401, 0, false, false, false, false, true, true},
        {"past the table", 768, 0, false, false, false, false, false, false},
        {"negative", -5, 0, false, false, false, false, false, false},
    };
    for (const Case& c : cases) {
        g_runs.clear();
        me.flags = c.dead ? uint32_t(DCB_DESTROYED) : 0u;
        missionclock_State.paused = c.paused;
        missionclock_State.gameover = c.ended;
        server_SetNetworked(c.networked);
        client_StartDelay = c.delay ? 10 : 0;
        cmd_Execute(c.command, 0, 0, c.param3, 0);
        EXPECT_EQ(c.runs, !g_runs.empty()) << c.what;
    }
    missionclock_State.paused = missionclock_State.gameover = 0;
    client_StartDelay = 0;
}

TEST_F(Commands, SoldierCommandsSetIntentsAndSendStances) {
    UseSoldier();
    DCB seat{};
    cmd_Execute(152, 0, 0, 0, 0);
    EXPECT_EQ(uint32_t(INTENT_FORWARD), cmdact_State.intent);
    // Riding: forward and strafe use the seat instead of moving.
    cmdact_State.intent = 0;
    me.riding = &seat;
    for (int32_t c : {152, 156, 157, 151}) cmd_Execute(c, 0, 0, 0, 0);
    EXPECT_EQ(0u, cmdact_State.intent);
    me.riding = nullptr;

    cmd_Execute(170, 0, 0, 0, 0);
    player_State.modeWords[0] = 1;  // the server's answer: crouched
    cmd_Execute(170, 0, 0, 0, 0);
    ASSERT_EQ(2, client_OutgoingCount);
    for (int32_t i = 0; i < 2; ++i) {
        EXPECT_EQ(29, client_Outgoing[i].type);
        EXPECT_EQ(i == 0 ? 170 : 173, client_Outgoing[i].data[0] | client_Outgoing[i].data[1] << 8);
    }

    // A grenade held for 93 ticks throws at full strength, a tap at a tenth.
    WeaponDef grenade{};
    grenade.weaponClass = 3;
    InventorySlot slot{};
    slot.def = &grenade;
    me.inventory = &slot;
    for (const auto& [held, strength] : {std::pair{93, 255}, std::pair{200, 255}, std::pair{1, 25}}) {
        cmdact_State.throwStart = mission_tick - held;
        EXPECT_EQ(1, cmd_Execute(150, 0, 0, 0, 0));
        EXPECT_EQ(strength, cmdact_State.throwStrength) << held;
        EXPECT_EQ(0, cmdact_State.throwStart);
    }
    me.inventory = nullptr;
}

// The weapon-choice command asks the server for the weapons of the player's list: four zero bytes
// in message 0x16, and nothing while any of its indices is negative.
TEST_F(Commands, WeaponChoiceAsksTheServerToReloadTheList) {
    UseSoldier();
    server_SetNetworked(1);
    cmd_Execute(50, 1, 2, 3, 0);
    cmd_Execute(50, 0, -1, 0, 0);
    ASSERT_EQ(1, client_OutgoingCount);
    EXPECT_EQ(0x16, client_Outgoing[0].type);
    ASSERT_EQ(4, client_Outgoing[0].size);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(0, client_Outgoing[0].data[i]) << i;
}

// "resetgames" on a networked host ends the running game at once, with the counts of captured flags
// and reached objectives starting again; elsewhere it does nothing.
TEST_F(Commands, ResetGamesEndsTheHostsGameNow) {
    UseSoldier();
    srvwin_Reset();
    server_SetNetworked(1);
    cmd_Execute(106, 0, 0, 0, 0);
    EXPECT_EQ(0, srvwin_State.gameOver) << "not a host";
    server_SetHost(1);
    srvwin_State.flagCaptures = 3;
    srvwin_State.limits.flagsCaptured[1] = 2;
    srvwin_State.limits.objectivesDone[0] = 1;
    cmd_Execute(106, 0, 0, 0, 0);
    EXPECT_EQ(1, srvwin_State.gameOver);
    EXPECT_EQ(0, srvwin_State.winner);
    EXPECT_EQ(0, srvwin_State.flagCaptures);
    EXPECT_EQ(0, srvwin_State.limits.flagsCaptured[1]);
    EXPECT_EQ(0, srvwin_State.limits.objectivesDone[0]);
    srvwin_Reset();
}

// The operator's punt commands on the host: the check punt counts on the chat lines and
// "punt.log"; a client has no server to report on.
TEST_F(Commands, PuntCommandsReportTheHostsPunts) {
    testutil::ScratchDir dir;
    UseSoldier();
    console_Reset();
    server_SetNetworked(1);
    server_State.puntCounts[0] = 2;
    server_State.puntCounts[1] = 5;
    cmd_Execute(57, 0, 0, 0, 0);
    cmd_Execute(58, 0, 0, 0, 0);
    EXPECT_STREQ("", console_State.messages[MSG_CHAT_HISTORY][0].text);
    EXPECT_FALSE(testutil::fileExists("punt.log"));
    server_SetHost(1);
    cmd_Execute(57, 0, 0, 0, 0);
    EXPECT_STREQ("1:0 2:2 3:5 4:0 5:0 6:0 7:0 8:0", console_State.messages[MSG_CHAT_HISTORY][0].text);
    cmd_Execute(58, 0, 0, 0, 0);
    EXPECT_TRUE(testutil::fileExists("punt.log"));
    server_State.puntCounts[0] = server_State.puntCounts[1] = 0;
    console_Reset();
}

// The developer commands go to the server as its requests, reliable: vanish (129) and its held form
// (131) follow the hidden state the server last sent, not the local cheat word; warp (132) and kill
// (133) carry their value alone.
TEST_F(Commands, DeveloperCommandsSendTheServerTheirRequests) {
    UseSoldier();
    server_SetNetworked(1);
    cheat_State.word |= CHEAT_UNSEEN;  // a local cheat, unknown to the server: no part in these
    const struct {
        int32_t hidden, held;
        uint32_t poof, ghost;  // the first word of 129's and 131's requests
    } cases[] = {{0, 0, 1, 1}, {0, 1, 1, 1}, {1, 0, 0, 1}, {1, 1, 0, 0}};
    for (const auto& c : cases) {
        client_ClearOutgoing();
        client_State.hidden = c.hidden;
        me.flags = c.held ? uint32_t{DCB_HELD} : 0u;
        cmd_Execute(129, 0, 0, 0, 0);
        cmd_Execute(131, 0, 0, 0, 0);
        cmd_Execute(132, 7, 0, 0, 0);
        cmd_Execute(133, -2, 0, 0, 0);
        ASSERT_EQ(4, client_OutgoingCount) << c.hidden << c.held;
        const struct {
            int32_t type, size;
            uint32_t words[2];
        } want[] = {
            {0x38, 8, {c.poof, 0}}, {0x38, 8, {c.ghost, c.ghost}}, {0x3b, 4, {7, 0}}, {0x41, 4, {0xfffffffe, 0}}};
        for (int i = 0; i < 4; ++i) {
            const ClientMessage& m = client_Outgoing[i];
            EXPECT_EQ(want[i].type, m.type) << i;
            EXPECT_EQ(-1, m.lifetime) << i;
            ASSERT_EQ(want[i].size, m.size) << i;
            for (int w = 0; w < m.size / 4; ++w) EXPECT_EQ(want[i].words[w], get_u32le(m.data + 4 * w)) << i << w;
        }
    }
    cheat_State.word = 0;
    client_State.hidden = 0;
    me.flags = 0;
}

// The restart's respawn point is typeable at the console: anything outside the static list sends 0.
TEST_F(Commands, RestartOutsideTheStaticListSendsIndexZero) {
    UseSoldier();
    for (int32_t p1 : {0, 1, 70000, -3, INT32_MIN}) {
        client_ClearOutgoing();
        cmd_Execute(13, p1, 0, 0, 0);
        ASSERT_EQ(1, client_OutgoingCount) << p1;
        EXPECT_EQ(12, client_Outgoing[0].type);
        EXPECT_EQ(0, client_Outgoing[0].data[0] | client_Outgoing[0].data[1] << 8) << p1;
    }
}

TEST_F(Commands, PromptKeysAnswerTheQuitPromptAndTheEndOfAMission) {
    UseSoldier();
    struct Case {
        const char* what;
        bool quitPrompt, ended, networked;
        int32_t key;
        bool taken;
        int32_t state, loads, queued13;
        int32_t promptAfter;  // the quit prompt after the key
    };
    const Case cases[] = {
        {"yes leaves", true, false, false, 'Y', true, 1, 0, 0, 1},
        {"no closes", true, false, false, 'N', true, 0, 0, 0, 0},
        {"restart", true, false, false, 'R', true, 0, 0, 1, 1},
        {"slot 1 loads and closes", true, false, false, '1', true, 0, 1, 0, 0},
        {"slot 10 loads and closes", true, false, false, ':', true, 0, 1, 0, 0},
        {"other keys fall through", true, false, false, 'Q', false, 0, 0, 0, 1},
        {"after the end: enter leaves", false, true, false, 13, true, 1, 0, 0, 0},
        {"after the end: escape is taken", false, true, false, 27, true, 0, 0, 0, 0},
        {"after the end networked: slot keys are not", false, true, true, '1', false, 0, 0, 0, 0},
        {"nothing up", false, false, false, 'Y', false, 0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        cmd_FlushInput();
        missionclock_State.exitCode = 0;
        world_QuickLoads = 0;
        cmdact_State.quitPrompt = c.quitPrompt;
        missionclock_State.gameover = c.ended;
        server_SetNetworked(c.networked);
        EXPECT_EQ(c.taken, cmd_PromptKey(c.key)) << c.what;
        EXPECT_EQ(c.state, missionclock_State.exitCode) << c.what;
        EXPECT_EQ(c.loads, world_QuickLoads) << c.what;
        EXPECT_EQ(size_t(c.queued13), Queued().size()) << c.what;
        EXPECT_EQ(c.promptAfter, cmdact_State.quitPrompt) << c.what;
    }
    cmdact_State.quitPrompt = 0;
    missionclock_State.exitCode = missionclock_State.gameover = 0;
    server_SetNetworked(0);
}

TEST_F(Commands, EscapeClosesOneThingAtATime) {
    UseSoldier();
    missionclock_State.gameover = 1;
    cmd_Execute(21, 0, 0, 0, 0);  // single player after the end: nothing
    EXPECT_EQ(0, cmdact_State.quitPrompt);
    missionclock_State.gameover = 0;
    cmd_Execute(9, 0, 0, 0, 0);  // the help page
    EXPECT_EQ(1, cmdact_State.helpPage);
    cmd_Execute(21, 0, 0, 0, 0);
    EXPECT_EQ(0, cmdact_State.helpPage);
    EXPECT_EQ(0, cmdact_State.quitPrompt);
    cmd_Execute(21, 0, 0, 0, 0);
    EXPECT_EQ(1, cmdact_State.quitPrompt);
    cmd_Execute(21, 0, 0, 0, 0);
    EXPECT_EQ(0, cmdact_State.quitPrompt);
}

TEST_F(Commands, TypingKeepsKeysFromTheTable) {
    console_BeginInput(
        "> ", "", [](const char*) {}, 60);
    input_OnKeyDown(0x57, 0);  // W: held and typed
    input_OnChar('w');
    cmd_ProcessFrame(100);
    EXPECT_TRUE(g_runs.empty());
    EXPECT_STREQ("w", console_GetInputText());
    console_InputKey(27, 27);
}

TEST_F(Commands, SettingsAndCameraStopAtTheirLimits) {
    UseSoldier();
    struct Case {
        int32_t command, alternate, param1;
        int32_t* word;
        int32_t start, expected;
    };
    const Case cases[] = {
        {20, 1, 0, &fe_Controls.mouseScale, 10, 1},
        {20, 0, 0, &fe_Controls.mouseScale, 500, 511},
        {20, 0, 77, &fe_Controls.mouseScale, 5, 77},
        {59, 1, 0, &cmdact_State.scopeScale, 130, 128},
        {59, 0, 0, &cmdact_State.scopeScale, 505, 511},
        {412, 0, 0, &cam_State.orbit_pitch, int32_t(0xD0400000u), int32_t(0xD0000000u)},
        {413, 0, 0, &cam_State.orbit_pitch, 0x3FC00000, 0x40000000},
        {414, 0, 0, &cam_State.distance, 0x8400, 0x8000},
        {415, 0, 0, &cam_State.distance, 0x1FF0000, 0x2000000},
    };
    for (const Case& c : cases) {
        *c.word = c.start;
        cmd_Execute(c.command, c.param1, 0, 0, c.alternate);
        EXPECT_EQ(c.expected, *c.word) << c.command;
    }
}

TEST_F(Commands, ChatPromptWaitsNineTicksAfterTheLastLine) {
    UseSoldier();
    console_State.lastChatTick = mission_tick - 5;
    cmd_Execute(101, 0, 0, 0, 0);
    EXPECT_EQ(0, console_IsInputActive());
    console_State.lastChatTick = mission_tick - 9;
    cmd_Execute(101, 0, 0, 0, 0);
    EXPECT_EQ(1, console_IsInputActive());
    console_InputKey(27, 27);
    EXPECT_EQ(0, console_IsInputActive());
}

TEST_F(Commands, TroopFrameTurnsIntentsIntoTheStateWord) {
    struct Case {
        uint32_t intent;
        uint32_t flags;
    };
    const Case cases[] = {
        {INTENT_FORWARD | INTENT_LEFT, 1u | 1u << 19},  // m = 5
        {INTENT_FORWARD | INTENT_BACK, 0},              // m = 3: no direction
        {INTENT_RIGHT | INTENT_SPEED, 6u | 2u << 19},
        {INTENT_SPEED, 2u << 19},
        {INTENT_BACK | INTENT_JUMP | INTENT_LOOK_UP, 4u | 1u << 19 | PFLAG_JUMP | PFLAG_LOOK_UP},
    };
    for (const Case& c : cases) {
        cmdact_State.intent = c.intent;
        player_TroopFrame(&me);
        EXPECT_EQ(c.flags, me.person_flags) << std::hex << c.intent;
    }
    player_State.modeWords[1] = 1;  // prone: no jump
    cmdact_State.intent = INTENT_JUMP;
    player_TroopFrame(&me);
    EXPECT_EQ(uint32_t(PFLAG_PRONE), me.person_flags);
}

TEST_F(Commands, TuningPanelStepsWithinItsLimits) {
    UseSoldier();
    struct Case {
        int32_t kind, start;
        std::vector<int32_t> commands;
        int32_t expected;
    };
    const Case cases[] = {
        {14, 2990, {383}, 2999},
        {10, 250, {383}, 256},
        {12, 0, {383, 383, 383, 383, 383, 383, 383, 383, 383, 383, 383}, 150},
        {5, 0, {388, 388, 388}, 196608},
        {7, 10, {384}, 0},
        {3, 0, {383}, 0},
        {9, 0, {381}, 0},
    };
    for (const Case& c : cases) {
        cmdact_Reset();
        cmd_Execute(380, 0, 0, 0, 0);
        cmdact_State.tuning.kind = c.kind;
        TuningPanel& t = cmdact_State.tuning;
        int32_t* value = c.kind == 5    ? &t.a
                         : c.kind == 7  ? &t.b
                         : c.kind == 9  ? &t.c
                         : c.kind == 10 ? &t.d
                         : c.kind == 12 ? &t.f
                         : c.kind == 14 ? &t.g
                                        : nullptr;
        if (value) *value = c.start;
        for (int32_t command : c.commands) cmd_Execute(command, 0, 0, 0, 0);
        EXPECT_EQ(c.expected, value ? *value : 0) << c.kind;
    }
    // Kinds 12 and 13 share a value: 150, then kind 13 up by one gives 100.
    cmdact_Reset();
    cmd_Execute(380, 0, 0, 0, 0);
    cmdact_State.tuning.kind = 12;
    cmdact_State.tuning.f = 150;
    cmd_Execute(386, 0, 0, 0, 0);
    cmd_Execute(381, 0, 0, 0, 0);
    EXPECT_EQ(13, cmdact_State.tuning.kind);
    EXPECT_EQ(100, cmdact_State.tuning.f);
    // Off: the steps do nothing; the panel blocks the camera while on.
    cmd_Execute(380, 0, 0, 0, 0);
    cmd_Execute(381, 0, 0, 0, 0);
    EXPECT_EQ(100, cmdact_State.tuning.f);
    cmd_Execute(380, 0, 0, 0, 0);
    cam_State.orbit_pitch = 0;
    cmd_Execute(412, 0, 0, 0, 0);
    EXPECT_EQ(0, cam_State.orbit_pitch);
}

}  // namespace
