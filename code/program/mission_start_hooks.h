// Connects the mission start to the server's and client's start steps and the HUD's loaders.
#pragma once

void program_InstallMissionStartHooks();
