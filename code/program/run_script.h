// Scripted runs of the whole program: a text file of input steps ("/script FILE") that the loop
// runner feeds to the window system's event queue, one step at a time, each waiting for the
// screen or loop state it names. While a script runs the loop counts exactly one frame period a
// pass (no clock, no waiting), so a run through the menus into a mission and back is the same run
// every time, and each mission's end prints its digest on the standard output, as does each saved
// game written ("game saved digest D") and restored ("game loaded digest D").
//
// One step a line; blank lines and lines starting with '#' are skipped:
//   screen NAME     wait until the active menu screen is NAME (case ignored)
//   state NAME      wait until the running loop state is NAME (the rest of the line, e.g. "Game Loop")
//   click X Y       move the mouse to the point X Y of the menus' 800 x 600 layout (window pixels
//                   while no menus are loaded), press the left button, release it two passes later
//   key VK          press and release the key with Windows key code VK (decimal or 0x hex; 1 and
//                   2 are the left and right mouse buttons)
//   down VK         press the key VK and hold it
//   up VK           release the key VK
//   move DX DY N    move the mouse by DX, DY pixels (-8191..8191), spread evenly over N passes
//                   (1..10000), the buttons held staying held
//   type TEXT       type the rest of the line (printable ASCII, blanks at its ends dropped), a
//                   character a pass, Shift held for the characters that need it
// Input steps enter as the window system's own events, pushed into its queue: a key's press with
// the character it types, a click's move, press and release, so everything from the window's
// events up plays as a keyboard and a mouse drive it; the keyboard's modifier and lock state
// follows the keys pressed (Shift, Ctrl and Alt while held, a press of Caps, Num or Scroll Lock
// toggles it; the program turns Num Lock on at start-up). Each input step takes a pass of its own.
//   answer          hold a space back for the next wait for a key (a mission's loading picture)
//   missionover     wait until the running mission is over (won or lost: its ending shows)
//   frames N        wait N passes (1..100000)
//   shot FILE       write the last presented picture to FILE as a PNG (read back from the graphics
//                   device; a file that cannot be written is said on the error output, and the
//                   script goes on)
//   report          print what the last presented frame drew, one "drew: KIND NAME DETAIL VALUE"
//                   line a thing, a person's with its height on the screen in pixels after it (e.g.
//                   "drew: person Soldier sold01.3DI 0 52"), after a "report line N frame F things
//                   K" line; loading a script turns the frame's noting on
//   await WHAT S    wait, on the clock, at most S seconds (1..600) until WHAT has come about: "listed"
//                   (the multiplayer screen lists a game found on the network), "joined" (this copy
//                   plays in a network game: its mission runs and its client is in the game),
//                   "players N" (joined, and its roster holds N players with their people), "people N"
//                   (the last frame drew N people), "tall H" (the last frame drew a person other than
//                   this copy's own at least H pixels tall, H in 1..8191), "over" (the game's
//                   end-of-game table with its statistics has come), "time" (the S seconds pass: the
//                   one await that does not fail); each pass it waits sleeps one frame period, so the
//                   game and the network run in real time meanwhile
//   quit            close the window: the program ends as from its close button
// A step that waits more than 100000 passes gives up, as does an await past its seconds: the
// program says which step and ends with status 3.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct LoopState;

enum RunScriptOp : int32_t {
    RUNSCRIPT_SCREEN,
    RUNSCRIPT_STATE,
    RUNSCRIPT_CLICK,
    RUNSCRIPT_KEY,
    RUNSCRIPT_ANSWER,
    RUNSCRIPT_MISSION_OVER,
    RUNSCRIPT_FRAMES,
    RUNSCRIPT_QUIT,
    RUNSCRIPT_SHOT,
    RUNSCRIPT_REPORT,
    RUNSCRIPT_AWAIT,
    RUNSCRIPT_DOWN,
    RUNSCRIPT_UP,
    RUNSCRIPT_MOVE,
    RUNSCRIPT_TYPE,
};

struct RunScriptStep {
    RunScriptOp op = RUNSCRIPT_FRAMES;
    int32_t a = 0, b = 0;  // click: X Y; key, down, up: the code; frames: the count; await: seconds,
                           // players; move: DX DY
    int32_t c = 0;         // move: its passes
    std::string name;      // screen, state; shot: the file; await: what; type: the text
    int32_t line = 0;      // in the file, for messages
};

struct RunScriptState {
    int32_t active = 0;  // a script was loaded and has not finished
    std::vector<RunScriptStep> steps;
    size_t next = 0;                       // the step being run
    int32_t waited = 0;                    // passes the current step has waited
    int32_t releaseIn = 0;                 // passes until a click's release (0: none pending)
    int32_t clickX = 0, clickY = 0;        // the window pixel of the last click
    int32_t missionEnds = 0;               // missions ended while the script ran
    int32_t refused = 0;                   // the last load failed (the program then ends with status 2)
    int32_t failed = 0;                    // a step gave up (the program then ends with status 3)
    unsigned awaitStart = 0;               // the tick count an "await" step began at
    int32_t savesSeen = 0, loadsSeen = 0;  // the saved games written and restored, as last printed
    std::string file;
};
extern RunScriptState runscript_State;
void runscript_Reset();

constexpr int32_t kRunScriptMaxWait = 100000;
constexpr int32_t kRunScriptMaxMovePasses = 10000;
constexpr int32_t kRunScriptMaxAwaitSeconds = 600;

// Parses a script's text; false with the reason in `error` ("line N: ..."): an unknown step, a
// missing or out-of-range number, a name longer than 31 characters, a shot file name longer than
// 255 characters, more than 10000 steps.
bool runscript_Parse(const char* text, size_t size, std::vector<RunScriptStep>* steps, std::string* error);
// Reads and parses the file and starts the script (the loop's fixed step on); false with a message
// on the error output (and `refused` set) when it cannot be read or parsed.
bool runscript_Load(const char* path);
// Once a loop pass, before its steps: runs the script's current step as far as it can.
void runscript_Pass();
// Before a loop state's exit: the end of "Game Loop" prints "mission end frame F exit E winner W
// player hp H digest D" (the mission's digest before its world is cleared).
void runscript_StateEnding(const LoopState* state);
// The last presented picture (0x00RRGGBB, rows from the top) written to `path` as a PNG file;
// false with the reason in `error` (no picture to read, the encoder or the file failed).
bool runscript_WriteShot(const char* path, std::string* error);
