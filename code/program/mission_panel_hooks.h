// Connects the mission's panels to the client's roster and timers and to the HUD's overlay map.
#pragma once

void program_InstallMissionPanelHooks();
