// Sound trigger banks.
//
// Bank file (little-endian, offsets from the file start):
//   0 header length L (the header fields beyond 60 bytes are ignored)   4 form tag ("1FWL" = newer)
//   8 sound count   12 trigger count   16 sets-header offset (0 = no sets)   20 newer: path table
//   L: sound records (52 bytes each), then trigger records (12 bytes each)
// Sets header: length S (at most 20 used), set count, offset of the set records (80 bytes each).
// Sound (52): 0 name (24)  24 older: image offset  28 older: image size (0 = no data)  33 id byte;
//   bytes 34..51 are run-time fields and are not read.
// Set (80): 4 name (24)  28 pitch base  32 pitch range (16.16)  36 layer count (cut to 8)
//   40 eight layer offsets  72 audible range  76 flags
// Layer (48): 0 member count (u16, cut to 8)  2 sequence index  4 range R  6 inner radius M
//   8 flags  16 eight member offsets
// Member (28): 0 sound index (past the count = sound 0)  4 pitch base  8 pitch range  12 volume
//   16 level cap
// Path table (newer form): 256 bytes per sound, a NUL-terminated path of its WAV file.
//
// The whole file is read once and every record is checked against its size; layers and members
// live in native arrays that point at the bank's sounds.
#include "engine/sndtrig.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <vector>

#include "engine/bytes.h"
#include "engine/file.h"
#include "engine/mem.h"
#include "engine/mixer.h"

namespace {

// Strides of the records on disk, used for bounds checks and for stepping through the file. The
// native arrays are sized with sizeof instead, so changing a struct does not touch these.
constexpr uint32_t kSoundRecord = 52;
constexpr uint32_t kTriggerRecord = 12;
constexpr uint32_t kSetRecord = 80;
constexpr uint32_t kLayerRecord = 48;
constexpr uint32_t kMemberRecord = 28;
constexpr uint32_t kTriggerInitialRandom = 0x2B0749C1;

// State shared by all banks: the layer filter, the random state, the result of the last
// sndtrig_PlaySet and the tally that sndtrig_TakeStarted empties.
struct Module {
    int mask = 6;
    uint32_t random = kTriggerInitialRandom;
    SndTrigPlayed played[SNDTRIG_MAX_LAYERS] = {};
    SndTrigStarted started[SNDTRIG_STARTED_KEPT] = {};
    int32_t startedCount = 0;
    int32_t startedLost = 0;
};
Module g_sndtrig;

// n must be 1 to 31: at 0 the right shift would be by 32 bits, which is undefined for a 32-bit
// word.
uint32_t rotl(uint32_t x, int n) { return (x << n) | (x >> (32 - n)); }

// Steps the shared random state and returns its low byte, 0 to 255. Each member choice and pitch
// uses up draws, so adding or reordering calls changes what a given starting state plays.
int draw() {
    g_sndtrig.random = rotl(rotl(g_sndtrig.random, 11) + g_sndtrig.random, 3);
    return static_cast<int>(g_sndtrig.random & 0xFF);
}

bool sameName(const char* a, const char* b) {
    for (;; ++a, ++b) {
        // The casts matter: std::tolower is undefined for negative char values, which name bytes
        // above 127 could give.
        if (std::tolower(static_cast<unsigned char>(*a)) != std::tolower(static_cast<unsigned char>(*b))) return false;
        if (!*a) return true;
    }
}

// Takes 23 bytes and terminates them, so a name that fills all 24 bytes of its field loses the
// last one.
void copyName(char (&dst)[24], const uint8_t* src) {
    std::memcpy(dst, src, sizeof dst - 1);
    dst[sizeof dst - 1] = '\0';
}

// A zeroed block carrying the bank's owner tag as its id; null when empty or out of memory.
void* allocBlock(size_t bytes, const char* name, int32_t owner) {
    if (bytes == 0) return nullptr;
    void* p = mem_AllocNamed(bytes, 0, 0, name);
    if (!p) return nullptr;
    std::memset(p, 0, bytes);
    mem_FastSetId(p, owner);
    return p;
}

// Testing at first keeps size - at from wrapping. The byte count is 64-bit so that callers can
// pass count times record size without overflow. With size 100 and at 90, 10 bytes fit and 12 do
// not.
bool fits(uint32_t size, uint64_t at, uint64_t bytes) { return at <= size && bytes <= size - at; }

// Newer banks name a WAV file per sound, so the image size says nothing there. In older ones a
// size of zero or less means there is nothing to load.
bool hasData(const SndTrigBank& b, const SndTrigSound& s) { return b.newer || s.imageSize > 0; }

// Loads a sound's sample on first need, from its WAV path or from the image inside the bank file,
// and does nothing once it is loaded.
bool loadSample(const SndTrigBank& b, SndTrigSound& s) {
    if (s.loaded) return true;
    if (b.newer) {
        s.sample = s.path && *s.path ? audio_LoadWav(s.path) : nullptr;
    } else if (s.imageSize > 0) {
        void* image = allocBlock(size_t(s.imageSize), "SNDTRIG SOUND", b.owner);
        // The image must be read in full: a short read frees the block and leaves the sound
        // without a sample.
        if (image && file_RawLoadBlockEx(b.path, image, int32_t(s.imageOffset), s.imageSize) == s.imageSize)
            s.sample = audio_ConvertSoundImage(image, s.imageSize, s.name);
        else mem_Free(image);
    }
    // loaded stays 0 after a failure, so the next play or lookup of this sound tries again.
    if (!s.sample) return false;
    s.loaded = 1;
    mem_FastSetId(s.sample, b.owner);
    return true;
}

// ---- Parsing ----

struct Parser {
    // Filled in place. When a step fails the bank is left half built, and sndtrig_LoadEx passes it
    // to sndtrig_Free, so counts and pointers must agree at each point where parsing can stop.
    SndTrigBank& bank;
    const uint8_t* file;
    uint32_t size;

    // Returns false so that a check can report and give up in one return statement.
    bool fail(const char* what) {
        std::fprintf(stderr, "SNDTRIG: %s: %s\n", bank.path, what);
        return false;
    }
    bool header();
    bool sounds();
    bool sets();
    bool set(uint32_t at, SndTrigSet& s);
    bool layer(uint32_t at, SndTrigLayer& l);
    bool member(uint32_t at, SndTrigMember& mb);
    bool paths();
    void markPreload(const SndTrigSound* sound);
};

bool Parser::header() {
    if (size < 4) return fail("no header");
    bank.headerLength = get_i32le(file);
    // The signed test comes first and rejects negative lengths, which makes the cast and the copy
    // below valid.
    if (bank.headerLength < 4 || uint32_t(bank.headerLength) > size) return fail("bad header length");
    // Cleared first, so fields that a short header lacks read as 0. A header length of 16 ends
    // before the sets offset, which then is 0 and means no sets.
    uint8_t h[SNDTRIG_HEADER_MAX] = {};
    std::memcpy(h, file, std::min<size_t>(size_t(bank.headerLength), sizeof h));
    std::memcpy(bank.form, h + 4, 4);
    bank.newer = std::memcmp(bank.form, "1FWL", 4) == 0;
    bank.soundCount = get_i32le(h + 8);
    bank.triggerCount = get_i32le(h + 12);
    bank.setsOffset = get_u32le(h + 16);
    bank.pathsOffset = get_u32le(h + 20);
    return true;
}

bool Parser::sounds() {
    const uint32_t at = uint32_t(bank.headerLength);
    // Once this holds, the 32-bit products further down cannot wrap, because both record runs lie
    // within the file's size.
    if (bank.soundCount < 0 || bank.triggerCount < 0 ||
        !fits(size, at, uint64_t(bank.soundCount) * kSoundRecord + uint64_t(bank.triggerCount) * kTriggerRecord))
        return fail("sound or trigger records outside the file");
    bank.sounds = static_cast<SndTrigSound*>(
        allocBlock(sizeof(SndTrigSound) * size_t(bank.soundCount), "SNDTRIG DATA", bank.owner));
    // A bank without sounds also gets a null block here, which is not an error.
    if (bank.soundCount && !bank.sounds) return fail("out of memory");
    for (int32_t i = 0; i < bank.soundCount; ++i) {
        const uint8_t* r = file + at + kSoundRecord * uint32_t(i);
        SndTrigSound& s = bank.sounds[i];
        copyName(s.name, r);
        s.imageOffset = get_u32le(r + 24);
        s.imageSize = get_i32le(r + 28);
        s.id = r[33];
    }
    const uint32_t triggers = kTriggerRecord * uint32_t(bank.triggerCount);
    // The trigger records are kept as raw bytes. They start right after the sounds: with a 60-byte
    // header and 2 sounds, at 60 + 2 * 52 = 164.
    bank.triggers = static_cast<uint8_t*>(allocBlock(triggers, "SNDTRIG TRIGGERS", bank.owner));
    if (bank.triggers) std::memcpy(bank.triggers, file + at + kSoundRecord * uint32_t(bank.soundCount), triggers);
    return true;
}

// Only marks the sound; sndtrig_LoadEx loads it after parsing. Loading here would be too early for
// newer banks, since paths() runs after sets() and the sound has no path yet.
void Parser::markPreload(const SndTrigSound* sound) {
    if (!sound || sound->loaded) return;
    for (int32_t i = 0; i < bank.soundCount; ++i)
        if (sameName(bank.sounds[i].name, sound->name)) {
            // The search ends at the first sound of that name, with or without data.
            if (hasData(bank, bank.sounds[i])) bank.sounds[i].preload = 1;
            return;
        }
}

bool Parser::member(uint32_t at, SndTrigMember& mb) {
    if (!fits(size, at, kMemberRecord)) return fail("member outside the file");
    const uint8_t* r = file + at;
    const uint32_t index = get_u32le(r);
    // Points into bank.sounds, so that array must be filled before the sets and must not move
    // afterwards. With no sounds at all the pointer is null, and chooseMember passes over such a
    // member.
    mb.sound = bank.soundCount ? &bank.sounds[index < uint32_t(bank.soundCount) ? index : 0] : nullptr;
    mb.pitchBase = get_i32le(r + 4);
    mb.pitchRange = get_i32le(r + 8);
    // Volume and cap are held to a byte because sndtrig_Attenuate packs its two results into 8
    // bits each.
    mb.volume = std::clamp(get_i32le(r + 12), 0, 255);
    mb.cap = std::clamp(get_i32le(r + 16), 0, 255);
    return true;
}

bool Parser::layer(uint32_t at, SndTrigLayer& l) {
    if (!fits(size, at, kLayerRecord)) return fail("layer outside the file");
    const uint8_t* r = file + at;
    // The record has room for only eight member offsets, so a larger count would read past them.
    l.memberCount = std::min<uint16_t>(get_u16le(r), SNDTRIG_MAX_MEMBERS);
    l.sequence = get_u16le(r + 2);
    l.range = get_u16le(r + 4);
    l.inner = get_u16le(r + 6);
    // The in-run bit is run-time state. Taken from the file, it would make chooseMember continue a
    // run whose runStart was never set.
    l.flags = get_u32le(r + 8) & ~SNDTRIG_IN_RUN;
    // chooseMember uses sequence directly as an index, so it must start below the member count.
    if (l.sequence >= l.memberCount) l.sequence = 0;
    l.members =
        static_cast<SndTrigMember*>(allocBlock(sizeof(SndTrigMember) * l.memberCount, "LAYER MEMBERS", bank.owner));
    // Covers both an empty layer and a failed allocation: with a count of 0, later loops never
    // touch the null array.
    if (!l.members) l.memberCount = 0;
    for (uint16_t i = 0; i < l.memberCount; ++i) {
        if (!member(get_u32le(r + 16 + 4 * i), l.members[i])) return false;
        if (l.flags & SNDTRIG_PRELOAD) markPreload(l.members[i].sound);
    }
    return true;
}

// Does not check its own record: sets() has already checked the whole run of set records against
// the file.
bool Parser::set(uint32_t at, SndTrigSet& s) {
    const uint8_t* r = file + at;
    copyName(s.name, r + 4);
    s.pitchBase = get_i32le(r + 28);
    s.pitchRange = get_i32le(r + 32);
    // Cuts negative counts to 0 and large ones to the eight layer offsets that the record holds.
    s.layerCount = std::clamp(get_i32le(r + 36), 0, int32_t(SNDTRIG_MAX_LAYERS));
    s.range = get_i32le(r + 72);
    s.flags = get_u32le(r + 76);
    s.layers =
        static_cast<SndTrigLayer*>(allocBlock(sizeof(SndTrigLayer) * size_t(s.layerCount), "SET LAYERS", bank.owner));
    if (!s.layers) s.layerCount = 0;
    for (int32_t i = 0; i < s.layerCount; ++i)
        if (!layer(get_u32le(r + 40 + 4 * i), s.layers[i])) return false;
    return true;
}

bool Parser::sets() {
    if (bank.setsOffset == 0) return true;
    // Checked in two steps: first the length word alone, then as much of the header as that word
    // claims. At least 12 bytes are needed to reach the count and the records offset.
    if (!fits(size, bank.setsOffset, 4)) return fail("sets header outside the file");
    const uint8_t* h = file + bank.setsOffset;
    const uint32_t length = std::min<uint32_t>(get_u32le(h), SNDTRIG_SETS_HEADER_MAX);
    if (length < 12 || !fits(size, bank.setsOffset, length)) return fail("bad sets header");
    const uint32_t count = get_u32le(h + 4);
    const uint32_t records = get_u32le(h + 8);
    if (!fits(size, records, uint64_t(count) * kSetRecord)) return fail("set records outside the file");
    bank.sets = static_cast<SndTrigSet*>(allocBlock(sizeof(SndTrigSet) * count, "SNDTRIG SETS", bank.owner));
    // No sets gives a null block and counts as success; a null block for a real count is a
    // failure.
    if (!bank.sets) return count == 0 || fail("out of memory");
    // Set before the records are parsed, so that after a failure sndtrig_Free reaches the layers
    // built so far. The block is zeroed, so sets not yet parsed have no layers to free.
    bank.setCount = int32_t(count);
    for (uint32_t i = 0; i < count; ++i)
        if (!set(records + kSetRecord * i, bank.sets[i])) return false;
    return true;
}

bool Parser::paths() {
    if (!bank.newer || bank.soundCount == 0) return true;
    const uint64_t bytes = uint64_t(bank.soundCount) * SNDTRIG_PATH_BYTES;
    if (!fits(size, bank.pathsOffset, bytes)) return fail("path table outside the file");
    bank.paths = static_cast<char*>(allocBlock(bytes, "ENTRY_FNAMES", bank.owner));
    if (!bank.paths) return fail("out of memory");
    std::memcpy(bank.paths, file + bank.pathsOffset, bytes);
    for (int32_t i = 0; i < bank.soundCount; ++i) {
        char* entry = bank.paths + SNDTRIG_PATH_BYTES * i;
        // Forces an end inside the 256-byte slot, so a path without a NUL cannot run on into the
        // next sound's.
        entry[SNDTRIG_PATH_BYTES - 1] = '\0';
        // Borrowed from bank.paths, which is freed as one block in sndtrig_Free.
        bank.sounds[i].path = entry;
    }
    return true;
}

// ---- Playing ----

bool usable(const SndTrigSet& set, const SndTrigLayer& l) {
    // The layer and the mask must share bit 2 or bit 4. The default mask 6 accepts a layer with
    // either; a mask of 2 accepts only layers with bit 2.
    if ((l.flags & uint32_t(g_sndtrig.mask) & 6) == 0) return false;
    // A set with flag bit 0 also needs the layer's view bit to equal the mask's, both set or both
    // clear.
    return !(set.flags & 1) || (l.flags & SNDTRIG_VIEW_BIT) == (uint32_t(g_sndtrig.mask) & SNDTRIG_VIEW_BIT);
}

uint16_t advance(uint16_t index, uint16_t count) { return uint16_t(index + 1 >= count ? 0 : index + 1); }

// Picks the member a layer plays next, or null when the layer is empty, filtered out or its pick
// has no sound. It advances the layer's sequence or the random state, so call it once per play.
SndTrigMember* chooseMember(const SndTrigSet& set, SndTrigLayer& l) {
    if (l.memberCount == 0 || !usable(set, l)) return nullptr;
    uint16_t index;
    if (l.flags & SNDTRIG_IN_ORDER) {
        // In-order layers begin at the sequence number from the file and go round: from 1 in a
        // layer of 3 they play 1, 2, 0, 1.
        index = l.sequence;
        l.sequence = advance(l.sequence, l.memberCount);
    } else if ((l.flags & SNDTRIG_RUNS) && (l.flags & SNDTRIG_IN_RUN)) {
        index = l.sequence;
        l.sequence = advance(l.sequence, l.memberCount);
        if (l.sequence == l.runStart) l.flags &= ~SNDTRIG_IN_RUN;
    } else if (l.flags & SNDTRIG_RUNS) {
        index = uint16_t((l.memberCount * draw()) >> 8);
        l.runStart = index;
        l.flags |= SNDTRIG_IN_RUN;
    } else {
        // Scales a draw of 0 to 255 to an index below the count. With 3 members a draw of 200
        // gives 600 >> 8 = 2, and even 255 gives 2.
        index = uint16_t((l.memberCount * draw()) >> 8);
    }
    SndTrigMember* member = &l.members[index];
    return member->sound ? member : nullptr;
}

// The middle 32 bits of a 16.16 product.
uint32_t mulFixed(uint32_t a, uint32_t b) { return static_cast<uint32_t>((uint64_t(a) * b) >> 16); }

// Base plus a random share of the range, wrapping in 32 bits as the rate words do (bank values are
// outside input and may be anything).
// The name of the member sound whose sample started, "" when none of the set's layers holds it.
const char* startedSoundName(const SndTrigSet& set, const Aud1Sound* sample) {
    for (int32_t i = 0; i < set.layerCount; ++i)
        for (uint16_t j = 0; j < set.layers[i].memberCount; ++j) {
            const SndTrigSound* s = set.layers[i].members[j].sound;
            if (s && s->sample == sample) return s->name;
        }
    return "";
}

// Counts plays by set name. Sets of the same name in different banks share an entry, and the entry
// keeps the sound name from its first play.
void noteStarted(const SndTrigSet& set, const char* sound) {
    for (int32_t i = 0; i < g_sndtrig.startedCount; ++i)
        if (std::strcmp(g_sndtrig.started[i].set, set.name) == 0) {
            ++g_sndtrig.started[i].plays;
            return;
        }
    // The search above ran first, so a full table still counts sets it knows. startedLost counts
    // plays that found no entry, not distinct sets.
    if (g_sndtrig.startedCount >= SNDTRIG_STARTED_KEPT) {
        ++g_sndtrig.startedLost;
        return;
    }
    SndTrigStarted& e = g_sndtrig.started[g_sndtrig.startedCount++];
    str_Copy(e.set, sizeof e.set, set.name);
    str_Copy(e.sound, sizeof e.sound, sound);
    e.plays = 1;
}

int32_t pitch(int32_t base, int32_t range) {
    // Base 0x10000, range 0x8000 and a draw of 128 give 0x10000 + 0x4000 = 0x14000, or 1.25. The
    // largest draw, 255, stops just short of the full range.
    return static_cast<int32_t>(uint32_t(base) + uint32_t((int64_t(range) * draw()) >> 8));
}

uint32_t pitchProduct(const SndTrigSet& set, const SndTrigMember& mb) {
    // The two draws are separate statements to fix their order, set before member. As arguments of
    // one call their order would be unspecified, and the same random state could give different
    // rates.
    const int32_t setPitch = pitch(set.pitchBase, set.pitchRange);
    const int32_t memberPitch = pitch(mb.pitchBase, mb.pitchRange);
    return mulFixed(uint32_t(setPitch), uint32_t(memberPitch));
}

SndTrigPlayed playedFor(const SndTrigSet& set, const SndTrigLayer& l, const SndTrigMember& mb, const SndTrigParams& p) {
    SndTrigPlayed out{};
    // The sample is taken only from a loaded sound, so sndtrig_PlaySet has to call loadSample
    // before this.
    out.sample = mb.sound->loaded ? mb.sound->sample : nullptr;
    out.pan = (l.flags & SNDTRIG_PAN) ? p.pan & 0xFF : 0;
    // A caller's rate of 0 means unchanged and is replaced by 0x10000, which is 1.0 in 16.16.
    out.rate = mulFixed(pitchProduct(set, mb), p.rate ? p.rate : 0x10000);
    const int32_t volume = std::clamp(p.volume, 0, 255);
    // A layer with range 0 ignores distance: it plays at the caller's volume, without the member's
    // volume or cap and with no send.
    if (l.range == 0) {
        out.volume = volume;
        return out;
    }
    // The + 1 lets full volume keep the member's own: 256 * 200 >> 8 = 200. A volume of 0 still
    // gives 0.
    int32_t v = ((volume + 1) * mb.volume) >> 8;
    const int32_t inner = int32_t(l.inner) << 16;
    // Inside the inner radius the sound fades towards the centre, because the distance is measured
    // inwards from the radius. With radius 10, distance 5 and cap 255, a volume of 200 drops to
    // 49; at distance 0 it is silent. The normal fade over the range is then applied to the
    // result.
    if (l.inner && (p.distance >> 16) < l.inner) v = sndtrig_Attenuate(inner - p.distance, inner, v, mb.cap) >> 8;
    const int32_t att = sndtrig_Attenuate(p.distance, int32_t(l.range) << 16, v, mb.cap);
    out.volume = att >> 8;
    out.send = att & 0xFF;
    return out;
}

}  // namespace

int sndtrig_Load(const char* path, SndTrigBank* bank) { return sndtrig_LoadEx(path, bank, -1); }

int sndtrig_LoadEx(const char* path, SndTrigBank* bank, int32_t owner) {
    if (!bank) return 0;
    // A loaded bank is left alone even if the path differs; free it first to load another. The
    // test reads the bank, so it must have been initialised before the first call.
    if (bank->loaded) return 1;
    *bank = SndTrigBank{};
    if (!path) return 0;
    const int32_t size = file_FileSizeEx(path);
    uint8_t* file = size >= 0 ? static_cast<uint8_t*>(file_LoadFileEx(path)) : nullptr;
    if (!file) return 0;
    bank->owner = owner;
    // Kept for later: loadSample reopens this file to read the images of older banks, and parse
    // errors print it.
    str_Copy(bank->path, sizeof bank->path, path);
    Parser p{*bank, file, uint32_t(size)};
    // The order is fixed: sounds() needs the header's counts, sets() points its members at the
    // sounds, and paths() writes into them.
    const bool ok = p.header() && p.sounds() && p.sets() && p.paths();
    // The parser copies what it keeps, so nothing in the bank points into this buffer.
    mem_Free(file);
    if (!ok) {
        sndtrig_Free(bank);
        return 0;
    }
    // A preload that fails does not fail the bank; the sound is tried again when it is needed.
    for (int32_t i = 0; i < bank->soundCount; ++i)
        if (bank->sounds[i].preload) loadSample(*bank, bank->sounds[i]);
    bank->loaded = 1;
    return 1;
}

// Frees the samples but keeps the sounds, sets and paths, so the bank stays usable and loads
// samples again on demand.
void sndtrig_UnloadSamples(SndTrigBank* bank) {
    if (!bank || !bank->sounds) return;
    // The mixer lets go of the samples first: a channel or queue entry may still read them.
    std::vector<const Aud1Sound*> samples;
    for (int32_t i = 0; i < bank->soundCount; ++i)
        if (bank->sounds[i].sample) samples.push_back(bank->sounds[i].sample);
    audio_ForgetSounds(samples.data(), static_cast<int>(samples.size()));
    // The last play's results are cleared where they name one of these samples, or sndtrig_Played
    // would hand out pointers to freed memory.
    for (SndTrigPlayed& p : g_sndtrig.played)
        if (std::find(samples.begin(), samples.end(), p.sample) != samples.end()) p = SndTrigPlayed{};
    for (int32_t i = 0; i < bank->soundCount; ++i) {
        SndTrigSound& s = bank->sounds[i];
        if (s.loaded) mem_Free(s.sample);
        s.sample = nullptr;
        s.loaded = 0;
    }
}

void sndtrig_Free(SndTrigBank* bank) {
    if (!bank) return;
    // Must come first, as it finds the samples through bank->sounds, which is freed below. The
    // arrays then go from the inside out: members, layers, sets.
    sndtrig_UnloadSamples(bank);
    for (int32_t i = 0; i < bank->setCount; ++i) {
        SndTrigSet& s = bank->sets[i];
        for (int32_t j = 0; j < s.layerCount; ++j) mem_Free(s.layers[j].members);
        mem_Free(s.layers);
    }
    mem_Free(bank->sets);
    mem_Free(bank->sounds);
    mem_Free(bank->triggers);
    mem_Free(bank->paths);
    *bank = SndTrigBank{};
}

SndTrigSet* sndtrig_FindSet(const char* name, SndTrigBank* bank) {
    if (!name || !bank) return nullptr;
    for (int32_t i = 0; i < bank->setCount; ++i)
        if (sameName(bank->sets[i].name, name)) return &bank->sets[i];
    return nullptr;
}

int sndtrig_PlaySet(SndTrigSet* set, const SndTrigParams* params, SndTrigBank* bank) {
    // Cleared before the arguments are checked, so a call that plays nothing also leaves no old
    // results in sndtrig_Played.
    for (SndTrigPlayed& p : g_sndtrig.played) p = SndTrigPlayed{};
    if (!set || !params) return 0;
    int n = 0;
    for (int32_t i = 0; i < set->layerCount && n < SNDTRIG_MAX_LAYERS; ++i) {
        SndTrigLayer& l = set->layers[i];
        SndTrigMember* mb = chooseMember(*set, l);
        if (!mb) continue;
        if (bank) loadSample(*bank, *mb->sound);
        g_sndtrig.played[n++] = playedFor(*set, l, *mb, *params);
    }
    const char* first = nullptr;
    // Starting is a second pass, so sample loading for all the chosen layers is finished before
    // the first of them starts.
    for (int i = 0; i < n; ++i) {
        SndTrigPlayed& p = g_sndtrig.played[i];
        p.handle = audio_PlayAuto(p.sample, p.pan, p.volume, p.send, p.rate);
        if (p.handle && !first) first = startedSoundName(*set, p.sample);
    }
    // One call adds at most one play to the tally, however many layers started, and none if the
    // mixer gave no handle.
    if (first) noteStarted(*set, first);
    // The number of layers that chose a member, which may be more than the number that started.
    return n;
}

int sndtrig_TakeStarted(SndTrigStarted* out, int max, int32_t* lost) {
    const int n = out ? std::min(std::max(max, 0), g_sndtrig.startedCount) : 0;
    for (int i = 0; i < n; ++i) out[i] = g_sndtrig.started[i];
    if (lost) *lost = g_sndtrig.startedLost;
    // The tally is emptied whatever max was, so a caller who wants all entries needs room for
    // SNDTRIG_STARTED_KEPT of them.
    g_sndtrig.startedCount = 0;
    g_sndtrig.startedLost = 0;
    return n;
}

int sndtrig_PlaySetByName(const char* name, const SndTrigParams* params, SndTrigBank* bank) {
    SndTrigSet* set = sndtrig_FindSet(name, bank);
    return set ? sndtrig_PlaySet(set, params, bank) : 0;
}

int sndtrig_PreloadSet(SndTrigSet* set, SndTrigBank* bank) {
    if (!set || !bank) return 1;
    for (int32_t i = 0; i < set->layerCount; ++i)
        for (uint16_t j = 0; j < set->layers[i].memberCount; ++j)
            if (SndTrigSound* s = set->layers[i].members[j].sound) loadSample(*bank, *s);
    // The result is 1 even if a sample failed to load.
    return 1;
}

// Chooses as a play would, but starts nothing and stops at the first layer that yields a member.
// The choice still advances that layer's sequence or the random state.
Aud1Sound* sndtrig_PickMember(SndTrigSet* set, uint32_t* rate, int32_t* volume, int32_t* range) {
    if (!set) return nullptr;
    for (int32_t i = 0; i < set->layerCount; ++i) {
        SndTrigLayer& l = set->layers[i];
        SndTrigMember* mb = chooseMember(*set, l);
        if (!mb) continue;
        SndTrigSound& s = *mb->sound;
        // There is no bank argument, so only sounds with a path can be loaded here. A sound stored
        // as an image must have been loaded before, or the result is null.
        if (!s.loaded && s.path && *s.path && (s.sample = audio_LoadWav(s.path))) s.loaded = 1;
        // The two pitch draws happen only when the caller asks for the rate.
        if (rate) *rate = pitchProduct(*set, *mb);
        if (volume) *volume = mb->volume;
        if (range) *range = int32_t(l.range) << 16;
        return s.sample;
    }
    return nullptr;
}

SndTrigSound* sndtrig_FindSound(const char* name, SndTrigBank* bank) {
    if (!name || !bank) return nullptr;
    for (int32_t i = 0; i < bank->soundCount; ++i) {
        SndTrigSound& s = bank->sounds[i];
        // Entries without data are passed over, so a later sound of the same name that has data is
        // found instead.
        if (hasData(*bank, s) && sameName(s.name, name)) return &s;
    }
    return nullptr;
}

Aud1Sound* sndtrig_FindSoundData(const char* name, SndTrigBank* bank) {
    SndTrigSound* s = sndtrig_FindSound(name, bank);
    return s && loadSample(*bank, *s) ? s->sample : nullptr;
}

int sndtrig_FindSoundId(const char* name, SndTrigBank* bank) {
    const SndTrigSound* s = sndtrig_FindSound(name, bank);
    // Ids are single bytes from the file, 0 to 255, so -1 cannot be mistaken for one.
    return s ? s->id : -1;
}

// Applies to all banks from the next choice on. The old mask is returned so that the caller can
// put it back.
int sndtrig_SetFlagMask(int mask) {
    const int old = g_sndtrig.mask;
    g_sndtrig.mask = mask;
    return old;
}

// Returns volume << 8 | send. Volume falls with the square of the closeness f, while send falls
// linearly and only beyond about half the range. At half range with volume 200 and cap 100, f is
// 32767, the volume 49 and the send 99.
int32_t sndtrig_Attenuate(int32_t distance, int32_t range, int32_t volume, int32_t cap) {
    distance = std::max(distance, 0);
    // Also catches a range of zero or less, as distance is at least 0 here, so the division below
    // never sees a zero divisor.
    if (distance >= range) return 0;
    const int64_t f = 65535 - (int64_t(distance) << 16) / range;
    const int64_t v = std::min<int64_t>((f * f * volume) >> 32, cap);
    // When the volume rounds down to nothing, the send is dropped as well.
    if (v <= 0) return 0;
    const int64_t send = std::min<int64_t>((f * cap) >> 15, cap);
    // Each part must fit in 8 bits, so cap may not exceed 255. The parser clamps it for bank
    // members; other callers must keep to it themselves.
    return static_cast<int32_t>((v << 8) | send);
}

// Sets the starting point of the draws, so the same state and the same calls repeat the same
// choices. A state of 0 stays 0 and makes each draw 0.
void sndtrig_SetRandomState(uint32_t state) { g_sndtrig.random = state; }

// The array has SNDTRIG_MAX_LAYERS entries, with unused ones cleared at the end. The next
// sndtrig_PlaySet overwrites it, so copy what must last.
const SndTrigPlayed* sndtrig_Played() { return g_sndtrig.played; }
