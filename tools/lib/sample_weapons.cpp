#include "sample_weapons.h"

#include <utility>

#include "ammodef_writer.h"
#include "powerup_writer.h"
#include "sample_armory.h"
#include "sample_gunship.h"
#include "weapondef_writer.h"

namespace fixtures {

void sample_AddWeaponDefs(std::vector<PffWriterEntry>& entries) {
    entries.push_back({"ammo.def", ammoDefFile(sampleAmmoDefs(), true), false});
    // The gunship's and the armory's weapons follow the people's, which keep their indices.
    std::vector<WeaponDefBlock> weapons = sampleWeaponDefs();
    for (WeaponDefBlock& b : sampleGunshipWeaponDefs()) weapons.push_back(std::move(b));
    for (WeaponDefBlock& b : sampleArmoryWeaponDefs()) weapons.push_back(std::move(b));
    for (WeaponDefBlock& b : sampleLoadoutWeaponDefs()) weapons.push_back(std::move(b));
    entries.push_back({"weapon.def", weaponDefFile(sampleMaxCarry(), weapons, true), false});
    entries.push_back({"powerup.def", powerupDefFile(samplePowerupDefs(), true), false});
}

}  // namespace fixtures
