// World sound: the mission's sounds placed around the listener (the camera). One-shots are
// range-checked, occluded, panned and possibly delayed by the speed of sound; looping emitters
// that game code refreshes every frame compete for the six loop channels 4 to 9 with Doppler
// pitch; a radio queue, delayed sounds and cooldowns pace the rest. Main thread only.
#pragma once

#include <cstdint>

#include "engine/sndtrig.h"

struct DCB;

enum : int {
    WSND_EMITTERS = 511,
    WSND_LOOP_SLOTS = 6,
    WSND_FIRST_LOOP_CHANNEL = 4,
    WSND_CANDIDATES = 64,
    WSND_RADIO_QUEUE = 8,
    WSND_DELAYED = 128,
    WSND_COOLDOWNS = 32,
    WSND_NAMED_SOUNDS = 136,
};

// The play values of a dialog line that the dialog manager hands its play filter.
struct DlgLinePlay {
    int32_t pan;
    int32_t volume;  // 0 counts as 255
    uint32_t rate;
};
// Returns 0 to refuse the line (no voice, no subtitle).
using DlgPlayFilter = int (*)(DlgLinePlay* line);
using DlgSubtitleHook = void (*)(const char* text);

// What world sound asks of the object world, the weapons, the player's console and the mission
// with its dialog manager. The program installs the game's answers at start-up
// (program/sound_world.h). Without them (tools and tests that run world sound alone) the detached
// world answers: mission frame 0, no listener object, every line of sight clear, objects exist.
// The services after `paused` may be left null: world sound then calls nothing and takes the
// answer as none.
struct WsndWorld {
    uint32_t (*missionFrame)();
    const DCB* (*listenerObject)();
    // True for the listener object and its two linked objects (carrier and seat).
    bool (*isListenerGroup)(const DCB* object);
    // 0 when the terrain cuts the line from `from` to `to` (`to` lowered by heightOffset).
    int (*lineOfSight)(const DCB* listener, const DCB* source, const int32_t from[3], const int32_t to[3],
                       int32_t heightOffset);
    bool (*objectExists)(const DCB* object);
    int32_t (*objectIndex)(const DCB* object);
    const int32_t* (*objectPosition)(const DCB* object);
    bool (*paused)();
    // The loop sound set of the object's item definition; null when it has none or the object's
    // loop-enable word is 0.
    SndTrigSet* (*objectLoopSet)(const DCB* object) = nullptr;
    // The weapon and ammunition definitions resolve their sound sets.
    void (*bindWeaponSounds)() = nullptr;
    // The game message area: text, colour, display time.
    void (*consoleMessage)(const char* text, int32_t colour, int32_t time) = nullptr;
    // The mission's dialog file name; null or empty when the mission names none.
    const char* (*dialogFile)() = nullptr;
    // The dialog manager.
    int (*dlgLoad)(const char* path) = nullptr;
    void (*dlgUnload)() = nullptr;
    void (*dlgReset)() = nullptr;
    void (*dlgPurgeFinished)() = nullptr;
    int (*dlgStart)(const char* name) = nullptr;
    void (*dlgSetSpeechRate)(int rate) = nullptr;
    void (*dlgSetPlayFilter)(DlgPlayFilter filter) = nullptr;
    void (*dlgSetSubtitleCallback)(DlgSubtitleHook hook) = nullptr;
};
// Null restores the detached world.
void wsnd_SetWorld(const WsndWorld* world);

struct LoopEmitter {
    SndTrigSet* set;  // null = free
    const DCB* object;
    int32_t pos[3];
    int32_t vel[3];
    uint32_t rate;
    uint16_t level;  // high byte = volume
    uint16_t hold;
    int8_t key;
    uint8_t state;  // bit 7: refreshed or held since the last mix
    uint8_t layer;
    uint8_t unused;
};

struct WsndListener {
    int32_t pos[3];
    uint32_t heading;
    uint32_t pitch;
};

// The enable flag raised by the mission set-up.
void wsnd_SetEnabled(int enabled);
int wsnd_IsEnabled();
// Effects and voice volumes (0..255) from the player's settings; loop master volume.
void wsnd_SetVolumes(int effects, int voice);
void wsnd_ResetVolumes();
void wsnd_MuteEffects();
void wsnd_UnmuteEffects();
int wsnd_EffectsVolume();

int wsnd_PlayAt(SndTrigSet* set, const int32_t* pos);
int wsnd_PlayAtVolume(SndTrigSet* set, const int32_t* pos, int volume);
int wsnd_PlayFrom(SndTrigSet* set, const int32_t* pos, const DCB* source);
int wsnd_PlayPositional(SndTrigSet* set, const int32_t* pos, const DCB* source, int volume);
int wsnd_PlayDistant(SndTrigSet* set, const int32_t* pos, const DCB* source);
void wsnd_PlayDelayed(SndTrigSet* set, const int32_t* pos, int countdown, int flags);
int wsnd_PlayRelative(SndTrigSet* set, const int32_t* pos);
int wsnd_PlayPanned(SndTrigSet* set, int32_t distance, int pan);
int wsnd_Play2D(SndTrigSet* set);

// The set value that clears the radio queue.
extern SndTrigSet* const WSND_RADIO_CLEAR;
void wsnd_QueueRadio(const DCB* object, SndTrigSet* set);

void wsnd_AddLoopEmitter(const DCB* object, SndTrigSet* set, const int32_t* pos, int key, int hold, uint32_t rate,
                         uint16_t level, const int32_t* velocity);
// The object's own loop from its item definition (hold 10, full level, no velocity); an object
// without one has all its loop entries removed.
void wsnd_ObjectLoop(const DCB* object, int key, uint32_t rate);
void wsnd_RemoveObject(const DCB* object);
// The first layer of the object's loop under `key`, or null when it has none.
const LoopEmitter* wsnd_FindLoop(const DCB* object, int key);
void wsnd_MixLoops(uint32_t frame);
// Doppler pitch for a listener and an emitter (positions and per-frame velocities in 16.16).
uint32_t wsnd_Doppler(uint32_t rate, const int32_t listener[3], const int32_t listenerVel[3], const int32_t emitter[3],
                      const int32_t emitterVel[3]);

int wsnd_AddCooldown(SndTrigSet* set, int frames);
void wsnd_TickCooldowns();
void wsnd_TickDelayed();

int32_t wsnd_GetRange(const SndTrigSet* set);
void wsnd_MapRange(int32_t* out, int32_t value, int32_t low, int32_t high, int32_t outLow, int32_t outHigh);

void wsnd_SetListener(const WsndListener* listener);
const int32_t* wsnd_ListenerVelocity();

// Mission start: both banks, the named sounds and, when the mission's dialog file (or the default
// one) exists, the dialogs with their play filter and subtitles.
void wsnd_InitBanks(const char* pathA, const char* pathB);
// Mission start: the weapon and ammunition definitions resolve their sound sets.
void wsnd_BindSounds();
// Starts dialog "dlg%03i" of n; 0 starts nothing.
void wsnd_StartDialog(int n);
// The dialog hooks world sound installs: the voice volume decides each line's level.
int wsnd_DialogFilter(DlgLinePlay* line);
void wsnd_DialogSubtitle(const char* text);
SndTrigBank* wsnd_BankA();
SndTrigBank* wsnd_BankB();
// The set pointer of named sound i (null when no bank has it), and the name.
SndTrigSet* wsnd_NamedSet(int i);
const char* wsnd_SoundName(int i);
// The set of the named sound called `name` (null when the table has no such name or no bank has it).
SndTrigSet* wsnd_NamedSetByName(const char* name);
void wsnd_StopAll();
// Mission restart: dialogs reset, channels stopped, loops cleared, finished voices purged, both
// banks' samples unloaded. `wsnd_Clear` (mission end) also unloads the dialog file.
void wsnd_Flush();
void wsnd_Clear();

// Loop slot s (channel s + 4): its handle, 0 when empty.
ChannelHandle wsnd_LoopSlot(int s);
