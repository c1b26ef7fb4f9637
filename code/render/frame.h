// The frame of a running mission: one complete picture drawn and presented.
//
// `mission_RenderFrame` chooses one of four pictures (a cinematic, night vision, the ordinary 3D
// view, or the command map in place of the 3D view), makes the off-screen passes first (terrain
// and shadow pre-pass, the night-vision view into its texture), then the scene, then every 2D
// layer in a fixed order, and ends the scene and presents. An unusable device, a missing local
// player or a pending load skip the frame: nothing is drawn and nothing is presented.
#pragma once

#include <cstdint>

// What the frame keeps between frames.
struct FrameLatches {
    int32_t deathCamera;          // the chase camera of a dead player is shown
    int32_t binoculars;           // the binoculars were raised last frame
    int32_t binocularOffsets[2];  // yaw and pitch offsets of the current raise (angle words)
    int32_t lastNightVision;      // the night-vision state of the last frame
};

// The numbered steps the last frame passed through, in order (a step reached twice is listed
// twice; at most 48 kept).
struct FrameTrace {
    int32_t steps[48];
    int32_t count;
};

struct Canvas2D;
struct DCB;

// The frame's parts that the folders above the render own, listed in the order the frame reaches
// them: the mission's pending load and cinematic, the network game's state, the pilot's camera
// mode, the script's speech, the AI's room markers and squad-order menu, the HUD, the command map,
// the client's event lines and connection icon, the overlays and the in-game menu. The program
// fills them at start-up; an entry left empty does nothing (a query answers 0).
struct RenderFrameSteps {
    // Steps 1-4: the frame's gate and the camera's target.
    int32_t (*loadPending)();         // a saved game is about to load: no frame
    int32_t (*cinematicRunning)();    // a cinematic makes the picture
    int32_t (*hostGameState)();       // 2 once the hosted game is over
    uint32_t (*gameOptions)();        // the running network game's option word
    int32_t (*profileCameraMode)();   // the current pilot's camera mode
    void (*stopSpeech)(DCB* target);  // step 8: the script's speech of the camera's target
    // Step 15: the cinematic's picture and its end.
    void (*cinematicRender)();
    void (*cinematicEndCheck)();
    // Steps 18-20: the command map's mode (0 closed, 1 in the corner, 2 in place of the 3D view),
    // the room markers over the world, the HUD, the message lines and the dead player's panels of a
    // network game, the squad-order menu.
    int32_t (*mapMode)();
    void (*drawRoomMarkers)();
    int32_t (*hudHidden)();
    void (*drawHud)();
    void (*drawMessageLines)();
    void (*drawDeathPanels)();
    void (*drawSquadMenu)();
    // Step 22: the command map set to a mode (the mission's and the map's own), its screen toggled,
    // and drawn.
    void (*setMapMode)(int32_t mode);
    void (*toggleMapScreen)();
    void (*drawCommandMap)();
    // Step 25: the client's event lines and connection icon.
    int32_t (*clientHasLocalPlayer)();
    void (*drawEventLines)();
    void (*drawConnectionIcon)();
    // Step 27: the cinematic's 2D part and the overlays.
    void (*cinematicOverlay)();
    void (*drawOverlays)(Canvas2D* screen);
    // Step 28: the in-game menu, the loadout window's caption box and the clients' status.
    int32_t (*ingameMenuOpen)();
    int32_t (*loadoutOpen)();
    void (*drawCaptionBox)(const Canvas2D* canvas, int32_t x1, int32_t y1, int32_t x2, int32_t y2, const char* caption,
                           int32_t alpha);
    void (*drawClientStatus)();
    void (*ingameMenuFrame)();
    // Step 29: the mission's first frame, and its presentation noted.
    int32_t (*firstFrame)();
    void (*firstFramePresented)();
};

// The frame module's record.
struct FrameState {
    FrameLatches latches{};
    FrameTrace trace{};
    RenderFrameSteps hooks{};
};
extern FrameState frame_State;
// Puts the record back to its start state: no latch set, no step traced (the steps the program
// filled stay).
void frame_Reset();

void mission_RenderFrame();

// Camera shake: the offsets (16.16) added to x, y and z for a shake amount.
void mission_ShakeOffsets(int32_t shake, int32_t out[3]);
// The full-screen flash colours: 0 white, 1 red, 2 blue, for an amount 0..255.
uint32_t mission_FlashColour(int32_t which, int32_t amount);
// The particle level-of-detail scale of the main view for detail 0..2: 0.25, 0.5, 1.0.
float mission_ParticleLodScale(int32_t detail);
// A cube face's view angles (angle words): faces 0..5 look along -y, +y, up, down, +x and -x.
void mission_CubeFaceAngles(int32_t face, uint32_t* yaw, uint32_t* pitch);
