// Polygon data files of any content: scanned into the LOD storage or refused, and every patch the
// scan accepted decodes (vertices and strips) within its buffers or is rejected.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "engine/mem.h"
#include "terrain/trn.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // Built once, and static because the LOD storage is given a pointer into it. The heap sizes
    // are set in the same step, ahead of the first storage call.
    static std::vector<uint16_t> depth = [] {
        mem_SetHeapSizes(64u << 20, 4u << 20, 4u << 20);
        return std::vector<uint16_t>(1024 * 1024, 100);
    }();
    trn_InitLodStorage(1024, 64, depth.data(), nullptr);
    if (trn_ReadPolyDataMemory(data, size) != 0) return 0;
    std::vector<TerrainVertex> vertices;
    std::vector<uint16_t> indices;
    for (int level = 0; level < trn_LodLevelCount(); ++level) {
        const LodLevel* l = trn_LodLevel(level);
        if (!l || !l->cellCount) continue;
        // The extra element keeps the buffer from being empty when a level's maximum is 0.
        vertices.resize(size_t(trn_LodMaxVertices(level)) + 1);
        indices.resize(size_t(trn_LodMaxIndices(level)) + 1);
        int32_t side = 1024 / l->cellSize;
        for (int32_t cell = 0; cell < l->cellCount && cell < 64; ++cell) {
            // The column offset goes in the high half and the row offset in the low: with a cell
            // size of 64 a row has 16 cells, so cell 18 gives 128 and 64, key 0x00800040.
            uint32_t key = uint32_t((cell % side) * l->cellSize) << 16 | uint32_t((cell / side) * l->cellSize);
            if (trn_DecodePatchVertices(level, key, vertices.data(), int32_t(vertices.size())) < 0) continue;
            if (trn_BeginPatchStrips(level, key) < 0) continue;
            int32_t span, kind;
            // Strips are read in sequence from the patch begun above, so a refused strip ends the
            // patch.
            for (int s = 0; s < TRN_PATCH_STRIPS; ++s)
                if (trn_DecodeStrip(indices.data(), int32_t(indices.size()), &span, &kind) < 0) break;
        }
    }
    trn_FreeLodStorage();
    return 0;
}
