/*
 * Gives both drawing calls empty bodies, so calling them draws nothing.
 */
#include "ai/ai_frame.h"

void ai_DrawRoomMarkers() {}
void wing_DrawMenu() {}
