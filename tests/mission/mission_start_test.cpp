// The mission start's early ends (the client's join results, Esc and a quitting program at the
// abort check), message 0x09, the key wait through scripted platform input, and the start's
// small rules: the building part word and the score file's table lookups.
#include "mission/mission_start.h"

#include <gtest/gtest.h>
#include <strings.h>

#include <algorithm>
#include <cstring>
#include <iterator>
#include <string>
#include <vector>

#include "../gfx/objects_fixture.h"
#include "character/cmdact.h"
#include "engine/input.h"
#include "engine/mem.h"
#include "engine/startup.h"
#include "engine/sys.h"
#include "frontend/fe.h"
#include "gfx/model_cache.h"
#include "gfx/model_material.h"
#include "gfx/texture.h"
#include "mission/loadscr.h"
#include "mission/mission.h"
#include "model_writer.h"
#include "net/netmode.h"
#include "particles/pfx.h"
#include "platform/bytes.h"
#include "platform/window.h"
#include "program/loop.h"
#include "scratch.h"
#include "terrain/noop.h"
#include "world/dcb.h"
#include "world/itemdef_start.h"

namespace {

TEST(MissionStartRules, BuildingPartWordsPackIndexAndGroup) {
    const struct {
        int32_t index, group;
        uint32_t word;
    } cases[] = {
        {0, 0, 0},
        {1, 2, ((1u << 8) + 2) << 12},
        {0xFFF, 0x1F, ((0xFFFu << 8) + 0x1F) << 12},
        {0x1001, 0x21, ((1u << 8) + 1) << 12},  // index and group outside their bits wrap
    };
    for (const auto& c : cases) EXPECT_EQ(c.word, mission_BuildingPartWord(c.index, c.group)) << c.index;
}

TEST(MissionStartRules, ScoreFileLookupsFindByKeyAndByNameWithoutCase) {
    static const int kA = 1, kB = 2;
    const MissionKeyedEntry keyed[] = {{7, &kA}, {9, &kB}, {11, nullptr}};
    EXPECT_EQ(&keyed[1], mission_FindKeyed(keyed, 9));
    EXPECT_EQ(nullptr, mission_FindKeyed(keyed, 11)) << "the null pointer ends the table";
    EXPECT_EQ(nullptr, mission_FindKeyed(keyed, 8));
    EXPECT_EQ(nullptr, mission_FindKeyed(nullptr, 7));
    const MissionNamedEntry named[] = {{3, "Kills"}, {4, "Deaths"}, {0, nullptr}};
    EXPECT_EQ(&named[1], mission_FindNamed(named, "DEATHS"));
    EXPECT_EQ(nullptr, mission_FindNamed(named, "Death"));
    EXPECT_EQ(nullptr, mission_FindNamed(named, nullptr));
    EXPECT_EQ(nullptr, mission_FindNamed(nullptr, "Kills"));
}

int32_t g_startSetup = 0, g_startSync = 0, g_startSends = 0;
std::string g_startSentName;
uint32_t g_startSent[3] = {};
int32_t startSetup() { return g_startSetup; }
int32_t startSync() { return g_startSync; }
void startTiles(uint32_t out[2]) { out[0] = 0x1234, out[1] = 0x5678; }
void startSend(const char* name, uint32_t a, uint32_t b, uint32_t version) {
    ++g_startSends;
    g_startSentName = name;
    g_startSent[0] = a, g_startSent[1] = b, g_startSent[2] = version;
}

unsigned g_startNow = 1000;
unsigned startNow() { return g_startNow; }
void startSleep(unsigned ms) { g_startNow += ms; }

std::vector<int32_t> g_startCalled;
void startCallbackSeen(DCB* object) { g_startCalled.push_back(int32_t(object - dcb_Arrays.items)); }

TEST(MissionStartRules, ItemStartCallbacksRunForUsedItemsThatHaveOne) {
    ASSERT_EQ(1, dcb_AllocArrays());
    g_startCalled.clear();
    itemdef_SetMissionStartCallback(7, startCallbackSeen);
    itemdef_SetMissionStartCallback(8, static_cast<ObjSpawnFn>(render_NoOp));  // the empty function
    itemdef_SetMissionStartCallback(0, startCallbackSeen);                     // no definition: ignored
    const struct { int32_t item, defIndex; } items[] = {{9, 7}, {3, 7}, {5, 8}, {6, 11}};
    for (const auto& i : items) dcb_Arrays.items[i.item].def_index = i.defIndex;
    dcb_Arrays.itemCount = 10;  // the mission's items
    mission_RunItemStartCallbacks();
    EXPECT_EQ((std::vector<int32_t>{3, 9}), g_startCalled) << "index order, each once";
    EXPECT_EQ(nullptr, itemdef_MissionStartCallback(11));
    EXPECT_EQ(nullptr, itemdef_MissionStartCallback(-4));
    itemdef_ClearMissionStartCallbacks();
    for (const auto& i : items) dcb_Arrays.items[i.item].def_index = 0;
    dcb_Arrays.itemCount = 0;
    dcb_FreeArrays();
}

class MissionStart : public gfxtest::LayerTest {
protected:
    void SetUp() override {
        Start(GFX_BACKEND_NULL, 64, 48);
        sys_SetClock(startNow, startSleep);  // the error screen's five seconds pass at once
        main_ClearStartupErrors();
        plat_ClearScriptedEvents();
        input_FlushKeys();
        mission_Reset();
        str_Copy(mission_State.missionFile, sizeof mission_State.missionFile, "m1.bms");
        server_SetNetworked(1);
        server_SetHost(0);
        loop_SetNextState(nullptr);
        g_startSetup = g_startSync = g_startSends = 0;
        MissionStartHooks& h = mstart_State.hooks;
        h.requestSetup = startSetup;
        h.requestSync = startSync;
        h.tileValues = startTiles;
        h.sendMissionLoaded = startSend;
    }
    void TearDown() override {
        Vudavo_Clear();
        plat_ClearScriptedEvents();
        input_FlushKeys();
        loop_SetNextState(nullptr);
        server_SetNetworked(0);
        server_SetHost(1);
        mission_Reset();
        loadscr_Reset();
        main_ClearStartupErrors();
        sys_SetClock(nullptr, nullptr);
        LayerTest::TearDown();
    }
    testutil::ScratchDir dir;
};

TEST_F(MissionStart, TheClientsJoinResultsEndTheStartAsTheyAsk) {
    const struct {
        int32_t setup, sync;
        const LoopState* next;
        int32_t exitCode;
    } cases[] = {
        {1, 0, &mission_GameLoop, 0},  // the mission is over: "Game Loop" again
        {2, 0, &fe_PostMenu, MISSION_TO_MENUS}, {3, 0, &fe_PostMenu, MISSION_TO_MENUS},
        {4, 0, &fe_PostMenu, MISSION_TO_MENUS}, {0, 1, &mission_GameLoop, 0},
        {0, 4, &fe_PostMenu, MISSION_TO_MENUS},
    };
    for (const auto& c : cases) {
        missionclock_State.exitCode = 0;
        loop_SetNextState(nullptr);
        g_startSetup = c.setup, g_startSync = c.sync;
        Vudavo_Start(0);
        EXPECT_EQ(c.next, loop_GetNextState()) << c.setup << " " << c.sync;
        EXPECT_EQ(c.exitCode, missionclock_State.exitCode) << c.setup << " " << c.sync;
        EXPECT_EQ(0, mission_State.starting);
        EXPECT_EQ(0, g_startSends) << "nothing is loaded to report";
    }
}

// A mission opens with no overlay of the last one: the quit prompt left open when a network game
// was left is closed by the next start, though the start plays no opening scene.
TEST_F(MissionStart, AMissionOpensWithNoOverlayOfTheLastOne) {
    cmdact_State.quitPrompt = cmdact_State.scorePage = 1;
    g_startSetup = 4;  // the start ends early, at the join
    Vudavo_Start(0);
    EXPECT_EQ(0, cmdact_State.quitPrompt);
    EXPECT_EQ(0, cmdact_State.scorePage);
}

TEST_F(MissionStart, EscOrAQuittingProgramEndsTheStartAtTheAbortCheck) {
    const struct {
        bool esc;
        int32_t exitBefore, exitAfter;
    } cases[] = {{true, 0, MISSION_TO_MENUS}, {false, MISSION_QUIT, MISSION_QUIT}};
    for (const auto& c : cases) {
        input_FlushKeys();
        loop_SetNextState(nullptr);
        missionclock_State.exitCode = c.exitBefore;
        if (c.esc) plat_ScriptKey(27);
        Vudavo_Start(0);
        EXPECT_EQ(&fe_PostMenu, loop_GetNextState()) << c.esc;
        EXPECT_EQ(c.exitAfter, missionclock_State.exitCode) << c.esc;
        EXPECT_EQ(1, mission_State.abort);
        EXPECT_EQ(0, g_startSends);
    }
}

TEST_F(MissionStart, LessThanTwelveMegabytesFreeShowsTheErrorScreenAndLeavesForTheMenus) {
    int32_t blocks = 0;
    int64_t size = 0, freeBytes = 0;
    mem_GetHeapFigures(&blocks, &size, &freeBytes);
    ASSERT_GT(freeBytes, int64_t(0xC00000) + 0x10000) << "the test heap has room to fill";
    void* filler = mem_Alloc(size_t(freeBytes - 0xB00000), 16);
    ASSERT_NE(nullptr, filler);
    Vudavo_Start(0);
    mem_Free(filler);
    EXPECT_LE(1, main_GetStartupErrorCount());
    EXPECT_NE(nullptr, std::strstr(main_GetStartupErrorText(0), "Mission is too large"));
    EXPECT_EQ(1, mission_State.errorsShown);
    EXPECT_EQ(MISSION_TO_MENUS, missionclock_State.exitCode);
    EXPECT_EQ(&fe_PostMenu, loop_GetNextState());
    EXPECT_EQ(0, g_startSends) << "the mission is not reported loaded";
}

int32_t startModelReader(ModelNode* node, const char*) {
    static const std::vector<uint8_t> bytes = fixtures::mdl_Write(fixtures::mdl_SampleRich());
    return model_ReadMemory(node, bytes.data(), bytes.size());
}

// The models the mission loads give the checksums the server asks its players for, in the order
// of their names whatever order they came in (a client's objects stream in from the server). The
// start empties the cache first (a model loaded before it is not the mission's), and the mission's
// end frees the checksums and the models.
void startLoadZetaThenAlpha() {
    ModelNode* zeta = model_Load("zeta", nullptr);
    ModelNode* alpha = model_Load("alpha", nullptr);
    if (zeta) zeta->checksumVertices = 0x2000;
    if (alpha) alpha->checksumVertices = 0x1000;
}

TEST_F(MissionStart, TheStartTakesTheModelChecksumsByNameAndTheEndFreesThemWithTheModels) {
    model_SetReader(startModelReader);
    ASSERT_NE(nullptr, model_Load("before", nullptr));
    mstart_State.hooks.hudLoadDefs = startLoadZetaThenAlpha;  // loads during the start, as the HUD's do
    Vudavo_Start(0);
    const ModelNode* alpha = nullptr;
    for (const ModelNode* m = model_State.list; m; m = m->next) {
        EXPECT_STRCASENE("before.3di", m->name) << "the model loaded before the start was freed by it";
        if (strcasecmp(m->name, "alpha.3di") == 0) alpha = m;
    }
    ASSERT_NE(nullptr, alpha);
    const uint32_t rest =
        uint32_t(alpha->checksumTextures) + uint32_t(alpha->checksumCollision) + uint32_t(alpha->checksumRender);
    const uint32_t* sums = nullptr;
    int32_t count = 0;
    model_GetChecksums(&sums, &count);
    ASSERT_EQ(model_State.listCount, count);
    const uint32_t* a = std::find(sums, sums + count, 0x1000 + rest);
    const uint32_t* z = std::find(sums, sums + count, 0x2000 + rest);
    ASSERT_NE(sums + count, a);
    ASSERT_NE(sums + count, z);
    EXPECT_LT(a, z);
    Vudavo_Clear();
    model_GetChecksums(&sums, &count);
    EXPECT_EQ(0, count);
    EXPECT_EQ(0, model_State.listCount);
    model_SetReader(nullptr);
}

// A game with a player at this machine draws its models: their textures get device textures,
// also after the menus' model scenes; a dedicated server keeps them without.
TEST_F(MissionStart, ModelTexturesGetDeviceTexturesUnlessTheServerIsDedicated) {
    model_SetReader(startModelReader);
    mstart_State.hooks.hudLoadDefs = startLoadZetaThenAlpha;
    for (const int32_t localPlayer : {1, 0}) {
        mission_State.localPlayer = localPlayer;
        Vudavo_Start(0);
        ModelNode* alpha = nullptr;
        for (ModelNode* m = model_State.list; m; m = m->next)
            if (strcasecmp(m->name, "alpha.3di") == 0) alpha = m;
        ASSERT_NE(nullptr, alpha);
        ASSERT_GT(alpha->textureCount, 0);
        GTexture* t = model_LoadMeshTexture(alpha, 0, 0);
        ASSERT_NE(nullptr, t);
        EXPECT_EQ(localPlayer != 0, t->texture != nullptr) << "local player " << localPlayer;
        EXPECT_EQ(localPlayer == 0, pfx_State.unseen != 0) << "a dedicated server runs no particle";
        Vudavo_Clear();
        ghw_TextureFreeAll();  // the next start makes its textures afresh
    }
    model_SetEnvOption(1);
    model_SetReader(nullptr);
}

TEST_F(MissionStart, TheKeyWaitEndsOnAKeyAskedForOrAButton) {
    PlatEvent button;
    button.type = PLAT_EV_MOUSEDOWN;
    button.button = 1;
    button.keyState = 1;
    for (int kind = 0; kind < 2; ++kind) {
        input_State.mouse.buttons = 0;
        // A key typed before the wait is flushed by it; the answer held for the wait ends it.
        plat_ScriptKey('A');
        pump_messages();
        if (kind == 0) plat_ScriptAnswerKey(' ');
        if (kind == 1) plat_ScriptEvent(button);
        const uint32_t presents = ghw_FrameCounter();
        mission_KeyWait();
        EXPECT_EQ(0, missionclock_State.exitCode) << kind;
        EXPECT_GE(ghw_FrameCounter(), presents + 1) << "the picture alone at the end";
        EXPECT_EQ(0u, input_GetKey()) << "the answer was taken";
    }
    input_State.mouse.buttons = 0;
}

// While nothing is pressed the prompt is redrawn about once a frame, sleeping in between rather
// than spinning: here the answer comes with the third sleep (or, should the wait never sleep, after
// a thousand clock readings, so that the test ends either way).
unsigned g_keyWaitReads = 0, g_keyWaitSleeps = 0;
void keyWaitAnswer() { plat_ScriptKey(' '); }
unsigned keyWaitNow() {
    if (++g_keyWaitReads == 1000) keyWaitAnswer();
    return g_keyWaitReads;
}
void keyWaitSleep(unsigned) {
    if (++g_keyWaitSleeps == 3) keyWaitAnswer();
}

TEST_F(MissionStart, TheKeyWaitSleepsBetweenItsRedraws) {
    sys_SetClock(keyWaitNow, keyWaitSleep);
    g_keyWaitReads = g_keyWaitSleeps = 0;
    const uint32_t presents = ghw_FrameCounter();
    mission_KeyWait();
    EXPECT_EQ(0, missionclock_State.exitCode);
    EXPECT_GE(g_keyWaitSleeps, 3u);
    EXPECT_LE(ghw_FrameCounter() - presents, 5u) << "a redraw for each sleep and the picture at the end";
    EXPECT_EQ(0u, input_GetKey());
}

}  // namespace
