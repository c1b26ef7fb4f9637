// Reverb: a 4096-frame stereo feedback ring read at two taps with the sides crossed on every pass,
// set by one of 20 presets that "reverb.def" may redefine.
#pragma once

#include <cstdint>

struct ReverbPreset {
    int16_t tapGain[4] = {0x2000, 0x2000, 0x1000, 0x1800};  // tap A left, right, tap B left, right
    int32_t tapB = -2816;                                   // minus the tap's delay in frames
    int32_t tapA = -3960;
    int16_t send[4] = {0, 0, 0, 0};  // left, right, two unused
};

constexpr uint32_t kReverbRingFrames = 4096;

struct ReverbRing {
    int16_t frame[kReverbRingFrames][2] = {};
    // The pair the last frames wrote and how many in a row wrote it (up to the ring's length and
    // one more): at the ring's length every slot holds that pair. `fixed`: a frame with no input
    // read that full ring and wrote the same pair again through the tap gains `fixedGains`, so
    // every later frame with no input and those gains writes it too and adds it to the output
    // (another preset's gains may take the pair elsewhere: its first frame computes). The tail of
    // an echo ends in such a pair: zero, or a small negative one that the rounding of the tap gains
    // keeps. A fresh ring is zero and fixed.
    int16_t steady[2] = {0, 0};
    uint32_t steadyFrames = kReverbRingFrames + 1;
    bool fixed = true;
    int16_t fixedGains[4] = {};
};

// Sets the presets from "reverb.def" in the working folder over the built-in values. 0 on
// success or when there is no file; -1 (error message reported, all presets built in) when the
// file is bad.
int audio_ParseReverb();
// Parses a reverb definition text; on an error the message is written to `error` and -1 returned
// with `presets` unchanged.
int reverb_ParseText(const char* text, int32_t size, const char* fileName, ReverbPreset presets[20], char* error,
                     int errorCap);

// Preset `index` (0..19) as last parsed.
const ReverbPreset& reverb_Preset(int index);

// One output frame: input x (the delayed send word) at frame counter n; adds the ring's output
// to the front left and right words; the frame counter counts up by one a call. A fixed ring given
// no input (the send gains take x to zero) reads and writes nothing: it adds its steady pair, as the
// full computation would.
void reverb_Frame(ReverbRing& ring, const ReverbPreset& p, uint32_t n, int32_t x, int32_t* left, int32_t* right);
// Whether the ring's tail has settled for good (every slot the same pair, which it writes again).
bool reverb_IsSettled(const ReverbRing& ring);
