// Particle definition entries of any content inside a pack file, through the definitions' load at
// mission start: a ".ptl" entry (plain) and a ".ptu" entry (scrambled with the definition files'
// seed when it carries the scrambled mark), found by name in a mounted pack. The pack is written in
// the current folder (packs are opened from the disk); the definitions are then resolved, every
// stock effect looked up, and the system shut down again.
//
// Input: two parts (fuzz/input_parts.h): the ".ptl" entry, the ".ptu" entry.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/file.h"
#include "engine/mem.h"
#include "engine/pff.h"
#include "engine/scramble.h"
#include "input_parts.h"
#include "particles/pfx.h"
#include "pff_writer.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static bool once = [] {
        mem_SetHeapSizes(32u << 20, 4u << 20, 4u << 20);
        file_Init();
        pfx_SetProgramFolder("no_such_folder/");  // no loose definitions: the pack's only
        return true;
    }();
    (void)once;
    if (size > 65536) return 0;
    const std::vector<std::string> parts = fuzz_SplitParts(data, size, 2);
    const std::vector<fixtures::PffWriterEntry> entries = {
        {"ptl_fuzz.ptl", std::vector<uint8_t>(parts[0].begin(), parts[0].end()), false},
        {"ptl_fuzz.ptu", std::vector<uint8_t>(parts[1].begin(), parts[1].end()), false}};
    if (!fixtures::pff_WriteFile("fuzz.pff", entries)) return 0;
    PffArchive* pack = pff_Open("fuzz.pff");
    if (!pack) return 0;
    file_MountArchive(0, pack);
    pfx_LoadDefinitions(kScrambleDefinitionSeed);
    pfx_ResolveStockEffects();
    pfx_FindEffect("Effect_Fire");
    pfx_Shutdown();
    file_MountArchive(0, nullptr);
    pff_Close(pack);
    return 0;
}
