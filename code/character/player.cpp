#include "character/player.h"

#include "character/organic_points.h"
#include "character/player_local.h"
#include "character/playerweapon.h"
#include "engine/math.h"
#include "engine/mathf.h"
#include "engine/util.h"
#include "world/dcb.h"

namespace {

// The engine's aim-point forwarder: the character's aim point as a plain vector.
const FixVec* aimPointHook(DCB* object, int32_t offsetA, int32_t offsetB, int32_t distance) {
    static FixVec point;
    const PosRecord* p = organic_GetAimPoint(object, distance, offsetA, offsetB);
    point = {p->x, p->y, p->z};
    return &point;
}

}  // namespace

void player_GetEyePose(DCB* object, PosRecord* eye) { player_GetEyePose(eye, object, nullptr); }

// Stand-in: there is nothing to describe yet; nothing is filled.
int32_t player_FillHudObjectInfo(HudObjectInfo*, DCB*) { return 0; }

void player_InstallUtilHooks() {
    const UtilPlayerHooks hooks{aimPointHook, player_FillHudObjectInfo};
    util_SetPlayerHooks(&hooks);
}

PlayerState player_State;

void player_Reset() { player_State = PlayerState{}; }
