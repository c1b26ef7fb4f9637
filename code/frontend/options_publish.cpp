// The values the game reads outside the menus, filled from the settings and the current pilot:
// the control settings the command layer reads, the chat macros and session values, the weapon
// options and the gunship's pilot options.
#include <algorithm>

#include "ai/gunship.h"
#include "frontend/cfg.h"
#include "frontend/controls.h"
#include "frontend/options.h"
#include "frontend/pilot_settings.h"
#include "frontend/profile.h"
#include "weapons/profile_settings.h"

FePilotState fepilot_State;

void fepilot_Reset() { fepilot_State = FePilotState{}; }

void fe_ApplyPilotSettings() {
    const FePilotSettings& s = fepilot_State.settings;
    GunshipOptions o = gunship_State.options;
    o.altLockType = s.altLockType;
    o.rotorVolume = s.rotorVolume;
    o.effectsVolume = s.effectsVolume;
    o.slipControl = s.slipControl;
    o.limitCyclic = s.limitCyclic;
    o.rotorDamage = s.rotorDamage;
    o.difficulty = s.difficulty;
    gunship_SetOptions(o);
}

void opt_PublishSettings() {
    const GameSettings& c = cfg_Settings;
    FePilotSettings& s = fepilot_State.settings;
    s.altLockType = c.AltLockType;
    s.rotorVolume = std::clamp(c.rotor_volume, 0, 255);
    s.effectsVolume = std::clamp(c.SFXLevel, 0, 255);
    profile_Publish();
    if (const PilotRecord* p = profile_State.current) {
        fe_Controls.mouseScale = std::clamp(p->mouse_sensitivity, 1, 511);
        for (int32_t& invert : fe_Controls.joyInvert) invert = p->flip_joystick;
    }
}
