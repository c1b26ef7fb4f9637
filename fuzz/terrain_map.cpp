// A whole terrain map of any content through the map load a mission start runs: the settings text
// (read as the settings file is, so that its sectors, origin, wrap, scale, locks and detail density
// apply), then the depth map, polygon data, char map, foliage map and tile file as files of the file
// layer (from memory, under names the target sets). Settings the program refuses at start-up end
// the input. The loaded map is then probed for heights, surfaces, foliage and a line of sight.
//
// Input: six parts (fuzz/input_parts.h): settings text, depth map, polygon data, char map (8-bit
// PCX), foliage map (8-bit PCX), tile file.
#include <cstddef>
#include <cstdint>

#include "engine/bytes.h"
#include "engine/mem.h"
#include "engine/util.h"
#include "input_file.h"
#include "input_parts.h"
#include "terrain/env.h"
#include "terrain/trn.h"

namespace {

constexpr const char* kNames[6] = {"fuzz.trn", "fuzz.dep", "fuzz.pcd", "fuzz_s.pcx", "fuzz_f.pcx", "fuzz.til"};

void setName(char (&field)[TRN_NAME_SIZE], const char* name) { str_Copy(field, sizeof field, name); }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static bool once = [] {
        mem_SetHeapSizes(96u << 20, 4u << 20, 4u << 20);
        file_Init();
        return true;
    }();
    (void)once;
    if (size > 1u << 21) return 0;
    const std::vector<std::string> parts = fuzz_SplitParts(data, size, 6);
    FuzzMemoryFile settings(kNames[0], reinterpret_cast<const uint8_t*>(parts[0].data()), parts[0].size());
    FuzzMemoryFile depth(kNames[1], reinterpret_cast<const uint8_t*>(parts[1].data()), parts[1].size());
    FuzzMemoryFile poly(kNames[2], reinterpret_cast<const uint8_t*>(parts[2].data()), parts[2].size());
    FuzzMemoryFile chars(kNames[3], reinterpret_cast<const uint8_t*>(parts[3].data()), parts[3].size());
    FuzzMemoryFile foliage(kNames[4], reinterpret_cast<const uint8_t*>(parts[4].data()), parts[4].size());
    FuzzMemoryFile tiles(kNames[5], reinterpret_cast<const uint8_t*>(parts[5].data()), parts[5].size());

    env_SetDefaults();
    trn_ResetSettings();
    env_Load("fuzz", nullptr, trn_ParseLine);
    if (trn_ValidateSettings(trn_State.settings)) return 0;  // the program stops on these at start-up
    setName(trn_State.settings.depthMap, kNames[1]);
    setName(trn_State.settings.polyData, kNames[2]);
    setName(trn_State.settings.charMap, kNames[3]);
    setName(trn_State.settings.foliageMap, kNames[4]);
    setName(trn_State.settings.tileInfo, kNames[5]);
    setName(trn_State.settings.missionTile, "");
    trn_FillSectorMap(&trn_State.settings);
    if (trn_LoadMapData(trn_State.settings) == 0) {
        const int32_t points[][2] = {{0, 0}, {0x100000, -0x100000}, {-0x7FFFFFFF, 0x7FFFFFFF}, {0x2000000, 0x3000000}};
        for (const auto& p : points) {
            trn_GetHeight(p[0], p[1]);
            trn_GetHeightSmooth(p[0], p[1]);
            trn_GetSurfaceType(p[0], p[1]);
            trn_GetFoliageMask(p[0], p[1]);
        }
        TrnPoint a{-0x800000, -0x800000, 0x10000}, b{0x800000, 0x800000, 0x20000}, hit{0, 0, 0};
        trn_LineOfSight(&a, &b, &hit);
    }
    trn_FreeMapData();
    return 0;
}
