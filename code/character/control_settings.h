// The pilot's control settings the command layer reads: the mouse and joystick options, the ten
// chat macros and the realism flag. The front end fills them from the current pilot
// (profile_Publish) and its options screens; the commands change the mouse ones in play.
#pragma once

#include <cstdint>

struct FeControls {
    int32_t mouseEnabled;  // 1: the mouse produces commands
    int32_t invertMouse;
    int32_t mouseScale;  // 1..511
    int32_t joyEnabled;
    int32_t joyThirdAxis;
    int32_t joyFourthAxis;
    int32_t joyHat;        // the hat directions are bindable
    int32_t joyInvert[3];  // axes 2, 3 and 4
};
extern FeControls fe_Controls;
// The player profile's ten chat macros.
extern char fe_ChatMacros[10][40];
// The pilot's realism setting: 1 hides the aiming aids.
extern int32_t fe_Realism;
