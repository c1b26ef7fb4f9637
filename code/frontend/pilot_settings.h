// The player's settings and profile values the gunship reads: the altitude-lock type, the rotor and
// effects volumes, the three pilot options and the difficulty. The pilot options and the
// difficulty are the current pilot's (profile_Publish copies them whenever a pilot is selected);
// the settings' values stay as a test or tool sets them until the options screens copy them.
#pragma once

#include <cstdint>

struct FePilotSettings {
    int32_t altLockType = 0;      // "AltLockType"
    int32_t rotorVolume = 255;    // 0..255
    int32_t effectsVolume = 255;  // 0..255
    int32_t slipControl = 0;      // profile "slip_control"
    int32_t limitCyclic = 0;      // profile "limit_cyclic"
    int32_t rotorDamage = 0;      // profile "rotor_damage"
    int32_t difficulty = 0;       // -1 easiest, 0, 1
};

struct FePilotState {
    FePilotSettings settings;
};
extern FePilotState fepilot_State;
void fepilot_Reset();

// Copies the values into play (the gunship's options), as the mission start does.
void fe_ApplyPilotSettings();
