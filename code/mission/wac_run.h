// The mission script interpreter: the state block that save games copy whole, the named context
// variables filled before every run, the walk over the compiled code, the squad event queue the AI's
// team radio fills, and the single speech channel of the script's speech built-ins.
//
// Saved state block (WAC_STATE_BYTES, every value a little-endian 32-bit word):
//   0     V0..V255 mission variables (their live home is event_State.missionVars, shared with events)
//   1024  G0..G255 global variables (kept across a mission link only)
//   2048  run number at which IF 0..1023 last passed its THEN; -1 never
//   6144  seed of the script's random generator
//   6148  weapon-fired flags of categories 0..9 (live home: mission_WeaponFired)
//   6188  fire-block flags of categories 0..9 (live home: mission_BlockFire, read by the fire code)
//   6228  squad queue event numbers [4]; 6244 speaker mission ids [4]; 6260 speaker classes [4];
//   6276  runs left [4] (0 free)
//   6292  call counter of wac_Tick
//   6296  ticks: the number of the current run
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "mission/wac_compile.h"

struct DCB;
struct Aud1Sound;
struct SndTrigSet;

constexpr int32_t WAC_STATE_BYTES = 6300;
constexpr int32_t WAC_WEAPON_CATEGORIES = 10;
constexpr int32_t WAC_SQUAD_SLOTS = 4;
constexpr uint32_t WAC_RESET_SEED = 0x12333333u;
// wac_Tick runs the code on every call whose counter is a multiple of this.
constexpr int32_t WAC_TICK_PERIOD = 64;
// The mission exit code of a mission link: the only one that keeps the G variables.
constexpr int32_t WAC_LINK_EXIT_CODE = 8;

// The block in its saved layout (the offsets are checked where it is defined).
struct WacState {
    int32_t v[WAC_VARIABLE_RANGE];
    int32_t g[WAC_VARIABLE_RANGE];
    int32_t ifRun[WAC_MAX_IFS];
    uint32_t seed;
    int32_t weaponFired[WAC_WEAPON_CATEGORIES];
    int32_t fireBlock[WAC_WEAPON_CATEGORIES];
    int32_t squadEvent[WAC_SQUAD_SLOTS];
    int32_t squadSpeaker[WAC_SQUAD_SLOTS];
    int32_t squadClass[WAC_SQUAD_SLOTS];
    int32_t squadRuns[WAC_SQUAD_SLOTS];
    int32_t tickCalls;
    int32_t ticks;
};

// The named variables, in wac_VariableNames order.
enum WacVar : int32_t {
    WACV_RESULT,
    WACV_TICKS,
    WACV_GAMEOVER,
    WACV_WIN,
    WACV_LOSE,
    WACV_SQUADSSN,
    WACV_SQUADWHO,
    WACV_WIND,
    WACV_NEARTSSN,
    WACV_NEARDIST,
    WACV_NEARTYPE,
    WACV_NEARSSN,
    WACV_NEARATMAX,
    WACV_NEAREDMAX,
    WACV_NEAREDMIN,
    WACV_NEARFLYING,
    WACV_NEARGUARD,
    WACV_NEARBLIND,
    WACV_NEARCOWARD,
    WACV_NEARWP,
    WACV_NEARSUBWP,
    WACV_NEARGROUP,
    WACV_NEARTEAM,
    WACV_NEARMODE,
    WACV_NEARMOVE,
    WACV_NEARFACE,
    WACV_NEARHP,
    WACV_NEARFIRE,
    WACV_DEADDIST,
    WACV_DEADTYPE,
    WACV_DEADSSN,
    WACV_DEADMOVE,
    WACV_DEADGROUP,
    WACV_BADDIST,
    WACV_BADTYPE,
    WACV_BADSSN,
    WACV_BADMOVE,
    WACV_BADGROUP,
    WACV_SEATBELT,
    WACV_HEALTH,
    WACV_MANA,
    WACV_MOVE,
    WACV_FACE,
    WACV_SSN,
    WACV_TSSN,
    WACV_RND,
};

// The one speech the script plays at a time; its channel and speaker are world/speaker.h's.
struct WacSpeech {
    Aud1Sound* sample;
    DCB* followed;   // whose death or removal stops it; null: nothing stops it
    int32_t volume;  // 16.16
    uint32_t rate;   // 16.16
    int32_t level;
};

// What the interpreter reaches outside the mission flow that tests replace: the message box of
// `report` (1 when the user chose Cancel) and the end of the program that Cancel asks for.
struct WacHooks {
    int32_t (*reportBox)(const char* text);
    void (*fatalExit)();
};
WacHooks wac_DefaultHooks();

struct WacRunState {
    WacState block{};
    int32_t vars[WAC_VARIABLE_COUNT] = {};  // the named variables' cells
    int32_t zeroCell = 0;                   // the shared zero cell; writes into it are dropped
    int32_t currentIf = 0;
    int32_t selectedSlot = 0;
    DCB* nearPerson = nullptr;  // the nearest person of the last context fill
    int32_t fadeTicks = 0;      // the fade time of the script's colour changes
    // The exit code the last mission ended with, noted when its script was unloaded: a load runs
    // after the start has set the running code 0, and still has to know whether a link led here.
    int32_t endCode = 0;
    int32_t checked = 0;                    // the loaded code passed its check (runs only then)
    const uint32_t* checkedCode = nullptr;  // the code that passed
    // For each argument word of the checked code, the cell it refers to, resolved once at the check
    // (null for music variables, whose cells belong to the running music script and are looked up
    // at each use).
    std::vector<int32_t*> cells;
    WacSpeech speech{};
    WacHooks hooks = wac_DefaultHooks();
    // Counts of IF blocks that passed and calls made, for the tools' read-outs.
    int32_t passedIfs = 0, calls = 0;
};
extern WacRunState wac_State;
// The interpreter back to its start state (no code checked, no speech, the default hooks).
void wac_Reset();

// Resets the state block as a mission load does and performs the first run of the loaded code.
void wac_Start();
// Once per mission frame: counts the call and runs the code on every 64th.
void wac_Tick();
// One run over the code (words up to the end word); nothing when the code failed its check.
void wac_Run(const uint32_t* code);
// Fills the named context variables from the mission result, the player and the people around it.
void wac_UpdateContext();
// Queues a squad radio event; runs 0 means 30.
void wac_ScheduleAction(int32_t speakerId, int32_t speakerClass, int32_t eventNumber, int32_t runs);
// The state block in its saved layout (WAC_STATE_BYTES) / back from it; 0, or -1 when fewer bytes
// are given (the state then stays as it was).
void wac_SaveState(uint8_t* destination);
int wac_LoadState(const uint8_t* source, size_t size);

// Checks compiled code once before it runs: every THEN/ELSE target forward within the code, IF
// numbers below 1024, call indices and argument counts as in the tables, argument kinds and indices
// within their spaces, the end word present. 1 when the code may run; 0 with a log line otherwise.
int wac_CheckCode(const uint32_t* code, int32_t words);

// The value cell an argument word refers to (the shared zero cell for anything out of range).
int32_t* wac_Cell(uint32_t argWord);
// The text an argument word names, or null when it is not a text cell.
const char* wac_Text(uint32_t argWord);
// A built-in's writable view of a cell: writes into the shared zero cell are dropped.
void wac_Write(int32_t* cell, int32_t value);

// One step of the script's generator (as `random` does); the new seed.
uint32_t wac_StepSeed();

// ---- speech channel ----
// Starts the loaded sample from the speaker's position relative to the listener.
void wac_StartSpeechSample(Aud1Sound* sample);
// A sound set as another character's speech (emotes, gasps): positional when a speech plays already.
void wac_PlaySpeech(SndTrigSet* set, DCB* speaker);
// Once per drawn frame: stops the speech when its followed object is gone, frees an ended sample,
// else follows the speaker's position.
void wac_UpdateSpeech();
// Starts a speech from a sound file; 1 when the file did not load (the channel is then silent).
int32_t wac_StartSpeechFile(const char* file, DCB* speaker, DCB* followed, int32_t volume);
// Stops and frees the script's speech sample and forgets the speaker.
void wac_ForgetSpeech();
// 1 while the script's speech plays.
int32_t wac_SpeechPlaying();
// The level a speech plays at: (sound volume setting x 210 + 128) / 256.
int32_t wac_SpeechLevel(int32_t soundVolume);
// The bearing byte of an offset (16.16) seen from a listener heading; 0 within 0.25 units.
int32_t wac_SpeechBearing(int32_t dx, int32_t dy, int32_t listenerHeading);
