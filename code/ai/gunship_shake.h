// The gunship shake amount, set by the player gunship's flight model and weapons; the camera
// shakes while it is not 0. Nothing sets it yet.
#pragma once
#include <cstdint>
extern int32_t gunship_shake;
