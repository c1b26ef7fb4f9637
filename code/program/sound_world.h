// Connects world sound (engine/wsnd.h) to the running game: the mission's frame clock, the
// camera's object as the listener, the object world's line-of-sight test and records, the pause
// flag, the item definitions' loop sounds, the weapons' sound binding, the message area and the
// dialog manager's start by name. The program installs it at start-up, the headless mission tool
// too; without it world sound keeps its detached answers (engine/wsnd.h).
#pragma once

struct WsndWorld;

void program_InstallSoundWorld();
// The record program_InstallSoundWorld installs.
const WsndWorld* program_SoundWorld();
