// Sound trigger banks: named sound sets, each of up to 8 layers of up to 8 members, that decide
// which samples sound, how loud, at what pitch and with what randomness when game code plays a
// set. Samples load on first use, on a preload, or at bank load for layers marked so.
#pragma once

#include <cstdint>

#include "engine/audio.h"

enum : int {
    SNDTRIG_MAX_LAYERS = 8,
    SNDTRIG_MAX_MEMBERS = 8,
    SNDTRIG_HEADER_MAX = 60,
    SNDTRIG_SETS_HEADER_MAX = 20,
    SNDTRIG_PATH_BYTES = 256,
    SNDTRIG_BANK_PATH = 136,
};

// Layer flags.
enum : uint32_t {
    SNDTRIG_PAN = 0x01,
    SNDTRIG_VIEW_A = 0x02,
    SNDTRIG_VIEW_B = 0x04,
    SNDTRIG_IN_ORDER = 0x10,
    SNDTRIG_VIEW_BIT = 0x20,
    SNDTRIG_PRELOAD = 0x40,
    SNDTRIG_RUNS = 0x80,
    SNDTRIG_IN_RUN = 0x100,
};

struct SndTrigSound {
    char name[24];
    uint32_t imageOffset;  // older form
    int32_t imageSize;     // older form; 0 = no data
    uint8_t id;
    uint8_t preload;
    uint8_t loaded;
    Aud1Sound* sample;
    const char* path;  // newer form: its entry in the path table
};

struct SndTrigMember {
    SndTrigSound* sound;  // null when the bank has no sounds
    int32_t pitchBase;    // 16.16
    int32_t pitchRange;
    int32_t volume;
    int32_t cap;
};

struct SndTrigLayer {
    uint16_t memberCount;
    uint16_t sequence;
    uint16_t range;  // world units, 0 = no distance attenuation
    uint16_t inner;  // world units, 0 = none
    uint32_t flags;
    uint16_t runStart;
    SndTrigMember* members;
};

struct SndTrigSet {
    char name[24];
    int32_t pitchBase;
    int32_t pitchRange;
    int32_t layerCount;
    SndTrigLayer* layers;
    int32_t range;   // world units
    uint32_t flags;  // bit 0: a layer's view bit must match the mask's
};

struct SndTrigBank {
    int32_t headerLength;
    uint8_t form[4];
    int32_t soundCount;
    int32_t triggerCount;
    uint32_t setsOffset;
    uint32_t pathsOffset;
    SndTrigSound* sounds;
    uint8_t* triggers;
    int32_t setCount;
    SndTrigSet* sets;
    char* paths;
    char path[SNDTRIG_BANK_PATH];
    int32_t owner;
    int32_t loaded;
    bool newer;
};

struct SndTrigParams {
    uint32_t rate;  // 16.16, 0 = 1.0
    int32_t pan;
    int32_t volume;
    int32_t unused;
    int32_t distance;  // 16.16 world units
};

// What one member of the last play started with.
struct SndTrigPlayed {
    Aud1Sound* sample;
    int32_t pan;
    int32_t volume;
    int32_t send;
    uint32_t rate;
    ChannelHandle handle;
};

// 1 (loaded now or before) or 0 (the file does not open or is not a valid bank; the record stays
// cleared). The owner tag becomes the id of every block the bank allocates.
int sndtrig_Load(const char* path, SndTrigBank* bank);
int sndtrig_LoadEx(const char* path, SndTrigBank* bank, int32_t owner);
void sndtrig_Free(SndTrigBank* bank);
void sndtrig_UnloadSamples(SndTrigBank* bank);

SndTrigSet* sndtrig_FindSet(const char* name, SndTrigBank* bank);
// Members started, 0..8.
int sndtrig_PlaySet(SndTrigSet* set, const SndTrigParams* params, SndTrigBank* bank);
int sndtrig_PlaySetByName(const char* name, const SndTrigParams* params, SndTrigBank* bank);
int sndtrig_PreloadSet(SndTrigSet* set, SndTrigBank* bank);
// One member's sample (loaded by path when needed) with the pitch product, its volume and the
// layer's range in 16.16 units; null when no layer yields a member.
Aud1Sound* sndtrig_PickMember(SndTrigSet* set, uint32_t* rate, int32_t* volume, int32_t* range);

SndTrigSound* sndtrig_FindSound(const char* name, SndTrigBank* bank);
Aud1Sound* sndtrig_FindSoundData(const char* name, SndTrigBank* bank);
int sndtrig_FindSoundId(const char* name, SndTrigBank* bank);

// The view category mask (default 6); returns the previous one.
int sndtrig_SetFlagMask(int mask);
// (volume << 8) | send for a distance over a range, with a volume and a level cap.
int32_t sndtrig_Attenuate(int32_t distance, int32_t range, int32_t volume, int32_t cap);

// A set that started sounds since the last take: its name, its first started member's sound and
// how many plays started something.
struct SndTrigStarted {
    char set[24];
    char sound[24];
    int32_t plays;
};
enum : int { SNDTRIG_STARTED_KEPT = 16 };
// Hands over (up to `max`, in the order they first started) and forgets the sets started since the
// last take; a null `out` only forgets them. Sets past the kept 16 are counted in *lost.
int sndtrig_TakeStarted(SndTrigStarted* out, int max, int32_t* lost);

// The random state (0x2B0749C1 at start), and the slots of the last play.
void sndtrig_SetRandomState(uint32_t state);
const SndTrigPlayed* sndtrig_Played();
