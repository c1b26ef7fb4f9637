// The gunship shake amount (0 to 255): raised by the player gunship's flight model on hard
// contacts, belly landings and deep water, cleared when the gunship spawns for the local player and at
// reset; the camera shakes while it is not 0.
#pragma once
#include <cstdint>
extern int32_t gunship_shake;
