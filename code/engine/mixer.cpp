// The software mixer.
//
// Each output frame, every busy channel advances its position (1/512 sample, counting up to 0 at
// the end of the sound) by its step, reads four taps spread over half a step, scales the mean by
// its eight gains and adds them into eight saturating 16-bit accumulators (front left, front
// right, centre, low frequency, rear left, rear right, two sends). The sums are doubled, the low
// four feed a 128-frame moving average (the bass), all eight pass a 64-frame delay that matches
// it, the second send drives the reverb, and the frame is written as stereo (bass folded into both
// fronts) or six channels.
//
// All channel state is guarded by one lock: the main thread holds it for each change, the timer
// thread's mix holds it for a whole call and gives the tick up when a change is under way.
#include "engine/mixer.h"

#include <algorithm>
#include <atomic>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "engine/audio_local.h"
#include "engine/bytes.h"
#include "engine/reverb.h"

namespace {

constexpr int kQueueSlots = 16;
constexpr int kFirstAutoChannel = 10;
constexpr int kStreamLeft = 1;
constexpr int kStreamRight = 2;
constexpr int kStreamPairs = 8;
constexpr int kStreamMaxFrames = 4068;
constexpr int kStreamPcmMaxFrames = 2048;
constexpr uint32_t kAdpcmStereoBlock = 1024;
constexpr int kMaxRestartsPerFrame = kQueueSlots + 1;

// The silent sound: ten zero 16-bit samples with step 0, plus the guard.
const uint8_t kSilent[kAud1Head + 10 * 2 + 8] = {'A', 'U', 'D', '1', 10, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1};

struct Slot {
    const uint8_t* sound = kSilent;
    MixRegisters regs{0x100, 0, 0, 0, 0};
};

struct Channel {
    Slot current;
    Slot loop;
    Slot queue[kQueueSlots];
    uint32_t readIdx = 0;
    uint32_t writeIdx = 0;
    int64_t position = 0;
    uint32_t step = 1;
    int32_t tap[3] = {0, 0, 0};
    int32_t gain[8] = {};
    bool wide = true;
    const uint8_t* end = kSilent + kAud1Head + 20;
    ChannelHandle handle = 0;

    bool queueEmpty() const { return readIdx == writeIdx; }
    bool queueFull() const { return ((writeIdx - readIdx) & (kQueueSlots - 1)) == kQueueSlots - 1; }
};

struct StreamBuffer {
    uint8_t bytes[kAud1Head + (kStreamMaxFrames + 4) * 2];
};

struct Mixer {
    std::mutex lock;
    std::atomic<bool> running{false};
    Channel ch[AUDIO_CHANNELS];
    uint32_t generation = 0;
    int requestedChannels = 2;
    int frameBytes = 4;
    int16_t bassSum[4] = {};
    int16_t bassRing[128][4] = {};
    int16_t delayRing[64][8] = {};
    ReverbRing reverb = {};
    uint32_t frameCounter = 0;
    int32_t envelope = 0;
    std::atomic<int> level1{0};
    std::atomic<int> level2{0};
    int32_t mixPeak = 0;  // largest output word (magnitude) since the last level update
    std::atomic<int> mixLevel{0};
    std::atomic<int> preset{0};
    int streamVolume = 255;
    uint32_t pairCounter = 0;
    StreamBuffer pairs[kStreamPairs][2] = {};
};

Mixer g_mixer;

// ---- pan tables ------------------------------------------------------------------------------

enum { FL, FR, CE, LF, RL, RR, S1, S2 };

struct PanKey {
    int pan;
    int a, b;
};

using PanRows = uint8_t[256][8];

uint8_t panByte(long v) { return static_cast<uint8_t>(static_cast<int8_t>(v)); }

// Rows between key rows take the radius and angle of (a, b) linearly; key rows keep their values.
void fillKeyed(PanRows& rows, int colA, int colB, const PanKey* keys, int n) {
    for (int k = 0; k + 1 < n; ++k) {
        const PanKey& lo = keys[k];
        const PanKey& hi = keys[k + 1];
        const double r0 = std::hypot(lo.a, lo.b), r1 = std::hypot(hi.a, hi.b);
        const double t0 = std::atan2(lo.b, lo.a), t1 = std::atan2(hi.b, hi.a);
        for (int p = lo.pan + 1; p < hi.pan; ++p) {
            const double f = static_cast<double>(p - lo.pan) / (hi.pan - lo.pan);
            const double r = r0 + (r1 - r0) * f, t = t0 + (t1 - t0) * f;
            rows[p][colA] = panByte(std::lround(r * std::cos(t)));
            rows[p][colB] = panByte(std::lround(r * std::sin(t)));
        }
    }
    for (int k = 0; k < n; ++k) {
        rows[keys[k].pan][colA] = panByte(keys[k].a);
        rows[keys[k].pan][colB] = panByte(keys[k].b);
    }
}

// Pans 0..last: 127 * sqrt((offset + p) / span) in column a, 127 * sqrt((span - offset - p) / span)
// in column b, to the nearest integer.
void fillSqrtLaw(PanRows& rows, int colA, int colB, int offset, int span, int last) {
    for (int p = 0; p <= last; ++p) {
        rows[p][colA] = panByte(std::lround(127.0 * std::sqrt(static_cast<double>(offset + p) / span)));
        rows[p][colB] = panByte(std::lround(127.0 * std::sqrt(static_cast<double>(span - offset - p) / span)));
    }
}

// Rows 129..255 mirror rows 127..1: left and right exchanged.
void mirror(PanRows& rows) {
    static const int swapCol[8] = {FR, FL, CE, LF, RR, RL, S1, S2};
    for (int p = 129; p < 256; ++p)
        for (int c = 0; c < 8; ++c) rows[p][c] = rows[256 - p][swapCol[c]];
}

struct PanTables {
    PanRows stereo = {};
    PanRows six = {};
    PanTables() {
        // Stereo: the square-root law ahead; behind the listener the far side turns negative
        // (phase-inverted).
        fillSqrtLaw(stereo, FL, FR, 64, 128, 64);
        static const PanKey behind[] = {{64, 127, 0},  {65, 126, -11}, {80, 111, -42},
                                        {96, 96, -56}, {112, 82, -63}, {128, 67, -67}};
        fillKeyed(stereo, FL, FR, behind, 6);
        mirror(stereo);
        for (auto& row : stereo) {
            row[CE] = row[LF] = row[RL] = row[RR] = 90;
            row[S1] = row[S2] = 127;
        }
        // Six channels: centre to front left over 0..32, then on round to the rear.
        fillSqrtLaw(six, FL, CE, 0, 32, 32);
        static const PanKey frontLeft[] = {{32, 127, 0}, {40, 116, 52}, {48, 110, 64}};
        static const PanKey sideLeft[] = {{49, 109, 65}, {64, 90, 90}, {80, 64, 110}, {96, 0, 127}};
        static const PanKey rear[] = {{96, 127, 0}, {112, 110, 64}, {128, 90, 90}};
        fillKeyed(six, FL, CE, frontLeft, 3);
        fillKeyed(six, FL, RL, sideLeft, 4);
        fillKeyed(six, RL, RR, rear, 3);
        mirror(six);
        for (auto& row : six) {
            row[LF] = 90;
            row[S1] = row[S2] = 127;
        }
    }
};

const PanTables& panTables() {
    static const PanTables tables;
    return tables;
}

// ---- channel registers (lock held) ----------------------------------------------------------

ChannelHandle newHandle(int channel) {
    g_mixer.generation = (g_mixer.generation + 1) & 0x3FFFFFF;
    if (g_mixer.generation == 0) g_mixer.generation = 1;
    return (g_mixer.generation << 6) | static_cast<uint32_t>(channel);
}

// Gains and step of the channel's current sound from its registers.
void computeGains(Channel& c) {
    const uint8_t* s = c.current.sound;
    const MixRegisters& r = c.current.regs;
    const uint8_t* row = (g_mixer.frameBytes == 12 ? panTables().six : panTables().stereo)[r.pan];
    const uint8_t level[8] = {r.volume, r.volume, r.volume, r.lowFreq, r.volume, r.volume, r.send, r.send};
    const int shift = std::min(aud1_Shift(s), 15);
    for (int i = 0; i < 8; ++i) {
        const int32_t w = (level[i] * 257) >> 1;
        const int32_t q = 2 * ((w * w) >> 16);
        const int32_t pan = static_cast<int16_t>(row[i] * 257);
        c.gain[i] = audio_Sat16(2 * ((q * pan) >> 16)) >> shift;
    }
    const uint64_t wide = static_cast<uint64_t>(r.rate) * aud1_Step(s);
    c.step = std::max<uint32_t>(static_cast<uint32_t>(((wide >> 32) + 4) >> 3), 1);
    const int32_t h = std::max<int32_t>(static_cast<int32_t>(c.step / 2), 256);
    c.tap[0] = h / 2;
    c.tap[1] = h;
    c.tap[2] = 3 * h / 2;
}

// Starts a sound as the channel's current one, positioned one step before its first sample.
// The handle changes when the sound does.
void setCurrent(int channel, const Slot& slot) {
    Channel& c = g_mixer.ch[channel];
    if (slot.sound != c.current.sound) c.handle = newHandle(channel);
    c.current = slot;
    computeGains(c);
    const uint32_t count = aud1_Count(slot.sound);
    c.wide = aud1_Wide(slot.sound);
    c.end = slot.sound + kAud1Head + static_cast<size_t>(count) * (c.wide ? 2 : 1);
    c.position = -static_cast<int64_t>(count) * 512 - c.step;
}

void checkChannel(int channel) {
    if (channel < 0 || channel >= AUDIO_CHANNELS) audio_ProgramError("AUDIOMGR: Bad Channel Register");
}

void checkSound(const void* sound) {
    if (!aud1_IsSound(sound)) audio_ProgramError("AUDIOMGR: Invalid Sound Pointer");
}

const uint8_t* bytesOf(const Aud1Sound* s) { return reinterpret_cast<const uint8_t*>(s); }

// Puts a slot at the back of the queue; a silent channel starts it at the next frame.
void enqueue(Channel& c, const Slot& slot) {
    c.queue[c.writeIdx] = slot;
    c.writeIdx = (c.writeIdx + 1) & (kQueueSlots - 1);
    if (c.current.sound == kSilent) c.position = -1;
}

// Plays once (and loops it when asked): queue flushed, silence current for one frame, then the
// sound; handles and channel choice see the sound at once.
ChannelHandle play(int channel, const uint8_t* sound, const MixRegisters& regs, bool looped) {
    Channel& c = g_mixer.ch[channel];
    c.loop = looped ? Slot{sound, regs} : Slot{};
    c.readIdx = c.writeIdx = 0;
    setCurrent(channel, Slot{});
    enqueue(c, Slot{sound, regs});
    if (sound != kSilent) c.handle = newHandle(channel);
    c.current = Slot{sound, regs};
    return c.handle;
}

ChannelHandle playChecked(int channel, const Aud1Sound* sound, const MixRegisters& regs, bool looped) {
    if (!sound) return 0;
    checkSound(sound);
    checkChannel(channel);
    std::lock_guard<std::mutex> hold(g_mixer.lock);
    return play(channel, bytesOf(sound), regs, looped);
}

void stopNow(int channel) { play(channel, kSilent, MixRegisters{0x1000, 0, 0, 0, 0}, false); }

int handleChannel(ChannelHandle h) {
    const int channel = static_cast<int>(h & 63);
    return h != 0 && channel < AUDIO_CHANNELS && g_mixer.ch[channel].handle == h ? channel : -1;
}

// ---- mixing (timer thread, lock held) -------------------------------------------------------

// Lanes that the output uses: the rest (the first send always, centre and rears in stereo) would
// be mixed for nothing.
template <bool Six>
struct Lanes {
    static constexpr int list[] = {FL, FR, CE, LF, RL, RR, S2};
};
template <>
struct Lanes<false> {
    static constexpr int list[] = {FL, FR, LF, S2};
};

// Moves a channel whose sound has ended (position at 0 or above) to its next sound: the queue's
// head, else the loop sound, positioned on its first sample. False when sounds of no length keep
// ending within this frame.
bool nextSound(int channel) {
    Channel& c = g_mixer.ch[channel];
    for (int restarts = 0; c.position >= 0; ++restarts) {
        if (restarts == kMaxRestartsPerFrame) return false;
        Slot next = c.loop;
        if (!c.queueEmpty()) {
            next = c.queue[c.readIdx];
            c.readIdx = (c.readIdx + 1) & (kQueueSlots - 1);
        }
        setCurrent(channel, next);
        c.position += c.step;
    }
    return true;
}

// The mean of the four taps at position p, scaled as a 16-bit sample (the four 8-bit taps times
// 64 reach -32768..32512). Taps past the end of the data read the guard words 0..3; a run that
// keeps every tap at index 3 or below (Clamp false) needs no limit.
template <bool Wide, bool Clamp>
int16_t tapMean(const uint8_t* end, int64_t p, int32_t t0, int32_t t1, int32_t t2) {
    auto at = [end](int64_t position) -> int32_t {
        int64_t i = position >> 9;
        if (Clamp) i = std::min<int64_t>(i, 3);
        return Wide ? get_i16le(end + 2 * i) : static_cast<int8_t>(end[i]);
    };
    const int32_t sum = at(p) + at(p + t0) + at(p + t1) + at(p + t2);
    return static_cast<int16_t>(Wide ? sum >> 2 : sum * 64);
}

int16_t readTaps(const Channel& c) {
    return c.wide ? tapMean<true, true>(c.end, c.position, c.tap[0], c.tap[1], c.tap[2])
                  : tapMean<false, true>(c.end, c.position, c.tap[0], c.tap[1], c.tap[2]);
}

// After the channels: doubling, bass, delay, reverb, output, speech levels.
template <bool Six>
void finishFrame(const int16_t sums[8], const ReverbPreset& preset, uint8_t* out) {
    int32_t acc[8];
    std::copy(sums, sums + 8, acc);
    const uint32_t n = g_mixer.frameCounter;
    for (int i = 0; i < 8; ++i) acc[i] = audio_Sat16(2 * acc[i]);
    int16_t* bass = g_mixer.bassRing[n & 127];
    for (int i = 0; i < 4; ++i) {
        const int16_t v = static_cast<int16_t>((acc[i] + 64) >> 7);
        g_mixer.bassSum[i] = audio_Sat16(audio_Sat16(g_mixer.bassSum[i] - bass[i]) + v);
        bass[i] = v;
    }
    int16_t* slot = g_mixer.delayRing[n & 63];
    int32_t w[8];
    for (int i = 0; i < 8; ++i) {
        w[i] = slot[i];
        slot[i] = static_cast<int16_t>(acc[i]);
    }
    reverb_Frame(g_mixer.reverb, preset, n, w[S2], &w[FL], &w[FR]);
    if (Six) {
        const int16_t frame[6] = {static_cast<int16_t>(w[FL]), static_cast<int16_t>(w[FR]),
                                  static_cast<int16_t>(w[CE]), g_mixer.bassSum[LF],
                                  static_cast<int16_t>(w[RL]), static_cast<int16_t>(w[RR])};
        for (int i = 0; i < 6; ++i) {
            put_i16le(out + 2 * i, frame[i]);
            g_mixer.mixPeak = std::max(g_mixer.mixPeak, std::abs(int32_t(frame[i])));
        }
    } else {
        const int16_t left = audio_Sat16(audio_Sat16(w[FL] - g_mixer.bassSum[FL]) + g_mixer.bassSum[LF]);
        const int16_t right = audio_Sat16(audio_Sat16(w[FR] - g_mixer.bassSum[FR]) + g_mixer.bassSum[LF]);
        put_i16le(out, left);
        put_i16le(out + 2, right);
        g_mixer.mixPeak = std::max({g_mixer.mixPeak, std::abs(int32_t(left)), std::abs(int32_t(right))});
    }
    if ((n & 1023) == 0) {
        const int64_t e = g_mixer.envelope;
        const int v = static_cast<int>(std::clamp<int64_t>(((e * e) >> 15) - 1024, 0, 1023));
        const int l1 = (v + g_mixer.level1.load(std::memory_order_relaxed)) >> 1;
        g_mixer.level1.store(l1, std::memory_order_relaxed);
        g_mixer.level2.store((l1 + g_mixer.level2.load(std::memory_order_relaxed)) >> 1, std::memory_order_relaxed);
        g_mixer.envelope = 0;
        // The mix level: the squared peak on the same scale as the speech, averaged twice with the
        // previous level.
        const int64_t peak = g_mixer.mixPeak;
        const int m = static_cast<int>(std::clamp<int64_t>(((peak * peak) >> 15) - 0x400, 0, 0x3FF));
        const int old = g_mixer.mixLevel.load(std::memory_order_relaxed);
        g_mixer.mixLevel.store((((m + old) >> 1) + old) >> 1, std::memory_order_relaxed);
        g_mixer.mixPeak = 0;
    }
    g_mixer.frameCounter = n + 1;
}

constexpr uint32_t kBlockFrames = 256;
constexpr int32_t kNotMixed = INT32_MIN;

// The channel's eight gains as 16-bit words (each is one), with 0 in the lanes the output does not
// use, which therefore stay 0.
template <bool Six>
void laneGains(const Channel& c, int16_t gain[8]) {
    std::fill(gain, gain + 8, 0);
    for (int lane : Lanes<Six>::list) gain[lane] = static_cast<int16_t>(c.gain[lane]);
}

// Adds (gain x s) >> 16 into each of the eight accumulators with 16-bit saturation. Every value is
// a 16-bit word, so with SSE2 this is one high-half multiply and one saturating add.
inline void addLanes(int16_t acc[8], const int16_t gain[8], int16_t s) {
#if defined(__SSE2__)
    const __m128i product = _mm_mulhi_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(gain)), _mm_set1_epi16(s));
    __m128i* sums = reinterpret_cast<__m128i*>(acc);
    _mm_storeu_si128(sums, _mm_adds_epi16(_mm_loadu_si128(sums), product));
#else
    for (int i = 0; i < 8; ++i) acc[i] = audio_Sat16(acc[i] + ((gain[i] * s) >> 16));
#endif
}

// Mixes n frames in which no sound ends (the position stays below 0 after each step).
template <bool Wide, bool Clamp>
void mixRun(Channel& c, const int16_t gain[8], int16_t (*acc)[8], uint32_t n, int32_t* tapMeans) {
    int64_t p = c.position;
    const uint32_t step = c.step;
    const uint8_t* const end = c.end;
    const int32_t t0 = c.tap[0], t1 = c.tap[1], t2 = c.tap[2];
    for (uint32_t f = 0; f < n; ++f) {
        p += step;
        const int16_t s = tapMean<Wide, Clamp>(end, p, t0, t1, t2);
        addLanes(acc[f], gain, s);
        if (tapMeans) tapMeans[f] = s;
    }
    c.position = p;
}

// Adds one channel into a block of frame accumulators; the channel's tap means go to
// `tapMeans` when given (the speech envelope follows channel 0). Frames inside a sound run
// straight through; the frame at which a sound ends starts the next one on its own.
template <bool Six>
void mixChannel(int channel, int16_t (*acc)[8], uint32_t frames, int32_t* tapMeans) {
    Channel& c = g_mixer.ch[channel];
    int16_t gain[8];
    laneGains<Six>(c, gain);
    // A voice that adds nothing to any lane (volume and send at zero) only moves on through its
    // sound, so that it ends, and what it queued starts, on the frame they would; channel 0 is
    // still read for the speech levels.
    auto mute = [&gain] { return std::all_of(gain, gain + 8, [](int16_t g) { return g == 0; }); };
    bool silent = mute();
    for (uint32_t f = 0; f < frames;) {
        const int64_t p = c.position;
        const uint32_t inside = p < 0 ? static_cast<uint32_t>(std::min<int64_t>((-p - 1) / c.step, frames - f)) : 0;
        if (inside > 0 && silent && !tapMeans) {
            c.position += static_cast<int64_t>(inside) * c.step;
            f += inside;
            continue;
        }
        if (inside > 0) {
            // With p < 0 and the last tap offset below 4 samples, no tap index passes 3.
            const bool clamp = c.tap[2] >= 4 * 512;
            int32_t* means = tapMeans ? tapMeans + f : nullptr;
            if (c.wide)
                clamp ? mixRun<true, true>(c, gain, acc + f, inside, means)
                      : mixRun<true, false>(c, gain, acc + f, inside, means);
            else
                clamp ? mixRun<false, true>(c, gain, acc + f, inside, means)
                      : mixRun<false, false>(c, gain, acc + f, inside, means);
            f += inside;
            continue;
        }
        c.position += c.step;
        if (c.position >= 0) {
            if (!nextSound(channel)) {
                ++f;
                continue;
            }
            laneGains<Six>(c, gain);
            silent = mute();
        }
        const int16_t s = readTaps(c);
        addLanes(acc[f], gain, s);
        if (tapMeans) tapMeans[f] = s;
        ++f;
    }
}

// Channels are mixed one after the other over a block of frames; every frame still sums them
// in channel order, so the saturation falls as if frame by frame.
template <bool Six>
void mixFrames(uint8_t* out, uint32_t frames, const bool busy[AUDIO_CHANNELS], const ReverbPreset& preset) {
    alignas(16) int16_t acc[kBlockFrames][8];
    int32_t speech[kBlockFrames];
    for (uint32_t done = 0; done < frames; done += kBlockFrames) {
        const uint32_t n = std::min(kBlockFrames, frames - done);
        std::memset(acc, 0, sizeof acc);
        std::fill(speech, speech + n, kNotMixed);
        for (int channel = 0; channel < AUDIO_CHANNELS; ++channel)
            if (busy[channel]) mixChannel<Six>(channel, acc, n, channel == 0 ? speech : nullptr);
        for (uint32_t f = 0; f < n; ++f, out += Six ? 12 : 4) {
            if (speech[f] != kNotMixed && speech[f] > g_mixer.envelope) g_mixer.envelope += 16;
            finishFrame<Six>(acc[f], preset, out);
        }
    }
}

// Channels to mix in this call: all but those idle with nothing queued.
void busyChannels(bool busy[AUDIO_CHANNELS]) {
    for (int i = 0; i < AUDIO_CHANNELS; ++i)
        busy[i] = g_mixer.ch[i].current.sound != kSilent || !g_mixer.ch[i].queueEmpty();
}

// ---- music stream ----------------------------------------------------------------------------

void streamHead(uint8_t* s, uint32_t count, bool wide, int shift) {
    std::memcpy(s, "AUD1", 4);
    put_u32le(s + 4, count);
    put_u32le(s + 8, 0x10000000);
    s[12] = static_cast<uint8_t>(std::clamp(shift, 0, 255));
    s[13] = s[14] = 0;
    s[15] = wide ? 1 : 0;
}

// Queues the next buffer pair on the stream channels (lock held).
void queuePair(const uint8_t* left, const uint8_t* right) {
    const uint8_t vol = static_cast<uint8_t>(g_mixer.streamVolume);
    for (int side = 0; side < 2; ++side) {
        Channel& c = g_mixer.ch[side == 0 ? kStreamLeft : kStreamRight];
        if (!c.queueFull())
            enqueue(c, Slot{side == 0 ? left : right, MixRegisters{0x10000, uint8_t(side ? 0xC0 : 0x40), vol, vol, 0}});
    }
}

StreamBuffer* nextPair() { return g_mixer.pairs[g_mixer.pairCounter++ % kStreamPairs]; }

}  // namespace

// ---- public calls ------------------------------------------------------------------------------

const uint8_t* audio_PanTable(int frameBytes) {
    return &(frameBytes == 12 ? panTables().six : panTables().stereo)[0][0];
}

void audio_ChannelGains(int channel, int32_t gains[8]) {
    checkChannel(channel);
    std::lock_guard<std::mutex> hold(g_mixer.lock);
    std::copy(g_mixer.ch[channel].gain, g_mixer.ch[channel].gain + 8, gains);
}

void audio_SetOutputChannels(int channels) {
    std::lock_guard<std::mutex> hold(g_mixer.lock);
    g_mixer.requestedChannels = channels == 6 ? 6 : 2;
}

int audio_FrameBytes() {
    std::lock_guard<std::mutex> hold(g_mixer.lock);
    return g_mixer.frameBytes;
}

void audio_SetOutputFormat() {
    int channels;
    {
        std::lock_guard<std::mutex> hold(g_mixer.lock);
        channels = g_mixer.requestedChannels;
        g_mixer.frameBytes = 2 * channels;
    }
    audio_DSoundStart(channels);
}

void audio_ResetMixState() {
    std::lock_guard<std::mutex> hold(g_mixer.lock);
    std::memset(g_mixer.bassSum, 0, sizeof g_mixer.bassSum);
    std::memset(g_mixer.bassRing, 0, sizeof g_mixer.bassRing);
    std::memset(g_mixer.delayRing, 0, sizeof g_mixer.delayRing);
    g_mixer.reverb = ReverbRing{};
    g_mixer.frameCounter = 0;
    g_mixer.envelope = 0;
    g_mixer.level1 = 0;
    g_mixer.level2 = 0;
    g_mixer.mixPeak = 0;
    g_mixer.mixLevel = 0;
}

void audio_MgrInit() {
    {
        std::lock_guard<std::mutex> hold(g_mixer.lock);  // waits for a mix in progress
        g_mixer.running = false;
    }
    audio_ParseReverb();
    audio_ResetMixState();
    {
        std::lock_guard<std::mutex> hold(g_mixer.lock);
        for (int i = AUDIO_CHANNELS - 1; i >= 0; --i) stopNow(i);
        // Silence current and nothing queued: the stops' queued silence would otherwise hold back
        // the first sound queued after the start by the length of the silent sound.
        for (int i = AUDIO_CHANNELS - 1; i >= 0; --i) {
            setCurrent(i, g_mixer.ch[i].loop);
            g_mixer.ch[i].readIdx = g_mixer.ch[i].writeIdx = 0;
        }
    }
    audio_SetOutputFormat();
    g_mixer.running = true;
}

ChannelHandle audio_PlayChannel(int channel, const Aud1Sound* sound, const MixRegisters& regs) {
    return playChecked(channel, sound, regs, false);
}

ChannelHandle audio_PlayChannelLooped(int channel, const Aud1Sound* sound, const MixRegisters& regs) {
    return playChecked(channel, sound, regs, true);
}

ChannelHandle audio_PickChannel(const Aud1Sound* sound, const MixRegisters& regs) {
    if (!sound) return 0;
    checkSound(sound);
    std::lock_guard<std::mutex> hold(g_mixer.lock);
    int chosen = AUDIO_CHANNELS - 1;
    int best = 1 << 30;
    for (int i = AUDIO_CHANNELS - 1; i >= kFirstAutoChannel; --i) {
        const Slot& cur = g_mixer.ch[i].current;
        const int vol = cur.regs.volume;
        const int same = vol - vol / 8;
        if (vol < best) {
            chosen = i, best = vol;
        } else if (cur.sound == bytesOf(sound) && same <= best) {
            chosen = i, best = same;
        }
    }
    return play(chosen, bytesOf(sound), regs, false);
}

void audio_StopChannelNow(int channel) {
    checkChannel(channel);
    std::lock_guard<std::mutex> hold(g_mixer.lock);
    stopNow(channel);
}

void audio_StopAllNow() {
    std::lock_guard<std::mutex> hold(g_mixer.lock);
    for (int i = AUDIO_CHANNELS - 1; i >= 0; --i) stopNow(i);
}

int audio_CheckHandle(ChannelHandle handle) {
    std::lock_guard<std::mutex> hold(g_mixer.lock);
    return handleChannel(handle);
}

ChannelHandle audio_UpdateChannel(ChannelHandle handle, const MixRegisters& regs) {
    std::lock_guard<std::mutex> hold(g_mixer.lock);
    const int channel = handleChannel(handle);
    if (channel < 0) return 0;
    Channel& c = g_mixer.ch[channel];
    if (c.loop.sound != kSilent) c.loop.regs = regs;
    c.current.regs = regs;
    computeGains(c);
    return handle;
}

ChannelHandle audio_StopHandle(ChannelHandle handle) {
    std::lock_guard<std::mutex> hold(g_mixer.lock);
    const int channel = handleChannel(handle);
    if (channel < 0) return 0;
    stopNow(channel);
    return handle;
}

bool audio_QueueSound(int channel, const Aud1Sound* sound, const MixRegisters& regs) {
    if (!sound) return false;
    checkSound(sound);
    checkChannel(channel);
    std::lock_guard<std::mutex> hold(g_mixer.lock);
    Channel& c = g_mixer.ch[channel];
    if (c.queueFull()) return false;
    enqueue(c, Slot{bytesOf(sound), regs});
    return true;
}

void audio_ForgetSounds(const Aud1Sound* const* sounds, int count) {
    if (!sounds || count <= 0) return;
    std::vector<const uint8_t*> gone;
    for (int i = 0; i < count; ++i)
        if (sounds[i]) gone.push_back(bytesOf(sounds[i]));
    std::sort(gone.begin(), gone.end());
    auto isGone = [&](const uint8_t* sound) { return std::binary_search(gone.begin(), gone.end(), sound); };
    std::lock_guard<std::mutex> hold(g_mixer.lock);
    for (int i = 0; i < AUDIO_CHANNELS; ++i) {
        Channel& c = g_mixer.ch[i];
        if (isGone(c.current.sound) || isGone(c.loop.sound)) {
            stopNow(i);
            continue;
        }
        uint32_t kept = c.readIdx;
        for (uint32_t at = c.readIdx; at != c.writeIdx; at = (at + 1) & (kQueueSlots - 1)) {
            if (isGone(c.queue[at].sound)) continue;
            c.queue[kept] = c.queue[at];
            kept = (kept + 1) & (kQueueSlots - 1);
        }
        c.writeIdx = kept;
    }
}

void audio_StreamAdpcm(const void* data, int32_t bytes, int frames) {
    if (!data || frames < 1 || frames > kStreamMaxFrames) return;
    const uint32_t blocks = static_cast<uint32_t>(frames + 28 + 1023) >> 10;
    if (bytes < 0 || static_cast<uint32_t>(bytes) < blocks * kAdpcmStereoBlock) return;
    std::lock_guard<std::mutex> hold(g_mixer.lock);
    StreamBuffer* pair = nextPair();
    uint8_t* out[2] = {pair[0].bytes + kAud1Head, pair[1].bytes + kAud1Head};
    const uint8_t* src = static_cast<const uint8_t*>(data);
    int n = 0;
    for (uint32_t b = 0; b < blocks; ++b, src += kAdpcmStereoBlock, n += kAdpcmBlockSamples) {
        ImaState st[2] = {{get_i16le(src), src[2]}, {get_i16le(src + 4), src[6]}};
        for (int side = 0; side < 2; ++side) put_i16le(out[side] + 2 * n, static_cast<int16_t>(st[side].sample));
        for (int group = 0; group < 127; ++group) {
            const uint8_t* codes = src + 8 + group * 8;
            for (int side = 0; side < 2; ++side)
                for (int i = 0; i < 4; ++i) {
                    const uint8_t byte = codes[side * 4 + i];
                    const int at = n + 1 + group * 8 + i * 2;
                    put_i16le(out[side] + 2 * at, audio_ImaDecode(&st[side], byte & 15));
                    put_i16le(out[side] + 2 * (at + 1), audio_ImaDecode(&st[side], byte >> 4));
                }
        }
    }
    for (int side = 0; side < 2; ++side) {
        std::memset(out[side] + 2 * n, 0, 3 * 2);
        streamHead(pair[side].bytes, static_cast<uint32_t>(frames), true, 0);
    }
    queuePair(pair[0].bytes, pair[1].bytes);
}

void audio_StreamPcm8(const void* data, int32_t bytes, int shiftLeft, int shiftRight) {
    const int frames = bytes / 2;
    if (!data || frames < 4 || frames > kStreamPcmMaxFrames) return;
    std::lock_guard<std::mutex> hold(g_mixer.lock);
    StreamBuffer* pair = nextPair();
    const uint8_t* src = static_cast<const uint8_t*>(data);
    for (int side = 0; side < 2; ++side) {
        uint8_t* out = pair[side].bytes + kAud1Head;
        for (int i = 0; i < frames; ++i) out[i] = static_cast<uint8_t>(src[2 * i + side] - 128);
        std::memset(out + frames, out[frames - 1], 4);
        streamHead(pair[side].bytes, static_cast<uint32_t>(frames), false, side == 0 ? shiftLeft : shiftRight);
    }
    queuePair(pair[0].bytes, pair[1].bytes);
}

void audio_StopStream() {
    std::lock_guard<std::mutex> hold(g_mixer.lock);
    stopNow(kStreamLeft);
    stopNow(kStreamRight);
}

int audio_StreamDepth() {
    std::lock_guard<std::mutex> hold(g_mixer.lock);
    const Channel& c = g_mixer.ch[kStreamLeft];
    return static_cast<int>((c.writeIdx - c.readIdx) & (kQueueSlots - 1));
}

void audio_SetStreamVolume(int volume) {
    std::lock_guard<std::mutex> hold(g_mixer.lock);
    g_mixer.streamVolume = std::clamp(volume, 0, 255);
}

uint32_t audio_Mix(void* dst, uint32_t bytes) {
    std::unique_lock<std::mutex> hold(g_mixer.lock, std::try_to_lock);
    if (!hold.owns_lock() || !g_mixer.running) return 0;
    bool busy[AUDIO_CHANNELS];
    busyChannels(busy);
    if (std::none_of(busy, busy + AUDIO_CHANNELS, [](bool b) { return b; })) {
        // Nothing plays: the tail of the reverb and the bass ring do not count as a level.
        g_mixer.mixPeak = 0;
        g_mixer.mixLevel.store(0, std::memory_order_relaxed);
    }
    const ReverbPreset preset = reverb_Preset(g_mixer.preset.load(std::memory_order_relaxed));
    const uint32_t frames = bytes / static_cast<uint32_t>(g_mixer.frameBytes);
    uint8_t* out = static_cast<uint8_t*>(dst);
    if (g_mixer.frameBytes == 12) mixFrames<true>(out, frames, busy, preset);
    else mixFrames<false>(out, frames, busy, preset);
    return frames * static_cast<uint32_t>(g_mixer.frameBytes);
}

void audio_SetReverbPreset(int preset) { g_mixer.preset.store(std::clamp(preset, 0, AUDIO_REVERB_PRESETS - 1)); }

int audio_SpeechLevel1() { return g_mixer.level1.load(std::memory_order_relaxed); }
int audio_SpeechLevel2() { return g_mixer.level2.load(std::memory_order_relaxed); }
int audio_MixLevel() { return g_mixer.mixLevel.load(std::memory_order_relaxed); }
