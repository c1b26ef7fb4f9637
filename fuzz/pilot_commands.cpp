// Pilot command sequences (command, two arguments, direction, start delay) over a spawned gunship,
// a frame of flight after every eight: every command either acts within its limits or is refused.
#include "ai/gunship_weapons.h"
#include "ai/pilot.h"
#include "gunship_flight.h"

namespace {
int32_t g_pilotFuzzDelay = 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (!gsfuzz_Ready()) return 0;
    gunship_Reset();
    gunshipwpn_Reset();
    gunshippilot_Reset();
    gunship_State.log = [](const char*) { return 0; };
    gunship_State.ctrlPath = nullptr;
    gunshippilot_State.hooks.startDelay = [] { return g_pilotFuzzDelay; };
    server_SetHost(1);
    server_SetNetworked(0);
    env_State.waterHeight = -0x1000000;
    dcb_ClearAll();
    DCB* g = gsfuzz_Spawn(0, true);
    for (size_t at = 0, n = 0; at + 7 <= size && n < 512; at += 7, ++n) {
        const int32_t command = 100 + data[at] + (data[at + 1] & 1) * 200;
        const int32_t a1 = static_cast<int16_t>(data[at + 2] | (data[at + 3] << 8));
        const int32_t a2 = static_cast<int16_t>(data[at + 4] | (data[at + 5] << 8));
        g_pilotFuzzDelay = (data[at + 6] & 0x80) ? 1 : 0;
        gunship_PilotCommandDir(command, a1, a2, data[at + 6] & 1);
        if ((n & 7) == 7) {
            gsfuzz_Steps(4);
            gunship_State.pilot = PilotControls{};
        }
    }
    (void)g;
    return 0;
}
