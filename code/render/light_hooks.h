// The answers the dynamic lights need of the game objects, the environment and the world
// renderer, installed into the lights' hook record at start-up.
#pragma once

void render_InstallLightHooks();
