// The pilot's commands: the "pilot" input class turns game commands into the gunship's controls,
// weapon choices, targeting and view changes while the local player flies it.
#pragma once

#include <cstdint>

struct DCB;

// The commands only the pilot takes; the others it shares are the command table's (character/cmd.h).
enum : int32_t {
    PILOTCMD_LOOK_YAW = 175,          // look yaw input = -a1
    PILOTCMD_DESIGNATE_TARGET = 230,  // designate the next target
    PILOTCMD_CLEAR_TARGET = 231,      // clear the target
    PILOTCMD_TARGET_MODE = 232,       // the targeting mode alternates between 4 and 6
    PILOTCMD_ALL_TARGETS = 233,       // the all-targets filter on or off
    PILOTCMD_GEAR = 251,              // toggle the gear (in the air)
    PILOTCMD_BAY_DOORS = 253,         // toggle the bay doors
    PILOTCMD_HOLD_LOW = 254,          // altitude hold low
    PILOTCMD_HOLD_MEDIUM = 255,       // altitude hold medium
    PILOTCMD_HOLD_HIGH = 256,         // altitude hold high
    PILOTCMD_FINE_DOWN = 257,         // fine collective down
    PILOTCMD_FINE_UP = 258,           // fine collective up
    PILOTCMD_PITCH_A2 = 259,          // pitch input = a2
    PILOTCMD_PITCH_A2_NEG = 260,      // pitch input = -a2
    PILOTCMD_ROLL_A2_NEG = 261,       // roll input = -a2
    PILOTCMD_ROLL_A2 = 262,           // roll input = a2
    PILOTCMD_PEDAL_A2 = 263,          // pedal input = a2
    PILOTCMD_PEDAL_A2_NEG = 264,      // pedal input = -a2
    PILOTCMD_SPARE_INPUT = 266,       // the spare input = a1
    PILOTCMD_FREE_LOOK = 270,         // free look on or off
    PILOTCMD_COLLECTIVE_DOWN = 271,   // collective steps down by 128
    PILOTCMD_COLLECTIVE_UP = 272,     // collective steps up by 128
    PILOTCMD_FLARES = 273,            // release flares
    PILOTCMD_JETTISON = 274,          // jettison the external stores
    PILOTCMD_RELOAD_CONTROLS = 299,   // re-read the control file
};

// What the commands reach in the layers above the AI; a null entry does nothing (no start delay,
// no HUD declutter, no chat line, fire missions kept here).
struct PilotHooks {
    int32_t (*startDelay)() = nullptr;
    void (*setDeclutter)(int32_t level) = nullptr;
    void (*chatLine)(const char* section, const char* key, int32_t colour) = nullptr;
    void (*setFireMissions)(int32_t count) = nullptr;
};

struct GunshipPilotState {
    uint32_t actionBits = 0;  // the frame's pilot action bits; the frame handler clears them
    int32_t declutter = 0;    // 0..3
    uint32_t viewWord = 0;    // the view-state word's bit 2 (CMD_SHOWHUD)
    int32_t lookPitch = 0, lookYaw = 0;
    PilotHooks hooks;
};
extern GunshipPilotState gunshippilot_State;
void gunshippilot_Reset();
// The network's calls: the client's start delay and the server's fire-mission count.
void gunshippilot_SetNetHooks(decltype(PilotHooks::startDelay) startDelay,
                              decltype(PilotHooks::setFireMissions) setFireMissions);

// 1 when the command was consumed; CMD_SMOKE_GRENADE and a locked CMD_RUDDER answer 0 after acting.
int32_t gunship_PilotCommand(DCB* object, int32_t command, int32_t param1, int32_t param2, int32_t param3);
// The same with the direction flag of the cycling command.
int32_t gunship_PilotCommandDir(int32_t command, int32_t a1, int32_t a2, int32_t direction);
