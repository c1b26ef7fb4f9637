// Fills the game-command record (character/cmd_game.h) with the game's own calls: the AI's menus,
// orders and seats, the HUD's switches, the mission flow's saves and switches, the multiplayer
// client's messages and the host's operator requests. The program calls it at start-up (through
// program_InstallMissionHooks), and so does every tool that runs the game's commands or characters.
#pragma once

void program_InstallGameCommands();
