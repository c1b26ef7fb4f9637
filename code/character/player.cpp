#include "character/player.h"

#include "engine/math.h"
#include "engine/util.h"

// Stand-in: objects have no eye pose yet, so the point lies straight ahead of the origin.
const FixVec* player_AimPoint(DCB*, int32_t, int32_t, int32_t distance) {
    static FixVec point;
    point = {distance, 0, 0};
    return &point;
}

// Stand-in: there is nothing to describe yet; nothing is filled.
int32_t player_FillHudObjectInfo(HudObjectInfo*, DCB*) { return 0; }

void player_InstallUtilHooks() {
    const UtilPlayerHooks hooks{player_AimPoint, player_FillHudObjectInfo};
    util_SetPlayerHooks(&hooks);
}

DCB* player_Object = nullptr;
DCB* player_ViewObject = nullptr;
int32_t player_TroopCommand(DCB*, int32_t, int32_t, int32_t, int32_t) { return 0; }
void player_TroopFrame(DCB*) {}
int32_t player_GetView(DCB*, PosRecord*) { return 0; }
