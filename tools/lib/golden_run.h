// The golden runs of the sample mission through the program's front end: one menu script
// ("golden.txt": the main menu's play button, the first campaign mission, start, the key wait of
// the loading picture, Enter on the ending's page, back on the new-game screen after "Post Menu",
// quit) and two recordings of
// the sample player: "kqvrc900.rcf" turns to the crossing, shoots the squad holding it as it
// comes and walks into the crossing, which wins the mission; "kqvrc901.rcf" steps onto the deadly
// patch beside the start and stays there until the player dies and the mission is lost.
// The village has a lost run of its own: "golden_v.txt" goes on to the village's campaign on the
// new-game screen, and "kqvrc902.rcf" steps onto the village's deadly patch (the sample's layout
// stands shifted on the village map, the patch beside the start with it); "kqvrc903.rcf" wins the
// village: the player walks into the guard house, clears it, holds its door against the crossing
// squad, shoots the two of it who went on west and walks into the crossing.
// The gunship has a lost run and a won one: "golden_g.txt" goes on to the gunship's campaign;
// "kqvrc904.rcf" lifts the gunship off its start to a hover and holds it there in the open, where the
// crossing's anti-aircraft jeep comes and shoots it down; "kqvrc905.rcf" climbs to a hover, locks
// the enemy helicopter ahead and shoots it down with the cannon, turns to the crossing and locks and
// shoots the squad's three men one by one, which wins the mission.
// Run: brannoch /script golden.txt /p kqvrc900.rcf (headless; each mission end prints its digest).
#pragma once

#include <string>

#include "rec_writer.h"

namespace fixtures {

// The menu script, in the program's window pixels at the sample settings' resolution.
std::string goldenMenuScript();
// The same road on to the village's campaign.
std::string goldenVillageMenuScript();
Recording goldenWinRecording();
// Onto the deadly patch beside the start of the sample's layout, in the named mission.
Recording goldenLoseRecording(const char* mission);
Recording goldenVillageWinRecording();
// The same road on to the gunship's campaign, and its lost recording.
std::string goldenGunshipMenuScript();
Recording goldenGunshipLoseRecording();
Recording goldenGunshipWinRecording();
// Writes "golden.txt", "golden_v.txt", "golden_g.txt" and the recordings "kqvrc900.rcf" to
// "kqvrc905.rcf" into the folder.
bool sample_AddGoldenRuns(const std::string& dir);

}  // namespace fixtures
