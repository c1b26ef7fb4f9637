#include "sample_weapons.h"

#include "ammodef_writer.h"
#include "powerup_writer.h"
#include "weapondef_writer.h"

namespace fixtures {

void sample_AddWeaponDefs(std::vector<PffWriterEntry>& entries) {
    entries.push_back({"ammo.def", ammoDefFile(sampleAmmoDefs(), true), false});
    entries.push_back({"weapon.def", weaponDefFile(sampleMaxCarry(), sampleWeaponDefs(), true), false});
    entries.push_back({"powerup.def", powerupDefFile(samplePowerupDefs(), true), false});
}

}  // namespace fixtures
