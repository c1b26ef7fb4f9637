// The front end: the loop states "MainMenu", "Post Menu" and "PreMenu" that bracket every mission,
// the start and stop of the menu system, the in-game menu and the background mission, the
// load-game list, the credits, the menu music, and the small menu callbacks that move between
// screens. The single-player screens and the mission table live beside it (spmenu.h, mtable.h).
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>

#include "frontend/cfg.h"

struct LoopState;
struct TextBank;
struct SndTrigBank;

extern const LoopState fe_MainMenu;  // "MainMenu"
extern const LoopState fe_PreMenu;   // "PreMenu"
extern const LoopState fe_PostMenu;  // "Post Menu"

// Loads the key bindings ("zboard.key" when the keyboard device reported its key set).
void keymap_Init(int keySetFlag);
// Non-zero when the configured 3D device does not match the device list.
int vidtest_MatchDevice();
// Runs the video test; 0 when the game cannot run.
int vidtest_Run();

constexpr int32_t kFeSaveListEntries = 128;

// One ".bmx" file of the load-game list.
struct SaveListEntry {
    char fileName[260];
    char description[256];
    int32_t valid;
    int32_t selected;
    uint32_t createdLow, createdHigh;  // creation time, 100 ns since 1601
};

// What the last menu frame presented by the main menu's draw showed. The draw leaves out every
// frame that would show the same picture again, so that an idle menu costs next to nothing; the
// loop keeps pumping input, music and the network and sleeping for the frame period meanwhile.
struct FeMenuFrame {
    int32_t valid = 0;     // a frame was presented and nothing outside the menu spoiled it since
    uint64_t digest = 0;   // menu_FrameDigest() before that frame was drawn
    int32_t repaints = 0;  // the system record's repaint count then
    int32_t musicOn = 0;   // the menu music's state then
    int32_t musicPlays = 0;
    uint32_t pumpChanges = 0;         // the menu's screen pumps' changes then
    uint32_t browserPaints = 0;       // the lobby pages painted then
    uint32_t drawn = 0, skipped = 0;  // draw callbacks that drew and that left the frame out
};

// The front end's module record.
struct FrontEndState {
    int32_t menusLoaded = 0;
    int32_t started = 0;
    // Held by the browser page renderer while it fills its texture; made with the menus.
    std::unique_ptr<std::recursive_timed_mutex> menuMutex;
    int32_t resumeScreen = 0;
    int32_t resumeHistoryIndex = 0;
    int32_t exitRequest = 0;
    int32_t ingameMenuOpen = 0;
    int32_t backgroundRunning = 0;
    int32_t backgroundStarted = 0;  // a background mission was started by the current menu step
    int32_t updaterBusy = 0;
    char missingText[256] = {};
    SaveListEntry saves[kFeSaveListEntries] = {};
    int32_t saveCount = 0;
    int32_t eulaPosition = 0;
    char currentPilotLine[64] = {};
    char textBuffers[17][128] = {};  // the neighbours' fields bound without callbacks
    // Every movie asked for (played or skipped by "no_anim"): the tools print them.
    void (*onMovie)(const char* name) = nullptr;
    FeMenuFrame menuFrame;
};
extern FrontEndState fe_State;
// Back to the start values (the mutex and the lists go; the menus are not touched).
void fe_Reset();

// 1 after "/autorestart".
extern int32_t fe_AutoRestart;
// Games hosted since the last reset (starthosting resets it).
extern int32_t fe_GameCounter;
// The current player record's index.
extern int32_t profile_Current;

// First entry into the front end: menus, pilots and the intro movies.
void fe_Start();
// Loads the menus when they are not loaded; 1.
int32_t fe_Restart();
// Releases the menus and their sounds.
void fe_Stop();
void profile_Read();
// One menu step; 1 when the program must end.
int32_t fe_PumpMenu();
// Draws and presents one menu frame.
void fe_RenderMenu();
// The next main-menu draw draws and presents whatever the menu holds: the picture on the screen
// is no longer the last one presented (a movie played over it, the device was reset).
void fe_InvalidateMenuFrame();
// Whether the main menu's next draw would show another picture than the last one it presented.
bool fe_MenuFrameChanged();
// The text of (section, key) of the bank, or "??key??" in the front end's missing-text buffer.
const char* fe_TextOrMissing(const TextBank* bank, const char* section, const char* key);
// The text of a menu STRING primitive, "" when it is missing.
const char* fe_MenuString(const char* name);
// Plays a movie of the front end (skipped with "no_anim"): the working folder first, then "kqamr"
// under the asset folder.
void opt_PlayMovie(const char* name);

// The menu music "MENUMUS.SBF" with "MENUMUS.BIN", block "kqvmusic", at the settings' music
// volume. The flag is 1 while it plays; the loop runner then keeps its stream fed.
extern int32_t fe_MenuMusicOn;
void fe_PlayMenuMusic();
void fe_StopMenuMusic();
// Plays a sound set of the menu's bank at pitch 1.0 and the settings' effect level.
int32_t fe_MenuSoundCallback(const char* name, SndTrigBank* bank);
// Copies a list of names ended by an empty name, at most `length` bytes with its closing zeros;
// the source position where it stopped.
const char* fe_CopyNameList(char* destination, const char* source, int32_t length);

void fe_MainMenuInit();
int fe_MainMenuPump();
void fe_MainMenuRender();
void fe_MainMenuExit();
void fe_PreMenuInit();
int fe_PreMenuPump();
void fe_PostMenuInit();
int fe_PostMenuPump();

// In-game menu and background mission.
int32_t fe_OpenIngameMenu(const char* menuFile, void (*init)());
void fe_CloseIngameMenu();
void fe_RenderMenuOverlay();
void fe_StopBackgroundMission();
int32_t fe_RunBackgroundFrame();
void fe_DrawBackground();

// The load-game list: the count of ".bmx" files, newest first.
int32_t fe_ScanSaveGames();
void fe_SortSaveGames(int32_t count);
// The loadout screen's open flag, for the overlay drawer.
int32_t fe_IsLoadoutOpen();

// Credits: reads the script; the result of closing it, 0 when it cannot be opened.
int32_t fe_LoadCredits(const char* fileName);
void credits_Draw();
// Frees the credit lines and clears the credits record.
void credits_Clear();

// Menu callbacks of the front end (bound by name through the callback table).
int32_t fe_disable(void* element, int32_t value);
int32_t initbms(void* element, int32_t value);
int32_t initloadgame(void* element, int32_t value);
int32_t change_screen(void* element, int32_t value);
int32_t menus_Back(void* element, int32_t value);
int32_t menus_BackNR(void* element, int32_t value);
int32_t menus_accept(void* element, int32_t value);
int32_t menus_exit(void* element, int32_t value);
int32_t loadgame_slct(void* element, int32_t value);
int32_t loadgame_del(void* element, int32_t value);
int32_t loadgame_play(void* element, int32_t value);
int32_t update_game(void* element, int32_t value);
int32_t fe_textentry(void* element, int32_t value);
int32_t PostAccept(void* element, int32_t value);
int32_t hostgame_use_stat_srvr(void* element, int32_t value);
int32_t splash_init(void* element, int32_t value);
int32_t initEULA(void* element, int32_t value);
int32_t eula_accept(void* element, int32_t value);
int32_t mp_change_screen(void* element, int32_t value);
int32_t EULA_step(void* element, int32_t value);
int32_t scroll_EULA(void* element, int32_t value);
int32_t credits_init(void* element, int32_t value);
int32_t credits_render(void* element, int32_t value);
int32_t credits_back(void* element, int32_t value);
