// The first-person side of the sample's hand weapons: the models seen in the player's hands (in
// the people's texture, "SOLD01.TGA"), each with a "muzzle" point and, for the guns, a flash part
// there that the trigger register shows while a shot flashes, and the HUD pictures the weapon definitions name: the crosshair, the weapon icons, the
// clip and round pictures and the sight pictures of the sighted carbine and sidearm.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "model_writer.h"
#include "pff_writer.h"

namespace fixtures {

enum SampleViewWeapon {
    VIEWWPN_RIFLE,     // a carbine: stock, receiver, magazine, handguard, barrel; two gloved hands
    VIEWWPN_MARKSMAN,  // the carbine with a telescope on the receiver
    VIEWWPN_PISTOL,    // slide and grip in one hand
    VIEWWPN_LAUNCHER,  // a tube on the shoulder
    VIEWWPN_GRENADE,   // a grenade in the hand
    VIEWWPN_KNIFE,     // a blade and its handle
    VIEWWPN_KINDS
};

// Model axes: x to the right, y up, z ahead, in whole units; the origin is the weapon's anchor,
// which the definition's view offset puts below and right of the eye.
MdlFile mdl_SampleViewWeapon(SampleViewWeapon kind);
// "FPRIFLE.3DI" and the others by kind.
const char* sample_ViewWeaponFile(SampleViewWeapon kind);

// The keys a weapon definition takes for its first-person model and HUD pictures: "gfx1",
// "renderfov", "pos" (the hip point), "tpos" (the aim point, for the scoped and sighted ones),
// "crosshair", "hudicon", "hudclipgfx", "hudrndgfx", and for the sighted carbine and sidearm "sights".
std::vector<std::pair<std::string, std::string>> sample_ViewWeaponKeys(SampleViewWeapon kind);

// The models and pictures as pack entries.
void sample_AddViewWeapons(std::vector<PffWriterEntry>& entries);

}  // namespace fixtures
