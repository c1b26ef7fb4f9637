// What the frame draws of the AI. (Stand-in until the room clearing and the squad-order menu
// exist: nothing.)
#pragma once

void ai_DrawRoomMarkers();
void wing_DrawMenu();
