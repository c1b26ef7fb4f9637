#include "hud/incoming.h"

#include <cstring>

namespace {
IncomingMissile g_list[kIncomingMissiles];
int32_t g_count = 0;
}  // namespace

int32_t hud_MissileWarning = 0;

void hud_NoteIncomingMissile(DCB* missile, const int32_t pos[3]) {
    if (!missile || !pos) return;
    for (int32_t i = 0; i < g_count; ++i)
        if (g_list[i].missile == missile) {
            std::memcpy(g_list[i].pos, pos, sizeof g_list[i].pos);
            return;
        }
    if (g_count >= kIncomingMissiles) return;
    g_list[g_count].missile = missile;
    std::memcpy(g_list[g_count].pos, pos, sizeof g_list[g_count].pos);
    ++g_count;
}

int32_t hud_IncomingCount() { return g_count; }
const IncomingMissile* hud_IncomingAt(int32_t index) {
    return index >= 0 && index < g_count ? &g_list[index] : nullptr;
}
void hud_ClearIncoming() {
    g_count = 0;
    hud_MissileWarning = 0;
}
