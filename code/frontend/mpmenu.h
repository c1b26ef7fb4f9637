// The multiplayer screens of the front end: the start screen (connection type, the search for games
// on the local network, the list of found games and the join), the host screen (option tabs, game
// type, the missions that support it, every host option and the weapon availability, the start) and
// the auto-restart file "autores.bin" with which a dedicated server hosts again without the menus.
// The found games and the host missions share the mission table (mtable.h) and one list state.
#pragma once

#include <cstddef>
#include <cstdint>

// The game types: 0 deathmatch .. 9 flagmatch.
constexpr int32_t kMpGameTypes = 10;
constexpr int32_t kMpHostTypes = 9;  // the host screen cycles 0..8
constexpr int32_t kMpSearchMax = 128;
constexpr int32_t kMpRows = 10;
constexpr int32_t kMpDefaultPort = 17479;

// The name key of a game type in section "MENU" ("UNKNOWN_GAME_TYPE_MP" outside 0..9).
const char* mpmenu_GameTypeKey(int32_t type);
// The mission-type bit a ".bms" header carries for a game type (0 outside 0..9).
uint32_t mpmenu_GameTypeBit(int32_t type);

struct MpMenuState {
    int32_t searching = 0;
    int32_t chosen = -1;  // index into the mission table, -1 none
    int32_t top = 0;      // the list top
    char listBar[32] = {};
    char rowPrefix[32] = {};
    char status[128] = {};
    int32_t animCounter = 0, dots = 0;
    // Host screen.
    int32_t tab = 1;
    int32_t* scoreOption = nullptr;
    int32_t scoreHigh = 0, scoreLow = 0;
    int32_t hostError = 0;
    char weaponBar[32] = {};
    char players[16] = {}, recommended[64] = {}, timeLimit[32] = {}, timeout[16] = {}, lives[16] = {};
    char friendlyKills[32] = {}, score[16] = {};
    char hostStatus[128] = {};
    char scoreLabel[64] = {};
    char weaponRows[16][64] = {};  // the display names bound to the visible weapon rows
    char playerName[32] = {};
    // Calls made of the network (tests and tools read them).
    int32_t transportStarts = 0, enumerations = 0;
    int32_t lastConnectKind = 0, lastConnectPort = 0;
    // The menu the host screen changed to, or the join went to ("" none).
    char nextScreen[32] = {};
};
extern MpMenuState mpmenu_State;
void mpmenu_Reset();

// Fills the mission table from the network's session list (at most 128, by the connection type);
// the number of entries.
int32_t mpmenu_CollectSessions();

// "autores.bin": exactly 241,795 bytes (layout in mpmenu_autores.cpp).
constexpr size_t kAutoResSize = 241795;
constexpr size_t kAutoResSessionSize = 4916;
constexpr size_t kAutoResSettingsSize = 1336;
constexpr size_t kAutoResMissionSize = 1840;
// Lays out the file from the session, the settings, the current pilot and the mission table.
void mpmenu_FormatAutoRestart(uint8_t* bytes);
// Writes "autores.bin" (mode 0600); false when it cannot be written.
bool mpmenu_WriteAutoRestart(const char* fileName);
// Checks and applies the file's bytes: 1 when a dedicated host restarts from them (the server's
// mission cycle is rebuilt), 0 when they are refused (a log line says why) or not a dedicated host.
int32_t mpmenu_ApplyAutoRestart(const uint8_t* bytes, size_t size);
// Reads the file and applies it; 0 when it is missing.
int32_t mpmenu_ReadAutoRestart(const char* fileName);

// The settings block of the file: `GameSettings` from `player_index` on, in record order.
struct GameSettings;
void mpmenu_FormatSettingsImage(const GameSettings& settings, uint8_t* out);
// False when a text field is not terminated within its width.
bool mpmenu_ParseSettingsImage(const uint8_t* in, GameSettings* settings);
struct MissionEntry;
void mpmenu_FormatMissionImage(const MissionEntry& entry, uint8_t* out);
bool mpmenu_ParseMissionImage(const uint8_t* in, MissionEntry* entry);

// Join the chosen game: the session set up for a join, the server module started and the screen
// named by PARAM2 shown.
int32_t mpmenu_JoinChosenGame(void* element, int32_t value);
// A row of a mission list (PARAM1 the row, offset by the list top). Refresh disables a row without
// a mission and shows the chosen one pressed with its preview; another disabled row (and, with
// `releasePressed`, a pressed one) goes back to normal. Activation chooses the row's mission.
int32_t mpmenu_MissionRow(void* element, int32_t value, bool releasePressed);
// After a networked game: the listing posted once more, the session idle, server and client
// restarted idle.
void mpmenu_ResetNetwork();
// The ten rows "%s%d" (the remembered row prefix) of the found-games list and of the host's mission
// list: the display names of the mission table's entries from the list top; a row before the
// first entry or past the last shows an empty text.
void mpmenu_FillRows();
// The visible rows of the weapon-availability list.
void mpmenu_FillWeaponRows();

// Menu callbacks of the start screen.
int32_t initmp(void* element, int32_t value);
int32_t uninitmp(void* element, int32_t value);
int32_t connecttype(void* element, int32_t value);
int32_t searchgames(void* element, int32_t value);
int32_t pumpmpgamesearch(void* element, int32_t value);
int32_t mp_joingame(void* element, int32_t value);
int32_t joingame_slct(void* element, int32_t value);
int32_t mpgame_scroll(void* element, int32_t value);
int32_t ScrollListStep(void* element, int32_t value);
int32_t menus_Backmp(void* element, int32_t value);

// Menu callbacks of the host screen.
int32_t inithostgame(void* element, int32_t value);
int32_t hostgame_OptionTab(void* element, int32_t value);
int32_t hostslcttype(void* element, int32_t value);
int32_t hostgame_SelMisson(void* element, int32_t value);
int32_t hostgame_inc_players(void* element, int32_t value);
int32_t hostgame_inc_BulletSprd(void* element, int32_t value);
int32_t hostgame_internet_speed(void* element, int32_t value);
int32_t hostgame_lk_login(void* element, int32_t value);
int32_t hostgame_skins(void* element, int32_t value);
int32_t hostsrvplay(void* element, int32_t value);
int32_t hostgame_diff(void* element, int32_t value);
int32_t set_replay(void* element, int32_t value);
int32_t set_delay(void* element, int32_t value);
int32_t select_team(void* element, int32_t value);
int32_t hostgame_weapavail(void* element, int32_t value);
int32_t hostgame_weap_scroll(void* element, int32_t value);
int32_t hostgame_WeapStep(void* element, int32_t value);
int32_t starthosting(void* element, int32_t value);
