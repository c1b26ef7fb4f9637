/*
 * Builds the armory's weapon and pickup definitions and places its pickups in a mission. The
 * loadout weapons are not written out by hand: each is a copy of a block from the sample weapons
 * or from this armory's two, with its name, rank and stat id replaced. The item definitions and
 * the placed objects meet only through the two pickup ids, so both sides use the same constants.
 */
#include "sample_armory.h"

#include <string>
#include <utility>

namespace fixtures {

namespace {

// The definition stores the id with 100000 added, while placed objects carry the bare number: 3310
// becomes "103310" here and stays 3310 in sample_AddArmory.
ItemDefBlock armoryPickup(const char* name, int32_t id, const char* powerup) {
    return {name,
            {{"id", std::to_string(100000 + id)},
             {"type", "object"},
             {"attrib:", "Powerup"},
             {"graphic", "PICKUPBOX"},  // a box a person walking into touches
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

std::vector<WeaponDefBlock> sampleLoadoutWeaponDefs() {
    std::vector<WeaponDefBlock> kinds = sampleWeaponDefs();
    // The armory's weapons have to join the list before the copying, since "WPN_M60" is made from
    // "WPN_MG", which is defined there.
    for (WeaponDefBlock& b : sampleArmoryWeaponDefs()) kinds.push_back(std::move(b));
    // name, the sample weapon it copies, its rank
    const struct {
        const char *name, *from, *rank;
    } made[] = {{"WPN_CAR15AUTO", "WPN_RIFLE_A", "6"},      {"WPN_CAR15", "WPN_RIFLE_B", "7"},
                {"WPN_M21", "WPN_MARKSMAN", "8"},           {"WPN_M60", "WPN_MG", "9"},
                {"WPN_RemmingtonSG", "WPN_SHOTGUN", "10"},  {"WPN_colt45", "WPN_PISTOL", "1"},
                {"WPN_M9Beretta", "WPN_PISTOL", "2"},       {"WPN_AT4", "WPN_LAUNCHER", "1"},
                {"WPN_SATCHEL_CHARGE", "WPN_SATCHEL", "2"}, {"WPN_SATCHEL_DETONATOR", "WPN_SATCHEL", "3"}};
    // Each carries a stat id of its own, past every other sample weapon's: a saved game names the
    // player's weapons by it, and a copied or missing id would restore another weapon or none.
    std::vector<WeaponDefBlock> out;
    // Order matters here: a stat id is 200 plus the number of weapons already made, so the first
    // gets 200 and the second 201. A row inserted in the middle shifts the ids of those after it;
    // add new rows at the end. A row whose source name is not found is skipped without an error,
    // which shifts them too.
    for (const auto& m : made) {
        for (const WeaponDefBlock& kind : kinds) {
            if (kind.name != m.from) continue;
            WeaponDefBlock b = kind;
            b.name = m.name;
            const std::string statId = std::to_string(kSampleLoadoutStatIds + static_cast<int>(out.size()));
            bool hasStatId = false;
            for (auto& [key, value] : b.keys) {
                if (key == "rank") value = m.rank;
                if (key == "statid") value = statId, hasStatId = true;
            }
            // "WPN_MG" has no "statid" key, for example, so its copy gets one appended instead of
            // overwritten.
            if (!hasStatId) b.keys.push_back({"statid", statId});
            // The carbine heads the medic's built-in list too, so a medic may carry it.
            if (b.name == "WPN_CAR15AUTO") b.keys.push_back({"charfilter", "medic"});
            out.push_back(std::move(b));
        }
    }
    return out;
}

std::vector<ItemDefBlock> sampleArmoryItemDefs() {
    return {armoryPickup("ammocrate", kSampleAmmoCrateId, "ammo"),
            armoryPickup("riflepickup", kSampleRiflePickupId, "rifle")};
}

void sample_AddArmory(BmsMission& m, int32_t x, int32_t y, int32_t firstId, int32_t z) {
    const int32_t spots[4][3] = {{kSampleAmmoCrateId, -1, -1},
                                 {kSampleAmmoCrateId, 1, -1},
                                 {kSampleRiflePickupId, -1, 1},
                                 {kSampleRiflePickupId, 1, 1}};
    // Uses the four mission ids from firstId to firstId + 3, which the caller must keep free. The
    // crates go one unit to either side at y - 1, the rifles at y + 1.
    for (int32_t i = 0; i < 4; ++i)
        m.items.push_back(bmsObjectAt(spots[i][0], firstId + i, x + spots[i][1], y + spots[i][2], z));
}

}  // namespace fixtures
