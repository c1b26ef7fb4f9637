// Mission script: one run over a code buffer filled with IF blocks of cheap calls (eq, add, inc,
// true) against a plain switch-dispatch loop over the same words doing the same arithmetic (goal:
// ratio within 2), counters of paired.h plus mwords_per_s; and the load's work on two scripts that
// fill the buffer, compile and the reset with its first run (goal: under 2 ms), counter ms_per_load.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "mission/event.h"
#include "mission/wac_compile.h"
#include "mission/wac_run.h"
#include "paired.h"

namespace {

// IF blocks of the four cheap calls until the text would overflow the code buffer.
std::string benchWacText(int32_t blocks) {
    std::string s;
    for (int32_t i = 0; i < blocks; ++i) {
        const std::string v = std::to_string(i % 200);
        s += "IF eq V" + v + " " + std::to_string(i % 7) + " OR true 1 THEN add V" + v + " 3 inc G" + v + " ENDIF\r\n";
    }
    return s;
}

// Compiles game and mission texts into the buffer as a load does; the words written.
int32_t benchWacCompile(std::vector<uint32_t>& buffer, const std::string& game, const std::string& mission) {
    wacc_State.code = nullptr;
    wacc_Reset();
    wacc_SetResolver({});
    wacc_State.code = buffer.data();
    int32_t pos = 0;
    wac_Compile("game.wac", &pos, WAC_CODE_LIMIT, game.data(), int32_t(game.size()));
    wac_Compile("bench.wac", &pos, WAC_CODE_LIMIT, mission.data(), int32_t(mission.size()));
    buffer[size_t(pos++)] = WAC_END_WORD;
    wacc_State.codeWords = pos;
    return pos;
}

int32_t* benchCell(uint32_t w, int32_t* g) {
    const uint32_t index = w & 0xFFFFFFu;
    switch (w >> 24) {
    case WAC_ARG_CONST: return &wacc_State.pool[index];
    case WAC_ARG_V: return &event_State.missionVars[index];
    case WAC_ARG_G: return &g[index];
    default: return &wac_State.zeroCell;
    }
}

// The same walk as a run, with the four calls inlined in one switch.
int64_t benchSwitchRun(const uint32_t* code, int32_t* g, int32_t* ifRun, int32_t ticks) {
    int32_t result = 0, current = 0;
    int64_t words = 0;
    for (int32_t i = 0; code[i] != WAC_END_WORD; ++words) {
        const uint32_t w = code[i];
        switch (w >> 24) {
        case 0x49: current = int32_t(w & 0xFFFFFF), ++i; break;
        case 0x54:
            if (result) ifRun[current] = ticks, ++i;
            else i = int32_t(w & 0xFFFFFF);
            break;
        case 0x45: i = int32_t(w & 0xFFFFFF); break;
        default: {
            int32_t* a = benchCell(code[i + 1], g);
            int32_t value = 0;
            switch (w & 0xFFFF) {
            case 16: value = *a == *benchCell(code[i + 2], g); break;                    // eq
            case 14: value = *a != 0; break;                                             // true
            case 0x8000 | 19: *a += *benchCell(code[i + 2], g), value = *a != 0; break;  // add
            case 0x8000 | 21: value = ++*a != 0; break;                                  // inc
            default: break;
            }
            const uint32_t join = w >> 24 & 0x7F;
            result = join == WAC_JOIN_OR ? (result || value) : join == WAC_JOIN_AND ? (result && value) : value;
            i += 1 + int32_t(w >> 16 & 0xFF);
        }
        }
    }
    return words;
}

void BM_WacRun(benchmark::State& state) {
    event_Reset();
    wac_Reset();
    std::vector<uint32_t> buffer(WAC_BUFFER_WORDS, 0u);
    const int32_t words = benchWacCompile(buffer, "", benchWacText(340));
    wac_Start();
    std::vector<int32_t> g(WAC_VARIABLE_RANGE, 0), ifRun(WAC_MAX_IFS, -1);
    constexpr int kRepeat = 200;
    int64_t walked = 0;
    bench::runPairedTimes(
        state,
        [&] {
            return bench::timeMs([&] {
                for (int r = 0; r < kRepeat; ++r) wac_Run(buffer.data());
            });
        },
        [&] {
            return bench::timeMs([&] {
                for (int r = 0; r < kRepeat; ++r) walked += benchSwitchRun(buffer.data(), g.data(), ifRun.data(), r);
            });
        });
    benchmark::DoNotOptimize(walked);
    state.counters["code_words"] = words;
    if (state.counters["measured_min"] > 0)
        state.counters["mwords_per_s"] = double(words) * kRepeat / (state.counters["measured_min"] * 1000.0);
    wac_Reset();
    wacc_State.code = nullptr;
    wacc_Reset();
}
BENCHMARK(BM_WacRun)->Iterations(40)->Unit(benchmark::kMillisecond);

void BM_WacLoad(benchmark::State& state) {
    event_Reset();
    std::vector<uint32_t> buffer(WAC_BUFFER_WORDS, 0u);
    const std::string game = benchWacText(60), mission = benchWacText(400);
    double total = 0;
    int64_t loads = 0;
    for (auto _ : state) {
        total += bench::timeMs([&] {
            benchWacCompile(buffer, game, mission);
            wac_Start();
        });
        ++loads;
    }
    if (loads) state.counters["ms_per_load"] = total / double(loads);
    state.counters["code_words"] = wacc_State.codeWords;
    wac_Reset();
    wacc_State.code = nullptr;
    wacc_Reset();
}
BENCHMARK(BM_WacLoad)->Unit(benchmark::kMillisecond);

}  // namespace
