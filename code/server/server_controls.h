// The host's operator controls that the game commands and the console use: its console hook, the
// server screen's switches, the fire-mission and network-delay settings, ending the running game,
// the punt counts and log, and the ban.
#pragma once

#include <cstdint>

// The console hook of a host without a local player: non-zero when taken.
int32_t server_ConsoleCommand(const char* line);

// The host's server screen is shown; its display switch.
extern int32_t server_ScreenShown;
extern int32_t server_DisplaySwitch;
// Host-side settings the operator commands change.
void server_SetFireMissionCount(int32_t count);
extern int32_t server_FireMissions;
void server_SetNetDelay(int32_t delay);
extern int32_t server_NetDelay;
// The host's "reset the games": the running game ends at once (no winner) and the per-game counts of
// flag captures and team objectives start again.
void server_EndMissionNow();
// The host operator's punt commands: "1:%i 2:%i ..." with the counts of height-map and tile-strip
// check punts on the host's chat lines; "punt.log" written (owner-only: it holds names and
// addresses; nothing when it cannot be written).
void server_ShowPuntCounts();
void server_WritePuntLog();
// The host's ban of a player by network address and name (connection types 1, 2 and 4): the
// lists keep the newest 512; the player is told 0x2a {1} and leaves once it is flushed. 0 when
// banned, -1 otherwise.
int32_t server_BanPlayer(int32_t slot);
