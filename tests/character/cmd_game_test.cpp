// The game-command record: what the commands ask of the game above the characters, seen through
// fakes that note each request, and the record that does nothing.
#include <gtest/gtest.h>

#include <cstring>
#include <iterator>
#include <string>
#include <vector>

#include "character/cmd.h"
#include "character/cmd_game.h"
#include "character/cmdact.h"
#include "character/player.h"
#include "engine/sys.h"
#include "frontend/controls.h"
#include "mission/event.h"
#include "mission/mission.h"
#include "net/netmode.h"
#include "program/game_commands.h"
#include "world/dcb.h"
#include "world/itemdef.h"
#include "world/local_person.h"

namespace {

std::vector<std::string> g_gameAsked;
int32_t g_gameHeld = 0, g_gameSaving = 0, g_gameDelay = 0, g_gameFarpTakes = 0;
int32_t g_gameHandled = 0;

void askedOf(const std::string& what) { g_gameAsked.push_back(what); }

int32_t handledCommand(DCB*, int32_t, int32_t, int32_t, int32_t) {
    ++g_gameHandled;
    return 1;
}

CmdGame fakeGame() {
    CmdGame g = cmdgame_Nothing();
    g.farpMenuInput = [](int32_t command, int32_t, int32_t, int32_t, int32_t) {
        return command == g_gameFarpTakes ? 1 : 0;
    };
    g.toggleFullRadar = [](int32_t which) { askedOf("radar " + std::to_string(which)); };
    g.screenshot = [] { askedOf("screenshot"); };
    g.restoreCamera = [] { askedOf("camera"); };
    g.toggleHudMode = [] { askedOf("hud mode"); };
    g.setNetDelay = [](int32_t delay) { askedOf("net delay " + std::to_string(delay)); };
    g.cineHeld = [] { return g_gameHeld; };
    g.releaseCineHold = [] {
        askedOf("release hold");
        g_gameHeld = 0;
    };
    g.savingAllowed = [] { return g_gameSaving; };
    g.quickSave = [](const char*) { askedOf("quick save"); };
    g.startDelay = [] { return g_gameDelay; };
    return g;
}

class GameCommandRecord : public ::testing::Test {
protected:
    ItemDef def{};
    DCB me{};
    void SetUp() override {
        cmd_LoadDefaultTable();
        cmd_ArrangeTable();
        cmdact_Reset();
        input_ResetKeyboard();
        missionclock_State.tick = 1000;
        missionclock_State.gameover = missionclock_State.paused = 0;
        server_SetNetworked(0);
        server_SetHost(0);
        player_Reset();
        fe_Controls = FeControls{1, 0, 64, 0, 0, 0, 0, {0, 0, 0}};
        def.inputCommand = handledCommand;
        me.def = &def;
        me.def_index = 1;
        localperson_State.object = &me;
        cmd_MissionStart();
        g_gameAsked.clear();
        g_gameHeld = g_gameSaving = g_gameDelay = g_gameFarpTakes = g_gameHandled = 0;
        cmdgame_State.game = fakeGame();
    }
    void TearDown() override {
        localperson_State.object = nullptr;
        program_InstallGameCommands();
    }
};

TEST_F(GameCommandRecord, CommandsAskTheGameThroughTheRecord) {
    struct Case {
        const char* what;
        int32_t command, param1;
        int32_t held, saving;
        std::vector<std::string> asked;
        int32_t quitPrompt;
    };
    const Case cases[] = {
        {"second full radar", CMD_FULL_RADAR_2, 0, 0, 0, {"radar 1"}, 0},
        {"print screen", CMD_PRINT_SCREEN, 0, 0, 0, {"screenshot"}, 0},
        {"camera restore", CMD_CAMERA_RESTORE, 0, 0, 0, {"camera"}, 0},
        {"hud on and off", CMD_HUDONOFF, 0, 0, 0, {"hud mode"}, 0},
        {"net delay", CMD_NETDELAY, 7, 0, 0, {"net delay 7"}, 0},
        {"quick save allowed", CMD_SAVE_GAME, 0, 0, 1, {"quick save"}, 0},
        {"quick save refused by the mission", CMD_SAVE_GAME, 0, 0, 0, {}, 0},
        {"escape lets a cinematic hold go first", CMD_ESCAPE, 0, 1, 0, {"release hold"}, 0},
        {"escape without a hold opens the quit prompt", CMD_ESCAPE, 0, 0, 0, {}, 1},
    };
    for (const Case& c : cases) {
        SetUp();
        def.inputCommand = player_TroopCommand;  // the soldier's handler passes system commands on
        g_gameHeld = c.held;
        g_gameSaving = c.saving;
        cmd_Execute(c.command, c.param1, 0, 0, 0);
        EXPECT_EQ(c.asked, g_gameAsked) << c.what;
        EXPECT_EQ(c.quitPrompt, cmdact_State.quitPrompt) << c.what;
    }
}

TEST_F(GameCommandRecord, MenuAndStartDelayGatesComeFromTheRecord) {
    cmd_Execute(201, 0, 0, 0, 0);
    EXPECT_EQ(1, g_gameHandled);
    g_gameFarpTakes = 201;  // the refuelling menu takes it before the player's handler
    cmd_Execute(201, 0, 0, 0, 0);
    EXPECT_EQ(1, g_gameHandled);
    g_gameFarpTakes = 0;
    g_gameDelay = 10;  // a command held back by the start delay
    cmd_Execute(211, 0, 0, 0, 0);
    EXPECT_EQ(1, g_gameHandled);
    g_gameDelay = 0;
    cmd_Execute(211, 0, 0, 0, 0);
    EXPECT_EQ(2, g_gameHandled);
}

TEST_F(GameCommandRecord, TheEmptyRecordAsksNothing) {
    cmdgame_Reset();
    const CmdGame& g = cmdgame_State.game;
    // Every entry is filled: a command may call any of them before the program installs its own.
    static_assert(sizeof(CmdGame) % sizeof(void (*)()) == 0);
    void (*entries[sizeof(CmdGame) / sizeof(void (*)())])();
    std::memcpy(static_cast<void*>(entries), &g, sizeof g);
    for (size_t i = 0; i < std::size(entries); ++i) EXPECT_NE(nullptr, entries[i]) << "entry " << i;
    // The answers are all "nothing".
    uint8_t out[16] = {};
    EXPECT_EQ(0, g.farpMenuInput(201, 0, 0, 0, 0));
    EXPECT_EQ(0, g.squadMenuInput(201, 0, 0, 0, 0));
    EXPECT_EQ(0, g.cineFilter(201, 0, 0, 0, 0));
    EXPECT_EQ(0, g.cineHeld());
    EXPECT_EQ(0, g.savingAllowed());
    EXPECT_EQ(0, g.startDelay());
    EXPECT_EQ(0, g.send(1, out, 4, 0, 0));
    EXPECT_EQ(0, g.packString(out, int32_t(sizeof out), "text"));
    EXPECT_EQ(0, g.clientConsole("kick 1"));
    EXPECT_EQ(0, g.serverConsole("kick 1"));
    EXPECT_EQ(0, g.mapMode());
    EXPECT_EQ(0, g.coop());
    // So a player's command reaches the player's handler (no menu, cinematic or start delay takes
    // it), and escape opens the quit prompt (no cinematic holds the player).
    cmd_Execute(201, 0, 0, 0, 0);
    EXPECT_EQ(1, g_gameHandled);
    def.inputCommand = player_TroopCommand;
    for (int32_t command : {int32_t(CMD_PRINT_SCREEN), int32_t(CMD_SAVE_GAME), int32_t(CMD_FULL_RADAR_1),
                            int32_t(CMD_NETDELAY), int32_t(CMD_HUDONOFF), int32_t(CMD_ESCAPE)})
        cmd_Execute(command, 3, 0, 0, 0);
    EXPECT_EQ(1, cmdact_State.quitPrompt);
}

}  // namespace
