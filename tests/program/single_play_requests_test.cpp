// Single play hosts a game of one: the program's start of a single-player mission gives the server a
// table holding the host's own record alone, the mission's player becomes that record's person, and
// every request the player's keys send reaches the host's handlers through it, taking effect once.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>

#include "character/cmd.h"
#include "character/cmdact.h"
#include "character/console.h"
#include "character/organic_player.h"
#include "character/player.h"
#include "client/client.h"
#include "client/client_relay.h"
#include "client/client_send.h"
#include "engine/sys.h"
#include "frontend/fe.h"
#include "hud/cmap.h"
#include "mission/mission.h"
#include "mission/mission_start.h"
#include "net/msg.h"
#include "net/net.h"
#include "net/netmode.h"
#include "platform/window.h"
#include "program/dedicated_host.h"
#include "program/loop.h"
#include "program/mission_frame.h"
#include "server/mpnet.h"
#include "server/server.h"
#include "server/server_player.h"
#include "world/dcb.h"
#include "world/itemdef.h"
#include "world/local_person.h"

namespace {

unsigned g_singleNow = 5000;
unsigned singleClock() { return g_singleNow += 20; }

int g_exitCalls = 0;
int g_lastExit = 0;
void countExit(int32_t code) {
    ++g_exitCalls;
    g_lastExit = code;
}

class SinglePlay : public ::testing::Test {
protected:
    void SetUp() override {
        savedMission = mission_State.hooks;
        savedStart = mstart_State.hooks;
        net_Reset();
        netmode_Reset();
        msg_SetClock(singleClock);
        mpnet_InstallNetHooks();
        // The program starts its server and client idle, then the new-game screen starts single play.
        server_Reset();
        server_Start();
        client_Start();
        program_InstallHostStart();
        server_SetNetworked(0);
        server_SetHost(1);
        mission_SetLocalPlayer(1);
        mission_StartServer();
        client_ResetMission();
        ClientMissionHooks hooks{};
        hooks.setExitCode = countExit;
        client_SetMissionHooks(&hooks);
        g_exitCalls = g_lastExit = 0;
        clientrelay_State.cues = 0;
        // The mission's player, placed by the mission file; the start's spawn step hands it to the
        // host's record.
        ASSERT_EQ(1, dcb_AllocArrays());
        dcb_ClearAll();
        def.inputCommand = player_TroopCommand;
        me = dcb_PersonFromIndex(1);
        me->def_index = 1;
        me->def = &def;
        me->hit_points = 100;
        me->think = organic_PlayerThink;
        ASSERT_NE(nullptr, dcb_AttachPersonExt(me));
        dcb_Arrays.peopleCount = 1;
        server_SpawnPlayers();
        localperson_State.object = me;
        player_State.modeWords[0] = player_State.modeWords[1] = 0;
        cmd_LoadDefaultTable();
        cmd_ArrangeTable();
        cmdact_Reset();
        cmd_FlushInput();
        input_ResetKeyboard();
        missionclock_State.gameover = 0;
        missionclock_State.tick = 5000;
        console_Reset();
        console_MissionStart();
    }
    void TearDown() override {
        missionclock_State.gameover = 0;
        localperson_State.object = nullptr;
        player_State.modeWords[0] = player_State.modeWords[1] = 0;
        dcb_FreeArrays();
        console_Reset();
        cmd_FlushInput();
        client_SetMissionHooks(nullptr);
        client_Stop();
        client_Reset();
        server_Stop();
        server_Reset();
        net_SetGameHooks(nullptr);
        msg_SetClock(nullptr);
        netmode_Reset();
        mission_State.hooks = savedMission;
        mstart_State.hooks = savedStart;
    }
    // A key as the window hands it on, with the character it types.
    static void press(int key, int character = 0) {
        input_OnKeyDown(key, 0);
        if (character) input_OnChar(character);
        input_OnKeyUp(key, 0);
    }
    // One game frame of the command path and of both ends over the loopback queues.
    static void frame() {
        cmd_ProcessFrame(++missionclock_State.tick);
        client_SendPending();
        server_ReceiveAll();
        server_PaceSends();
        client_ReceiveAll();
    }
    static int chatLines(const char* text) {
        int n = 0;
        for (const MessageLine& line : console_State.messages[MSG_HISTORY])
            if (std::strstr(line.text, text)) ++n;
        return n;
    }
    MissionHooks savedMission{};
    MissionStartHooks savedStart{};
    ItemDef def{};
    DCB* me = nullptr;
};

TEST_F(SinglePlay, TheServerHoldsTheHostsOwnRecordAloneWithTheMissionsPlayer) {
    ASSERT_NE(nullptr, server_State.table);
    EXPECT_EQ(1, server_State.table->count);
    ServerPlayer* host = server_GetPlayer(0);
    ASSERT_NE(nullptr, host);
    EXPECT_TRUE(host->hostOwn);
    EXPECT_EQ(me, host->person);
    EXPECT_EQ(SPS_IN_GAME, host->state);
}

// Each feature the player reaches by keys that sends a request to the host: the effect shows after
// the host answered, once, and the frames after it change nothing more.
TEST_F(SinglePlay, EveryRequestTakesEffectOnceThroughTheHost) {
    struct Case {
        const char* what;
        std::function<void()> act;
        std::function<int()> effect;  // what the player sees of it
        int want;
    };
    const Case cases[] = {
        {"R on the quit prompt restarts the mission",
         [] {
             press(0x1B);
             frame();
             press('R');
         },
         [] { return g_exitCalls == 1 && g_lastExit == 4 ? 1 : 0; }, 1},
        {"R on the ending page restarts the mission",
         [] {
             missionclock_State.gameover = 1;
             press('R');
         },
         [] { return g_exitCalls == 1 && g_lastExit == 4 ? 1 : 0; }, 1},
        {"X crouches", [] { press('X'); }, [] { return player_State.modeWords[0] * 2 + player_State.modeWords[1]; }, 2},
        {"Page Down lies prone", [] { press(0x22); },
         [] { return player_State.modeWords[0] * 2 + player_State.modeWords[1]; }, 1},
        {"a chat line typed after T shows once as the host relays it",
         [] {
             for (int i = 0; i < 10; ++i) frame();  // the chat key waits a moment after the start
             press('T');
             frame();
             for (const char* c = "hello"; *c; ++c) press(*c - 32, *c);
             press(13, 13);
         },
         [] { return chatLines("hello"); }, 1},
        {"an audio emote (F9, then 1) plays its cue once",
         [] {
             press(0x78);
             frame();
             press('1');
         },
         [] { return int(clientrelay_State.cues); }, 1},
        {"a role picked on the command map's team page becomes the player's tag once the host relays it",
         [] { cmap_SetPlan(4); },
         [] { return std::strcmp(localperson_State.object->person_ext->team_order_text, "!Recon") == 0 ? 1 : 0; }, 1},
    };
    for (const Case& c : cases) {
        TearDown();
        SetUp();
        c.act();
        EXPECT_NE(c.want, c.effect()) << c.what << ": in effect before the host answered";
        frame();
        frame();
        EXPECT_EQ(c.want, c.effect()) << c.what;
        for (int i = 0; i < 5; ++i) frame();
        EXPECT_EQ(c.want, c.effect()) << c.what << ": applied again";
    }
}

// A person types T and a line at once, as the window hands the keys on (pushed into SDL's queue,
// each key-down with the character it types): however many of the keys one pump of the window's
// events gathers, and however many game frames the loop runs to one pump, every letter behind the T
// reaches the chat line, and Enter sends the whole line.
TEST_F(SinglePlay, TheKeysTypedBehindTheChatKeyReachTheLineHoweverTheFramesFall) {
    struct Case {
        const char* what;
        int framesPerPump;  // a slow machine runs several game frames to one pass of the loop
        bool enterLater;    // Enter in a pump of its own
    };
    const Case cases[] = {
        {"T, the line and Enter in one pump, a frame a pump", 1, false},
        {"T and the line in one pump, Enter in the next", 1, true},
        {"T, the line and Enter in one pump, four frames a pump", 4, false},
    };
    ASSERT_TRUE(plat_VideoStart());
    for (const Case& c : cases) {
        TearDown();
        SetUp();
        auto pumpAndRun = [&](int passes) {
            for (int p = 0; p < passes; ++p) {
                pump_messages();
                for (int f = 0; f < c.framesPerPump; ++f) frame();
            }
        };
        pumpAndRun(10);  // the chat key waits a moment after the start
        ASSERT_TRUE(plat_PushKey('T', true));
        ASSERT_TRUE(plat_PushKey('T', false));
        for (const char* ch = "hello there"; *ch; ++ch) ASSERT_TRUE(plat_PushChar(unsigned(*ch)));
        if (c.enterLater) pumpAndRun(1);
        ASSERT_TRUE(plat_PushKey(0x0D, true));
        ASSERT_TRUE(plat_PushKey(0x0D, false));
        pumpAndRun(4);
        EXPECT_EQ(1, chatLines(": hello there")) << c.what;
        EXPECT_EQ(0, console_IsInputActive()) << c.what << ": the line is still open";
    }
    plat_VideoStop();
}

// With the in-game menu open its keys are the menu's: the mission frame runs on (the network, the
// server, the world) but processes no command, so a key the person types for the menu neither
// moves the soldier nor is taken from the menu; once the menu is closed the same key acts again.
TEST_F(SinglePlay, TheInGameMenuTakesTheKeysAndTheGameActsOnNone) {
    loop_SetNextState(nullptr);
    loop_Timing.firstFrame = loop_Timing.lastSteps = loop_Timing.framesDue = 1;
    fe_State.ingameMenuOpen = 1;
    press('X');
    const int32_t tick = mission_tick;
    for (int f = 0; f < 4; ++f) EXPECT_EQ(0, frame_Mission()) << f;
    EXPECT_EQ(tick + 4, mission_tick) << "the mission runs on behind the menu";
    EXPECT_EQ(0, player_State.modeWords[0] * 2 + player_State.modeWords[1]) << "the soldier crouched";
    EXPECT_EQ('X', int(input_GetKey() & 0xFF)) << "the key is still there for the menu";
    fe_State.ingameMenuOpen = 0;
    press('X');
    for (int f = 0; f < 4; ++f) frame_Mission();
    EXPECT_EQ(2, player_State.modeWords[0] * 2 + player_State.modeWords[1]) << "X crouches again";
}

}  // namespace
