// Whether a person's current weapon is shown in its hand, so that the renderer draws the weapon
// definition's hand-held model with it. (Stand-in until the characters decide it: no weapon is
// shown in any hand.)
#pragma once

struct DCB;

bool player_ShowsHandWeapon(const DCB* person);
