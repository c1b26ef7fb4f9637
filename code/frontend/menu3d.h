// Menu 3D scenes: a menu picture that shows a live model, lit by its own light points and by
// lights its script adds, seen through a scripted camera (or framed from its bounding box), and
// animated through the model's control registers: always, while the mouse is over the picture,
// or once after a click. A picture becomes a scene when it names init_3di, render_3di and
// uninit_3di as its callbacks; its FILE is the ".3DI" model and its INIT_DATA the script:
//
//   LIGHT=RED=r;GREEN=g;BLUE=b;X=x;Y=y;Z=z;ATTENUATION=a       (integers; a float, 1024 by default)
//   CTRLREG=SLOT=name;TYPE=1;START=s;END=e;DELTA=d;INITIAL=i;RATE=ms;LOOP=n   (always)
//   MOUSE_IN_CTRLREG=...   (while the mouse is over the picture)   LBUTTON_CTRLREG=...   (after a click)
//   CAMERA=X=x;Y=y;Z=z;TX=x;TY=y;TZ=z;FOV=degrees
//
// Keys are matched by prefix without regard to case. An entry without TYPE never animates. A
// scene holds at most 16 lights and 8 entries per list: the surplus is ignored (and traced).
//
// Every picture has a scene of its own, found by the picture's name; pictures showing one model
// share it through the model cache. The clocks (milliseconds and the running time that steps
// texture animations) are injectable, so the same steps give the same registers and draws.
#pragma once

#include <cstdint>

#include "engine/mathf.h"

struct MenuImage;
struct ModelNode;

constexpr int32_t kMenu3DLights = 16;
constexpr int32_t kMenu3DEntries = 8;

enum Menu3DList { MENU3D_ALWAYS = 0, MENU3D_MOUSE_IN = 1, MENU3D_CLICK = 2 };

struct Menu3DEntry {
    int32_t slot;  // control register
    int32_t type;  // 1 animates
    float start, end, step, current;
    int32_t rate;  // ms between steps
    int32_t last;  // ms of the last step
    int32_t loop;
};

struct Menu3DScene {
    char modelFile[260];
    char imageName[32];
    int32_t uses;
    // The model as the cache held it when the scene took it (generation: the cache's then). A
    // mission starting or ending behind the menus frees the cache: the scene then takes its model
    // again by name before it reads it (null when it can no longer be loaded).
    ModelNode* model;
    uint32_t generation;
    uint16_t lights[kMenu3DLights];
    int32_t lightCount;
    int32_t armed;  // a click animation runs
    Menu3DEntry entries[3][kMenu3DEntries];
    int32_t counts[3];
    int32_t cameraSet;
    float x, y, z, tx, ty, tz, fov;
    int32_t drawn;       // drawn at least once
    int32_t drawnFrame;  // the texture animation frame of the last drawing (-1: none)
    Menu3DScene* next;
};

// The scene's model, looked up again when the cache was freed since the scene took it; null
// when it cannot be loaded now.
ModelNode* menu3d_SceneModel(Menu3DScene* scene);

// What the last render_3di set up, for tests and tools.
struct Menu3DDrawInfo {
    MatrixF camera;  // the camera matrix (the view is its inverse)
    float fov;
    int32_t viewport[4];  // x, y, width, height
    int32_t lightsEnabled;
    int32_t animFrame;  // -1 when the model has no texture animation
    int32_t draws;      // models drawn since the module was reset
};

struct Menu3DState {
    Menu3DScene* head = nullptr;
    int32_t rendererReady = 0;
    int32_t listenerInstalled = 0;
    uint32_t listenerSlot = 0;
    // Clocks: the millisecond tick (empty: the menu's) and the running time (empty: the model clock).
    uint32_t (*msTick)() = nullptr;
    uint32_t (*runTime)() = nullptr;
    // 0: the renderer is skipped (tests of the scripts and registers without a device).
    int32_t draw = 1;
    Menu3DDrawInfo last{};
};
extern Menu3DState menu3d_State;
// Frees every scene (and the models when any was loaded) and sets the record back.
void menu3d_Reset();

// The scene of a picture: found by the picture's name (one more use), else made with the model
// loaded; none when the model cannot be loaded.
Menu3DScene* menu3d_LoadModel(MenuImage* image, const char* modelFile);
Menu3DScene* menu3d_FindScene(const char* imageName);
void menu3d_AdvanceCtrlRegs(int32_t mode, int32_t mouseOver, Menu3DScene* scene);
// The mouse listener: a left-button press arms every scene's click animation from its start.
int menu3d_OnMouse(int event, uint32_t keyState);
void menu3d_AddMouseHandler();
void menu3d_RemoveMouseHandler();

// The picture callbacks.
int32_t init_3di(MenuImage* image, const char* file, int32_t count, char** list);
int32_t render_3di(int32_t mode, int32_t mouseOver, uint32_t buttons, MenuImage* image, const int32_t rect[4],
                   uint32_t flags);
int32_t uninit_3di(MenuImage* image);
// Non-zero when drawing the picture now would show what its last drawing showed: no control
// register would step (a running click animation or the list that the mouse selects) and the
// model's texture animation is on the same frame. A looping scene is still between its steps.
int32_t menu3d_ImageStill(MenuImage* image, int32_t mouseOver);
