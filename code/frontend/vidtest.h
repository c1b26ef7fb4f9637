// The video test: run on the first start, after "/VIDTEST" or when the configured 3D device changed.
// It tries the game's display sizes on the device, derives the resolution and detail defaults from
// what works, writes "kqv.cfg" and shows a summary. There is one GL device, so the device choice is
// that device: no selection dialog and no recommendation text; the boxes go to standard error too
// and never block without a display.
//
// What the test asks of the device goes through a probe record, so tests and tools can stand a
// fake device (capabilities and usable sizes) in for the real one.
#pragma once

#include <cstdint>

#include "gfx/ghw.h"

struct VidtestProbe {
    // The device's capability record; 0 on success.
    int32_t (*caps)(GhwCaps* out);
    // 0 when the size is usable at that depth mode; GHW_ERR_MODENOTLISTED when only a device made
    // at that size can tell; anything else when not usable.
    int32_t (*validate)(int32_t width, int32_t height, int32_t depthMode);
    // Makes a windowed device of that size and drops it again; 0 when it could be made.
    int32_t (*tryDevice)(int32_t width, int32_t height, int32_t depthMode);
};

struct VidtestState {
    int32_t selected = 0;  // the device the test runs on
    VidtestProbe probe{};  // all empty: the graphics layer's device
    // Where the boxes go (caption, text); empty: ghw_ShowMessage.
    void (*message)(const char* caption, const char* text) = nullptr;
    // Texts of section "Vidtest"; empty: the front end's text bank.
    const char* (*text)(const char* key) = nullptr;
    char summary[1024] = {};  // the last summary or failure text
    char info[512] = {};      // the last device information (vidtest_FillInfo)
};
extern VidtestState vidtest_State;
void vidtest_Reset();

// 1 when the configured device's name (first 31 characters) or identifier differs from the settings'
// hw3d_name / hw3d_guid (compared without regard to case); else 0.
int vidtest_MatchDevice();
// The test; 1 when it passed or was skipped ("_VIDTEST.TXT" in the working folder), 0 when no size
// is usable (start-up then fails).
int vidtest_Run();
// The device's information lines into `out` (and vidtest_State.info).
void vidtest_FillInfo(const GhwCaps& caps, const char* name, char* out, int32_t size);
// The device's identifier as the settings keep it: 8 hexadecimal digits of the CRC-32 of the text
// the device gives as its identity.
void vidtest_DeviceIdentifier(const char* identity, char* out, int32_t size);

// Display names of a detail level and of a resolution code; "Unknown" outside their ranges.
enum VidtestLevelKind {
    VIDTEST_TERRAIN,
    VIDTEST_OBJECT,
    VIDTEST_TEXTURE,
    VIDTEST_WATER,
    VIDTEST_SHADOW,
    VIDTEST_PARTICLE
};
const char* vidtest_LevelName(VidtestLevelKind kind, int32_t level);
const char* vidtest_ResolutionName(int32_t code);
