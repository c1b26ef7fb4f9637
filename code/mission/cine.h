// The cinematic player: timed events (picture fades, letterbox bars, scripted camera moves, camera
// cross-fades, typed and faded texts, chapter marks, score lines) kept in one list sorted by start
// tick and played one tick per world tick. While a cinematic runs with a scripted camera the 3D
// view comes from that camera and some of the game's commands are held back. The mission endings
// (victory and defeat) are cinematics built in code; the intro comes from a cinematic script.
//
// Everything is counted in cinematic ticks (one per world tick), never a clock, so a run is the
// same for the same seed.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "gfx/font.h"

class CineEvent;
class GTarget;
struct DCB;

constexpr int32_t kCineFov80 = 80 << 16;  // 16.16 degrees: the default field of view
constexpr int32_t kCineCameras = 4;       // camera 0 is the game's own view
constexpr int32_t kCineFonts = 6;
// The seed of the scrambled form of cinematic scripts (util_ReadTextFile).
constexpr uint32_t kCineScriptSeed = 0x2E6B9A31u;
// Steps an ending's picture stays up before the mission's exit code takes the game back.
constexpr int32_t kCineEndingSteps = 18600;

enum : int32_t { CINE_MODE_PLAIN = 0, CINE_MODE_VICTORY = 1, CINE_MODE_DEFEAT = 2 };
enum : int32_t { CINE_SHOW_TICKS = 1, CINE_USE_SYSTEM_EVENTS = 2 };  // editor flags

// One camera slot: position (16.16) and heading, pitch, roll (32-bit angle words).
struct CineCamera {
    int32_t pos[3];
    int32_t angles[3];
};

// The pieces of the game above the mission flow that the endings read; the program installs them.
// Until then: no saved games, no failure text.
struct CineHooks {
    int32_t (*countSavedGames)();
    int32_t (*slotInfo)(int32_t slot, char* out, int32_t size);
    const char* (*endReason)();
};

// A camera move's object-relative settings, its objects resolved when the script line is read.
struct CineLinkState {
    int32_t positionMode = 0;
    DCB* positionObject = nullptr;
    int32_t offset[3] = {};  // 16.16
    int32_t angleMode = 0;
    DCB* angleObject = nullptr;
    int32_t amount[3] = {};  // angle offsets (modes 1, 2) or amplitudes (mode 3)
    int32_t base[3] = {};    // base angles of mode 3
};

// Values a script's block lines stage for the next END (they stay for later blocks and scripts).
struct CineStage {
    int32_t block = 0;  // the open block's kind; 0 none
    int32_t start = 0, duration = 0;
    uint32_t flags = 0;
    int32_t a = 0, b = 0, c = 0;  // the shared slots A, B, C
    std::string name;             // file name or text id
    uint32_t colour = 0xFF000000u;
    int32_t camBegin[6] = {}, camEnd[6] = {};
    int32_t curveParam = 0;
    int32_t textX = 0, textY = 0, textW = 0, textH = 0;
    CineLinkState linkBegin, linkEnd;
    std::string backupDir;
};

struct CinePlayer {
    int32_t active = 0;
    int32_t tick = -1;
    int32_t firstStart = 0, end = 0;
    char scriptName[256] = {};
    int32_t activeCamera = 0, secondCamera = 0, primaryCamera = 0;
    int32_t secondViewOn = 0;
    float blend = 0;
    int32_t activeFov = kCineFov80, secondFov = kCineFov80;
    CineCamera cameras[kCineCameras] = {};
    int32_t cameraUsed[kCineCameras] = {};
    int32_t barsFading = 0, barsShown = 0;
    float barAlpha = 0;
    int32_t frameDrawn = 0;
    int32_t mode = CINE_MODE_PLAIN;
    int32_t editorFlags = 0;
    FontHandle fonts[kCineFonts] = {};
    int32_t fontMade[kCineFonts] = {};
    GTarget* secondTarget = nullptr;
    // The view frame and the height of each letterbox bar, in screen pixels.
    int32_t frameLeft = 0, frameTop = 0, frameWidth = 640, frameHeight = 480, barHeight = 60;
    // The endings.
    int32_t victoryPhase = 0, defeatStep = 0, stopTick = 0, stepCount = 0;
    CineStage stage;
    std::vector<std::unique_ptr<CineEvent>> events;
    CineHooks hooks{};
};
extern CinePlayer cine_State;
// Back to the start: no events, no fonts, nothing staged; the target and the hooks are kept.
void cine_Reset();

// ---- the player

// Puts a new event into the list by its start tick (after the events with the same start).
CineEvent* cine_Insert(std::unique_ptr<CineEvent> event);
// Gives the world sounds their volume back, releases and deletes every event, destroys the
// cinematic fonts and empties the script name.
void cine_Clear();
// Once per world tick (and once by the intro's loader): when active, one tick and the ending's step.
void cine_Update();
void cine_ResetTick();
void cine_Tick();
// Active and the tick below the end; otherwise switches the cinematic off and answers false.
bool cine_IsRunning();
// Switches a running cinematic off at its end; the overlays opened by commands close with it.
void cine_SwitchOff();
// Active with a scripted camera (not camera 0).
bool cine_IsCameraActive();
// The pose the view and the listener take: the scripted camera's while one is active, else the
// local player's (position 16.16, angles as words). Either pointer may be null.
void cine_GetCameraPose(int32_t position[3], int32_t angles[3]);
// The MOVECAMERA event that sets a camera's field of view (one starting at 0, else the first); none.
CineEvent* cine_FindCameraEvent(int32_t camera);
// Non-zero when a command is held back while a scripted camera runs.
int32_t cine_FilterCommand(int32_t command, int32_t param1, int32_t param2, int32_t param3, int32_t alternate);
// The smallest start and the largest end of all events.
void cine_ComputeRange();
// The view frame from the screen and its two letterbox bars ((height - width x 9 / 16) / 2 each).
void cine_ComputeFrame();
// Prepare of every event.
void cine_PrepareAll();
// The field of view of the active and the second camera from their MOVECAMERA events (80 when none).
void cine_LookUpFovs();
// The cinematic font of an index (0..5) made once from "couri20b.fnt", or from the system font of
// its table entry when `systemFallback` is set; null for an index outside the table.
const FontHandle* cine_Font(int32_t index, bool systemFallback);
void cine_FreeFonts();

// ---- drawing

// The 3D part: camera 0 follows the game camera; the used cameras' worlds are prepared; the second
// view goes into its target. Before the scene begins.
void cine_Render();
// Inside the scene: the active camera's view and its world passes.
void cine_RenderPasses();
// The 2D part over the view: the events' Draw, the letterbox bars; then frame drawn = 1.
void cine_DrawOverlay();
void cine_CreateTarget();
void cine_FreeTarget();

// ---- scripts

// The intro loader: the script (default: the mission file with "cin"), else the mission's picture,
// else an empty cinematic that ends at its first update.
void cine_Load(const char* scriptName);
// The plain loader the victory ending uses; 0 when the file was read.
int32_t cine_LoadScript(const char* scriptName);
// The same over text in memory (tests and the fuzz target); the text is written to.
int32_t cine_LoadScriptText(char* text, int32_t length);
// The keyword callback: 0 to go on, 1 to stop the file.
int32_t cine_ParseLine(const char* const* words, int32_t count);
// Every event that can write itself, as script blocks.
std::string cine_WriteScript();

// The mission start's cinematic: cleared, then (unless restarting in place, loading a saved game or
// networked) the intro script of the mission loaded and its first tick run.
void mission_LoadCinematic(int32_t restart);

// ---- endings

void cine_StartVictory();
void cine_VictoryStep();
void cine_StartDefeat();
void cine_DefeatStep();
