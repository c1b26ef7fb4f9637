// The control-register table (see ctrlreg.h).
#include "gfx/ctrlreg.h"

#include <strings.h>

#include <cstring>

// A name's position is its register index, so an insertion in the middle renumbers every register
// after it; DOOR_00, for example, is index 15 because fifteen names stand before it.
const char model_CtrlRegNames[MODEL_CTRLREG_COUNT + 1][MODEL_CTRLREG_NAME_SIZE] = {
    "LOD_FRAC",
    "LOD_FADE_IN",
    "LOD_FADE_OUT",
    "AUDIO_BEAT",
    "HUD_HEALTH",
    "HUD_MANA",
    "HUD_COMPASS",
    "WPN_TRIGGER",
    "WPN_HAMMER",
    "FLICKER",
    "SWING",
    "NVG_FLIP",
    "TALK",
    "DEATH",
    "ORG_GUNPITCH",
    "DOOR_00",
    "DOOR_01",
    "DOOR_02",
    "DOOR_03",
    "DOOR_04",
    "DOOR_05",
    "DOOR_06",
    "DOOR_07",
    "DOOR_08",
    "DOOR_09",
    "DOOR_10",
    "DOOR_11",
    "DOOR_12",
    "DOOR_13",
    "DOOR_14",
    "DOOR_15",
    "UPL_INTENSITY",
    "LIGHTSWITCH0",
    "LIGHTSWITCH1",
    "LIGHTSWITCH2",
    "LIGHTSWITCH3",
    "PARTICLE_ALPHA",
    "PARTICLE_RGB",
    "HELO_REAR_GEAR",
    "HELO_GEARDOORS",
    "HELO_GEAR",
    "HELO_GEARB",
    "HELO_BAYDOORS",
    "HELO_PCANOPY",
    "HELO_CPCANOPY",
    "HELO_ROTOR",
    "HELO_TAILROTOR",
    "HELO_PILOTYAW",
    "HELO_PILOTPITCH",
    "HELO_CPILOTYAW",
    "HELO_CPILOTPITCH",
    "HELO_GUNYAW",
    "HELO_GUNPITCH",
    "EWEAP_GUNYAW",
    "EWEAP_GUNPITCH",
    "WEAP_SPIN",
    "TRACER_SCALE",
    "TRACER_WIDTH",
    "VEHICLE_WHEELS",
    "VEHICLE_STEERING",
    "VEHICLE_GUNYAW",
    "VEHICLE_GUNPITCH",
    "OBJECT_DESTROY",
    "OBJECT_DESTROY01",
    "OBJECT_DESTROY02",
    "OBJECT_DESTROY03",
    "OBJECT_DESTROY04",
    "OBJECT_DESTROY05",
    "VEHICLE_SPECIAL1",
    "VEHICLE_SPECIAL2",
    "",
};

// A linear search that returns the first match. A null name and an unknown one both give 0, so a
// misspelt name ends up addressing LOD_FRAC instead of being reported.
int32_t model_CtrlRegIndex(const char* name) {
    if (!name) return 0;
    // The loop has no count to stop it; it relies on the empty last entry.
    for (int32_t i = 0; model_CtrlRegNames[i][0]; ++i)
        if (strcasecmp(model_CtrlRegNames[i], name) == 0) return i;
    return 0;
}

// Frame selectors are not touched here and keep their values.
void model_CtrlRegReset() { std::memset(model_State.ctrlRegs, 0, sizeof model_State.ctrlRegs); }

// The range check keeps a bad index from writing outside the register array.
void model_SetCtrlReg(int32_t index, int32_t value) {
    if (index >= 0 && index < MODEL_CTRLREG_COUNT) model_State.ctrlRegs[index] = value;
}

// Selectors are stored apart from the registers, with their own limit, and are checked the same
// way.
void model_SetFrameSelector(int32_t selector, int32_t value) {
    if (selector >= 0 && selector < MODEL_FRAME_SELECTORS) model_State.frameSelectors[selector] = value;
}
