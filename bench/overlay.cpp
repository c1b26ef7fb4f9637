// The end-of-game team page of 50 players drawn by ovl_Draw on the null device against the same
// device calls made directly (the boxes, texts and lines ovl_Draw recorded, replayed); and the
// statistics file of 50 players and 23 fields written by ovl_WriteStatsFile against the same text
// written with one write and a rename.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "client/gameover.h"
#include "engine/file.h"
#include "font_writer.h"
#include "gameover_writer.h"
#include "gfx/canvas.h"
#include "gfx/draw2d.h"
#include "gfx/font.h"
#include "gfx/ghw.h"
#include "hud/ovl.h"
#include "mission/mission.h"
#include "mission/mission_frame.h"
#include "net/netmode.h"
#include "paired.h"
#include "pfx_scene.h"
#include "scratch.h"

namespace {

// Prepares a finished 50-player game on a null device and uses it for two paired timings. For the
// page, one recorded ovl_Draw yields a list of drawing operations, which the reference side
// replays without the layout work. For the statistics file, the text is formatted once up front,
// so the reference side pays only for file operations. The clock here returns a constant, so the
// overlay is given the same time on each call.
uint32_t overlayBenchClock() { return 100000; }

// The three overlay fonts: a block font, so both sides lay out and draw real glyphs.
struct OverlayBenchGame {
    GameOverTable table{};
    std::vector<uint8_t> font = fixtures::makeFont(fixtures::blockFont(8, 12));
    // Ends up true only if the device opened and all three fonts loaded.
    bool ok = false;
    OverlayBenchGame() {
        ok = fixtures::pfxScene_Open(GFX_BACKEND_NULL, 1024, 768);
        draw2d_State.screen = Canvas2D{1024, 768, 0, 0, 1023, 767};
        file_SetMemoryFile("ovlbench.fnt", font.data(), int32_t(font.size()));
        for (int f : {FONT_TEXT, FONT_DISPLAY, FONT_DISPLAY_LARGE}) {
            // Every font is initialised even after an earlier load has failed, since the
            // destructor frees all three; the && only skips the remaining loads.
            font_Init(&font_State.shared[f]);
            ok = ok && font_Load("ovlbench.fnt", &font_State.shared[f], 0x10000);
        }
        fixtures::GameOverBuild b;
        b.players = 50;
        b.fields = 23;
        fixtures::buildGameOverTable(b, &table);
        // The game state points at this object's own table, so the object must live as long as
        // anything draws from it; the destructor resets that state.
        clientgo_State.table = &table;
        netmode_State.networked = 1;
        missionclock_State.gameover = 1;
        mission_State.gameType = 1;
        ovl_State.hooks.milliseconds = overlayBenchClock;
        ovl_SetScoreLayout();
        ovl_State.scorePage = 3;
    }
    ~OverlayBenchGame() {
        for (int f : {FONT_TEXT, FONT_DISPLAY, FONT_DISPLAY_LARGE}) font_Free(&font_State.shared[f]);
        font_Reset();
        // Withdraws the memory file while the font vector behind it still exists, as members are
        // destroyed only after this body.
        file_SetMemoryFile("ovlbench.fnt", nullptr, 0);
        clientgo_Reset();
        ovl_Reset();
        missionclock_State.gameover = 0;
        netmode_State = NetModeState{};
        fixtures::pfxScene_Close();
    }
};

// Repeats recorded operations in their order. The fields change meaning with the kind: for a text,
// x2 is the alignment (1 centred, 2 right, anything else left), while for a box or line x2 and y2
// are the second point. Other kinds are passed over.
void overlayBenchReplay(const std::vector<OvlDrawn>& draws) {
    for (const OvlDrawn& d : draws) {
        switch (d.kind) {
        case OVL_DRAWN_BOX:
            mission_DrawCaptionBox(&draw2d_State.screen, d.x1, d.y1, d.x2, d.y2, d.text, int32_t(d.colour));
            break;
        case OVL_DRAWN_TEXT:
            if (d.x2 == 1) font_DrawCenterV(d.font, d.x1, d.y1, d.text, d.colour, 0);
            else if (d.x2 == 2) font_DrawRightV(d.font, d.x1, d.y1, d.text, d.colour, 0);
            else font_DrawLeftV(d.font, d.x1, d.y1, d.text, d.colour, 0);
            break;
        case OVL_DRAWN_LINE: {
            int32_t ax = d.x1, ay = d.y1, bx = d.x2, by = d.y2;
            // Line ends are converted here because ghw_DrawLine is called directly, without a
            // canvas; the box call is handed the canvas itself.
            draw2d_ToScreen(&draw2d_State.screen, &ax, &ay);
            draw2d_ToScreen(&draw2d_State.screen, &bx, &by);
            ghw_SetDrawColor(d.colour);
            ghw_DrawLine(ax, ay, bx, by);
            break;
        }
        default: break;
        }
    }
}

void BM_EndGameTeamPageVsDirectCalls(benchmark::State& state) {
    OverlayBenchGame game;
    if (!game.ok) {
        state.SkipWithError("no null device");
        return;
    }
    // Recording is on for a single draw. The list is copied out and recording switched off before
    // the timing, so the measured draws do not pay for it.
    ovl_State.recording = 1;
    ovl_Draw(&draw2d_State.screen);
    const std::vector<OvlDrawn> draws(ovl_State.drawn, ovl_State.drawn + ovl_State.drawnCount);
    ovl_State.recording = 0;
    bench::runPaired(
        state,
        [&] {
            // Both sides repeat the page 20 times per sample, which makes the cost of reading the
            // clock small and leaves the ratio a per-page one.
            for (int i = 0; i < 20; ++i) ovl_Draw(&draw2d_State.screen);
        },
        [&] {
            for (int i = 0; i < 20; ++i) overlayBenchReplay(draws);
        });
    state.counters["draws"] = double(draws.size());
}
BENCHMARK(BM_EndGameTeamPageVsDirectCalls)->Iterations(40);

void BM_StatsFileVsOneWrite(benchmark::State& state) {
    const std::string dir = bench::scratchPath("stats");
    std::filesystem::create_directories(dir);
    char cwd[4096];
    // ovl_WriteStatsFile takes no path, so the working folder is moved to the scratch folder. That
    // holds for the whole process, hence the change back at the end.
    if (!getcwd(cwd, sizeof cwd) || chdir(dir.c_str()) != 0) {
        state.SkipWithError("no scratch folder");
        return;
    }
    OverlayBenchGame game;
    std::string text;
    ovl_FormatStatsText(&game.table, 1, OvlLocalTime{2026, 1, 2, 3, 4, 5}, &text);
    bench::runPaired(
        state,
        [&] {
            // Setting the counter back to zero keeps the file name at Stats000.txt, the one
            // removed below. Both sides delete their file inside the timing, so that cost falls on
            // each.
            ovl_State.statsCounter = 0;
            benchmark::DoNotOptimize(ovl_WriteStatsFile());
            std::remove("Stats000.txt");
        },
        [&] {
            std::FILE* f = std::fopen("Reference.txt.tmp", "wb");
            if (f) {
                std::fwrite(text.data(), 1, text.size(), f);
                std::fclose(f);
                std::rename("Reference.txt.tmp", "Reference.txt");
            }
            std::remove("Reference.txt");
        });
    if (chdir(cwd) != 0) state.SkipWithError("cannot return");
}
BENCHMARK(BM_StatsFileVsOneWrite)->Iterations(200);

}  // namespace
