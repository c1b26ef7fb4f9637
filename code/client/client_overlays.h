// What the client draws of a networked game: the score list at the top right of the screen, the
// full-screen kill list (two team columns, or columns of 16), the player statistics record of
// message 0x4c and the chat history's event lines. Texts go through the shared text font on the
// 1024 x 768 virtual screen; the panel box and the HUD colour come from the hooks the HUD installs
// (without them no box is drawn and the score list is white). Every line drawn is also kept in
// clov_State.drawn, so tests and headless tools read back what a frame showed, and noted in the
// frame report as an overlay line ("scorelist", "killlist" or "stats" with the line's text).
#pragma once

#include <cstdint>

struct Canvas2D;
struct PlayerStatsRecord;

struct ClientOverlayHooks {
    // The standard panel with its caption (the mission's box).
    void (*drawBox)(const Canvas2D* canvas, int32_t left, int32_t top, int32_t right, int32_t bottom,
                    const char* caption, int32_t alpha);
    uint32_t (*hudColour)();  // the current HUD colour
};
void client_SetOverlayHooks(const ClientOverlayHooks* hooks);

constexpr int32_t kClovDrawnMax = 96;

struct ClovDrawn {
    char text[96];
    int32_t x, y;
    uint32_t colour;
};

struct ClovState {
    ClientOverlayHooks hooks;
    ClovDrawn drawn[kClovDrawnMax];  // the lines of the last drawing call
    int32_t drawnCount;
    int32_t boxes;     // panels drawn by the last call
    const char* list;  // the name the last call's lines are noted under in the frame report
};
extern ClovState clov_State;
void clov_Reset();

// Overlay modes: client_PlayerListPage (mp_controls.h), which the player-list command cycles; the kill
// list's page is client_PlayerListColumn, which Page Up and Page Down flip.
enum : int32_t { CLIENT_OVERLAY_SCORES = 0, CLIENT_OVERLAY_KILLS = 1, CLIENT_OVERLAY_NONE = 2 };

// Mode + 1, past 2 back to 0; entering the kill list from the score list shows its first page.
void client_CycleOverlayMode();
// The kill list's page: -1 previous, +1 next (two pages, wrapping).
void client_TurnKillListPage(int32_t step);
void client_DrawScoreList(Canvas2D* canvas);
void client_DrawKillList(Canvas2D* canvas);
// The statistics record and, while the history display is on, the chat history (entries older
// than 8 s dropped one a frame).
void client_DrawStats(Canvas2D* canvas);
void client_DumpStats(Canvas2D* canvas, const PlayerStatsRecord* record);
