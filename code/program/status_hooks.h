// The server status screen's reach into the HUD's overlays and the mission's presentation, and the
// mission draw's reach into the status screen.
#pragma once

void program_InstallStatusHooks();
