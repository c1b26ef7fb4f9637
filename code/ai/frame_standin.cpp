#include "ai/frame_standin.h"

void ai_DrawRoomMarkers() {}
void wing_DrawMenu() {}
