/*
 * Keeps one optional callback per definition index in a table that grows on demand, so indices
 * past its end read as null.
 */
#include "world/itemdef_start.h"

#include <vector>

namespace {

std::vector<ObjSpawnFn> g_itemStartCallbacks;

}  // namespace

void itemdef_SetMissionStartCallback(int32_t defIndex, ObjSpawnFn callback) {
    if (defIndex < 1) return;
    const size_t at = static_cast<size_t>(defIndex);
    // Setting index 5 in an empty table makes six slots; clearing past the end adds none.
    if (at >= g_itemStartCallbacks.size()) {
        if (!callback) return;
        g_itemStartCallbacks.resize(at + 1, nullptr);
    }
    g_itemStartCallbacks[at] = callback;
}

ObjSpawnFn itemdef_MissionStartCallback(int32_t defIndex) {
    if (defIndex < 1 || static_cast<size_t>(defIndex) >= g_itemStartCallbacks.size()) return nullptr;
    return g_itemStartCallbacks[static_cast<size_t>(defIndex)];
}

void itemdef_ClearMissionStartCallbacks() { g_itemStartCallbacks.clear(); }
