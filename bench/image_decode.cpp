// Decoding a 1024x1024 DXT5 DDS with its mip chain and a 1024x1024 32-bit TGA, beside a plain
// copy of the decoded bytes. Items are pixels, so the rate reads as pixels per second.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "gfx/imagefile.h"
#include "image_fixtures.h"

namespace {
constexpr int SIDE = 1024, LEVELS = 11;

const std::vector<uint8_t>& ddsFile() {
    static const std::vector<uint8_t> f = fixtures::makeDds(
        "DXT5", SIDE, SIDE, LEVELS, fixtures::noiseBytes(fixtures::dxtChainBytes(SIDE, SIDE, LEVELS, 16), 7));
    return f;
}

const std::vector<uint8_t>& tgaFile() {
    static const std::vector<uint8_t> f =
        fixtures::makeTga({2, SIDE, SIDE, 32, 0, 0, {}, {}, fixtures::noiseBytes(size_t{SIDE} * SIDE * 4, 8)});
    return f;
}

void BM_DecodeDxt5Chain(benchmark::State& state) {
    const std::vector<uint8_t>& f = ddsFile();
    for (auto _ : state) {
        DecodedImage dec;
        if (image_DecodeDDS(&dec, f.data(), f.size(), 0) != IMAGE_OK) state.SkipWithError("decode failed");
        benchmark::DoNotOptimize(dec.pixels);
        image_FreeDecoded(&dec);
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(image_ChainPixels(SIDE, SIDE, LEVELS)));
}
BENCHMARK(BM_DecodeDxt5Chain)->Unit(benchmark::kMillisecond);

void BM_DecodeTga32(benchmark::State& state) {
    const std::vector<uint8_t>& f = tgaFile();
    for (auto _ : state) {
        ImageRec rec;
        image_Clear(&rec);
        if (image_DecodeTGA(&rec, f.data(), f.size()) != IMAGE_OK) state.SkipWithError("decode failed");
        benchmark::DoNotOptimize(rec.pixels);
        image_Free(&rec);
    }
    state.SetItemsProcessed(state.iterations() * SIDE * SIDE);
}
BENCHMARK(BM_DecodeTga32)->Unit(benchmark::kMillisecond);

// The floor: copying the decoded bytes of the DDS chain into a fresh buffer.
void BM_MemcpyDecodedChain(benchmark::State& state) {
    size_t n = image_ChainPixels(SIDE, SIDE, LEVELS);
    std::vector<uint32_t> src(n, 0x12345678);
    for (auto _ : state) {
        std::vector<uint32_t> dst(n);
        std::memcpy(dst.data(), src.data(), n * 4);
        benchmark::DoNotOptimize(dst.data());
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(n));
}
BENCHMARK(BM_MemcpyDecodedChain)->Unit(benchmark::kMillisecond);
}  // namespace
