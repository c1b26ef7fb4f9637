// Connects the mission flow to the folders above and beside it (the server's start steps), which it
// may not include, and the server's end of a game to the mission flow's endings. The program calls it
// at start-up; the headless mission tool too. It fills the game-command record as well.
#pragma once

void program_InstallMissionHooks();
