// Fills the world tick's hooks (world/tick.h) with the HUD's step, the navigation's link danger,
// the rounds, the ending's epilogue and their digest parts. The program calls it at start-up
// (through program_InstallMissionHooks), and so does every tool that runs the world.
#pragma once

void program_InstallWorldTickHooks();
