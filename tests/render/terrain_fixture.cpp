/*
 * Sets up terrain in trn_State straight from memory, with no map files. A static object sizes the
 * heaps and fills the sine table during static initialisation. makeFlatMap starts from clearMap
 * and ends by building the height pyramid; setSample then writes into that depth array and leaves
 * the pyramid as it was.
 */
#include "terrain_fixture.h"

#include <sstream>

#include "engine/math.h"
#include "engine/mem.h"
#include "engine/util.h"

namespace terrain_fixture {

namespace {
// The maps need more than the main heap's fallback size; set before the first allocation.
struct Heaps {
    Heaps() {
        mem_SetHeapSizes(160u << 20, 16u << 20, 16u << 20);
        math_InitSinTable();
    }
} heaps;
}  // namespace

void clearMap() {
    trn_Reset();
    trn_ResetSettings();
}

void makeFlatMap(uint16_t sample, int32_t entry) {
    clearMap();
    const size_t samples = size_t{TRN_MAP_SIZE} * TRN_MAP_SIZE;
    trn_State.map.depth = static_cast<uint16_t*>(mem_AllocNamed(samples * 2, 16, 0, "test depth"));
    for (size_t i = 0; i < samples; ++i) trn_State.map.depth[i] = sample;
    for (auto& row : trn_State.map.sectors)
        for (int32_t& e : row) e = entry;
    trn_State.map.wrapMaskX = trn_State.map.wrapMaskY = -16;
    trn_State.map.scale = 128;
    trn_BuildHeightPyramid();
}

void setSample(int32_t row, int32_t col, uint16_t sample) {
    trn_State.map.depth[size_t(row) * TRN_MAP_SIZE + col] = sample;
}

void parseSettings(const std::string& text) {
    trn_ResetSettings();
    std::istringstream in(text);
    int n = 0;
    for (std::string line; std::getline(in, line);) {
        TokenLine t = util_Tokenize(line.c_str());
        // Lines without words are not counted: of "a", "" and "b" the last is passed as 2.
        if (t.count > 0) trn_ParseLine(&t, ++n);
    }
}

}  // namespace terrain_fixture
