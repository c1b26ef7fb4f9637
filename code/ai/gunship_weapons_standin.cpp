// Stand-ins for the gunship's weapons and the arming point until they exist: the aim is the point
// 750 units along the pilot's look with nothing hit, the turret bits go nowhere, the
// loadout and the arming point do nothing, and the weapon rules allow every weapon (the cannon full:
// 500 rounds, 999 at the easiest difficulty; only the station kinds 1, 3, 5 and 9 are kept).
#include "ai/gunship.h"
#include "ai/gunship_local.h"
#include "ai/gunship_weapons_link.h"
#include "engine/math.h"
#include "world/dcb.h"

void gunship_AimPoint(DCB* gunship, int32_t out[3], DCB** hit) {
    if (hit) *hit = nullptr;
    const GunshipState* s = gunship_StateOf(gunship);
    PosRecord look = *dcb_Placement(gunship);
    look.yaw = gs_Wrap(static_cast<int64_t>(look.yaw) + static_cast<int64_t>(s->viewYaw) * 65536);
    look.pitch = gs_Wrap(static_cast<int64_t>(look.pitch) + static_cast<int64_t>(s->viewPitch) * 65536);
    FixVec p{};
    math_PointAhead(&p, &look, 750 * 0x10000);
    out[0] = p.x;
    out[1] = p.y;
    out[2] = p.z;
}

void gunship_SetTurretBits(DCB*, uint32_t) {}
void gunship_ApplyLoadout(DCB*) {}

void gunship_ClearHardpoints(DCB* gunship) {
    GunshipState* s = gunship_StateOf(gunship);
    if (!s) return;
    s->cannonRounds = static_cast<int16_t>(gunship_State.options.difficulty == -1 ? 999 : 500);
    for (uint8_t& st : s->stations) {
        const int32_t type = st & 0x0F;
        if (type != 1 && type != 3 && type != 5 && type != 9) st = 0;
    }
}

void farp_ResetGunship(DCB*) {}
void farp_CheckLanded(DCB*, int32_t) {}
void farp_MarkPadUsed(DCB*) {}
void farp_CloseMenu(DCB*) {}
int32_t farp_PadDistance(const DCB*) { return INT32_MAX; }
int32_t farp_DrawMenu() { return 0; }
void gunship_MissileWarning(DCB*) {}
int32_t gunship_TargetUpkeep(DCB*) { return 0; }
