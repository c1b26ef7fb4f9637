// The overlay windows of the headless shots: opens one window (with the data it shows: two saved
// games for the quit prompt's slot list, a built end-of-game table, a filled game information
// record, a few message lines) before a frame, and lists what the overlays drew after it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "textbank_writer.h"

struct GameOverTable;

namespace fixtures {

// The windows by name: quit, score, briefing, objectives, recent, emotes, pause, help, legend,
// endgame (the end-of-game pages), endstats (the same in the advanced view), serverinfo. False for
// any other name.
bool overlayShot_Known(const std::string& name);
// Opens the window on `page` (the score or server information page); loads the folder's
// "gametext.bin" and "keyhelp.bin" when no game bank is loaded.
void overlayShot_Begin(const std::string& name, int32_t page);
// Each text of the last frame that leaves the box it stands in (the last box drawn before it around
// its anchor), measured in its font as drawn: "text "T" at L..R leaves its box X1..X2". Call before
// overlayShot_End.
std::vector<std::string> overlayShot_Misfits();
// What the overlays drew in the last frame, one line each: "box x1,y1-x2,y2 caption",
// "text x,y colour text", "line ...", "bar ..."; then closes the window.
std::vector<std::string> overlayShot_End();
// The end-of-game table the shots and `--stats` use: 4 players, 5 fields, blue and red.
const GameOverTable& overlayShot_Table();
// Writes the statistics file of that table (team deathmatch, 12/15/2026 9:05:07) to `path`.
bool overlayShot_WriteStats(const std::string& path);

// The sample mission's text bank sections: its title, the briefing given, its second briefing, the
// cinematics' texts, its win and lose conditions and the new-objective message.
std::vector<TextBankSection> overlayShot_MissionTextSections(const std::string& briefing);
// Writes the sample mission's text bank "sample.bin" with its briefing: what the mission asks (reach
// the crossing, defeat the squad holding it, spare the friendly patrol).
bool overlayShot_AddMissionTexts(const std::string& folder);

}  // namespace fixtures
