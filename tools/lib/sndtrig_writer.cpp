/*
 * Lays out a sound trigger bank as one byte buffer, turning nested specs into fixed-size records
 * joined by file offsets. The sizes of the records are summed first, which fixes where each block
 * starts, and the buffer is allocated up to the end of the members. Sets, layers and members are
 * then filled in one nested pass with two running offsets. Sounds come last, because their paths
 * or images are appended behind the records and make the buffer grow.
 */
#include "sndtrig_writer.h"

#include <cstring>

#include "engine/bytes.h"
#include "fixed_field.h"

namespace fixtures {

namespace {

// Record sizes in bytes, used both to place the blocks and to step through them. A new field must
// fit inside its size or the size must change here.
constexpr uint32_t kSound = 52;
constexpr uint32_t kTrigger = 12;
constexpr uint32_t kSetsHeader = 12;
constexpr uint32_t kSet = 80;
constexpr uint32_t kLayer = 48;
constexpr uint32_t kMember = 28;
constexpr uint32_t kPath = 256;

}  // namespace

// Two sounds and one trigger give 24 + 2 * 52 + 12 = 140.
uint32_t sndtrigSetsHeaderAt(const SndTrigBankSpec& layout) {
    return kSndTrigHeader + kSound * uint32_t(layout.sounds.size()) + kTrigger * layout.triggers;
}

// Example with no sounds or triggers and one set of one layer with one member: sets header at 24,
// set at 36, layer at 116, member at 164, tail at 192. The trigger records are reserved but left
// zero.
Bytes sndtrigBank(const SndTrigBankSpec& layout) {
    const uint32_t setsHeader = sndtrigSetsHeaderAt(layout);
    const uint32_t sets = setsHeader + kSetsHeader;
    uint32_t layers = sets + kSet * uint32_t(layout.sets.size());
    uint32_t members = layers;
    for (const auto& s : layout.sets) members += kLayer * uint32_t(s.layers.size());
    uint32_t tail = members;
    for (const auto& s : layout.sets)
        for (const auto& l : s.layers) tail += kMember * uint32_t(l.members.size());

    Bytes out(tail);
    uint8_t* b = out.data();
    put_u32le(b, kSndTrigHeader);
    std::memcpy(b + 4, layout.newer ? "1FWL" : "OLD0", 4);
    put_u32le(b + 8, uint32_t(layout.sounds.size()));
    put_u32le(b + 12, layout.triggers);
    // An offset of 0 marks a bank without sets, though the 12 bytes of the sets header stay
    // reserved.
    put_u32le(b + 16, layout.sets.empty() ? 0 : setsHeader);
    put_u32le(b + 20, layout.newer ? tail : 0);
    if (!layout.sets.empty()) {
        put_u32le(b + setsHeader, kSetsHeader);
        put_u32le(b + setsHeader + 4, uint32_t(layout.sets.size()));
        put_u32le(b + setsHeader + 8, sets);
    }
    for (size_t i = 0; i < layout.sets.size(); ++i) {
        const SndTrigSetSpec& s = layout.sets[i];
        uint8_t* r = b + sets + kSet * i;
        putFixedField(r + 4, "sound set name", s.name, 23);
        // The eight layer offsets fill bytes 40 to 71 of the set; a ninth would run into the range
        // at 72.
        checkCountFits("sound set \"" + s.name + "\" layers", s.layers.size(), 8);
        put_i32le(r + 28, s.pitchBase);
        put_i32le(r + 32, s.pitchRange);
        put_u32le(r + 36, uint32_t(s.layers.size()));
        put_i32le(r + 72, s.range);
        put_u32le(r + 76, s.flags);
        for (size_t j = 0; j < s.layers.size(); ++j) {
            const SndTrigLayerSpec& l = s.layers[j];
            // Eight member offsets from byte 16 end exactly at the layer's 48 bytes.
            checkCountFits("sound set \"" + s.name + "\" layer members", l.members.size(), 8);
            put_u32le(r + 40 + 4 * j, layers);
            uint8_t* lr = b + layers;
            layers += kLayer;
            put_u16le(lr, uint16_t(l.members.size()));
            put_u16le(lr + 2, l.sequence);
            put_u16le(lr + 4, l.range);
            put_u16le(lr + 6, l.inner);
            put_u32le(lr + 8, l.flags);
            for (size_t k = 0; k < l.members.size(); ++k) {
                const SndTrigMemberSpec& mb = l.members[k];
                put_u32le(lr + 16 + 4 * k, members);
                uint8_t* mr = b + members;
                members += kMember;
                put_u32le(mr, mb.sound);
                put_i32le(mr + 4, mb.pitchBase);
                put_i32le(mr + 8, mb.pitchRange);
                put_i32le(mr + 12, mb.volume);
                put_i32le(mr + 16, mb.cap);
            }
        }
    }
    for (size_t i = 0; i < layout.sounds.size(); ++i) {
        const SndTrigSoundSpec& s = layout.sounds[i];
        // The resize or insert below can move the buffer, so the record is addressed afresh from
        // out.data() here and again after growth. Neither b nor r may be used past that point.
        uint8_t* r = out.data() + kSndTrigHeader + kSound * i;
        putFixedField(r, "sound name", s.name, 23);
        r[33] = s.id;
        if (layout.newer) {
            const size_t at = out.size();
            out.resize(at + kPath);
            putFixedField(out.data() + at, "sound path", s.path, kPath - 1);
        } else {
            // The image offset is the buffer's size before the image is appended, so both fields
            // must be written ahead of the insert.
            put_u32le(out.data() + kSndTrigHeader + kSound * i + 24, uint32_t(out.size()));
            put_u32le(out.data() + kSndTrigHeader + kSound * i + 28, uint32_t(s.image.size()));
            out.insert(out.end(), s.image.begin(), s.image.end());
        }
    }
    return out;
}

}  // namespace fixtures
