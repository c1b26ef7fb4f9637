// The mission's own panels on the virtual 1024 x 768 screen: the standard box "stdbox" with a
// caption cut into its frame, the team roster of a networked team game and the panel a dead
// player of a networked game sees (the running timers, the respawn text and the command map
// opening from the player's position onto the whole area).
//
// What the panels show of the client, the server and the HUD comes through MissionPanelHooks,
// which the program installs; until then a panel finds no roster player, no running timer, no
// bound call-medic key and draws no map.
#pragma once

#include <cstdint>

struct Canvas2D;

struct MissionPanelHooks {
    // The n-th connected roster player: its name and its person's class value; false past the end.
    bool (*rosterPlayer)(int32_t n, const char** name, int32_t* classValue);
    // The running timers in seconds: penalty, spawn-point respawn, medic (0 or less: not running),
    // and in out[3] the player's medic word (set: a medic is on the way, no medic timer shown).
    void (*timers)(int32_t out[4]);
    // The bound call-medic key's name; null when the key is not bound.
    const char* (*callMedicKey)();
    // Frames since the local player died; by default the frames since the dead player's panel was
    // first drawn in an unbroken run of frames.
    int32_t (*framesSinceDeath)();
    // The command map of the world rectangle (left, top, right, bottom in world units) into the
    // virtual rectangle of the panel that holds it.
    void (*drawMap)(float left, float top, float right, float bottom);
    // The presented frame's company (traffic overlays of the server screens).
    void (*beforePresent)();
};

MissionPanelHooks mpanel_DefaultHooks();

struct MissionPanelState {
    MissionPanelHooks hooks = mpanel_DefaultHooks();
    int32_t presented = 0;     // frames mission_Present has presented
    int32_t deadSince = 0;     // frame counter at the start of the dead player's panel's run
    int32_t deadLast = -1000;  // frame counter of its last draw
};
extern MissionPanelState mpanel_State;
// The hooks back to "nothing to show" and the counter to 0.
void mpanel_Reset();

// The world rectangle of the dead player's map at `framesSinceDeath` (from 60 frames on it opens
// over 60 frames): `area` is the static objects' box (min x, min y, max x, max y) widened to hold
// the player +-20 units; the result is {left, top, right, bottom} with 16 units of margin.
void mission_DeathMapRect(const float area[4], const float player[2], int32_t framesSinceDeath, float out[4]);
// The width of the gap a caption opens in the box's frame at `scale`: the caption's width in the
// bold font plus 2, less the scaled `indent` when that is smaller.
int32_t mission_CaptionGap(int32_t captionWidth, float scale, int32_t indent);

void mission_DrawCaptionBox(const Canvas2D* canvas, int32_t x1, int32_t y1, int32_t x2, int32_t y2, const char* caption,
                            int32_t alpha);
void mission_DrawTitleBox(const Canvas2D* canvas, int32_t x1, int32_t y1, int32_t x2, int32_t y2, const char* caption);
void mission_DrawBox(const Canvas2D* canvas, int32_t x1, int32_t y1, int32_t x2, int32_t y2, const char* caption,
                     int32_t alpha);
void mission_Present();
void mission_DrawClientStatus();
void mission_DrawOverlays();
