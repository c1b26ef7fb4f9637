/*
 * Defines the shared control settings, starting with only the mouse enabled.
 */
#include "character/control_settings.h"

FeControls fe_Controls{1, 0, 64, 0, 0, 0, 0, {0, 0, 0}};
char fe_ChatMacros[10][40] = {};
int32_t fe_Realism = 0;
