// util_Crc32 against zlib's crc32 on the same 1 MiB buffer, and util_ReadTextFile over a 1 MiB
// definition file of 20,000 lines.
#include <benchmark/benchmark.h>
#include <zlib.h>

#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "engine/util.h"
#include "scratch.h"

namespace {

// Built on the first call and shared afterwards, so both checksum benchmarks read the same bytes
// and the filling stays out of their timed loops. The fixed seed repeats the contents from run to
// run.
const std::vector<uint8_t>& megabyte() {
    static const std::vector<uint8_t> data = [] {
        std::vector<uint8_t> d(1 << 20);
        std::mt19937 rng(1);
        for (auto& b : d) b = static_cast<uint8_t>(rng());
        return d;
    }();
    return data;
}

void BM_UtilCrc32(benchmark::State& state) {
    const auto& data = megabyte();
    for (auto _ : state) benchmark::DoNotOptimize(util_Crc32(data.data(), static_cast<int32_t>(data.size())));
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(data.size()));
}
BENCHMARK(BM_UtilCrc32);

void BM_ZlibCrc32(benchmark::State& state) {
    const auto& data = megabyte();
    for (auto _ : state) benchmark::DoNotOptimize(crc32(0L, data.data(), static_cast<uInt>(data.size())));
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(data.size()));
}
BENCHMARK(BM_ZlibCrc32);

// 20,000 lines of keyword and arguments, padded to 1 MiB in all.
std::string definitionFile() {
    const std::string path = bench::scratchPath("definitions.def");
    std::string text;
    // 1048576 / 20000 gives 52 bytes a line: 50 of text and two of line end. The longest text
    // before padding has 41 characters, so the resize below pads and never cuts.
    const size_t lines = 20000, perLine = (1 << 20) / lines;
    for (size_t i = 0; i < lines; ++i) {
        std::string line =
            "keyword" + std::to_string(i % 97) + " \"quoted arg\", " + std::to_string(i) + " 1.5 ; note ";
        line.resize(perLine - 2, 'x');
        text += line + "\r\n";
    }
    // 20000 lines of 52 bytes make 1040000; spaces fill the last 8576, so the size agrees with the
    // bytes BM_ReadTextFile reports.
    text.resize(1 << 20, ' ');
    // Binary mode keeps each "\r\n" as two bytes on every platform.
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (f) {
        std::fwrite(text.data(), 1, text.size(), f);
        std::fclose(f);
    }
    return path;
}

int32_t g_lines = 0;
int32_t countLine(const TokenLine* line, int32_t) {
    if (line) g_lines += line->count > 0;
    return 0;
}

void BM_ReadTextFile(benchmark::State& state) {
    // Static, so the file is written once even when the library calls this function again with
    // another iteration count.
    static const std::string path = definitionFile();
    for (auto _ : state) {
        // Reset on each pass, so the counter shows the lines of one read, not a sum over
        // iterations.
        g_lines = 0;
        benchmark::DoNotOptimize(util_ReadTextFile(path.c_str(), countLine, 0));
    }
    state.counters["lines"] = g_lines;
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) << 20);
}
BENCHMARK(BM_ReadTextFile)->Unit(benchmark::kMillisecond);

}  // namespace
