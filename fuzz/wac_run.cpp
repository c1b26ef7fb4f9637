// Compiled mission script code of any content through the interpreter: after 16-bit little-endian
// counts of code words and pool cells, the input fills the code buffer, then the constant pool from
// cell 1 and the string space. Code that fails the check must not run; code
// that passes runs 16 times (no world loaded) and never reads or jumps outside the buffer.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "mission/wac_compile.h"
#include "mission/wac_run.h"

namespace {

int32_t fuzzRunReport(const char*) { return 1; }
void fuzzRunExit() {}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static std::vector<uint32_t> buffer(WAC_BUFFER_WORDS);
    wacc_Reset();
    std::fill(buffer.begin(), buffer.end(), 0u);
    if (size < 4) return 0;
    const size_t wanted = size_t(data[0]) | size_t(data[1]) << 8;
    const size_t cells = size_t(data[2]) | size_t(data[3]) << 8;
    const size_t codeWords = std::min({wanted, (size - 4) / 4, size_t(WAC_BUFFER_WORDS)});
    std::memcpy(buffer.data(), data + 4, codeWords * 4);
    size_t at = 4 + codeWords * 4;
    for (int32_t i = 1; i < WAC_POOL_CELLS && size_t(i) <= cells && at + 4 <= size; ++i, at += 4) {
        std::memcpy(&wacc_State.pool[i], data + at, 4);
        wacc_State.poolCount = i + 1;
    }
    const size_t text = std::min(size - at, size_t(WAC_STRING_BYTES));
    std::memcpy(wacc_State.strings, data + at, text);
    wacc_State.stringUsed = int32_t(text);
    wacc_State.code = buffer.data();
    wacc_State.codeWords = int32_t(codeWords);
    wac_Reset();
    wac_State.hooks = {fuzzRunReport, fuzzRunExit};
    wac_Start();
    for (int32_t run = 1; run < 16; ++run) wac_Run(buffer.data());
    wac_Reset();
    wacc_State.code = nullptr;
    return 0;
}
