// World sound.
#include "engine/wsnd.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <iterator>

#include "engine/audio_local.h"
#include "engine/bytes.h"
#include "engine/file.h"
#include "engine/math.h"

// Turns sounds placed in the game world into channels with a volume, pan and rate, as heard from
// one listener. One-shot sounds are tested against their set's range and go straight to playSet,
// or wait in a table of delayed entries. Loops work differently: callers keep refreshing emitters,
// and wsnd_MixLoops picks the loudest and fits them into a few channel slots. Everything is kept
// in g_wsnd, while the game itself is reached only through the WsndWorld table. wsnd_InitBanks
// must run before named sets are looked up, and wsnd_SetListener before a mix that is to use the
// current position.
SndTrigSet* const WSND_RADIO_CLEAR = reinterpret_cast<SndTrigSet*>(~uintptr_t(0));

namespace {

constexpr uint32_t kSpeedOfSound = 0x14A0000;  // 330.0
constexpr int32_t kNearPan = 0x8000;
constexpr int32_t kNearPanRelative = 0x4000;
// Just below 30.0 in 16.16; up to this distance wsnd_PlayDistant plays at once instead of
// queueing.
constexpr int32_t kDistantLimit = 0x1DFFFF;
constexpr int32_t kVelocityGuard = 105704;
// The radio gaps are in mission frames: at 62 a second, 186 is three seconds and 124 is two. Both
// must be exceeded, not merely reached.
constexpr uint32_t kRadioFirstGap = 186;
constexpr uint32_t kRadioNextGap = 124;
constexpr int kObjectLoopHold = 10;
// Dialogs: the mission's file (or the default one) with the dialog extension, timed at 62
// frames a second; subtitles go to the message area in the default colour for 930 ticks.
constexpr const char* kDefaultDialogFile = "default";
constexpr const char* kDialogExtension = ".dlg";
constexpr int kDialogSpeechRate = 62;
constexpr int32_t kSubtitleColour = -1;
constexpr int32_t kSubtitleTime = 930;

// The position in this table is the index wsnd_NamedSet takes, so entries can't be reordered or
// removed without changing the callers' numbers. Two names occur twice (EXPLO_SHIP_SM at 40 and
// 43, WING_ROGER at 68 and 73); both places resolve to the same set.
const char* const kNames[WSND_NAMED_SOUNDS] = {
    "TAVORK_BAY_OPEN",  "TAVORK_BAY_CLOSE", "TAVORK_GEAR_DOWN", "TAVORK_GEAR_UP",    "EFAMS_OFF",
    "GS_20MMTAIL",      "ENG_TAVRK_STRT",   "FARP_START",       "FARP_SELECT",       "FARP_INCDEC",
    "FARP_DONE",        "FARP_REPAIRDONE",  "GF_SCOPE",         "GF_SCOPE_ZERO",     "NV_ON",
    "NV_OFF",           "DRY_CLAYSATCH",    "OCV_GEARUP",       "OCV_GEARDOWN",      "OCV_GEARDMG",
    "OCV_BAYOPEN",      "OCV_BAYCLOSED",    "OCV_BAYDMG",       "OCV_CANNONDMG",     "OCV_ROCKETDMG",
    "OCV_MISSILEDMG",   "OCV_TADSDMG",      "OCV_TARGETINGDMG", "OCV_FANTAILDMG",    "OCV_ROTORDMG",
    "OCV_ENGINESDMG",   "OCV_PASSWAYPNT",   "IMP_DEBSML_WATER", "IMP_DEBSML_LAND",   "IMP_DEBMED_WATER",
    "IMP_DEBMED_LAND",  "IMP_DEBLRG_WATER", "IMP_DEBLRG_LAND",  "IMP_VCL_DROP",      "EXPLO_SHIP_TINY",
    "EXPLO_SHIP_SM",    "EXPLO_SHIP_MED",   "EXPLO_SHIP_LG",    "EXPLO_SHIP_SM",     "EXPLO_VEHCL_LG",
    "EXPLO_HELO_WATER", "EXPLO_HELO_LAND",  "EXPLO_HELO_AIR",   "SHIP_FIREALARM",    "SHIP_GNRLALARM",
    "SHIP_HORN",        "SHIP_GONE",        "SHIP_HEEL",        "SHIP_WATERFLOW",    "SHIP_CREAK",
    "SHIP_GURGLE",      "SHIP_CRUSH",       "SHIP_WATERSUCK",   "FLAME_ON",          "FLAME_OFF",
    "SHSM_WATERFLOW",   "SHSM_CREAK",       "SHSM_GURGLE",      "SHSM_CRUSH",        "SHSM_HEEL",
    "SHSM_WATERSUCK",   "SHSM_GONE",        "WING_MYTARGET",    "WING_ROGER",        "WING_PATROL",
    "WING_RTB",         "WING_FOLLOWENG",   "WING_FOLLOWEVD",   "WING_ROGER",        "IMP_TAVORK_GRND",
    "IMP_ROTOR_THING",  "TIRE_SKID",        "WIN_WHOOSH",       "TEXT_END",          "THUNDER",
    "FS_DIRT_L",        "FS_DIRT_R",        "PUP_EMPTY",        "GLASS_SMASH",       "MEDIC_KIT_USE",
    "WATER_GAG",        "SURFACE_GASP",     "SURFACE_BREATH",   "BODYWATER1",        "SURFACE_WTR",
    "FLAG_DO_OT",       "FLAG_PU_OT",       "FLAG_SV_OT",       "FLAG_DO_T",         "FLAG_PU_T",
    "FLAG_SV_T",        "FLAG_DO_P",        "FLAG_PU_P",        "FLAG_SV_P",         "FLAG_VXDO_OT",
    "FLAG_VXPU_OT",     "FLAG_VXSV_OT",     "FLAG_VXDO_T",      "FLAG_VXPU_T",       "FLAG_VXSV_T",
    "FLAG_VXDO_P",      "FLAG_VXPU_P",      "FLAG_VXSV_P",      "FLAG_WIN_OT",       "FLAG_WIN_T",
    "FLAG_WIN_P",       "FLAG_VWIN_OT",     "FLAG_VWIN_T",      "FLAG_VWIN_P",       "SPGOAL_PU",
    "NEW_GOAL",         "PSP_THREAT_T",     "PSP_THREAT_OT",    "PSP_WIN",           "PSP_LOST",
    "PSP_LOSTVX",       "PSP_THREATVX_OT",  "PU_CSCREEN_BUTN",  "PU_CSCREEN_CLOSE",  "PU_CSCREEN_OPEN",
    "PU_EXIT_CONFIRM",  "PU_STATMESSAGE",   "PROMOTION",        "MEDIC_REQUEST",     "TO_CROUCH",
    "TO_PRONE",         "TO_STAND",         "VX_BERZERKER",     "VX_BERZERKER_NEUT", "VX_WARN_TEAM",
    "VX_WARN_NEUT",
};

// ---- The detached world: world sound with no game around it (tools, tests, before start-up) ----

uint32_t detachedFrame() { return 0; }
const DCB* detachedListener() { return nullptr; }
bool detachedGroup(const DCB*) { return false; }
int detachedSight(const DCB*, const DCB*, const int32_t*, const int32_t*, int32_t) { return 1; }
bool detachedExists(const DCB* object) { return object != nullptr; }
int32_t detachedIndex(const DCB*) { return 0; }
const int32_t* detachedPosition(const DCB*) { return nullptr; }
bool detachedPaused() { return false; }
// Fills just the services that are called without a null test; a replacement world must supply
// these too. The remaining members stay null and are tested before use. Frame 0 makes
// wsnd_SetListener ignore updates, and the null position makes the radio and object loops play
// nothing.
constexpr WsndWorld kDetached = {detachedFrame,  detachedListener, detachedGroup,    detachedSight,
                                 detachedExists, detachedIndex,    detachedPosition, detachedPaused};

struct Delayed {
    int flags;  // bit 0 in use, bit 1 without position
    int countdown;
    SndTrigSet* set;
    int32_t pos[3];
};

struct Cooldown {
    SndTrigSet* set;
    int countdown;
};

// A zero handle marks the slot as free; the identity has a meaning only beside a non-zero handle.
struct LoopSlot {
    int32_t identity;
    ChannelHandle handle;
};

// A null sample means the emitter is not heard, and wsnd_MixLoops then leaves it out of the
// choice.
struct Candidate {
    LoopEmitter* entry;
    int volume;
    int send;
    Aud1Sound* sample;
};

struct State {
    const WsndWorld* world = &kDetached;
    bool enabled = false;
    SndTrigBank bankA{};
    SndTrigBank bankB{};
    int32_t listener[3] = {};
    uint32_t heading = 0;
    uint32_t pitch = 0;
    int32_t velocity[3] = {};
    uint32_t listenerFrame = 0;
    uint32_t speed = kSpeedOfSound;
    int effects = 255;
    int voice = 255;
    int loopVolume = 255;
    // The effects volume to return to after a mute; -1 while not muted, which is how mute and
    // unmute recognise a repeated call.
    int savedEffects = -1;
    SndTrigSet* named[WSND_NAMED_SOUNDS] = {};
    LoopSlot slots[WSND_LOOP_SLOTS] = {};
    LoopEmitter emitters[WSND_EMITTERS] = {};
    // One past the highest emitter handed out since the emitters were last all freed: an emitter
    // above it has no object, so a search for an object's emitters stops there.
    int emitterHigh = 0;
    SndTrigSet* radio[WSND_RADIO_QUEUE] = {};
    int radioCount = 0;
    uint32_t radioFrame = 0;
    Delayed delayed[WSND_DELAYED] = {};
    Cooldown cooldowns[WSND_COOLDOWNS] = {};
    uint32_t mixFrame = 0;
};
State g_wsnd;

const WsndWorld& world() { return *g_wsnd.world; }

// Calls an optional service of the world when it is there.
template <class Fn, class... Args>
void callIf(Fn fn, Args... args) {
    if (fn) fn(args...);
}

// The dialog file's path: the name with its extension replaced; false when it does not fit.
bool dialogPath(char* out, size_t cap) {
    const char* named = world().dialogFile ? world().dialogFile() : nullptr;
    const char* name = named && named[0] ? named : kDefaultDialogFile;
    size_t stem = std::strlen(name);
    // Searches backwards and stops at a path separator, so a dot in a folder name is not taken for
    // an extension: "a.b\\m01" keeps its whole name, while "a.b\\m01.x" loses ".x". Either gives
    // "a.b\\m01.dlg".
    for (size_t i = stem; i-- > 0 && name[i] != '\\' && name[i] != '/';)
        if (name[i] == '.') {
            stem = i;
            break;
        }
    // Using >= keeps one byte for the terminator: with 260 bytes and the four characters of
    // ".dlg", the stem may have at most 255.
    if (stem + std::strlen(kDialogExtension) >= cap) return false;
    std::memcpy(out, name, stem);
    out[stem] = '\0';
    str_Append(out, cap, kDialogExtension);
    return true;
}

void loadDialogs() {
    char path[260];
    if (!world().dlgLoad || !dialogPath(path, sizeof path) || !file_Exists(path)) return;
    world().dlgLoad(path);
    callIf(world().dlgSetSpeechRate, kDialogSpeechRate);
    callIf(world().dlgSetPlayFilter, wsnd_DialogFilter);
    callIf(world().dlgSetSubtitleCallback, wsnd_DialogSubtitle);
}

struct Offset {
    int32_t d[3];
    bool within(int32_t limit) const {
        // Widened to 64 bits because the absolute value of INT32_MIN does not fit in 32. This box
        // test is a cheap rejection ahead of the real distance.
        return std::abs(int64_t(d[0])) <= limit && std::abs(int64_t(d[1])) <= limit && std::abs(int64_t(d[2])) <= limit;
    }
};

Offset offsetOf(const int32_t* pos) {
    Offset o;
    // The subtraction is done in 64 bits because signed 32-bit overflow is undefined. The result
    // is narrowed again, so source and listener are expected to lie less than 32768.0 apart on
    // each axis.
    for (int i = 0; i < 3; ++i) o.d[i] = static_cast<int32_t>(int64_t(pos[i]) - g_wsnd.listener[i]);
    return o;
}

int32_t clampAbs(int32_t v) { return v == INT32_MIN ? INT32_MAX : std::abs(v); }

int32_t fastDistance(const Offset& o) {
    return math_FastDistance(clampAbs(o.d[0]), clampAbs(o.d[1]), clampAbs(o.d[2]));
}

// A set's range is in whole units and distances are 16.16. A range of 32768 or more would overflow
// the shift, so it saturates at INT32_MAX.
int32_t rangeOf(const SndTrigSet* set) { return int32_t(std::min<int64_t>(int64_t(set->range) << 16, INT32_MAX)); }

// Direction around the listener in 1/256 turns; 0 close by or for the listener's own group.
int panOf(const Offset& o, const DCB* source, int32_t nearLimit, bool groupTest) {
    if (std::abs(int64_t(o.d[0])) <= nearLimit && std::abs(int64_t(o.d[1])) <= nearLimit) return 0;
    if (groupTest && source && world().isListenerGroup(source)) return 0;
    const uint32_t angle = math_RadiansToAngle(std::atan2(double(o.d[1]), double(o.d[0])));
    // A full turn is 2^32, so the top byte is the pan step. Adding half a step rounds to the
    // nearest, and unsigned wrap-around keeps the result in 0..255: a source at angle 0 with
    // heading 0x40000000 gives 0xC0800000 >> 24 = 192. Height plays no part.
    return int((angle - g_wsnd.heading + 0x800000u) >> 24);
}

// Distance scaled by the blocked lines of sight: d, 1.5 d or 2 d.
int32_t occluded(int32_t d, const int32_t* pos, const DCB* source) {
    const DCB* listener = world().listenerObject();
    int blocked = 0;
    // The same line is tested twice, the second time with -0.5 in 16.16 as its last argument, so
    // partial cover counts for half. For a distance of 16.0, one blocked test gives 24.0 and two
    // give 32.0. Callers use the result as the distance for attenuation, so cover makes a sound
    // quieter.
    for (int32_t lower : {0, -0x8000})
        if (world().lineOfSight(listener, source, g_wsnd.listener, pos, lower) == 0) ++blocked;
    return static_cast<int32_t>(std::min<int64_t>(int64_t(d / 2) * (2 + blocked), INT32_MAX));
}

int playSet(SndTrigSet* set, int pan, int volume, int32_t distance) {
    const SndTrigParams params{0x10000, pan, volume, 0, distance};
    return sndtrig_PlaySet(set, &params, &g_wsnd.bankA);
}

// ---- Loops ----

void freeEmitter(LoopEmitter& e) { e = LoopEmitter{}; }

void removeEmitters(const DCB* object, bool anyKey, int key) {
    // Stopping at emitterHigh is enough because emitterFor raises it for each entry it hands out,
    // and freeing a single entry never lowers it.
    for (int i = 0; i < g_wsnd.emitterHigh; ++i) {
        LoopEmitter& e = g_wsnd.emitters[i];
        if (e.set && e.object == object && (anyKey || e.key == key)) freeEmitter(e);
    }
}

// Returns the entry already held for this object, key and layer, else the first free one, else
// null when the table is full. The search runs through the whole table before settling for a free
// entry, since the match may come after a gap. A new entry counts as used only once the caller
// stores its set.
LoopEmitter* emitterFor(const DCB* object, int key, int layer) {
    LoopEmitter* free = nullptr;
    for (LoopEmitter& e : g_wsnd.emitters) {
        if (e.set && e.object == object && e.key == key && e.layer == layer) return &e;
        if (!e.set && !free) free = &e;
    }
    if (free) {
        free->object = object;
        g_wsnd.emitterHigh = std::max(g_wsnd.emitterHigh, static_cast<int>(free - g_wsnd.emitters) + 1);
    }
    return free;
}

// Exact, unlike fastDistance, and returned in 64 bits because the diagonal of three full 32-bit
// offsets exceeds INT32_MAX. candidateOf compares it with the range before narrowing it.
int64_t roundedDistance(const Offset& o) {
    const double sq = double(o.d[0]) * o.d[0] + double(o.d[1]) * o.d[1] + double(o.d[2]) * o.d[2];
    return std::llround(std::sqrt(sq));
}

// (volume << 8) | send of a loop at distance D for its layer, before the master volume.
int32_t loopLevel(const SndTrigLayer& l, const SndTrigMember& m, int32_t D, int v) {
    const int32_t volume = (m.volume * v) >> 8;
    const int32_t cap = (m.cap * v) >> 8;
    const int32_t inner = int32_t(l.inner) << 16;
    const int32_t range = int32_t(l.range) << 16;
    if (l.inner == 0) return l.range ? sndtrig_Attenuate(D >> 16, l.range, volume, cap) : 0;
    if (D < inner) return sndtrig_Attenuate((inner - D) >> 16, l.inner, volume, cap);
    return sndtrig_Attenuate((D - inner) >> 16, (range - inner) >> 16, volume, cap);
}

// Updates the entry's hold and state; false when it is to be removed.
bool keepEmitter(LoopEmitter& e, uint32_t elapsed) {
    if (world().paused() || !e.object || !world().objectExists(e.object)) return false;
    // An entry refreshed since the last mix has bit 0x80 set and passes without using its hold.
    // Otherwise the hold pays for the elapsed frames and the bit is set again for this mix. With
    // hold 10 and 4 frames per mix it goes 10, 6, 2, 0, so the entry outlives three mixes without
    // a refresh and is removed at the fourth. A pause or a vanished object ends it at once,
    // whatever the hold.
    if (!(e.state & 0x80) && e.hold) {
        e.state |= 0x80;
        e.hold = uint16_t(std::max<int64_t>(0, int64_t(e.hold) - elapsed));
    }
    return (e.state & 0x80) != 0;
}

// The candidate of a kept entry, or one with a null sample when it is not heard.
Candidate candidateOf(LoopEmitter& e) {
    Candidate c{&e, 0, 0, nullptr};
    if (e.layer >= e.set->layerCount) return c;
    const SndTrigLayer& l = e.set->layers[e.layer];
    if (l.memberCount == 0 || !l.members[0].sound || e.level == 0 || e.rate == 0) return c;
    SndTrigSound* sound = l.members[0].sound;
    // A sound not yet loaded is looked up by name in bank A; when that finds nothing, the loop is
    // simply not heard in this mix.
    Aud1Sound* sample = sound->loaded ? sound->sample : sndtrig_FindSoundData(sound->name, &g_wsnd.bankA);
    const int32_t range = int32_t(l.range) << 16;
    const Offset o = offsetOf(e.pos);
    if (!sample || !o.within(range) || roundedDistance(o) > range) return c;
    const int32_t level =
        loopLevel(l, l.members[0], occluded(int32_t(roundedDistance(o)), e.pos, e.object), e.level >> 8);
    // The level packs volume above send, eight bits each. Scaling by 255 and shifting by 8 rounds
    // down, so 255 becomes 254 and a volume of 1 becomes 0, which drops the loop from the choice.
    c.volume = ((level >> 8) * g_wsnd.loopVolume) >> 8;
    c.send = ((level & 0xFF) * g_wsnd.loopVolume) >> 8;
    if (c.volume) c.sample = sample;
    return c;
}

// Brings the six loudest to the front; equal volumes keep their order.
void chooseLoudest(Candidate* c, int n) {
    // Only the leading places are settled; what follows them stays unsorted, which is enough
    // because wsnd_MixLoops reads no further.
    for (int i = 0; i < WSND_LOOP_SLOTS && i < n; ++i)
        for (int j = i + 1; j < n; ++j)
            if (c[j].volume > c[i].volume) std::swap(c[i], c[j]);
}

struct Chosen {
    int32_t identity;
    Candidate c;
    int pan;
    uint32_t rate;
    bool used;
};

Chosen chosenOf(const Candidate& c) {
    const LoopEmitter& e = *c.entry;
    Chosen out{};
    // Names a loop across mixes so that assignSlots can recognise one already playing. Object
    // index 5, key 2 and layer 1 give 0x80120005. The parts stay distinct only while the index
    // fits in 16 bits and keys are 0 to 15: key 16 on layer 0 would equal key 0 on layer 1.
    out.identity =
        static_cast<int32_t>(uint32_t(world().objectIndex(e.object)) + (uint32_t(e.key + 16 * e.layer - 0x8000) << 16));
    out.c = c;
    // The effects volume is applied after the choice, so muting effects sends volume 0 to the
    // chosen loops but does not take their slots away.
    out.c.volume = (c.volume * g_wsnd.effects) >> 8;
    out.c.send = (c.send * g_wsnd.effects) >> 8;
    out.rate = wsnd_Doppler(e.rate ? e.rate : 0x10000, g_wsnd.listener, g_wsnd.velocity, e.pos, e.vel);
    out.pan = panOf(offsetOf(e.pos), e.object, kNearPan, true);
    return out;
}

void assignSlots(Chosen* chosen, int n) {
    // Slots already playing are settled first: a loop that is still chosen is adjusted in place
    // and so does not start over, and the others are stopped. Only then are there surely enough
    // free slots for the new loops, as no more are chosen than there are slots.
    for (LoopSlot& slot : g_wsnd.slots) {
        if (!slot.handle) continue;
        Chosen* match = std::find_if(chosen, chosen + n, [&](const Chosen& c) { return c.identity == slot.identity; });
        if (match != chosen + n) {
            audio_SetChannel(slot.handle, match->pan, match->c.volume, match->c.send, match->rate);
            match->used = true;
        } else {
            audio_StopChannel(slot.handle);
            slot = LoopSlot{};
        }
    }
    for (int i = 0; i < n; ++i) {
        if (chosen[i].used) continue;
        for (int k = 0; k < WSND_LOOP_SLOTS; ++k) {
            if (g_wsnd.slots[k].handle) continue;
            const Chosen& c = chosen[i];
            // Slot k has its own fixed channel. If the start yields a zero handle, the slot still
            // counts as free and the loop is tried again at the next mix.
            g_wsnd.slots[k] = {c.identity, audio_PlayLooped(c.c.sample, c.pan, c.c.volume, c.c.send, c.rate,
                                                            k + WSND_FIRST_LOOP_CHANNEL)};
            break;
        }
    }
}

// Only forgets the loops and stops no channel, so the caller must silence the audio first, as
// wsnd_Flush does.
void clearLoops() {
    for (LoopEmitter& e : g_wsnd.emitters) freeEmitter(e);
    g_wsnd.emitterHigh = 0;
    for (LoopSlot& slot : g_wsnd.slots) slot = LoopSlot{};
}

}  // namespace

void wsnd_SetWorld(const WsndWorld* w) { g_wsnd.world = w ? w : &kDetached; }
void wsnd_SetEnabled(int enabled) { g_wsnd.enabled = enabled != 0; }
int wsnd_IsEnabled() { return g_wsnd.enabled ? 1 : 0; }

void wsnd_SetVolumes(int effects, int voice) {
    g_wsnd.effects = std::clamp(effects, 0, 255);
    g_wsnd.voice = std::clamp(voice, 0, 255);
}
void wsnd_ResetVolumes() {
    g_wsnd.loopVolume = 255;
    g_wsnd.savedEffects = -1;
}
void wsnd_MuteEffects() {
    // A second mute must not save the volume again: it would store the muted 0 and lose the real
    // one.
    if (g_wsnd.savedEffects >= 0) return;
    g_wsnd.savedEffects = g_wsnd.effects;
    g_wsnd.effects = 0;
}
void wsnd_UnmuteEffects() {
    if (g_wsnd.savedEffects < 0) return;
    g_wsnd.effects = g_wsnd.savedEffects;
    g_wsnd.savedEffects = -1;
}
int wsnd_EffectsVolume() { return g_wsnd.effects; }

int wsnd_PlayAt(SndTrigSet* set, const int32_t* pos) { return wsnd_PlayPositional(set, pos, nullptr, 255); }
int wsnd_PlayAtVolume(SndTrigSet* set, const int32_t* pos, int volume) {
    return wsnd_PlayPositional(set, pos, nullptr, volume);
}
int wsnd_PlayFrom(SndTrigSet* set, const int32_t* pos, const DCB* source) {
    return wsnd_PlayPositional(set, pos, source, 255);
}

int wsnd_PlayPositional(SndTrigSet* set, const int32_t* pos, const DCB* source, int volume) {
    if (!g_wsnd.enabled || !set || !pos) return 0;
    const int32_t range = rangeOf(set);
    const Offset o = offsetOf(pos);
    const int32_t d = fastDistance(o);
    if (!o.within(range) || d > range) return 0;
    // Cover lengthens the distance, so a sound inside its range can still be dropped: with range
    // 40, a source at 30 behind one blocked line counts as 45 and is silent. The earlier range
    // test spares far sounds the line-of-sight work.
    const int32_t effective = occluded(d, pos, source);
    if (effective > range) return 0;
    const int pan = panOf(o, source, kNearPan, true);
    return playSet(set, pan, (std::clamp(volume, 0, 255) * g_wsnd.effects) >> 8, effective);
}

int wsnd_PlayDistant(SndTrigSet* set, const int32_t* pos, const DCB* source) {
    if (!g_wsnd.enabled || !set || !pos) return 0;
    const int32_t d = fastDistance(offsetOf(pos));
    if (rangeOf(set) < d) return 0;
    if (d <= kDistantLimit || (g_wsnd.speed >> 16) == 0) return wsnd_PlayPositional(set, pos, source, 255);
    // The frames sound needs to arrive: 660 units at 330 a second give 124. A quarter of that, 31,
    // becomes the countdown in calls of wsnd_TickDelayed, never less than 1. The queued sound
    // returns 0 here and is lost when the table is full; when due, it is tested again against the
    // listener's position at that time.
    const int c = int((int64_t(d >> 16) * 62 / (g_wsnd.speed >> 16)));
    for (Delayed& e : g_wsnd.delayed)
        if (!(e.flags & 1)) {
            e = Delayed{1, c <= 3 ? 1 : c / 4, set, {pos[0], pos[1], pos[2]}};
            break;
        }
    return 0;
}

void wsnd_PlayDelayed(SndTrigSet* set, const int32_t* pos, int countdown, int flags) {
    if (!set) return;
    for (Delayed& e : g_wsnd.delayed)
        if (!(e.flags & 1)) {
            // Only bit 1 of the caller's flags is taken. A caller without a position must set it,
            // because a null position is otherwise stored as the world's origin.
            e = Delayed{1 | (flags & 2), std::max(countdown, 1), set, {}};
            if (pos) std::memcpy(e.pos, pos, sizeof e.pos);
            return;
        }
}

void wsnd_TickDelayed() {
    for (Delayed& e : g_wsnd.delayed) {
        // An entry with countdown 3 plays on the third call. It is copied and its slot freed
        // before playing, so it plays once; if world sound is disabled at that moment, the sound
        // is lost rather than kept.
        if (!(e.flags & 1) || --e.countdown > 0) continue;
        const Delayed due = e;
        e = Delayed{};
        if (!(due.flags & 2)) wsnd_PlayPositional(due.set, due.pos, nullptr, 255);
        else if (g_wsnd.enabled) playSet(due.set, 0, g_wsnd.effects, 0);
    }
}

// Differs from wsnd_PlayPositional in using the voice volume, a smaller zone without direction,
// and neither cover nor the listener-group test. The radio messages go through here.
int wsnd_PlayRelative(SndTrigSet* set, const int32_t* pos) {
    if (!g_wsnd.enabled || !set || !pos) return 0;
    const Offset o = offsetOf(pos);
    const int32_t d = fastDistance(o);
    if (rangeOf(set) < d) return 0;
    return playSet(set, panOf(o, nullptr, kNearPanRelative, false), g_wsnd.voice, d);
}

int wsnd_PlayPanned(SndTrigSet* set, int32_t distance, int pan) {
    // Masking wraps the pan into 0..255, so -64 becomes 192.
    return set ? playSet(set, pan & 0xFF, g_wsnd.effects, distance) : 0;
}

int wsnd_Play2D(SndTrigSet* set) { return g_wsnd.enabled && set ? playSet(set, 0, g_wsnd.effects, 0) : 0; }

// The set selects the action: a message to play or queue, WSND_RADIO_CLEAR to empty the queue, or
// null to let the next waiting message out. The queue therefore drains only if the caller keeps
// calling with null. Calls for an object other than the listener's are ignored.
void wsnd_QueueRadio(const DCB* object, SndTrigSet* set) {
    if (!object || object != world().listenerObject()) return;
    const uint32_t frame = world().missionFrame();
    const uint32_t elapsed = frame - g_wsnd.radioFrame;
    // This test must come before the one for a plain set, since the marker is a non-null pointer
    // that may never be dereferenced.
    if (set == WSND_RADIO_CLEAR) {
        g_wsnd.radioCount = 0;
        g_wsnd.radioFrame = 0;
    } else if (set) {
        // A message plays directly only when nothing is waiting, which keeps the order. If one
        // plays at frame 1000, another at 1100 is queued, and a null call at 1125 (125 frames
        // later) plays it. A message that meets a full queue is dropped.
        if (elapsed > kRadioFirstGap && g_wsnd.radioCount == 0) {
            wsnd_PlayRelative(set, world().objectPosition(object));
            g_wsnd.radioFrame = frame;
        } else if (g_wsnd.radioCount < WSND_RADIO_QUEUE) {
            g_wsnd.radio[g_wsnd.radioCount++] = set;
        }
    } else if (elapsed > kRadioNextGap && g_wsnd.radioCount > 0) {
        if (g_wsnd.enabled) wsnd_PlayRelative(g_wsnd.radio[0], world().objectPosition(object));
        std::copy(g_wsnd.radio + 1, g_wsnd.radio + g_wsnd.radioCount, g_wsnd.radio);
        --g_wsnd.radioCount;
        g_wsnd.radioFrame = frame;
    }
}

// Meant to be called repeatedly while the loop lasts, since each call renews the hold. One emitter
// is kept per layer of the set, and a rate or level of 0 removes them all. Keys are stored as a
// signed byte, while wsnd_FindLoop compares the full number, so they should stay within -128..127.
// Only the upper byte of the level counts for loudness: 0xFFFF is full, 0x00FF silent.
void wsnd_AddLoopEmitter(const DCB* object, SndTrigSet* set, const int32_t* pos, int key, int hold, uint32_t rate,
                         uint16_t level, const int32_t* velocity) {
    if (!g_wsnd.enabled || !set || !pos) return;
    if (rate == 0 || level == 0) return removeEmitters(object, false, int8_t(key));
    for (int i = 0; i < set->layerCount; ++i) {
        LoopEmitter* e = emitterFor(object, int8_t(key), i);
        if (!e) continue;
        e->set = set;
        e->layer = uint8_t(i);
        std::memcpy(e->pos, pos, sizeof e->pos);
        for (int k = 0; k < 3; ++k) e->vel[k] = velocity ? velocity[k] : 0;
        e->key = int8_t(key);
        e->state = 0x80;
        e->rate = rate;
        e->level = level;
        e->hold = uint16_t(std::clamp(hold, 0, 0xFFFF));
    }
}

void wsnd_ObjectLoop(const DCB* object, int key, uint32_t rate) {
    if (!object) return;  // no object: nothing of its to loop or stop (position-only loops stay)
    SndTrigSet* set = world().objectLoopSet ? world().objectLoopSet(object) : nullptr;
    // An object that no longer has a loop set loses all its loops, whatever their key.
    if (!set) return wsnd_RemoveObject(object);
    wsnd_AddLoopEmitter(object, set, world().objectPosition(object), key, kObjectLoopHold, rate, 0xFFFF, nullptr);
}

void wsnd_RemoveObject(const DCB* object) { removeEmitters(object, true, 0); }

// Each layer has its own emitter, so layer 0 stands for the loop. The pointer leads into the
// shared table, and its entry is cleared once the loop ends.
const LoopEmitter* wsnd_FindLoop(const DCB* object, int key) {
    for (const LoopEmitter& e : g_wsnd.emitters)
        if (e.set && e.object == object && e.key == key && e.layer == 0) return &e;
    return nullptr;
}

// Runs one round: expire emitters, collect those heard, choose the loudest, update the channels.
// Emitters must be refreshed before it within a frame, because the round uses up the refresh.
void wsnd_MixLoops(uint32_t frame) {
    const uint32_t elapsed = frame - g_wsnd.mixFrame;
    g_wsnd.mixFrame = frame;
    Candidate candidates[WSND_CANDIDATES];
    int n = 0;
    for (LoopEmitter& e : g_wsnd.emitters) {
        if (!e.set) continue;
        if (!keepEmitter(e, elapsed)) {
            freeEmitter(e);
            continue;
        }
        // Once the candidate array is full, further emitters are not heard in this round, but
        // their hold still runs.
        if (n < WSND_CANDIDATES) {
            const Candidate c = candidateOf(e);
            if (c.sample) candidates[n++] = c;
        }
        e.state &= 0x7F;
    }
    chooseLoudest(candidates, n);
    Chosen chosen[WSND_LOOP_SLOTS];
    const int count = std::min(n, int(WSND_LOOP_SLOTS));
    for (int i = 0; i < count; ++i) chosen[i] = chosenOf(candidates[i]);
    assignSlots(chosen, count);
}

uint32_t wsnd_Doppler(uint32_t rate, const int32_t listener[3], const int32_t listenerVel[3], const int32_t emitter[3],
                      const int32_t emitterVel[3]) {
    if (!listenerVel[0] && !listenerVel[1] && !listenerVel[2] && !emitterVel[0] && !emitterVel[1] && !emitterVel[2])
        return rate;
    // Compares the separation now with the separation after one more frame of both velocities; a
    // shrinking one raises the rate. Sound travels 330 / 62, about 5.32 units a frame, so closing
    // by 1.0 a frame turns 0x10000 into 77848. The clamp at half that travel keeps the result
    // between 0.5 and 1.5 times the rate.
    double d1 = 0, d2 = 0;
    for (int i = 0; i < 3; ++i) {
        const double rel = (double(listener[i]) - emitter[i]) / 65535.0;
        const double moved = rel + (double(listenerVel[i]) - emitterVel[i]) / 65535.0;
        d1 += rel * rel;
        d2 += moved * moved;
    }
    const double delta = std::sqrt(d1) - std::sqrt(d2);
    if (delta == 0) return rate;
    // Beyond half the per-frame travel of sound the shift keeps the value it has at that bound.
    const double h = (double(g_wsnd.speed) / 65536.0) / 62.0;
    const double shift = std::clamp(delta, -h / 2, h / 2);
    return static_cast<uint32_t>(double(rate) * (h + shift) / h);
}

// Returns 1 when the set was not cooling down and now is. A set already in the table gives 0 and
// its countdown is not restarted; a null set or a full table gives 0 too.
int wsnd_AddCooldown(SndTrigSet* set, int frames) {
    Cooldown* free = nullptr;
    for (Cooldown& c : g_wsnd.cooldowns) {
        if (c.set == set) return 0;
        if (!c.set && !free) free = &c;
    }
    if (!free || !set) return 0;
    *free = Cooldown{set, frames};
    return 1;
}

void wsnd_TickCooldowns() {
    for (Cooldown& c : g_wsnd.cooldowns)
        if (c.set && --c.countdown <= 0) c = Cooldown{};
}

int32_t wsnd_GetRange(const SndTrigSet* set) { return set ? rangeOf(set) : 0; }

void wsnd_MapRange(int32_t* out, int32_t value, int32_t low, int32_t high, int32_t outLow, int32_t outHigh) {
    // An empty or reversed input range would divide by zero or flip the result, so it leaves the
    // output untouched. The output range may descend: 25 in 0..100 mapped to 255..0 gives 255 - 63
    // = 192, as the division truncates toward zero.
    if (!out || low >= high) return;
    if (value <= low) {
        *out = outLow;
    } else if (value >= high) {
        *out = outHigh;
    } else {
        *out =
            static_cast<int32_t>(outLow + (int64_t(value) - low) * (int64_t(outHigh) - outLow) / (int64_t(high) - low));
    }
}

void wsnd_SetListener(const WsndListener* l) {
    const uint32_t frame = world().missionFrame();
    if (frame == 0 || !l) return;
    // The change since the last update, per frame, so Doppler sees a per-frame velocity.
    const int64_t frames = std::max<int64_t>(1, int64_t(frame) - int64_t(g_wsnd.listenerFrame));
    for (int i = 0; i < 3; ++i)
        g_wsnd.velocity[i] = static_cast<int32_t>((int64_t(g_wsnd.listener[i]) - l->pos[i]) / frames);
    std::memcpy(g_wsnd.listener, l->pos, sizeof g_wsnd.listener);
    g_wsnd.heading = l->heading;
    g_wsnd.pitch = l->pitch;
    g_wsnd.listenerFrame = frame;
    if (std::abs(int64_t(g_wsnd.velocity[0])) > kVelocityGuard) std::fill(g_wsnd.velocity, g_wsnd.velocity + 3, 0);
}

const int32_t* wsnd_ListenerVelocity() { return g_wsnd.velocity; }

void wsnd_InitBanks(const char* pathA, const char* pathB) {
    // Banks of an earlier mission go first, so a mission with other banks never keeps the old ones.
    sndtrig_Free(&g_wsnd.bankA);
    sndtrig_Free(&g_wsnd.bankB);
    g_wsnd.speed = kSpeedOfSound;
    g_wsnd.mixFrame = 0;
    // Without the main bank the mission runs silent: every set lookup finds nothing.
    if (!sndtrig_Load(pathA, &g_wsnd.bankA)) {
        char text[SNDTRIG_PATH_BYTES + 64];
        str_Format(text, sizeof text, "Sound bank %s is missing or unreadable: the mission plays without sound",
                   pathA ? pathA : "(none)");
        audio_ReportError(text);
    }
    if (pathB && file_Exists(pathB)) sndtrig_Load(pathB, &g_wsnd.bankB);
    // Sounds of the menus before the mission are not the mission's.
    sndtrig_TakeStarted(nullptr, 0, nullptr);
    loadDialogs();
    for (int i = 0; i < WSND_NAMED_SOUNDS; ++i) {
        // Bank B, the optional one, overrides the main bank name by name. A name found in neither
        // leaves null, which the play functions ignore.
        SndTrigSet* set = sndtrig_FindSet(kNames[i], &g_wsnd.bankB);
        g_wsnd.named[i] = set ? set : sndtrig_FindSet(kNames[i], &g_wsnd.bankA);
    }
    // Waiting radio messages and delayed sounds refer to sets of the earlier banks, so they are
    // dropped here. Loop emitters are cleared by wsnd_Flush, not by this function.
    g_wsnd.radioCount = 0;
    g_wsnd.radioFrame = 0;
    std::fill(std::begin(g_wsnd.delayed), std::end(g_wsnd.delayed), Delayed{});
}

void wsnd_BindSounds() { callIf(world().bindWeaponSounds); }

void wsnd_StartDialog(int n) {
    if (n == 0 || !world().dlgStart) return;
    char name[16];
    // Three digits with leading zeros: 7 becomes "dlg007". Number 0 stands for no dialog.
    str_Format(name, sizeof name, "dlg%03i", n);
    world().dlgStart(name);
}

int wsnd_DialogFilter(DlgLinePlay* line) {
    if (g_wsnd.voice == 0) return 0;
    // A line volume of 0 is taken as not given and becomes full: with voice volume 128 it ends as
    // 255 * 128 >> 8 = 127. With voice volume 0 the line is refused above and left unchanged.
    const int volume = line->volume ? std::clamp(line->volume, 0, 255) : 255;
    line->pan = 0;
    line->rate = 0x10000;
    line->volume = (volume * g_wsnd.voice) >> 8;
    return 1;
}

void wsnd_DialogSubtitle(const char* text) {
    if (text && text[0]) callIf(world().consoleMessage, text, kSubtitleColour, kSubtitleTime);
}

SndTrigBank* wsnd_BankA() { return &g_wsnd.bankA; }
SndTrigBank* wsnd_BankB() { return &g_wsnd.bankB; }
SndTrigSet* wsnd_NamedSet(int i) { return i >= 0 && i < WSND_NAMED_SOUNDS ? g_wsnd.named[i] : nullptr; }

// For a name listed twice the first index answers, which makes no difference because both hold the
// same set.
SndTrigSet* wsnd_NamedSetByName(const char* name) {
    if (!name) return nullptr;
    for (int i = 0; i < WSND_NAMED_SOUNDS; ++i)
        if (const char* n = wsnd_SoundName(i); n && std::strcmp(n, name) == 0) return wsnd_NamedSet(i);
    return nullptr;
}
const char* wsnd_SoundName(int i) { return i >= 0 && i < WSND_NAMED_SOUNDS ? kNames[i] : nullptr; }

// The emitters survive, so loops that are still kept start again at the next wsnd_MixLoops;
// wsnd_Flush clears them as well.
void wsnd_StopAll() {
    audio_StopAll();
    for (LoopSlot& slot : g_wsnd.slots) slot = LoopSlot{};
}

// The order matters: channels are stopped and the loops forgotten before the samples are unloaded,
// so nothing is left playing from a sample that is going away. The sets themselves stay loaded
// until wsnd_InitBanks frees the banks.
void wsnd_Flush() {
    callIf(world().dlgReset);
    audio_StopAll();
    clearLoops();
    callIf(world().dlgPurgeFinished);
    sndtrig_UnloadSamples(&g_wsnd.bankA);
    sndtrig_UnloadSamples(&g_wsnd.bankB);
}

void wsnd_Clear() {
    wsnd_Flush();
    callIf(world().dlgUnload);
}

// Gives 0 both for a free slot and for an index out of range.
ChannelHandle wsnd_LoopSlot(int i) { return i >= 0 && i < WSND_LOOP_SLOTS ? g_wsnd.slots[i].handle : 0; }
