/*
 * Keeps the pilot settings and copies seven of them unchanged into the gunship's options; a later
 * change reaches the gunship only through another fe_ApplyPilotSettings call.
 */
#include "frontend/pilot_settings.h"

#include "ai/gunship.h"

FePilotState fepilot_State;

void fepilot_Reset() { fepilot_State = FePilotState{}; }

void fe_ApplyPilotSettings() {
    const FePilotSettings& s = fepilot_State.settings;
    GunshipOptions& o = gunship_State.options;
    o.altLockType = s.altLockType;
    o.rotorVolume = s.rotorVolume;
    o.effectsVolume = s.effectsVolume;
    o.slipControl = s.slipControl;
    o.limitCyclic = s.limitCyclic;
    o.rotorDamage = s.rotorDamage;
    o.difficulty = s.difficulty;
}
