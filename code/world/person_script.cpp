/*
 * Holds two script settings for people, both zero at program start.
 */
#include "world/person_script.h"

int32_t wac_ForceAnim = 0;
uint8_t wac_FaceExpressions[256] = {};
