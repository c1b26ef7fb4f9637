// The mission's end adds what the mission gave to the current pilot's statistics in "kqvplr.sav":
// the end-of-game record of the local player and, in single play, the mission record of the host's
// tally (their words are laid out in frontend/profile.h and server/server_tally.h).
#pragma once

struct ProfileMissionStats;

// The figures of the mission that is ending, for the current pilot. False when there is nothing to
// add: a networked game that has not ended, or a host without a local player (a dedicated server).
// A single-play mission that has not ended gives its figures with the finished flag clear.
bool program_GatherMissionStats(ProfileMissionStats* out);

// Installs the mission end's statistics step (the restart in place and the tear-down call it); it
// adds to the current pilot only once the pilots were read.
void program_InstallMissionStatsHook();
