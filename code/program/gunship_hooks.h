// Binds the gunship's weapons, pilot commands, arming point and transport runs to the mission flow,
// the HUD and the multiplayer layer above them.
#pragma once

void program_InstallGunshipHooks();
