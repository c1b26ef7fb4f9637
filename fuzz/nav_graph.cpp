// Arbitrary bytes as a navigation graph file, then the queries over whatever loaded: the nearest
// node and the cover at every node, a route from every node to node 0 and a cover search. Nothing
// outside the graph's arrays and the path buffers is touched.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "ai/nav.h"
#include "engine/math.h"
#include "world/dcb.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static bool ready = [] {
        math_InitSinTable();
        if (!dcb_AllocArrays()) return false;
        ainav_InitPaths();
        return true;
    }();
    if (!ready || size > 0x7FFFFFFF) return 0;
    std::vector<uint8_t> bytes(data, data + size);
    if (!ainav_LoadImage(bytes.empty() ? nullptr : bytes.data(), static_cast<int32_t>(bytes.size()))) return 0;
    DCB* person = &dcb_Arrays.people[0];
    DCB* threat = &dcb_Arrays.people[1];
    threat->pos[0] = 40 << 16;
    const int32_t count = ainav_GetNodeCount() < 300 ? ainav_GetNodeCount() : 300;
    for (int32_t n = 0; n < count; ++n) {
        const NavNode* node = ainav_GetNode(n);
        const int32_t at[3] = {node->x, node->y, node->z};
        ainav_FindNearestNode(at, 0x80000, nullptr);
        ainav_GetNodeCover(n, threat);
        ainav_FindPath(person, n, 0);
        ainav_AddLinkDanger(n, 0, 0x10000);
    }
    ainav_FindCoverPath(person, 0, threat);
    ainav_AgeLinkDanger();
    return 0;
}
