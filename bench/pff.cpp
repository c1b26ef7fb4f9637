// Pack-file lookups by name and whole-entry loads, against a plain read of the same bytes.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <unistd.h>

#include "engine/mem.h"
#include "engine/pff.h"
#include "pff_writer.h"
#include "platform/diskfile.h"

namespace {

std::string tempPack(const char* stem) {
    return (std::filesystem::temp_directory_path() / (std::string(stem) + std::to_string(::getpid()) + ".pff")).string();
}

std::string entryName(int i) {
    char name[20];
    std::snprintf(name, sizeof name, "ENTRY%05d.DAT", i);
    return name;
}

PffArchive* openPack(const std::string& path, const std::vector<fixtures::PffWriterEntry>& entries) {
    if (!mem_SysHeap.region) mem_InitSys();
    if (!fixtures::pff_WriteFile(path, entries)) return nullptr;
    return pff_Open(path.c_str());
}

void BM_PffLookup20000(benchmark::State& state) {
    constexpr int kEntries = 20000;
    std::vector<fixtures::PffWriterEntry> entries(kEntries);
    std::vector<std::string> names;
    for (int i = 0; i < kEntries; ++i) {
        entries[i] = {entryName(i), {static_cast<uint8_t>(i)}, false};
        names.push_back(entryName((i * 7919) % kEntries));  // lookups in a scattered order
    }
    std::string path = tempPack("lookup");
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

constexpr int kEntryBytes = 8 << 20;

void BM_PffLoadScrambledEntry(benchmark::State& state) {
    std::vector<uint8_t> data(kEntryBytes);
    for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<uint8_t>(i * 31);
    std::string path = tempPack("load");
    PffArchive* a = openPack(path, {{"big.bin", data, true}});
    if (!a) return state.SkipWithError("pack not opened");
    for (auto _ : state) {
        void* p = pff_LoadEntry("big.bin", a);
        benchmark::DoNotOptimize(p);
        mem_Free(p);
    }
    state.SetBytesProcessed(state.iterations() * int64_t{kEntryBytes});
    pff_Close(a);
    std::remove(path.c_str());
}
BENCHMARK(BM_PffLoadScrambledEntry)->Unit(benchmark::kMillisecond);

// The same bytes with one plain read into a buffer that already exists.
void BM_PlainReadSameBytes(benchmark::State& state) {
    std::vector<uint8_t> data(kEntryBytes, 7);
    std::string path = tempPack("plain");
    fixtures::pff_WriteFile(path, {{"big.bin", data, false}});
    std::vector<uint8_t> buffer(kEntryBytes);
    int h = plat_FileOpenRead(path.c_str());
    for (auto _ : state) {
        plat_FileSeek(h, 20, 0);
        benchmark::DoNotOptimize(plat_FileRead(h, buffer.data(), kEntryBytes));
    }
    state.SetBytesProcessed(state.iterations() * int64_t{kEntryBytes});
    plat_FileClose(h);
    std::remove(path.c_str());
}
BENCHMARK(BM_PlainReadSameBytes)->Unit(benchmark::kMillisecond);

}  // namespace
