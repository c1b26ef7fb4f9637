/*
 * Supplies the do-nothing default for the table of function pointers through which commands call
 * the rest of the game. The stubs match the table's signatures, and one builder points every entry
 * at a stub, so callers can call through the shared state without a null test. Installing
 * overwrites that whole table, and resetting builds the default again.
 */
#include "character/cmd_game.h"

CmdGameState cmdgame_State;

namespace {

// Zero means "not taken" for the three filters that share this stub, so a command passes on past
// them.
int32_t cmdgameFilter(int32_t, int32_t, int32_t, int32_t, int32_t) { return 0; }
int32_t cmdgameZero() { return 0; }
int32_t cmdgameZeroDcb(DCB*) { return 0; }
void cmdgameNothing() {}
void cmdgameNothingDcb(DCB*) {}
bool cmdgameNoLeave(const DCB*) { return false; }
void cmdgameNothingInt(int32_t) {}
void cmdgameNothingText(const char*) {}
int32_t cmdgameZeroText(const char*) { return 0; }
int32_t cmdgameZeroInt(int32_t) { return 0; }
// The answer goes out through the pointers, so both are zeroed rather than left unset; either may
// be null.
void cmdgameNoLayout(int32_t, int32_t* x, int32_t* y) {
    if (x) *x = 0;
    if (y) *y = 0;
}
void cmdgameNoMouse(int32_t, uint32_t) {}
int32_t cmdgameNoSend(int32_t, const void*, int32_t, int32_t, int32_t) { return 0; }
// For the packers, 0 bytes written is also the answer for text that does not fit.
int32_t cmdgameNoString(uint8_t*, int32_t, const char*) { return 0; }
int32_t cmdgameNoByteString(uint8_t*, int32_t, uint8_t, const char*) { return 0; }
int32_t cmdgameNoShort(uint8_t*, int32_t, int16_t) { return 0; }
int32_t cmdgameNoIndex(uint8_t*, int32_t, const DCB*) { return 0; }
void cmdgameNothing2(int32_t, int32_t, int32_t) {}
void cmdgameNoDev(int32_t, uint32_t) {}

}  // namespace

CmdGame cmdgame_Nothing() {
    // The braces null every pointer, so an entry added to CmdGame but not assigned below stays
    // null and crashes when called.
    CmdGame g{};
    g.farpMenuInput = g.squadMenuInput = g.cineFilter = cmdgameFilter;
    g.openSquadMenu = cmdgameZeroDcb;
    g.squadAttackRoom = g.useSeat = cmdgameNothingDcb;
    g.mayLeaveStation = cmdgameNoLeave;
    g.setDeclutter = g.movePageCursor = g.stepHelpPage = g.changeScorePage = g.setMapMode = g.toggleFullRadar =
        g.loadSlot = g.sendEmote = g.showServerScreen = g.setFireMissionCount = g.setNetDelay = g.banPlayer =
            cmdgameNothingInt;
    g.toggleHudMode = g.stepHudColour = g.writeStatsFile = g.toggleAdvancedStats = g.hideFullRadars =
        g.releaseCineHold = g.resetDialogs = g.screenshot = g.restoreCamera = g.clearPlaybackSwitch =
            g.toggleServerDisplay = g.stepPlayerList = g.togglePlayerListColumn = g.endMissionNow = g.showPuntCounts =
                g.writePuntLog = cmdgameNothing;
    g.layoutPos = cmdgameNoLayout;
    g.mapMouse = cmdgameNoMouse;
    g.mapMode = g.fullRadarShown = g.cineHeld = g.savingAllowed = g.startDelay = g.coop = g.playerListPage =
        cmdgameZero;
    g.quickSave = cmdgameNothingText;
    g.noteWeaponFired = cmdgameZeroInt;
    g.send = cmdgameNoSend;
    g.packString = cmdgameNoString;
    g.packByteString = cmdgameNoByteString;
    g.packShort = cmdgameNoShort;
    g.packDcbIndex = cmdgameNoIndex;
    g.clientConsole = g.serverConsole = g.sendCommandWord = cmdgameZeroText;
    g.sendOperator = cmdgameNothing2;
    g.sendWeaponChoice = cmdgameNothing2;
    g.sendDevRequest = cmdgameNoDev;
    return g;
}

void cmdgame_Reset() { cmdgame_State = CmdGameState{}; }

// Copies the record whole, with no merge or null check: a caller filling only some entries should
// start from cmdgame_Nothing().
void cmdgame_Install(const CmdGame& game) { cmdgame_State.game = game; }
