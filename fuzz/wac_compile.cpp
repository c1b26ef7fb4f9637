// Mission scripts of any content through the compiler, after the common script, with fixed resource
// lookups: the code stays within the buffer, ends with the end word, every THEN and ELSE jumps
// forward within the code, every call has its arguments and every argument indexes within its space.
// The code then passes the interpreter's check and runs 16 times (no world loaded: every lookup of
// an object finds nothing).
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "mission/wac_compile.h"
#include "mission/wac_run.h"
#include "wac_writer.h"

namespace {

int32_t fuzzWacEffect(const char* name) { return name[0] == 'A' ? 5 : 0; }
int32_t fuzzWacFace(const char* name) { return name[0] == 'A' ? 2 : -1; }
int32_t fuzzWacSoundSet(const char* name) { return name[0] == 'A' ? 0x10001 : 0; }
int32_t fuzzWacAnim(const char* name) { return name[5] == 'A' ? 12 : -1; }
int32_t fuzzWacAmmo(const char* name) { return name[0] == 'A' ? 3 : 0; }
int32_t fuzzWacMusic() { return 8; }
int32_t fuzzWacReport(const char*) { return 1; }
void fuzzWacExit() {}

bool fuzzWacArgumentValid(uint32_t w) {
    const uint32_t kind = w >> 24, index = w & 0xFFFFFF;
    switch (kind) {
    case WAC_ARG_ZERO: return index == 0;
    case WAC_ARG_CONST: return index < static_cast<uint32_t>(wacc_State.poolCount);
    case WAC_ARG_V:
    case WAC_ARG_G: return index < static_cast<uint32_t>(WAC_VARIABLE_RANGE);
    case WAC_ARG_NAMED: return index < static_cast<uint32_t>(WAC_VARIABLE_COUNT);
    case WAC_ARG_MUSIC: return index < 8;
    case WAC_ARG_TEXT: return index < static_cast<uint32_t>(wacc_State.stringUsed);
    default: return false;
    }
}

// Checks the compiled code's shape; true when it holds an ELSE with no target, which the compiler
// writes for an ELSE outside any block so that the check before a run refuses the whole script.
bool fuzzWacCheck(const uint32_t* code, int32_t words) {
    bool untargetedElse = false;
    if (words < 1 || words > WAC_CODE_LIMIT + 1 || code[words - 1] != WAC_END_WORD) std::abort();
    if (wacc_State.poolCount < 1 || wacc_State.poolCount >= WAC_POOL_CELLS || wacc_State.pool[0] != 0) std::abort();
    if (wacc_State.stringUsed >= WAC_STRING_LIMIT) std::abort();
    for (int32_t i = 0; i < words - 1;) {
        const uint32_t w = code[i];
        const uint32_t top = w >> 24;
        if (top == 0x49) {
            if ((w & 0xFFFFFF) >= static_cast<uint32_t>(WAC_MAX_IFS)) std::abort();
            ++i;
        } else if (top == 0x54 || top == 0x45) {
            const int32_t to = static_cast<int32_t>(w & 0xFFFFFF);
            if (top == 0x45 && to == 0) untargetedElse = true;
            else if (to <= i || to >= words) std::abort();
            ++i;
        } else {
            const uint32_t args = w >> 16 & 0xFF, index = w & 0x7FFF;
            const uint32_t count = (w & WAC_CALL_ACTION) ? WAC_ACTION_COUNT : WAC_CONDITION_COUNT;
            if (index >= count) std::abort();
            const int32_t want = (w & WAC_CALL_ACTION) ? wac_Actions[index].argCount : wac_Conditions[index].argCount;
            if (static_cast<int32_t>(args) != want || i + 1 + want > words - 1) std::abort();
            for (int32_t a = 1; a <= want; ++a)
                if (!fuzzWacArgumentValid(code[i + a])) std::abort();
            i += 1 + want;
        }
    }
    return untargetedElse;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static std::vector<uint32_t> buffer(WAC_BUFFER_WORDS);
    static const std::string game = fixtures::wacGameScript();
    wacc_Reset();
    wacc_SetResolver({fuzzWacEffect, fuzzWacFace, fuzzWacSoundSet, fuzzWacAnim, fuzzWacAmmo, fuzzWacMusic});
    wacc_State.code = buffer.data();
    int32_t pos = 0;
    wac_Compile("game.wac", &pos, WAC_CODE_LIMIT, game.data(), static_cast<int32_t>(game.size()));
    wac_Compile("fuzz.wac", &pos, WAC_CODE_LIMIT, reinterpret_cast<const char*>(data), static_cast<int32_t>(size));
    buffer[static_cast<size_t>(pos++)] = WAC_END_WORD;
    const bool untargetedElse = fuzzWacCheck(buffer.data(), pos);
    wacc_State.codeWords = pos;
    wac_Reset();
    wac_State.hooks = {fuzzWacReport, fuzzWacExit};
    wac_Start();
    // What the compiler writes passes the check, but for an ELSE outside any block, which fails it.
    if ((wac_State.checked != 0) == untargetedElse) std::abort();
    for (int32_t run = 1; run < 16; ++run) wac_Run(buffer.data());
    wac_Reset();
    wacc_State.code = nullptr;
    return 0;
}
