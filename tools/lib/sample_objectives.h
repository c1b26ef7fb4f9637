// The sample campaign's objectives: each mission's win list (the conditions the player meets, one
// objective bit each), the "must not" list that loses it, the events that set those bits and end
// the mission, the texts the objectives page, the message lines and the ending show, and the enemy
// squad that holds the sample mission's crossing.
//
// An objective is met only by what the player does: a place the player's group reaches, or a group
// the player's group has hit and that is then dead. Waiting wins nothing; the enemy may still kill
// the player, which loses the mission.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "bms_writer.h"
#include "textbank_writer.h"

namespace fixtures {

// The player's own group: the hit and area conditions of the objectives name it.
inline constexpr int8_t kSamplePlayerGroup = 11;
// The squad holding the sample mission's crossing: its group and the mission ids of its three men.
inline constexpr int8_t kSampleCrossingGroup = 12;
inline constexpr int32_t kSampleCrossingFirstId = 270;
inline constexpr int kSampleCrossingMen = 3;
// The aim skill of the enemy soldiers that fight the player (their sway is 100 - skill).
inline constexpr int16_t kSampleEnemySkill = 70;
// The crossing's area id and its rectangle in whole units of the sample layout.
inline constexpr int32_t kSampleCrossingArea = 3;
inline constexpr int32_t kSampleCrossingRect[4] = {102, 118, 44, 62};  // x min, x max, y min, y max

// One objective: met when the player's group stands in `area` (an area id of the mission), or, with
// `group` set, when the player's group has hit that group and none of it lives. `text` is its row
// on the objectives page, `message` the line shown when it is met.
struct SampleObjective {
    int32_t area = 0;
    int32_t group = -1;
    std::string text, message;
};
// A "must not": lost when the player's group hits `group`.
struct SampleMustNot {
    int32_t group = 0;
    std::string text, message;
};

// Adds the win list, the must-not list, their directives shown at the start, the events that set
// each objective bit, the event that wins once every objective is met and the events that lose.
// With `playerId` (a mission id below 128, which the character conditions record) the hits and places
// are the player's own rather than his group's: for a player whose object joins another group.
void sample_AddObjectives(BmsMission& m, const std::vector<SampleObjective>& wins,
                          const std::vector<SampleMustNot>& mustNots, int32_t playerId = 0);
// The text bank sections that go with them ("WinConditions", "LoseConditions", "Misc").
std::vector<TextBankSection> sampleObjectiveTexts(const std::vector<SampleObjective>& wins,
                                                  const std::vector<SampleMustNot>& mustNots);

// The sample mission's crossing: its area, the enemy squad holding it, beyond sight of the player's
// start, and the path the squad takes toward that start once the mission has run ten seconds (the
// start's repeating counter V3 reaching 5), firing on a player it finds in the open.
void sample_AddCrossing(BmsMission& m);
// The route to the crossing that the HUD guides the player along: two flagged waypoints, the open
// ground on the way and the crossing itself, each completed by an event that the player's group
// standing at it fires. Their names are the game bank's "STRWPNAME%03i" texts of these numbers.
inline constexpr int32_t kSampleRouteFirstName = 11;
inline constexpr int kSampleRouteWaypoints = 2;
void sample_AddCrossingRoute(BmsMission& m);
// The sample mission's objectives (reach the crossing, defeat the squad holding it, and do not fire
// on the friendly patrol) and their texts.
std::vector<SampleObjective> sampleObjectives();
std::vector<SampleMustNot> sampleMustNots();

}  // namespace fixtures
