// Pack-file lookups by name, and whole-entry loads of a scrambled entry against a plain read of the
// same bytes (goal: within 1.3x), into an existing buffer, into a new block, and from a pack just
// opened (the first load pays for bringing the file's pages into the pack's view).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>

#include "engine/mem.h"
#include "engine/pff.h"
#include "paired.h"
#include "pff_writer.h"
#include "platform/diskfile.h"
#include "scratch.h"
#include "smoke.h"

namespace {

std::string entryName(int i) {
    char name[20];
    std::snprintf(name, sizeof name, "ENTRY%05d.DAT", i);
    return name;
}

PffArchive* openPack(const std::string& path, const std::vector<fixtures::PffWriterEntry>& entries) {
    if (!mem_State.sysHeap.region) mem_InitSys();
    if (!fixtures::pff_WriteFile(path, entries)) return nullptr;
    return pff_Open(path.c_str());
}

// The entry sizes the loads are timed at, in MiB: 8 and 64, only 8 in the test command's pass.
void pffSizes(benchmark::internal::Benchmark* b) {
    b->Arg(8);
    if (!bench::smokePass()) b->Arg(64);
}

void BM_PffLookup20000(benchmark::State& state) {
    constexpr int kEntries = 20000;
    std::vector<fixtures::PffWriterEntry> entries(kEntries);
    std::vector<std::string> names;
    for (int i = 0; i < kEntries; ++i) {
        entries[i] = {entryName(i), {static_cast<uint8_t>(i)}, false};
        names.push_back(entryName((i * 7919) % kEntries));  // lookups in a scattered order
    }
    const std::string path = bench::scratchPath("lookup.pff");
    PffArchive* a = openPack(path, entries);
    if (!a) return state.SkipWithError("pack not opened");
    size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(pff_Exists(names[i].c_str(), a));
        if (++i == names.size()) i = 0;
    }
    state.SetItemsProcessed(state.iterations());
    pff_Close(a);
    std::remove(path.c_str());
}
BENCHMARK(BM_PffLookup20000);

// A scrambled entry loaded whole, against one plain read of the same bytes from the same file
// into a destination of the same kind; the two alternate (bench::runPaired). Sizes in MiB.
struct LoadCase {
    std::string path;
    PffArchive* archive = nullptr;
    int64_t offset = 0;
    std::vector<uint8_t> loaded, plain;
    int plainHandle = -1;

    explicit LoadCase(int64_t bytes) : path(bench::scratchPath("load.pff")), loaded(bytes), plain(bytes) {
        std::vector<uint8_t> data(bytes);
        for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<uint8_t>(i * 31);
        archive = openPack(path, {{"big.bin", data, true}});
        if (!archive || !pff_Exists("big.bin", archive)) return;
        offset = archive->current->offset;
        plainHandle = plat_FileOpenRead(path.c_str());
    }
    ~LoadCase() {
        if (plainHandle >= 0) plat_FileClose(plainHandle);
        pff_Close(archive);
        std::remove(path.c_str());
    }
    bool ok() const { return plainHandle >= 0; }
    int32_t size() const { return static_cast<int32_t>(plain.size()); }
    void plainRead(int handle, void* into) {
        plat_FileSeek(handle, offset, 0);
        benchmark::DoNotOptimize(plat_FileRead(handle, into, size()));
    }
};

// Into the caller's buffer: the same buffers and bytes as the plain read, plus the unscrambling.
void BM_PffLoadIntoAgainstRead(benchmark::State& state) {
    LoadCase c(state.range(0) << 20);
    if (!c.ok()) return state.SkipWithError("pack not opened");
    bench::runPaired(
        state, [&] { benchmark::DoNotOptimize(pff_LoadEntryInto("big.bin", c.loaded.data(), c.archive)); },
        [&] { c.plainRead(c.plainHandle, c.plain.data()); });
    state.SetBytesProcessed(state.iterations() * state.range(0) << 20);
}
BENCHMARK(BM_PffLoadIntoAgainstRead)->Apply(pffSizes)->Unit(benchmark::kMillisecond);

// Into a new block from the current heap, freed after each load; the reference reads into a block
// of the same size from the same heap.
void BM_PffLoadEntryAgainstRead(benchmark::State& state) {
    LoadCase c(state.range(0) << 20);
    if (!c.ok()) return state.SkipWithError("pack not opened");
    bench::runPaired(
        state,
        [&] {
            void* p = pff_LoadEntry("big.bin", c.archive);
            benchmark::DoNotOptimize(p);
            mem_Free(p);
        },
        [&] {
            void* p = mem_AllocNamed(c.plain.size(), 0, 0, "PLAIN READ");
            c.plainRead(c.plainHandle, p);
            mem_Free(p);
        });
}
BENCHMARK(BM_PffLoadEntryAgainstRead)->Apply(pffSizes)->Unit(benchmark::kMillisecond);

// The first load from a pack: open it, load the entry into the caller's buffer, close it, against
// opening the file, reading the same bytes into a buffer and closing it.
void BM_PffOpenLoadCloseAgainstRead(benchmark::State& state) {
    LoadCase c(state.range(0) << 20);
    if (!c.ok()) return state.SkipWithError("pack not opened");
    bench::runPaired(
        state,
        [&] {
            PffArchive* a = pff_Open(c.path.c_str());
            benchmark::DoNotOptimize(pff_LoadEntryInto("big.bin", c.loaded.data(), a));
            pff_Close(a);
        },
        [&] {
            const int h = plat_FileOpenRead(c.path.c_str());
            c.plainRead(h, c.plain.data());
            plat_FileClose(h);
        });
}
BENCHMARK(BM_PffOpenLoadCloseAgainstRead)->Apply(pffSizes)->Unit(benchmark::kMillisecond);

}  // namespace
