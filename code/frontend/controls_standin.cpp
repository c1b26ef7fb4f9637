/*
 * Gives the shared controls, chat macros and session their start values.
 */
#include "frontend/controls.h"

FeControls fe_Controls{1, 0, 64, 0, 0, 0, 0, {0, 0, 0}};
char fe_ChatMacros[10][40] = {};
FeSession fe_Session{"Player", 0, 0, "", 0, 0};
