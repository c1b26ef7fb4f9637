/*
 * Defines the two script-written globals, both zero at program start.
 */
#include "mission/notes.h"

int32_t wac_ForceAnim = 0;
uint8_t wac_FaceExpressions[256] = {};
