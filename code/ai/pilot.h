// The pilot's commands: the "pilot" input class turns game commands into the gunship's controls,
// weapon choices, targeting and view changes while the local player flies it.
#pragma once

#include <cstdint>

struct DCB;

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
    uint32_t viewWord = 0;    // the view-state word's bit 2 (command 17)
    int32_t lookPitch = 0, lookYaw = 0;
    PilotHooks hooks;
};
extern GunshipPilotState gunshippilot_State;
void gunshippilot_Reset();

// 1 when the command was consumed; 206 and a locked 267 answer 0 after acting.
int32_t gunship_PilotCommand(DCB* object, int32_t command, int32_t param1, int32_t param2, int32_t param3);
// The same with the direction flag of the cycling command.
int32_t gunship_PilotCommandDir(int32_t command, int32_t a1, int32_t a2, int32_t direction);
