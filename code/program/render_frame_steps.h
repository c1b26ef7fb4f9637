// Fills the render frame's record of the parts owned by the folders above the render
// (render/frame.h) with the HUD's, the AI's, the mission flow's, the multiplayer code's and the
// front end's calls. The program calls it at start-up (through program_InstallMissionHooks), and so
// does every tool that runs the world.
#pragma once

void program_InstallRenderFrameSteps();
