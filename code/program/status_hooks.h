// The server status screen's reach into the HUD's overlays and the mission's presentation, and its
// drawing in the mission frame's place of the picture.
#pragma once

void program_InstallStatusHooks();
// Draws the status screen (not on a host without a display, unless a menu script runs there).
void program_DrawServerStatus();
