#include "engine/bytes.h"
#include "frontend/spmenu.h"

// The saved games' slot queries. (Stand-in until saved games are written: no mission has a saved
// game, and slot files are named "<profile>_<mission>_<slot>.sav".)
int32_t fe_SaveCountSlots(int32_t, const MissionEntry*) { return 0; }

void fe_SaveMakeSlotName(int32_t profileIndex, const char* missionFile, int32_t slot, char* out, int32_t size) {
    if (!out || size <= 0) return;
    str_Format(out, static_cast<size_t>(size), "%d_%.40s_%d.sav", profileIndex, missionFile ? missionFile : "", slot);
}
