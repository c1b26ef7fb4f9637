// What a game command (and the local player's step, the console and the recorder) may ask of the
// game above the characters: the AI's menus, orders and seats, the HUD's switches and pages, the
// mission flow's saves, cinematic hold and switches, and the multiplayer client's and server's
// messages and operator requests. The program fills the record at start-up; until then every
// entry answers "nothing" (0, no message, no effect), and tests fill it with fakes.
#pragma once

#include <cstdint>

struct DCB;

struct CmdGame {
    // ---- AI ----
    // The refuelling-point menu and the squad-order menu filter a command first: non-zero when
    // taken.
    int32_t (*farpMenuInput)(int32_t command, int32_t param1, int32_t param2, int32_t param3, int32_t alternate);
    int32_t (*squadMenuInput)(int32_t command, int32_t param1, int32_t param2, int32_t param3, int32_t alternate);
    int32_t (*openSquadMenu)(DCB* object);
    // The squad takes the room ahead of the player.
    void (*squadAttackRoom)(DCB* player);
    // The use action on vehicles and guns: leave the seat, or take the nearest.
    void (*useSeat)(DCB* person);
    // A stationed person may leave the vehicle now.
    bool (*mayLeaveStation)(const DCB* vehicle);

    // ---- HUD, overlays, command map ----
    void (*setDeclutter)(int32_t level);
    // Command 128: steps the HUD mode.
    void (*toggleHudMode)();
    // Command 11: the HUD colour becomes the next of its six.
    void (*stepHudColour)();
    // Layout point n (1..4) of the message areas in screen pixels (x; y is always 0).
    void (*layoutPos)(int32_t point, int32_t* x, int32_t* y);
    // The briefing page: 0 back to the first page, +1 and -1 a page on or back.
    void (*movePageCursor)(int32_t step);
    // The statistics file of the game just over.
    void (*writeStatsFile)();
    // The help pages: 0 the previous page, any other value the next.
    void (*stepHelpPage)(int32_t direction);
    // The end-of-game pages and their advanced columns.
    void (*changeScorePage)(int32_t step);
    void (*toggleAdvancedStats)();
    // The command map takes left-down and movement events while open.
    void (*mapMouse)(int32_t event, uint32_t value);
    // The frame's map mode: 0 none, 1 the corner map, 2 the full-screen map page.
    int32_t (*mapMode)();
    void (*setMapMode)(int32_t mode);
    // The two full-size radars: shown (either), one toggled, both hidden.
    int32_t (*fullRadarShown)();
    void (*toggleFullRadar)(int32_t which);
    void (*hideFullRadars)();

    // ---- mission flow ----
    // Offered every command before the player's handler; non-zero when the cinematic took it.
    int32_t (*cineFilter)(int32_t command, int32_t param1, int32_t param2, int32_t param3, int32_t alternate);
    // A cinematic holds the player; the hold let go.
    int32_t (*cineHeld)();
    void (*releaseCineHold)();
    void (*resetDialogs)();
    // Quick saves are allowed by the mission; the quick save with its title (a fresh set of slots
    // starts by deleting the old ones); the load of a numbered slot.
    int32_t (*savingAllowed)();
    void (*quickSave)(const char* title);
    void (*loadSlot)(int32_t slot);
    void (*screenshot)();
    void (*restoreCamera)();
    // The playback switch goes off once a playback ends.
    void (*clearPlaybackSwitch)();
    // Fire pressed with a weapon of the category (0..9): noted for the script; non-zero when the
    // script blocks that fire.
    int32_t (*noteWeaponFired)(int32_t category);

    // ---- multiplayer ----
    // Ticks left of the start delay; 0 none.
    int32_t (*startDelay)();
    // Queues a message on the client's connection.
    int32_t (*send)(int32_t type, const void* data, int32_t size, int32_t flags, int32_t lifetime);
    // Packers: write into out[capacity] and answer the bytes written (0 when it does not fit).
    int32_t (*packString)(uint8_t* out, int32_t capacity, const char* text);
    int32_t (*packByteString)(uint8_t* out, int32_t capacity, uint8_t value, const char* text);
    int32_t (*packShort)(uint8_t* out, int32_t capacity, int16_t value);
    int32_t (*packDcbIndex)(uint8_t* out, int32_t capacity, const DCB* person);
    // The console lines of the client and of the host: non-zero when taken; the operator's command
    // words: 1 when one matched.
    int32_t (*clientConsole)(const char* line);
    int32_t (*serverConsole)(const char* line);
    int32_t (*sendCommandWord)(const char* line);
    void (*sendOperator)(int32_t request, int32_t a, int32_t b);
    void (*sendEmote)(int32_t emote);
    void (*sendWeaponChoice)(int32_t a, int32_t b, int32_t c);
    // kind 0 vanish, 1 its held form, 2 a warp, 3 a kill.
    void (*sendDevRequest)(int32_t kind, uint32_t value);
    // A co-operative game.
    int32_t (*coop)();
    // The host's server screen shown or not; its display switch toggled.
    void (*showServerScreen)(int32_t shown);
    void (*toggleServerDisplay)();
    // The player-list page (0..2): stepped on (page 1 starts at column 0), read, its column toggled.
    void (*stepPlayerList)();
    int32_t (*playerListPage)();
    void (*togglePlayerListColumn)();
    // The host's operator settings and requests.
    void (*setFireMissionCount)(int32_t count);
    void (*setNetDelay)(int32_t delay);
    void (*endMissionNow)();
    void (*showPuntCounts)();
    void (*writePuntLog)();
    void (*banPlayer)(int32_t slot);
};

// The record every entry of which does nothing (answers 0).
CmdGame cmdgame_Nothing();

struct CmdGameState {
    CmdGame game = cmdgame_Nothing();
};
extern CmdGameState cmdgame_State;
// Back to the record that does nothing.
void cmdgame_Reset();
// Puts the game's answers in place (the program fills them at start-up, a test its fakes).
void cmdgame_Install(const CmdGame& game);
