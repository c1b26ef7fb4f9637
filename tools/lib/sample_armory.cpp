#include "sample_armory.h"

#include <string>

namespace fixtures {

namespace {

ItemDefBlock armoryPickup(const char* name, int32_t id, const char* powerup) {
    return {name,
            {{"id", std::to_string(100000 + id)},
             {"type", "object"},
             {"attrib:", "Powerup"},
             {"graphic", "SAMPLEBOX"},
             {"powerupdef", powerup},
             {"ai_function", "null"},
             {"render_function", "gnrc"},
             {"hp", "0"}}};
}

}  // namespace

std::vector<WeaponDefBlock> sampleArmoryWeaponDefs() {
    return {{"WPN_MG",
             {{"category", "1"},
              {"rank", "5"},
              {"clipsize", "100"},
              {"startrounds", "300"},
              {"round_type", "AMMO_RIFLE"},
              {"ammoclass", "CLASS_762MM 1"},
              {"flags", "Auto"},
              {"flags", "Primary"},
              {"charfilter", "gunner"},
              {"weapon_class", "primary"}},
             {}},
            {"WPN_CLAYMORE",
             {{"category", "6"},
              {"rank", "1"},
              {"clipsize", "-1"},
              {"startrounds", "2"},
              {"round_type", "claymore"},
              {"ammoclass", "CLASS_CLAYMORE 1"}},
             {}}};
}

std::vector<ItemDefBlock> sampleArmoryItemDefs() {
    return {armoryPickup("ammocrate", kSampleAmmoCrateId, "ammo"),
            armoryPickup("riflepickup", kSampleRiflePickupId, "rifle")};
}

void sample_AddArmory(BmsMission& m, int32_t x, int32_t y, int32_t firstId) {
    const int32_t spots[4][3] = {{kSampleAmmoCrateId, -1, -1},
                                 {kSampleAmmoCrateId, 1, -1},
                                 {kSampleRiflePickupId, -1, 1},
                                 {kSampleRiflePickupId, 1, 1}};
    for (int32_t i = 0; i < 4; ++i)
        m.items.push_back(bmsObjectAt(spots[i][0], firstId + i, x + spots[i][1], y + spots[i][2], 2));
}

}  // namespace fixtures
