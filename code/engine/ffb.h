// Force feedback on the selected controller, and the shared feedback block.
//
// Game code never drives effects itself: the player's gunship fills `ffb_State.event` with hit
// directions, event countdowns and rumble flags, and once per step batch `ffb_Update` turns new
// events into kicks and the flags into a rumble level. Every update also copies the record into
// a named shared block, so outside programs (motion seats, feedback vests) can follow the game.
#pragma once

#include <cstdint>

#include "platform/joy.h"

// The event record, which is also the layout of the shared block (44 bytes, little-endian):
//   0 u32 0                          24 i32 a value the gunship code keeps (unused here)
//   4 i32 roll  (angle word)         28 i32 rotor intensity 0..65535
//   8 i32 pitch                      32 u8  countdown: hit
//  12 i32 yaw                        33 u8  countdown: flight-model contact
//  16 i32 hit magnitude              34 u8  countdown: flare release
//  20 u32 hit direction (angle)      35 u8  countdown: weapon fire, first kind
//  36 u8  countdown: weapon fire, second kind
//  37 u8  flag: base rumble          40 u8  flag: moving part 2 in motion
//  38 u8  flag: moving part 1 moving 41 u8  countdown: moving part 2 came to rest
//  39 u8  countdown: part 1 at rest  42 2 bytes 0
// Game code starts an event by setting its countdown to 255; the update plays it while it
// stands at 255 and then counts it down by the elapsed ticks.
constexpr int FFB_EVENT_SIZE = 44;
constexpr int FFB_EVENT_START = 255;

struct FfbEvent {
    uint32_t reserved;
    int32_t roll, pitch, yaw;
    int32_t hitMagnitude;
    uint32_t hitDirection;
    int32_t gunshipValue;
    int32_t rotorIntensity;
    uint8_t hit, contact, flare, fireA, fireB;
    uint8_t baseRumble;
    uint8_t part1Moving, part1Rest;
    uint8_t part2Moving, part2Rest;
    uint8_t pad[2];
};

void ffb_EncodeEvent(const FfbEvent& ev, uint8_t out[FFB_EVENT_SIZE]);

// The shared block's name.
constexpr const char* FFB_SHARED_NAME = "Brannoch";

// The module's record: the event record game code fills, and the switch.
struct FfbState {
    FfbEvent event{};
    // Set from the player profile (joystick and force feedback both enabled); cleared when
    // ffb_Init fails. Off: the update only keeps the shared block.
    int switchOn = 1;
};
extern FfbState ffb_State;
// The record back to its start values: the event zero, the switch on. Unlike ffb_Reset it leaves
// the shared block and the effects as they are.
void ffb_ResetState();
// Turns the switch on (1) or off (0).
void ffb_SetSwitch(int on);

// The five effects of a force-feedback controller.
enum : int {
    FFB_FX_CONSTANT,  // endless constant force
    FFB_FX_KICK,      // short constant force
    FFB_FX_SHAKE,     // square wave with the kick
    FFB_FX_RUMBLE,    // endless sine
    FFB_FX_PERIODIC,  // second square wave
    FFB_FX_COUNT
};

struct FfbDevice {
    uint8_t instanceId[16];
    PlatJoy* device;
    int effect[FFB_FX_COUNT];                       // backend effect ids, -1 none
    PlatEffect params[FFB_FX_COUNT];                // each effect as last sent
    bool constantOk, kickOk, rumbleOk, periodicOk;  // kickOk: the kick and its shake
};

// Needs the controller service and a selected controller with force feedback. Returns 0 when the
// effects are set up on it, else -1.
int ffb_Init();
// Switches auto-centring on and creates the five effects on the selected controller; the record
// notes which of them exist. None when there is no such controller or no memory.
FfbDevice* ffb_CreateDeviceEffects(const uint8_t instanceId[16]);
void ffb_FreeDeviceEffects(FfbDevice* dev);
void ffb_SetActive(FfbDevice* dev);
void ffb_Release();

// A kick along (x, y), magnitude min(|(x, y)|, 10000), lasting half of `durationUs` (-1 endless);
// with `shake`, a square-wave shake of half that magnitude fading over `durationUs`.
void ffb_Play(int32_t x, int32_t y, int32_t durationUs, int shake);
void ffb_SetRumble(int32_t level);
void ffb_StopRumble();
void ffb_SetConstant(int32_t x, int32_t y);
void ffb_StopConstant();
void ffb_SetPeriodic(int32_t magnitude, int32_t durationUs);
void ffb_StopPeriodic();
void ffb_StopAll();
// The application lost (1) or regained (0) activation.
void ffb_OnActivate(int deactivated);

// Creates the shared block, zeroed, with the record and the tick stamps. Without it the copies
// are skipped. The name is fixed for the program; tests give their own.
void ffb_OpenSharedBlock(const char* name = FFB_SHARED_NAME);
void ffb_CloseSharedBlock();
// Zeroes the shared block and the record and stops every effect (mission end, gunship lost).
void ffb_Reset();
// Once per step batch with the game tick.
void ffb_Update(uint32_t tick);
