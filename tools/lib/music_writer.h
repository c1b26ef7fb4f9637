// Writers of music banks (".SBF") and compiled music scripts ("SCR0") with a tiny assembler for
// the script machine's instructions. Used by the tests and by the sample data's menu music.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace fixtures {

using Bytes = std::vector<uint8_t>;

struct SbfSegmentSpec {
    Bytes data;  // whole chunks as the player reads them
    int32_t chunkSize = 4096;
    int32_t frames = 0;
};

// A bank: header, segment table right after it, then each segment's data.
Bytes sbfBank(uint32_t format, const std::vector<SbfSegmentSpec>& segments);
// An 8-bit chunk: head {byte count, shifts} and the interleaved stereo bytes.
Bytes sbfPcm8Chunk(const std::vector<uint8_t>& stereo, uint8_t shiftLeft, uint8_t shiftRight);

// Byte code of one block. Jump operands (48, 49, 50) count from the code base and call operands
// (52) from the block start; both are given as labels and resolved by `scriptFile`. The label
// "start" names the first byte.
class ScriptCode {
public:
    ScriptCode() { label("start"); }
    ScriptCode& op(uint8_t opcode) { return u8(opcode); }
    ScriptCode& u8(uint8_t v);
    ScriptCode& u16(uint16_t v);
    ScriptCode& u32(uint32_t v);
    ScriptCode& push(int32_t v);  // 2 v
    ScriptCode& label(const std::string& name);
    ScriptCode& jump(uint8_t opcode, const std::string& target);  // 48, 49 or 50
    ScriptCode& call(const std::string& target);                  // 52

    const Bytes& bytes() const { return code_; }
    // Offset of a label from the code base; -1 when unknown.
    int32_t at(const std::string& name) const;

private:
    friend Bytes scriptFile(const struct ScriptFileSpec&);
    struct Fixup {
        size_t at;
        std::string label;
        bool fromBlock;
    };
    Bytes code_;
    std::vector<std::pair<std::string, uint32_t>> labels_;
    std::vector<Fixup> fixups_;
};

struct ScriptBlockSpec {
    std::string name;
    int32_t varBytes = 0;
    int32_t localBytes = 0;
    ScriptCode code;
    std::vector<std::string> states;  // entry labels; "" writes a zero entry
    int32_t startState = 0;
    std::vector<uint32_t> pointers;  // block offsets
    uint32_t paramOffset = 0;
    std::string eventLabel;  // "" = the block takes no events
};

struct ScriptFileSpec {
    std::vector<ScriptBlockSpec> blocks;
    std::vector<std::string> imports;
};

// Header, block table, blocks (header, state table, pointer table, code), import names, slots.
Bytes scriptFile(const ScriptFileSpec& layout);

// The block header's size and where the code of a block begins, from the block start.
constexpr uint32_t kScriptBlockHead = 72;
uint32_t scriptCodeBase(const ScriptBlockSpec& block);

}  // namespace fixtures

namespace fixtures {

// The sample data's menu music. The bank "MENUMUS.SBF" holds three ADPCM segments of four chunks
// (a low, a middle and a high tone). The script "MENUMUS.BIN", block "kqvmusic", plays segment 0
// or 1 at random, each fading to a random volume from 160 to 255, while variable 0 is 0, and
// segment 2 at full volume while it is not.
Bytes menuMusicBank();
Bytes menuMusicScript();

}  // namespace fixtures
