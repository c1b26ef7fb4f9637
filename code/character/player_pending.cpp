#include "character/player_pending.h"

bool charattr_GetValue(int32_t, int32_t, int32_t*) { return false; }
bool player_GetSwayOffsets(int32_t*, int32_t*) { return false; }
void player_ClearViewState() {}
DCB* player_CurrentMarker(int32_t* number) {
    if (number) *number = 0;
    return nullptr;
}
