/*
 * Builds music banks and music scripts as bytes in memory, and with them a small bank and script
 * for the menu. A bank is a head, a table of records and the segments' data. ScriptCode gathers
 * opcodes and operands; a jump or call leaves a zero operand and a note in fixups_, because its
 * label may come later. scriptFile looks the labels up, has blockBytes write each block with the
 * values filled in, and appends the import names.
 */
#include "music_writer.h"

#include <cstring>

#include "engine/bytes.h"
#include "fixed_field.h"
#include "wav_writer.h"

namespace fixtures {

namespace {

constexpr uint32_t kSbfHead = 24;
constexpr uint32_t kSbfRecord = 32;
constexpr uint32_t kScriptHead = 28;

void appendScriptU32(Bytes& b, uint32_t v) {
    const size_t at = b.size();
    b.resize(at + 4);
    put_u32le(b.data() + at, v);
}

void patchU32(Bytes& b, size_t at, uint32_t v) { put_u32le(b.data() + at, v); }

}  // namespace

Bytes sbfBank(uint32_t format, const std::vector<SbfSegmentSpec>& segments) {
    Bytes out(kSbfHead + kSbfRecord * segments.size());
    std::memcpy(out.data(), "SBF0", 4);
    put_u32le(out.data() + 8, format);
    put_u32le(out.data() + 16, kSbfHead);
    put_u32le(out.data() + 20, static_cast<uint32_t>(segments.size()));
    for (size_t i = 0; i < segments.size(); ++i) {
        // Must be used before the insert below, which may move the buffer and leave r pointing at
        // freed memory. The current size is the segment's offset: with two segments of 100 bytes
        // the table ends at 24 + 64 = 88, so they start at 88 and 188.
        uint8_t* r = out.data() + kSbfHead + kSbfRecord * i;
        put_u32le(r + 16, static_cast<uint32_t>(out.size()));
        put_u32le(r + 20, static_cast<uint32_t>(segments[i].data.size()));
        put_u32le(r + 24, static_cast<uint32_t>(segments[i].chunkSize));
        put_u32le(r + 28, static_cast<uint32_t>(segments[i].frames));
        out.insert(out.end(), segments[i].data.begin(), segments[i].data.end());
    }
    return out;
}

Bytes sbfPcm8Chunk(const std::vector<uint8_t>& stereo, uint8_t shiftLeft, uint8_t shiftRight) {
    Bytes out;
    appendScriptU32(out, static_cast<uint32_t>(stereo.size()));
    // The left shift is in the low byte and the right in the next: 1 and 2 give 0x0201.
    appendScriptU32(out, uint32_t(shiftLeft) | uint32_t(shiftRight) << 8);
    out.insert(out.end(), stereo.begin(), stereo.end());
    return out;
}

ScriptCode& ScriptCode::u8(uint8_t v) {
    code_.push_back(v);
    return *this;
}

ScriptCode& ScriptCode::u16(uint16_t v) { return u8(uint8_t(v)).u8(uint8_t(v >> 8)); }

ScriptCode& ScriptCode::u32(uint32_t v) {
    appendScriptU32(code_, v);
    return *this;
}

ScriptCode& ScriptCode::push(int32_t v) { return op(2).u32(static_cast<uint32_t>(v)); }

ScriptCode& ScriptCode::label(const std::string& name) {
    labels_.emplace_back(name, static_cast<uint32_t>(code_.size()));
    return *this;
}

ScriptCode& ScriptCode::jump(uint8_t opcode, const std::string& target) {
    op(opcode);
    // The operand starts here, after the opcode. A jump's target counts from the start of the
    // code, while a call's counts from the start of the block.
    fixups_.push_back({code_.size(), target, false});
    return u32(0);
}

ScriptCode& ScriptCode::call(const std::string& target) {
    op(52);
    fixups_.push_back({code_.size(), target, true});
    return u32(0);
}

// If a name was given twice, the first label wins; -1 means unknown.
int32_t ScriptCode::at(const std::string& name) const {
    for (const auto& [n, off] : labels_)
        if (n == name) return static_cast<int32_t>(off);
    return -1;
}

// Must agree with blockBytes, which writes the head, the states, the pointers and then the code.
uint32_t scriptCodeBase(const ScriptBlockSpec& block) {
    return kScriptBlockHead + 4 * static_cast<uint32_t>(block.states.size() + block.pointers.size());
}

namespace {

// Offset of a label from the block start; 0 for "" or an unknown label.
uint32_t blockOffset(const ScriptBlockSpec& block, const std::string& label) {
    const int32_t at = label.empty() ? -1 : block.code.at(label);
    return at < 0 ? 0 : scriptCodeBase(block) + static_cast<uint32_t>(at);
}

Bytes blockBytes(const ScriptBlockSpec& b, const std::vector<std::pair<size_t, uint32_t>>& patches) {
    const uint32_t base = scriptCodeBase(b);
    Bytes out(kScriptBlockHead);
    putFixedField(out.data() + 8, "music script block name", b.name, 15);
    put_i32le(out.data() + 24, b.varBytes);
    put_i32le(out.data() + 28, b.localBytes);
    put_u32le(out.data() + 32, base);
    put_u32le(out.data() + 36, b.states.empty() ? 0 : kScriptBlockHead);
    put_u32le(out.data() + 40, static_cast<uint32_t>(b.states.size()));
    put_i32le(out.data() + 44, b.startState);
    put_u32le(out.data() + 48, b.pointers.empty() ? 0 : kScriptBlockHead + 4 * uint32_t(b.states.size()));
    put_u32le(out.data() + 52, static_cast<uint32_t>(b.pointers.size()));
    put_u32le(out.data() + 60, b.paramOffset);
    put_u32le(out.data() + 64, blockOffset(b, b.eventLabel));
    for (const std::string& s : b.states) appendScriptU32(out, blockOffset(b, s));
    for (uint32_t ptr : b.pointers) appendScriptU32(out, ptr);
    Bytes code = b.code.bytes();
    for (const auto& [at, value] : patches) put_u32le(code.data() + at, value);
    out.insert(out.end(), code.begin(), code.end());
    return out;
}

}  // namespace

Bytes scriptFile(const ScriptFileSpec& layout) {
    Bytes out(kScriptHead);
    std::memcpy(out.data(), "SCR0", 4);
    patchU32(out, 8, static_cast<uint32_t>(layout.blocks.size()));
    patchU32(out, 12, kScriptHead);
    // Room for the offset table is made before the blocks; each entry is filled in once its
    // block's place is known.
    out.resize(kScriptHead + 4 * layout.blocks.size());
    for (size_t i = 0; i < layout.blocks.size(); ++i) {
        const ScriptBlockSpec& b = layout.blocks[i];
        std::vector<std::pair<size_t, uint32_t>> patches;
        for (const auto& f : b.code.fixups_) {
            const int32_t at = b.code.at(f.label);
            // For a label at 10 in a block with one state and no pointers, a jump gets 10 and a
            // call gets kScriptBlockHead + 4 + 10. An unknown label gives 0.
            const uint32_t target = at < 0 ? 0 : static_cast<uint32_t>(at) + (f.fromBlock ? scriptCodeBase(b) : 0);
            patches.emplace_back(f.at, target);
        }
        patchU32(out, kScriptHead + 4 * i, static_cast<uint32_t>(out.size()));
        const Bytes block = blockBytes(b, patches);
        out.insert(out.end(), block.begin(), block.end());
    }
    patchU32(out, 16, static_cast<uint32_t>(layout.imports.size()));
    patchU32(out, 20, static_cast<uint32_t>(out.size()));
    for (const std::string& name : layout.imports) {
        // The length counts itself and the ending zero, so "GGRnd" gives 7. It is one byte, which
        // holds for names of up to 253 characters.
        out.push_back(static_cast<uint8_t>(name.size() + 2));
        out.insert(out.end(), name.begin(), name.end());
        out.push_back(0);
    }
    patchU32(out, 24, static_cast<uint32_t>(out.size()));
    out.resize(out.size() + 4 * layout.imports.size());
    return out;
}

}  // namespace fixtures

namespace fixtures {

namespace {

constexpr int32_t kMenuChunkFrames = 4068;
constexpr int32_t kMenuChunks = 4;

// Four chunks of a square tone, each chunk four whole stereo ADPCM blocks.
Bytes toneSegment(int period) {
    Bytes out;
    for (int chunk = 0; chunk < kMenuChunks; ++chunk) {
        std::vector<int16_t> samples(kMenuChunkFrames);
        // Each level lasts period samples, so 100 makes a wave of 200. The count restarts with
        // each chunk, so the chunks of a segment hold the same samples.
        for (size_t i = 0; i < samples.size(); ++i) samples[i] = (i / size_t(period)) % 2 ? 3000 : -3000;
        const Bytes blocks = imaEncodeStereo(samples, samples);
        out.insert(out.end(), blocks.begin(), blocks.end());
    }
    return out;
}

}  // namespace

Bytes menuMusicBank() {
    std::vector<SbfSegmentSpec> segments;
    for (int period : {100, 50, 25}) {
        Bytes data = toneSegment(period);
        // Worked out before data is moved from below. The chunks are of equal size, so the
        // division is exact.
        const int32_t chunk = static_cast<int32_t>(data.size() / kMenuChunks);
        segments.push_back(SbfSegmentSpec{std::move(data), chunk, kMenuChunks * kMenuChunkFrames});
    }
    return sbfBank(2, segments);
}

Bytes menuMusicScript() {
    // The values follow the order of the import names given to scriptFile below, so the two lists
    // must change together.
    enum : uint8_t { kRandom, kFade, kSetVolume };
    ScriptCode c;
    // "calm" is not yet defined here, which the fixups allow. "loop" lies at offset 0, so both
    // jumps back to it store 0.
    c.label("loop").op(3).u8(0).jump(49, "calm");
    c.push(255).op(64).u8(kSetVolume).op(15).op(62).u8(2).jump(48, "loop");
    c.label("calm").push(160).push(255).op(64).u8(kRandom).op(64).u8(kFade).op(15);
    c.push(0).push(1).op(64).u8(kRandom).op(8).u8(4).op(15).op(3).u8(4);
    c.op(53).u8(2).u8(0).u8(2).u8(9).op(62).u8(0).op(62).u8(1);
    c.jump(48, "loop");
    ScriptBlockSpec block;
    block.name = "kqvmusic";
    block.varBytes = 16;
    block.localBytes = 0;
    block.code = c;
    block.states = {"start"};
    return scriptFile({{block}, {"GGRnd", "GSDV", "GSV"}});
}

}  // namespace fixtures
