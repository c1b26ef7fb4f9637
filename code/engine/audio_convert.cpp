// Sound file conversion into the mixer's sound format.
//
// "AUD1" sound, the form every channel plays (little-endian):
//   0  4  tag "AUD1"
//   4  4  sample count
//   8  4  step: source rate * 2^29 / 44100, rounded ((rate * 2^29 + 22050) / 44100)
//  12  1  attenuation shift of the channel gains (converters write 0)
//  13  1  0
//  14  1  left as found
//  15  1  sample width: 0 signed 8-bit, otherwise signed 16-bit
//  16     count mono samples (16-bit little-endian), then a guard of four samples (a copy of the
//         first four) that the mixer's interpolation taps may read past the end
// "SAMP": the same head with unsigned 8-bit samples.
// "RIFF"/"WAVE": chunks walked from offset 12 (at most 12): "RIFF" and "LIST" heads are entered
// (12 bytes), "fmt " (format tag 2, channels 2, rate 4, bytes/s 4, block align 2, bits 2) and
// "fact" (sample count 4) are remembered, the first "data" of non-zero size is converted, other
// chunks of at most 2048 bytes are stepped over. 8- and 16-bit PCM keep the first channel;
// 4-bit is mono IMA ADPCM in blocks of 512 bytes (first sample 2, step index 1, reserved 1, then
// 508 bytes of codes, low nibble first) with the sample count from "fact".
#include <algorithm>
#include <cstring>

#include "engine/audio.h"
#include "engine/audio_local.h"
#include "engine/bytes.h"
#include "engine/file.h"
#include "engine/mem.h"

uint32_t aud1_Count(const uint8_t* s) { return get_u32le(s + 4); }
uint32_t aud1_Step(const uint8_t* s) { return get_u32le(s + 8); }
int aud1_Shift(const uint8_t* s) { return s[12]; }
bool aud1_Wide(const uint8_t* s) { return s[15] != 0; }
bool aud1_IsSound(const void* s) { return s && std::memcmp(s, "AUD1", 4) == 0; }

static const int16_t kImaStep[89] = {
    7,    8,     9,     10,    11,    12,    13,    14,    16,    17,    19,    21,    23,    25,   28,
    31,   34,    37,    41,    45,    50,    55,    60,    66,    73,    80,    88,    97,    107,  118,
    130,  143,   157,   173,   190,   209,   230,   253,   279,   307,   337,   371,   408,   449,  494,
    544,  598,   658,   724,   796,   876,   963,   1060,  1166,  1282,  1411,  1552,  1707,  1878, 2066,
    2272, 2499,  2749,  3024,  3327,  3660,  4026,  4428,  4871,  5358,  5894,  6484,  7132,  7845, 8630,
    9493, 10442, 11487, 12635, 13899, 15289, 16818, 18500, 20350, 22385, 24623, 27086, 29794, 32767};
static const int8_t kImaIndex[8] = {-1, -1, -1, -1, 2, 4, 6, 8};

int16_t audio_ImaDecode(ImaState* st, unsigned code) {
    const int32_t step = kImaStep[std::clamp(st->index, 0, 88)];
    int32_t diff = step >> 3;
    if (code & 4) diff += step;
    if (code & 2) diff += step >> 1;
    if (code & 1) diff += step >> 2;
    st->sample = std::clamp(st->sample + ((code & 8) ? -diff : diff), -32768, 32767);
    st->index = std::clamp(st->index + kImaIndex[code & 7], 0, 88);
    return static_cast<int16_t>(st->sample);
}

namespace {

constexpr uint32_t kAdpcmBlock = 512;
constexpr uint32_t kMaxChunks = 12;
constexpr uint32_t kMaxSkippedChunk = 2048;

uint32_t guardBytes(bool wide) { return wide ? 8 : 4; }
size_t soundBytes(size_t count, bool wide) { return kAud1Head + count * (wide ? 2 : 1) + guardBytes(wide); }

bool stepFromRate(uint32_t rate, uint32_t* step) {
    uint64_t s = ((static_cast<uint64_t>(rate) << 29) + 22050) / 44100;
    if (rate == 0 || s > 0xFFFFFFFFu) return false;
    *step = static_cast<uint32_t>(s);
    return true;
}

// Head fields every converter writes; byte 14 is left as found.
void writeHead(uint8_t* s, uint32_t count, uint32_t step, bool wide) {
    std::memcpy(s, "AUD1", 4);
    put_u32le(s + 4, count);
    put_u32le(s + 8, step);
    s[12] = 0;
    s[13] = 0;
    s[15] = wide ? 1 : 0;
}

// The four samples after the data repeat the first four (cyclically for shorter sounds).
void writeGuard(uint8_t* s) {
    const uint32_t count = aud1_Count(s);
    const bool wide = aud1_Wide(s);
    const size_t width = wide ? 2 : 1;
    uint8_t* data = s + kAud1Head;
    for (uint32_t i = 0; i < 4; ++i) {
        uint8_t* g = data + (count + i) * width;
        if (count == 0) std::memset(g, 0, width);
        else std::memcpy(g, data + (i % count) * width, width);
    }
}

// The image grown to `need` bytes when it is shorter; null (image freed) when memory runs out.
uint8_t* ensureRoom(uint8_t* img, size_t have, size_t need) {
    if (need <= have) return img;
    uint8_t* grown = static_cast<uint8_t*>(mem_Realloc(img, need));
    if (!grown) mem_Free(img);
    return grown;
}

struct WavChunks {
    const uint8_t* fmt = nullptr;
    const uint8_t* fact = nullptr;
    size_t dataOffset = 0;
    uint32_t dataSize = 0;
};

// Walks the chunks up to the first non-empty "data"; false when the file is not one we read.
bool walkWav(const uint8_t* img, size_t size, WavChunks* wav) {
    if (size < 12 || std::memcmp(img + 8, "WAVE", 4) != 0) return false;
    size_t off = 12;
    for (uint32_t n = 0; n < kMaxChunks; ++n) {
        if (off > size || size - off < 8) return false;  // a list head may have stepped past the end
        const uint8_t* c = img + off;
        const uint32_t csize = get_u32le(c + 4);
        const size_t body = size - off - 8;
        if (std::memcmp(c, "RIFF", 4) == 0 || std::memcmp(c, "LIST", 4) == 0) {
            off += 12;
            continue;
        }
        if (std::memcmp(c, "data", 4) == 0 && csize != 0) {
            if (!wav->fmt || csize > body) return false;
            wav->dataOffset = off + 8;
            wav->dataSize = csize;
            return true;
        }
        if (csize > kMaxSkippedChunk || csize > body) return false;
        if (std::memcmp(c, "fmt ", 4) == 0) {
            if (wav->fmt || csize < 16) return false;
            wav->fmt = c + 8;
        } else if (std::memcmp(c, "fact", 4) == 0) {
            wav->fact = csize >= 4 ? c + 8 : nullptr;
        }
        off += 8 + csize;
    }
    return false;
}

// 8- or 16-bit PCM converted in place over the image (the samples move down to offset 16).
uint8_t* convertPcm(uint8_t* img, size_t size, const WavChunks& wav, uint32_t step, bool mono, bool wide) {
    const size_t width = wide ? 2 : 1;
    const size_t stride = mono ? width : 2 * width;
    const uint32_t count = static_cast<uint32_t>(wav.dataSize / stride);
    const uint8_t* src = img + wav.dataOffset;
    uint8_t* dst = img + kAud1Head;
    for (uint32_t i = 0; i < count; ++i, src += stride, dst += width) {
        if (wide) {
            dst[0] = src[0];
            dst[1] = src[1];
        } else {
            dst[0] = static_cast<uint8_t>(src[0] - 128);
        }
    }
    img = ensureRoom(img, size, soundBytes(count, wide));
    if (!img) return nullptr;
    writeHead(img, count, step, wide);
    writeGuard(img);
    return img;
}

// Samples that `bytes` of mono ADPCM blocks hold (a short last block counts its whole codes).
uint64_t adpcmCapacity(uint32_t bytes) {
    uint64_t n = static_cast<uint64_t>(bytes / kAdpcmBlock) * kAdpcmBlockSamples;
    uint32_t rest = bytes % kAdpcmBlock;
    if (rest >= 4) n += 1 + static_cast<uint64_t>(rest - 4) * 2;
    return n;
}

// Mono IMA ADPCM into a new 16-bit sound; the image is freed either way. The block's name is a
// fixed text: heap blocks keep a pointer to their name, and a caller's path may not live as long.
uint8_t* convertAdpcm(uint8_t* img, const WavChunks& wav, uint32_t step, uint32_t count) {
    uint8_t* s = static_cast<uint8_t*>(mem_AllocNamed(soundBytes(count, true), 0, 0, "AudioWav"));
    if (s) {
        const uint8_t* data = img + wav.dataOffset;
        uint8_t* out = s + kAud1Head;
        uint32_t n = 0;
        for (uint32_t block = 0; n < count; block += kAdpcmBlock) {
            const uint8_t* b = data + block;
            const uint32_t avail = std::min(kAdpcmBlock, wav.dataSize - block);
            ImaState st{get_i16le(b), b[2]};
            put_i16le(out + 2 * n++, static_cast<int16_t>(st.sample));
            for (uint32_t i = 4; i < avail && n < count; ++i) {
                put_i16le(out + 2 * n++, audio_ImaDecode(&st, b[i] & 15));
                if (n < count) put_i16le(out + 2 * n++, audio_ImaDecode(&st, b[i] >> 4));
            }
        }
        s[14] = 0;
        writeHead(s, count, step, true);
        writeGuard(s);
    }
    mem_Free(img);
    return s;
}

// The converted sound, or null when the image is not one we read (`*known` false) or memory ran out.
uint8_t* convertWav(uint8_t* img, size_t size, bool* known) {
    WavChunks wav;
    uint32_t step = 0;
    *known = walkWav(img, size, &wav) && stepFromRate(get_u32le(wav.fmt + 4), &step);
    if (!*known) return nullptr;
    const bool mono = get_u16le(wav.fmt + 2) == 1;
    switch (get_u16le(wav.fmt + 14)) {
    case 8: return convertPcm(img, size, wav, step, mono, false);
    case 16: return convertPcm(img, size, wav, step, mono, true);
    case 4: {
        const uint32_t count = wav.fact ? get_u32le(wav.fact) : 0;
        *known = mono && wav.fact && count <= adpcmCapacity(wav.dataSize);
        return *known ? convertAdpcm(img, wav, step, count) : nullptr;
    }
    default: *known = false; return nullptr;
    }
}

// "SAMP": unsigned 8-bit samples made signed in place, with a guard appended.
uint8_t* convertSamp(uint8_t* img, size_t size, bool* known) {
    const uint32_t count = aud1_Count(img);
    *known = count <= size - kAud1Head;
    if (!*known) return nullptr;
    for (uint32_t i = 0; i < count; ++i) img[kAud1Head + i] = static_cast<uint8_t>(img[kAud1Head + i] - 128);
    img = ensureRoom(img, size, soundBytes(count, false));
    if (!img) return nullptr;
    std::memcpy(img, "AUD1", 4);
    img[13] = 0;
    img[15] = 0;
    writeGuard(img);
    return img;
}

// The image as a sound by its first four bytes; `*known` false when it is none we read.
uint8_t* convertImage(uint8_t* img, size_t size, bool* known) {
    *known = size >= kAud1Head;
    if (!*known) return nullptr;
    if (std::memcmp(img, "AUD1", 4) == 0) {
        *known = soundBytes(aud1_Count(img), aud1_Wide(img)) <= size;
        return *known ? img : nullptr;
    }
    if (std::memcmp(img, "SAMP", 4) == 0) return convertSamp(img, size, known);
    if (std::memcmp(img, "RIFF", 4) == 0) return convertWav(img, size, known);
    *known = false;
    return nullptr;
}

}  // namespace

Aud1Sound* audio_ConvertSoundImage(void* image, int32_t size, const char* name) {
    if (!image) return nullptr;
    if (!name) name = "";
    uint8_t* img = static_cast<uint8_t*>(image);
    bool known = false;
    uint8_t* sound = convertImage(img, size > 0 ? static_cast<size_t>(size) : 0, &known);
    if (!known) {
        mem_Free(img);
        char text[300];
        str_Format(text, sizeof text, "AUDIOMGR: Unknown Sound File %s", name);
        audio_ReportError(text);
    }
    return reinterpret_cast<Aud1Sound*>(sound);
}

Aud1Sound* audio_LoadWav(const char* path) {
    const int32_t size = file_FileSizeEx(path);
    if (size < 0) return nullptr;
    void* image = mem_AllocNamed(static_cast<size_t>(size), 0, 0, "AudioWav");
    if (!image) return nullptr;
    if (file_RawLoaderEx(path, image) != size) {
        mem_Free(image);
        return nullptr;
    }
    return audio_ConvertSoundImage(image, size, path);
}
