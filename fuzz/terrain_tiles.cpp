// Multiplayer tile data of any content: a ".TIL" file image (first byte even) or a run of join
// chunks from a peer, each led by a 16-bit length (first byte odd). Stored or refused, never
// overrun; the surface query then reads only what was stored.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "engine/bytes.h"
#include "engine/mem.h"
#include "terrain/trn.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static bool once = [] {
        mem_SetHeapSizes(64u << 20, 4u << 20, 4u << 20);
        return true;
    }();
    (void)once;
    if (size < 1) return 0;
    trn_FreeMpTileData();
    std::memset(trn_State.map.sectors, 0, sizeof trn_State.map.sectors);
    trn_State.map.sectors[0][0] = 1;
    if ((data[0] & 1) == 0) {
        trn_SetMpTileData(data + 1, size - 1);
    } else {
        size_t pos = 1;
        while (pos + 2 <= size) {
            size_t n = get_u16le(data + pos);
            pos += 2;
            n = std::min(n, size - pos);
            trn_UnpackMpTileData(data + pos, n);
            pos += n;
        }
    }
    trn_GetSurfaceType(0x100000, -0x100000);
    trn_TileHasStamp(0x100000, -0x100000, 0x40000);
    std::vector<uint8_t> chunk(200);
    int32_t cursor = 0, written = 0;
    for (int i = 0; i < 64 && trn_PackMpTileData(chunk.data(), int32_t(chunk.size()), &cursor, &written) == 0; ++i) {}
    trn_FreeMpTileData();
    return 0;
}
