#include "menu_tool.h"

#include <unistd.h>

#include <cstdio>

#include "character/charattr.h"
#include "character/cmd.h"
#include "client/client.h"
#include "engine/audio.h"
#include "engine/mem.h"
#include "engine/mixer.h"
#include "engine/scramble.h"
#include "engine/sys.h"
#include "engine/text.h"
#include "frontend/cfg.h"
#include "frontend/keymap.h"
#include "gfx/canvas.h"
#include "gfx/display.h"
#include "gfx/draw2d.h"
#include "mission/mission.h"
#include "net/inet.h"
#include "net/net.h"
#include "pfx_scene.h"
#include "platform/audio_out.h"
#include "program/mission_hooks.h"
#include "server/mpnet.h"
#include "server/score.h"
#include "server/server.h"
#include "server/server_player.h"
#include "world/dcb.h"
#include "world/itemdef.h"

namespace fixtures {

bool menuTool_Start(const char* tool, const char* folder, int width, int height) {
    if (chdir(folder) != 0) {
        std::fprintf(stderr, "%s: cannot enter %s\n", tool, folder);
        return false;
    }
    if (dcb_AllocArrays() != 1) {
        std::fprintf(stderr, "%s: no memory for the objects\n", tool);
        return false;
    }
    draw2d_State.screen = Canvas2D{width, height, 0, 0, width - 1, height - 1};
    sys_State.width = width;
    sys_State.height = height;
    itemdef_Load("items.def", kScrambleDefinitionSeed);
    itemdef_BindClasses();
    // The character classes and the score rules, read at start-up as the program reads them (the
    // class file through the temporary heap).
    if (!mem_State.tempHeap.region && mem_InitTemp() != 0) {
        std::fprintf(stderr, "%s: no memory for the temporary heap\n", tool);
        return false;
    }
    charattr_Load();
    score_LoadTable();
    // The text banks, as start-up reads them: the errors (the pre-game screen's progress and
    // failures), the game's texts and the key names.
    if (!text_State.errorBank) text_State.errorBank = text_LoadBank("gameerr.bin", 4096);
    if (!text_State.gameBank) text_State.gameBank = text_LoadBank("gametext.bin", 4096);
    if (!text_State.keyHelpBank) text_State.keyHelpBank = text_LoadBank("keyhelp.bin", 4096);
    mission_Reset();
    program_InstallMissionHooks();
    // The network as the program starts it: the socket driver, the game's answers to the network
    // layer and the server and client modules idle until a game is hosted or joined.
    net_RegisterDriver(NET_DRIVER_SOCKETS, inet_Driver());
    net_SetPumpCallback(pump_messages);
    mpnet_InstallNetHooks();
    server_Start();
    client_Start();
    return true;
}

void menuTool_ApplySettings() {
    main_Display().resolutionCode = cfg_Settings.game_res;
    main_Display().colourDepth = cfg_Settings.bit_depth;
    main_Display().antialias = cfg_Settings.detail.antialias_mode;
    cmd_LoadDefaultTable();
    cmd_ArrangeTable();
    keymap_Init(0);
}

void menuTool_StartSound(const AudioOutBackend* backend) {
    sys_State.active = 1;
    audio_SetOutputBackend(backend ? backend : plat_AudioOutNull());
    audio_SetOutputChannels(cfg_Settings.audio_channels);
    audio_Start();
}

void menuTool_Stop() {
    server_Stop();
    client_Stop();
    net_CloseSession();
    net_Shutdown();
    audio_Stop();
    pfxScene_Close();
    dcb_FreeArrays();
    for (TextBank** bank : {&text_State.errorBank, &text_State.gameBank, &text_State.keyHelpBank}) {
        if (*bank) mem_Free(*bank);
        *bank = nullptr;
    }
}

}  // namespace fixtures
