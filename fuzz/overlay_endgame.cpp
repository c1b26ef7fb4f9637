// End-of-game tables as the server sends them: the page range, every end-of-game page drawn on the
// null device (mission-over box, player and team pages, advanced columns) and the statistics file's
// text made in memory. Input: game type byte, local-row byte, then the table's flat form
// (fixtures::readGameOverBytes).
#include <cstdint>
#include <string>

#include "client/gameover.h"
#include "engine/text.h"
#include "gameover_writer.h"
#include "gfx/canvas.h"
#include "gfx/draw2d.h"
#include "hud/ovl.h"
#include "mission/mission.h"
#include "null_device.h"

namespace {

uint32_t overlayFuzzClock() { return 100000; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2) return 0;
    fuzz_NullDevice();
    static GameOverTable table;
    if (!fixtures::readGameOverBytes(data + 2, size - 2, &table)) return 0;
    ovl_Reset();
    clientgo_Reset();
    clientgo_State.table = &table;
    mission_State.gameType = int8_t(data[0]);
    ovl_State.hooks.milliseconds = overlayFuzzClock;
    draw2d_State.screen = Canvas2D{64, 48, 0, 0, 63, 47};
    ovl_SetScoreLayout();
    if (ovl_State.lastPage < 0 || ovl_State.lastPage > 4) __builtin_trap();
    for (int32_t pass = 0; pass < 12; ++pass) {
        if (pass == 6) ovl_ToggleAdvancedStats();
        table.statsReceived = pass % 3 != 0;
        ovl_DrawEndGame();
        ovl_ChangeScorePage(data[1] & 1 ? -1 : 1);
        if (ovl_State.scorePage < ovl_State.firstPage || ovl_State.scorePage > ovl_State.lastPage) __builtin_trap();
    }
    std::string text;
    ovl_FormatStatsText(&table, mission_State.gameType, OvlLocalTime{2026, 1, 2, 3, 4, 5}, &text);
    clientgo_Reset();
    ovl_Reset();
    return 0;
}
