// The first-person weapons' animations: one map per kind of weapon in hand ("FPRIFLE.ADM" and the
// others, scrambled) naming the weapon sequences it plays at rest, on a shot, on a reload and when
// it is lowered and raised, and those sequences (".bad") over the view model's two parts (the
// weapon and, on the guns, its flash at the muzzle): a slow sway, the kick, the muzzle dipped and
// rolled while the magazine changes, and the weapon swung down out of view and back.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "pff_writer.h"
#include "sample_viewweapons.h"
#include "weapondef_writer.h"

namespace fixtures {

// The map of a kind ("FPRIFLE.ADM" for the carbine); "" out of range.
std::string sample_ViewWeaponAnimFile(SampleViewWeapon kind);
// Gives a weapon block the map of its kind ("animadm") and its actions their sequences: fire,
// reload (when `reload`), switchto and switchfrom. Each action keeps the delays it had (0 when it
// gave none), so an animation never changes how long a state lasts.
void sample_AnimateViewWeapon(WeaponDefBlock& block, SampleViewWeapon kind, bool reload);
// The maps and the sequences as pack entries.
void sample_AddViewWeaponAnimations(std::vector<PffWriterEntry>& entries);

}  // namespace fixtures
