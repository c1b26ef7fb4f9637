// Fills the game-command record with the AI's, HUD's, mission's and multiplayer client's calls.
#include "program/game_commands.h"

#include <cstdint>

#include "ai/aiveh.h"
#include "ai/farp.h"
#include "ai/seat.h"
#include "ai/team.h"
#include "ai/wing.h"
#include "character/cmd_game.h"
#include "client/mp_controls.h"
#include "hud/cmap.h"
#include "hud/hud_controls.h"
#include "hud/hud_state.h"
#include "mission/cine.h"
#include "mission/mission_controls.h"

// Starts from the record cmdgame_Nothing() returns, replaces entries one by one in a local copy,
// and hands the result over in a single cmdgame_Install at the end. An entry not assigned here
// therefore keeps what cmdgame_Nothing() gave it. Functions that already fit an entry are bound
// directly; lambdas adapt the others by dropping an argument or a result, or by reaching a global
// switch. The lambdas capture nothing, so they read and write those globals at the time of the
// call, not at installation.
void program_InstallGameCommands() {
    CmdGame g = cmdgame_Nothing();
    g.farpMenuInput = farp_MenuInput;
    g.squadMenuInput = wing_HandleCommand;
    g.openSquadMenu = wing_OpenMenu;
    g.squadAttackRoom = [](DCB*) { ai_TeamAttackRoom(); };
    g.useSeat = seat_Use;
    g.mayLeaveStation = ai_MayLeaveStation;

    g.setDeclutter = hud_SetDeclutter;
    g.toggleHudMode = [] { hud_ToggleMode(); };
    g.stepHudColour = [] { hud_NextColor(); };
    g.layoutPos = ovl_GetLayoutPos;
    g.movePageCursor = ovl_MovePageCursor;
    g.writeStatsFile = [] { ovl_WriteStatsFile(); };
    g.stepHelpPage = keyhelp_StepPage;
    g.changeScorePage = ovl_ChangeScorePage;
    g.toggleAdvancedStats = ovl_ToggleAdvancedStats;
    g.mapMouse = [](int32_t event, uint32_t value) { cmap_ScaleMouse(event, value); };
    g.mapMode = cmap_MapMode;
    g.setMapMode = cmap_SetMapMode;
    // The || binds tighter than the ?:, so this gives 1 when either radar is on.
    g.fullRadarShown = [] { return hud_FullRadar[0] || hud_FullRadar[1] ? 1 : 0; };
    // A nonzero argument selects entry 1, so 5 flips the same radar as 1; the two flip
    // independently and may both be on.
    g.toggleFullRadar = [](int32_t which) { hud_FullRadar[which ? 1 : 0] ^= 1; };
    g.hideFullRadars = [] { hud_FullRadar[0] = hud_FullRadar[1] = 0; };

    g.cineFilter = cine_FilterCommand;
    g.cineHeld = [] { return cine_Hold; };
    g.releaseCineHold = [] { cine_Hold = 0; };
    g.resetDialogs = dlg_Reset;
    g.savingAllowed = [] { return mission_SavingAllowed; };
    g.quickSave = [](const char* title) {
        // The deletion has to come before the save, or it could take the new save with it.
        if (save_SlotCounters[0] == save_SlotCounters[1]) save_DeleteSlots();
        world_QuickSave(title);
    };
    g.loadSlot = [](int32_t slot) {
        char name[32];
        save_MakeSlotName(slot, name, sizeof name);
        world_QuickLoad(name);
    };
    g.screenshot = shot_TakeScreenshot;
    g.restoreCamera = mission_RestoreCamera;
    g.clearPlaybackSwitch = [] { mission_PlaybackSwitch = 0; };
    g.noteWeaponFired = [](int32_t category) {
        // The shot is noted even when the category is blocked; the caller learns of the block from
        // the result. The category indexes both arrays as it is, so it must be in range.
        mission_WeaponFired[category] = 1;
        return mission_BlockFire[category];
    };

    g.startDelay = client_GetStartDelay;
    g.send = client_Send;
    g.packString = client_PackString;
    g.packByteString = client_PackByteString;
    g.packShort = client_PackShort;
    g.packDcbIndex = client_PackDcbIndex;
    g.clientConsole = client_ConsoleCommand;
    g.serverConsole = server_ConsoleCommand;
    g.sendCommandWord = client_SendCommandWord;
    g.sendOperator = client_SendOperator;
    g.sendEmote = client_SendEmote;
    g.sendWeaponChoice = client_SendWeaponChoice;
    g.sendDevRequest = client_SendDevRequest;
    g.coop = [] { return client_Coop; };
    g.showServerScreen = [](int32_t shown) { server_ScreenShown = shown; };
    g.toggleServerDisplay = [] { server_DisplaySwitch ^= 1; };
    g.stepPlayerList = [] {
        // Pages run 0, 1, 2, 0. The column returns to 0 only on reaching page 1, so a toggled
        // column lasts through pages 2 and 0.
        client_PlayerListPage = (client_PlayerListPage + 1) % 3;
        if (client_PlayerListPage == 1) client_PlayerListColumn = 0;
    };
    g.playerListPage = [] { return client_PlayerListPage; };
    g.togglePlayerListColumn = [] { client_PlayerListColumn ^= 1; };
    g.setFireMissionCount = server_SetFireMissionCount;
    g.setNetDelay = server_SetNetDelay;
    g.endMissionNow = server_EndMissionNow;
    g.showPuntCounts = server_ShowPuntCounts;
    g.writePuntLog = server_WritePuntLog;
    g.banPlayer = [](int32_t slot) { server_BanPlayer(slot); };
    cmdgame_Install(g);
}
