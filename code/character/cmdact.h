// What the game commands do: the soldier commands of the "troop" input class (movement intents,
// stances, looking, weapons, items, seats), the built-in system commands (overlays, views and
// camera, chat prompts, saving, operator commands), the per-frame turning of intents into the
// person's state word, the soldier's view, the prompt keys and the developer tuning panel.
#pragma once

#include <cstdint>

#include "character/player.h"
#include "world/cheats.h"

struct DCB;
struct PosRecord;

// Movement intent bits (cleared every frame).
enum : uint32_t {
    INTENT_SPEED = 0x1,
    INTENT_FORWARD = 0x2,
    INTENT_BACK = 0x4,
    INTENT_LEFT = 0x8,
    INTENT_RIGHT = 0x10,
    INTENT_LOOK_UP = 0x20,
    INTENT_LOOK_DOWN = 0x40,
    INTENT_TURN_LEFT = 0x100,
    INTENT_TURN_RIGHT = 0x200,
    INTENT_JUMP = 0x1000,
    INTENT_LEAN_LEFT = 0x2000,
    INTENT_LEAN_RIGHT = 0x4000,
};
// View-nudge bits (cleared every frame).
enum : uint32_t {
    NUDGE_DOWN = 0x4,
    NUDGE_LEFT = 0x10,
    NUDGE_RIGHT = 0x40,
    NUDGE_ZOOM_IN = 0x80,
    NUDGE_UP = 0x100,
    NUDGE_ZOOM_OUT = 0x200,
    NUDGE_FIRST_PERSON = 0x4000000,
    NUDGE_CHASE = 0x8000000,
    NUDGE_COCKPIT = 0x10000000,
};
// person_flags bits written by the soldier's frame: bits 0..2 the direction, 19..20 the speed.
enum : uint32_t {
    PFLAG_PRONE = 0x20,
    PFLAG_CROUCH = 0x40,
    PFLAG_TURN_LEFT = 0x1000,
    PFLAG_TURN_RIGHT = 0x2000,
    PFLAG_LOOK_UP = 0x4000,
    PFLAG_LOOK_DOWN = 0x8000,
    PFLAG_JUMP = 0x10000,
    PFLAG_LEAN_LEFT = 0x20000,
    PFLAG_LEAN_RIGHT = 0x40000,
};

// The sound-trigger sets the commands play: leaving the mission, night vision on and off, and the
// refusal of a special-item switch. Chosen when the sound triggers load; null plays nothing.
struct SndTrigSet;
struct CmdSounds {
    SndTrigSet* leave;
    SndTrigSet* nightVisionOn;
    SndTrigSet* nightVisionOff;
    SndTrigSet* refusal;
};
// The world sound sets the commands play, found at each mission start.
constexpr const char* kCmdSoundLeave = "CMD_LEAVE";
constexpr const char* kCmdSoundNightVisionOn = "CMD_NV_ON";
constexpr const char* kCmdSoundNightVisionOff = "CMD_NV_OFF";
constexpr const char* kCmdSoundRefusal = "CMD_REFUSE";

// The developer tuning panel: commands CMD_TUNING to CMD_TUNING_UP_UNIT.
struct TuningPanel {
    int32_t on;
    int32_t kind;  // 0..17
    int32_t a, b, c, d, e, f, g;
};

// Everything the commands switch and step; the HUD and the other subsystems read it. Fields not
// given a start value start at 0.
struct CmdActState {
    uint32_t intent;
    uint32_t nudge;
    // Overlays (cmd_CloseOverlays clears them all).
    int32_t quitPrompt, commandMap, commandMapMode, helpPage, mapHelpPage, scorePage;
    int32_t briefing;    // 0 or 2
    int32_t objectives;  // 0 or 0xFF
    int32_t recentMessages, emoteMenu, friendlyTags;
    // Player toggles.
    int32_t binocularsRequested, binocularsInUse;
    int32_t nightVision;    // 0 off, 1 on, 2 forced
    int32_t dotSize = 1;    // 0..2
    int32_t throwStart;     // tick of the right press on a grenade, 0 none
    int32_t throwStrength;  // of the last throw, 0..255 (the HUD's throw meter)
    int32_t medicCountdown;
    int32_t radarScaleHud = 0x10000, radarScaleMap = 0x10000;
    char promptLetters[5] = {'Y', 'N', 'R', 'A', 'S'};  // yes, no, restart, advanced, save
    // Setting and debug words.
    int32_t viewWord;          // bit 0 cockpit / the first-person weapon is drawn, bit 2 the alternate cockpit
    int32_t viewSetting;       // CMD_VIEW_SETTING
    int32_t hudDetail;         // 0..3
    int32_t scopeScale = 256;  // 128..511
    int32_t colourChoice;
    uint32_t textColour = 0xFFFFFFFFu;
    int32_t nodeDisplay, positionDisplay, verbose, saveScores, debugDisplay;
    int32_t settingWords[4];  // CMD_SETTING_WORD_1 .. CMD_SETTING_WORD_4
    int32_t rendererSwitches[3];
    int32_t attachedPitch, attachedYaw;
    int32_t lastQuickSave = INT32_MIN / 2;  // tick, a large negative number at start
    int32_t rememberedSlot;                 // 1 while a slot is remembered by the special switch
    void* remembered;
    int32_t serverScreen, lastGame, lockGame;
    int32_t medicPending;
    CmdSounds sounds;
    TuningPanel tuning;
};
extern CmdActState cmdact_State;
// Restores the start state.
void cmdact_Reset();
// The mission-start part: the prompt letters from the "KeyPress" texts and the sounds.
void cmdact_MissionStart();

// The "troop" input class (player_TroopCommand, player_TroopFrame, player_GetView) is declared
// in player.h, where the class tables find it.
// The built-in system commands; non-zero when the number is one of them.
int32_t cmdact_SystemCommand(int32_t command, int32_t param1, int32_t param2, int32_t param3, int32_t alternate);
// Offered every key event before the table; true when it took the key.
bool cmd_PromptKey(int32_t key);
// Once a client frame: the binoculars come up (or go down) as they were last asked for.
void cmdact_LatchBinoculars();
// A right-button press: records the throw start when the current weapon is a grenade that may be
// thrown now, else clears it.
void cmdact_RightPress();
// The map mode 0..2 in the mission's record, the frame's word and this record; the command map
// screen opens on the step into mode 2 and closes on every way out of it.
void cmdact_SetMapMode(int32_t mode);
// The command map screen is open (1) or shut (0).
void cmdact_SetCommandMap(int32_t open);
// The command map's scale (16.16), as its zoom buttons leave it.
void cmdact_SetMapScale(int32_t scale);
// Whether the maps show the enemies' positions (1) or not (0).
void cmdact_SetPositionDisplay(int32_t on);
// Shuts the help pages, the command map, the recent messages and the briefing (a new session
// starts with none of them open).
void cmdact_ShutPages();
// The binoculars down and no longer asked for (the local person came back to life).
void cmdact_DropBinoculars();

// The developer tuning panel's commands.
void tuning_Command(int32_t command);

// The dead, paused and ended tests the gates share.
bool cmdact_PlayerDead();
