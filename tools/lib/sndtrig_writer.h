// Writer of sound trigger banks, both forms, for the tests and the sample data.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace fixtures {

using Bytes = std::vector<uint8_t>;

struct SndTrigSoundSpec {
    std::string name;
    uint8_t id = 0;
    std::string path;  // newer form: the WAV file
    Bytes image;       // older form: the sound file image stored in the bank
};

struct SndTrigMemberSpec {
    uint32_t sound = 0;
    int32_t pitchBase = 0x10000;
    int32_t pitchRange = 0;
    int32_t volume = 255;
    int32_t cap = 255;
};

struct SndTrigLayerSpec {
    uint32_t flags = 0x06;
    uint16_t sequence = 0;
    uint16_t range = 0;
    uint16_t inner = 0;
    std::vector<SndTrigMemberSpec> members;
};

struct SndTrigSetSpec {
    std::string name;
    int32_t pitchBase = 0x10000;
    int32_t pitchRange = 0;
    int32_t range = 0;
    uint32_t flags = 0;
    std::vector<SndTrigLayerSpec> layers;
};

struct SndTrigBankSpec {
    bool newer = true;
    std::vector<SndTrigSoundSpec> sounds;
    uint32_t triggers = 0;
    std::vector<SndTrigSetSpec> sets;
};

// Header (24 bytes), sounds, triggers, sets header, sets, layers, members, then the path table
// (newer form) or the sound images (older form).
Bytes sndtrigBank(const SndTrigBankSpec& layout);

// Offsets inside a bank made by sndtrigBank, for tests that damage one field.
constexpr uint32_t kSndTrigHeader = 24;
uint32_t sndtrigSetsHeaderAt(const SndTrigBankSpec& layout);

}  // namespace fixtures
