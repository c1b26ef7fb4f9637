// Decoding a 1024x1024 DXT5 DDS with its mip chain and a 1024x1024 32-bit TGA, each against a
// plain copy of as many bytes as it decodes into a buffer that already exists (bench::runPaired).
// Items are pixels, so the rate reads as pixels per second.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "gfx/imagefile.h"
#include "image_fixtures.h"
#include "paired.h"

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

// The reference for a decoder: copying as many bytes as it writes, from a buffer that holds them
// into one that already exists.
struct CopyOfSameBytes {
    std::vector<uint32_t> from, to;
    explicit CopyOfSameBytes(size_t pixels) : from(pixels, 0x12345678u), to(pixels) {}
    void operator()() {
        std::memcpy(to.data(), from.data(), to.size() * 4);
        benchmark::DoNotOptimize(to.data());
        benchmark::ClobberMemory();
    }
};

void BM_DecodeDxt5ChainAgainstCopy(benchmark::State& state) {
    const std::vector<uint8_t>& f = ddsFile();
    CopyOfSameBytes copy(image_ChainPixels(SIDE, SIDE, LEVELS));
    bool failed = false;
    bench::runPaired(
        state,
        [&] {
            DecodedImage dec;
            failed |= image_DecodeDDS(&dec, f.data(), f.size(), 0) != IMAGE_OK;
            benchmark::DoNotOptimize(dec.pixels);
            image_FreeDecoded(&dec);
        },
        copy);
    if (failed) state.SkipWithError("decode failed");
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(image_ChainPixels(SIDE, SIDE, LEVELS)));
}
BENCHMARK(BM_DecodeDxt5ChainAgainstCopy)->Unit(benchmark::kMillisecond);

void BM_DecodeTga32AgainstCopy(benchmark::State& state) {
    const std::vector<uint8_t>& f = tgaFile();
    CopyOfSameBytes copy(size_t{SIDE} * SIDE);
    bool failed = false;
    bench::runPaired(
        state,
        [&] {
            ImageRec rec;
            image_Clear(&rec);
            failed |= image_DecodeTGA(&rec, f.data(), f.size()) != IMAGE_OK;
            benchmark::DoNotOptimize(rec.pixels);
            image_Free(&rec);
        },
        copy);
    if (failed) state.SkipWithError("decode failed");
    state.SetItemsProcessed(state.iterations() * SIDE * SIDE);
}
BENCHMARK(BM_DecodeTga32AgainstCopy)->Unit(benchmark::kMillisecond);
}  // namespace
