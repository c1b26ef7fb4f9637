// The sight-range step of the local player's weapon (the 25-unit range step a scoped or lobbing
// weapon is set to, which the fired-round message carries as its aim value and the sights show),
// and the weapon drop the player's commands send.
#include "character/player.h"
#include "client/client_send.h"
#include "client/playerlink.h"
#include "weapons/weapondef.h"
#include "weapons/wpnslots.h"
#include "world/dcb.h"
#include "world/local_person.h"

#include <algorithm>

namespace {

constexpr int64_t kAimStepUnits = 0x190000;   // 25 units, 16.16
constexpr int64_t kAimStepRound = 0xC0000;    // half a step, so a step is the nearest one
constexpr int64_t kAimLeastRange = 0x320000;  // 50 units: a lobbing weapon never aims closer
constexpr int64_t kAimStepMax = 39;

int32_t clientaim_Clamp(int64_t step) { return static_cast<int32_t>(std::clamp<int64_t>(step, 0, kAimStepMax)); }

}  // namespace

int32_t client_GetRecoilStep(int32_t scoped, int32_t fallback) {
    const DCB* person = localperson_State.object;
    const InventorySlot* slot = person ? person->inventory : nullptr;
    const WeaponDef* w = slot ? slot->def : nullptr;
    if (!w) return fallback;
    // Worked in 64 bits: the range and the weapon's values come from files.
    const int64_t range = player_State.local.rangeDistance;
    if (scoped && (w->flags & kWpnScoped)) {
        if (slot->zeroStep != -1) return 0;
        const int64_t step = (range + kAimStepRound) / kAimStepUnits;
        return (step & 0x800) ? 0 : clientaim_Clamp(step);
    }
    if (!(w->flags & kWpnAutoLob)) return fallback;
    const int64_t length = w->zeroStepLength;
    if (slot->zeroStep >= 0) return clientaim_Clamp(length * slot->zeroStep * 65536 / kAimStepUnits);
    const int64_t reach = length * w->maxZeroStep * 65536;
    return clientaim_Clamp((std::min(reach, std::max(range, kAimLeastRange)) + kAimStepRound) / kAimStepUnits);
}

int32_t client_GetRangeIndex() { return client_GetRecoilStep(0, 0); }

void client_SendDropItem(DCB* person, int32_t itemId, int32_t weaponIndex, const int32_t pos[3], int32_t yaw,
                         int32_t pitch, int32_t placement) {
    const int32_t none[6] = {};
    client_SendPlacedObject(person, itemId, weaponIndex, none, pos, yaw, pitch, placement);
}
