// Player ids and the status-report scrambler.
//
// A "PUBPCID" value is text of letters "A" to "P", two per byte, the first letter giving the low
// 4 bits. The bytes are the PCID followed by its CRC-32/MPEG-2 (4 bytes, little-endian), scrambled
// by the online service with one of the server's listing keys written as decimal text.
//
// None of this authenticates anyone: the service and every client know the scheme. A PCID that
// checks out is only a name to look up in the ban list.
#include "net/pcid.h"

#include <algorithm>
#include <cstring>

#include "engine/bytes.h"
#include "engine/util.h"
#include "net/scramble_local.h"

namespace {

// The constants the online service shares with us.
constexpr uint32_t kPcidKeyAddend = 0x5B;
constexpr uint32_t kPcidNoKey = 0xA7;
constexpr uint32_t kPcidMultiplier = 0x6D;
constexpr uint32_t kReportKeyAddend = 0x2F1;
constexpr uint32_t kReportNoKey = 0x4C1D;
constexpr uint32_t kReportMultiplier = 0x9E35;

constexpr int32_t kPcidMaxBytes = 64;

struct PcidPasses {
    uint8_t genStart, rampStart, rampStep;
    bool reverse;
};

PcidPasses pcidPasses(const char* key) {
    uint8_t b = static_cast<uint8_t>(scr_KeySum(key, kPcidKeyAddend, kPcidNoKey));
    return PcidPasses{static_cast<uint8_t>(b * 5 + 11), static_cast<uint8_t>(b * 7 + 13),
                      static_cast<uint8_t>(b * 3 + 7), (b & 1) == 0};
}

int32_t nibble(char letter) { return letter >= 'A' && letter <= 'P' ? letter - 'A' : -1; }

}  // namespace

int32_t pcid_DecodeNibbles(const char* letters, uint8_t* output, int32_t capacity) {
    if (!letters || !output || capacity < 0) return -1;
    size_t len = std::strlen(letters);
    if (len % 2 != 0 || len / 2 > static_cast<size_t>(capacity)) return -1;
    for (size_t i = 0; i < len; i += 2) {
        int32_t lo = nibble(letters[i]), hi = nibble(letters[i + 1]);
        if (lo < 0 || hi < 0) return -1;
        output[i / 2] = static_cast<uint8_t>(lo | (hi << 4));
    }
    return static_cast<int32_t>(len / 2);
}

void pcid_Unscramble(uint8_t* bytes, int32_t length, const char* key) {
    if (!bytes || length <= 0) return;
    PcidPasses p = pcidPasses(key);
    uint8_t c = p.genStart;
    for (int32_t i = 0; i < length; ++i) {
        c = static_cast<uint8_t>(c * kPcidMultiplier + 1);
        bytes[i] = static_cast<uint8_t>(bytes[i] - c);
    }
    c = p.rampStart;
    for (int32_t i = 0; i < length; ++i) {
        bytes[i] = static_cast<uint8_t>(bytes[i] - (c + i));
        c = static_cast<uint8_t>(c + p.rampStep);
    }
    if (p.reverse) std::reverse(bytes, bytes + length);
    int32_t n = key ? static_cast<int32_t>(std::strlen(key)) : 0;
    for (int32_t i = 0; n > 0 && i < length; ++i) bytes[i] = static_cast<uint8_t>(bytes[i] - key[i % n]);
}

void pcid_Scramble(uint8_t* bytes, int32_t length, const char* key) {
    if (!bytes || length <= 0) return;
    PcidPasses p = pcidPasses(key);
    int32_t n = key ? static_cast<int32_t>(std::strlen(key)) : 0;
    for (int32_t i = 0; n > 0 && i < length; ++i) bytes[i] = static_cast<uint8_t>(bytes[i] + key[i % n]);
    if (p.reverse) std::reverse(bytes, bytes + length);
    uint8_t c = p.rampStart;
    for (int32_t i = 0; i < length; ++i) {
        bytes[i] = static_cast<uint8_t>(bytes[i] + (c + i));
        c = static_cast<uint8_t>(c + p.rampStep);
    }
    c = p.genStart;
    for (int32_t i = 0; i < length; ++i) {
        c = static_cast<uint8_t>(c * kPcidMultiplier + 1);
        bytes[i] = static_cast<uint8_t>(bytes[i] + c);
    }
}

uint32_t pcid_Crc32(const uint8_t* bytes, int32_t count) { return bytes && count >= 1 ? util_Crc32(bytes, count) : 0; }

int32_t pcid_Verify(const char* pubpcid, const int32_t* keys, int32_t keyCount, char* pcid, int32_t capacity) {
    if (!pcid || capacity <= 0) return -1;
    pcid[0] = '\0';
    uint8_t bytes[kPcidMaxBytes];
    int32_t n = pcid_DecodeNibbles(pubpcid, bytes, kPcidMaxBytes);
    if (n <= 4 || !keys) return -1;
    for (int32_t k = 0; k < keyCount; ++k) {
        char keyText[16];
        str_Format(keyText, sizeof keyText, "%ld", static_cast<long>(keys[k]));
        uint8_t copy[kPcidMaxBytes];
        std::memcpy(copy, bytes, static_cast<size_t>(n));
        pcid_Unscramble(copy, n, keyText);
        if (get_u32le(copy + n - 4) != pcid_Crc32(copy, n - 4)) continue;
        int32_t len = std::min({n - 4, kPcidMaxChars, capacity - 1});
        std::memcpy(pcid, copy, static_cast<size_t>(len));
        pcid[len] = '\0';
        return 0;
    }
    return -1;
}

uint8_t* msg_ScrambleReport(uint8_t* bytes, int32_t length, const char* key) {
    if (!bytes || length <= 0) return bytes;
    Scr16 st = scr16_Start(scr_KeySum(key, kReportKeyAddend, kReportNoKey) & 0xFFFF, kReportMultiplier);
    scr16_Add(bytes, length, key, st, (st.s & 1) != 0);
    return bytes + length;
}

void msg_UnscrambleReport(uint8_t* bytes, int32_t length, const char* key) {
    if (!bytes || length <= 0) return;
    Scr16 st = scr16_Start(scr_KeySum(key, kReportKeyAddend, kReportNoKey) & 0xFFFF, kReportMultiplier);
    scr16_Subtract(bytes, length, key, st, (st.s & 1) != 0);
}
