// Prints compiled mission scripts and runs them headless: wac_dump <folder> <script>... [--runs N].
// The scripts are compiled in order into one code buffer, as a mission load does ("game.wac"
// first), with the game's resource lookups over what the folder holds. The listing has one line a
// code word (its index, the word in hex and what it means), then the constant pool, the string
// space and the first error. Then the code runs N times (default 16) with no world: each run prints
// the IFs that passed and the V and G variables that changed, and the end prints the digest of the
// state block.
#include <cstdio>
#include <cstring>
#include <vector>

#include "engine/file.h"
#include "engine/mem.h"
#include "engine/util.h"
#include "mission/event.h"
#include "mission/wac_compile.h"
#include "mission/wac_run.h"
#include "tool_folder.h"

namespace {

const char* const kDumpKinds[] = {"zero cell", "constant", "V", "G", "variable", "music variable", "text"};

void printArgument(uint32_t w) {
    const uint32_t kind = w >> 24, index = w & 0xFFFFFFu;
    std::printf("%08x ;   ", w);
    switch (kind) {
    case WAC_ARG_ZERO: std::printf("the zero cell\n"); break;
    case WAC_ARG_CONST:
        std::printf("constant %u = %d\n", index, index < uint32_t(WAC_POOL_CELLS) ? wacc_State.pool[index] : 0);
        break;
    case WAC_ARG_V:
    case WAC_ARG_G: std::printf("%s%u\n", kDumpKinds[kind], index); break;
    case WAC_ARG_NAMED:
        std::printf("%s\n", index < uint32_t(WAC_VARIABLE_COUNT) ? wac_VariableNames[index] : "?");
        break;
    case WAC_ARG_MUSIC: std::printf("M%u\n", index); break;
    case WAC_ARG_TEXT: std::printf("text at %u \"%s\"\n", index, wac_Text(w) ? wac_Text(w) : ""); break;
    default: std::printf("no such argument\n"); break;
    }
}

void printListing(const uint32_t* code, int32_t words) {
    for (int32_t i = 0; i < words;) {
        const uint32_t w = code[i], top = w >> 24;
        std::printf("%04d %08x ; ", i, w);
        if (w == WAC_END_WORD) {
            std::printf("end\n");
            ++i;
        } else if (top == 0x49 || top == 0x54 || top == 0x45) {
            const char* what = top == 0x49 ? "IF" : top == 0x54 ? "THEN, false: to" : "ELSE: to";
            std::printf("%s %u\n", what, w & 0xFFFFFFu);
            ++i;
        } else {
            const bool action = (w & WAC_CALL_ACTION) != 0;
            const uint32_t index = w & 0x7FFFu, args = w >> 16 & 0xFF, join = w >> 24 & 0x7F;
            const char* name = action ? (index < uint32_t(WAC_ACTION_COUNT) ? wac_Actions[index].name : "?")
                                      : (index < uint32_t(WAC_CONDITION_COUNT) ? wac_Conditions[index].name : "?");
            std::printf("%s%s%s, %u argument%s\n",
                        join == WAC_JOIN_AND   ? "AND "
                        : join == WAC_JOIN_OR  ? "OR "
                        : join == WAC_JOIN_XOR ? "XOR "
                                               : "",
                        (w & WAC_CALL_NOT) ? "NOT " : "", name, args, args == 1 ? "" : "s");
            ++i;
            for (uint32_t a = 0; a < args && i < words; ++a, ++i) {
                std::printf("%04d ", i);
                printArgument(code[i]);
            }
        }
    }
    std::printf("pool %d:", wacc_State.poolCount);
    for (int32_t i = 0; i < wacc_State.poolCount; ++i) std::printf(" %d", wacc_State.pool[i]);
    std::printf("\nstrings %d:", wacc_State.stringUsed);
    for (int32_t at = 0; at < wacc_State.stringUsed; at += int32_t(std::strlen(wacc_State.strings + at)) + 1)
        std::printf(" \"%s\"", wacc_State.strings + at);
    std::printf("\nerror: %s\n", wacc_State.error);
}

void runAndReport(long runs) {
    int32_t v[WAC_VARIABLE_RANGE], g[WAC_VARIABLE_RANGE];
    int32_t passed = 0;  // the run at load is the first line's
    for (long r = 0; r < runs; ++r) {
        std::memcpy(v, event_State.missionVars, sizeof v);
        std::memcpy(g, wac_State.block.g, sizeof g);
        if (r > 0)
            for (int32_t f = 0; f < WAC_TICK_PERIOD; ++f) wac_Tick();
        std::printf("run %d passed %d", wac_State.block.ticks, wac_State.passedIfs - passed);
        passed = wac_State.passedIfs;
        for (int32_t i = 0; i < WAC_VARIABLE_RANGE; ++i) {
            if (r == 0 ? event_State.missionVars[i] != 0 : event_State.missionVars[i] != v[i])
                std::printf(" V%d=%d", i, event_State.missionVars[i]);
            if (r == 0 ? wac_State.block.g[i] != 0 : wac_State.block.g[i] != g[i])
                std::printf(" G%d=%d", i, wac_State.block.g[i]);
        }
        std::printf("\n");
    }
    std::vector<uint8_t> block(WAC_STATE_BYTES);
    wac_SaveState(block.data());
    std::printf("state digest %08x\n", util_Crc32(block.data(), WAC_STATE_BYTES));
}

}  // namespace

int main(int argc, char** argv) {
    long runs = 16;
    std::vector<const char*> scripts;
    for (int i = 2; i < argc; ++i) {
        if (std::strcmp(argv[i], "--runs") == 0 && i + 1 < argc) {
            if (!fixtures::parseCount(argv[++i], 1, 100000, &runs)) {
                std::fprintf(stderr, "wac_dump: --runs wants a number from 1 to 100000\n");
                return 2;
            }
        } else {
            scripts.push_back(argv[i]);
        }
    }
    if (argc < 3 || scripts.empty()) {
        std::fprintf(stderr, "usage: wac_dump <folder> <script>... [--runs N]\n");
        return 2;
    }
    fixtures::ToolFolder folder;
    if (!folder.open("wac_dump", argv[1])) return 1;
    file_SetLooseFirst(1);  // a script beside the packs is read before the packs' copy
    wacc_Reset();
    std::vector<uint32_t> code(WAC_BUFFER_WORDS, 0u);
    wacc_State.code = code.data();
    int32_t pos = 0;
    for (const char* name : scripts) {
        const int32_t size = file_Exists(name) ? file_FileSizeEx(name) : -1;
        void* text = size > 0 ? file_LoadFileEx(name) : nullptr;
        if (!text) {
            std::fprintf(stderr, "wac_dump: cannot read %s\n", name);
            wacc_State.code = nullptr;
            return 1;
        }
        std::printf("; %s\n", name);
        wac_Compile(name, &pos, WAC_CODE_LIMIT, static_cast<const char*>(text), size);
        mem_Free(text);
    }
    code[size_t(pos++)] = WAC_END_WORD;
    wacc_State.codeWords = pos;
    printListing(code.data(), pos);
    wac_Start();
    runAndReport(runs);
    wac_Reset();
    wacc_State.code = nullptr;
    return 0;
}
