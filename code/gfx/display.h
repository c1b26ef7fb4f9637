// Display mode, the list of 3D adapters and the detail defaults drawn from what the adapter can
// do.
#pragma once

#include <cstdint>

#include "gfx/ghw.h"

struct PlatWindow;

// Display words: process-wide values many subsystems read.
struct MainDisplay {
    PlatWindow* window;      // the main window
    uint32_t adapter;        // 0 = first adapter ("/2" sets 1)
    int32_t resolutionCode;  // the code last applied by main_SetVideoMode
    int32_t width, height;   // pixels
    int32_t colourDepth;     // from the settings
    int32_t depthOverride;   // 16 with "/16", else 0
    int32_t antialias;       // from the settings' "antialias_mode"
    float gamma;
    int32_t windowed;  // 1 with "/w"
};
MainDisplay& main_Display();

// The device list: at most three adapters.
enum { MAIN_MAX_DEVICES = 3 };
struct MainDeviceEntry {
    char description[128];
    char identity[37];  // the adapter's GUID as text
    GhwCaps caps;
};
struct MainDeviceList {
    int32_t count;
    MainDeviceEntry entries[MAIN_MAX_DEVICES];
};
const MainDeviceList& main_DeviceList();

// Starts the device layer and lists the adapters. 1 when at least one is listed; 0 after an
// error box.
int32_t main_EnumDevices();
// (Re)creates the device for the main window at a resolution code: 1 when the device was made,
// 0 when not. A code outside the list gets the default 640 x 480.
int32_t main_SetVideoMode(int32_t code);
// Width and height of a resolution code; false (and 640 x 480) for a code outside the list.
bool main_ResolutionSize(int32_t code, int32_t* width, int32_t* height);
// Top-left of a window of the given size centred on the desktop, never off its top or left.
void main_CenteredPosition(int32_t desktopWidth, int32_t desktopHeight, int32_t windowWidth, int32_t windowHeight,
                           int32_t* x, int32_t* y);
// How error boxes are shown (caption, text); the default writes them to standard error.
void main_SetErrorBox(void (*show)(const char* caption, const char* text));

// Detail record: ten settings in this order.
struct SysDetail {
    int32_t terrain_detail, object_detail, texture_res, water_quality, shadow_quality, particle_density, antialias_mode,
        foliage, rotorwash, grouping;
};
static_assert(sizeof(SysDetail) == 40, "the detail record is ten words");

// Live detail from the adapter, its texture memory and the processor clock; the result is a
// level. A null record gives 0.
int32_t sysinfo_InitialDetail(SysDetail* record);
// The second detail record (no clock measurement).
int32_t sysinfo_DefaultDetail(SysDetail* record);
