// What the frame draws of the AI: the markers of a room offered for clearing (ai/teamtask.cpp) and
// the squad-order menu (ai/wing.cpp).
#pragma once

void ai_DrawRoomMarkers();
void wing_DrawMenu();
