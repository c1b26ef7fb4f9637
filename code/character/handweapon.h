// Whether a person's current weapon is shown in its hand, so that the renderer draws the weapon
// definition's hand-held model with it: the weapon visibility of player_IsViewWeaponVisible
// (nobody dead; another person only while riding nothing and with rounds for a weapon that needs
// them; the local player only with a first-person model of a weapon it may use).
#pragma once

struct DCB;

bool player_ShowsHandWeapon(const DCB* person);
