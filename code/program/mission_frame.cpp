// The mission's frame, its world step and its picture, each a list of plain calls in their order.
#include "program/mission_frame.h"

#include "ai/nav.h"
#include "ai/trun.h"
#include "character/cmd.h"
#include "character/cmdact.h"
#include "character/local_player.h"
#include "client/client.h"
#include "client/client_send.h"
#include "client/mp_controls.h"
#include "engine/ffb.h"
#include "engine/mission_clock.h"
#include "engine/sys.h"
#include "engine/wsnd.h"
#include "frontend/fe_frame.h"
#include "gfx/face.h"
#include "hud/hud.h"
#include "mission/cine.h"
#include "mission/event.h"
#include "mission/mission.h"
#include "mission/mission_env.h"
#include "mission/savegame.h"
#include "net/net.h"
#include "net/netmode.h"
#include "particles/pfx.h"
#include "program/frame.h"
#include "program/loop.h"
#include "program/replica_file.h"
#include "program/status_hooks.h"
#include "server/server_frame.h"
#include "server/server_send.h"
#include "server/server_status.h"
#include "terrain/env.h"
#include "terrain/trn.h"
#include "weapons/round.h"
#include "weapons/wpnstate.h"
#include "world/cam.h"
#include "world/dcb.h"
#include "world/local_person.h"
#include "world/tick.h"

namespace {
void drawEveryPass() { frame_MissionDraw(); }
}  // namespace

const LoopState mission_GameLoop = {"Game Loop",   mission_InitLoop, frame_Mission, mission_Tick,
                                    drawEveryPass, Vudavo_Clear,     "no menu"};

int frame_Mission() {
    mission_SplitMouse(fe_IsIngameMenuOpen());
    if (loop_GetNextState()) return 1;
    net_NetworkFrame();
    mission_CountFrame();
    mission_CountDownTimeLimit(server_GetStartDelay() > 0);
    pump_messages();
    // The in-game menu has the keys while it is open (it reads them when it is drawn); the game
    // processes no command meanwhile, and the menu's close empties the command queues and keys.
    if (!fe_IsIngameMenuOpen()) cmd_ProcessFrame(mission_tick);
    // The client takes what its server sent (through the loopback queues on a host) and sends
    // what it queued.
    client_Frame();
    cmdact_LatchBinoculars();
    wsnd_TickDelayed();
    wsnd_TickCooldowns();
    mission_FollowTarget();
    player_Frame();
    save_FollowElapsedSteps();
    if (server_IsHost() && !mission_paused) {
        server_Frame();
        mission_CheckLocalDeath();
        program_ReplicaReportFrame(mission_tick);
    }
    // The world stands still while the start delay runs, and on a networked game that is over.
    if (client_GetStartDelay() == 0 && (!server_IsNetworked() || !mission_gameover)) {
        frame_WorldTick(mission_tick);
        helievac_UpdateAll();
    }
    face_UpdateAll();
    if (const DCB* p = localperson_State.object) env_UpdateWind(p->pos[0], p->pos[1], p->pos[2]);
    client_SendFramePosition();
    cam_SmoothTarget();
    if (!mission_paused) {
        wpn_TickAll();
        pfx_Update();
        // Whether the lights run is asked before the mission script's tick, which may start a
        // cinematic.
        const int32_t lightsRun = !cine_IsRunning();
        wac_Tick();
        trn_FrameTick(lightsRun);
    }
    int32_t drawn = 0;
    if (mission_TakeStatsPeriod(&drawn)) server_StatusNoteFrames(drawn);
    if (loop_Timing.lastSteps) {
        wsnd_MixLoops(uint32_t(mission_tick));
        ffb_Update(uint32_t(mission_tick));
    }
    return mission_EndOfMissionCheck();
}

void frame_WorldTick(int32_t step) {
    if (!world_TickBegin(step)) return;
    if (epilog_Running) {
        world_HoldItems();
    } else {
        world_StepItems();
        hud_StepUpdate();
        ainav_AgeLinkDanger();
        world_StepDownwash();
        round_TickAll();
        round_ApplyBlasts();
        world_StepScenery(step);
    }
    world_StepPeople();
    // The epilogue steps instead of the count while it runs (a person's think may end it).
    if (epilog_Running) epilog_Run();
    else world_CountTick();
}

void frame_MissionDraw(bool picture) {
    mission_DrawBegin();
    if (server_IsNetworked() && server_IsHost() && (!mission_State.localPlayer || server_ScreenShown))
        program_DrawServerStatus();
    else if (picture) mission_RenderFrame();
    mission_DrawEnd();
}
