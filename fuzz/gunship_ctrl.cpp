// The gunship settings file "t4ctrl.cfg" through its loader, then 256 frames of flight whose
// controls come from the same bytes: whatever the file holds, the flight never divides by zero,
// overflows a signed value or leaves the state it owns.
#include <unistd.h>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "gunship_flight.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const std::string path = "/tmp/gunship_ctrl_fuzz_" + std::to_string(getpid()) + ".cfg";
    if (!gsfuzz_Ready()) return 0;
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return 0;
    std::fwrite(data, 1, size, f);
    std::fclose(f);
    gunship_Reset();
    gunship_State.ctrlPath = path.c_str();
    gunship_State.log = [](const char*) { return 0; };
    server_SetHost(1);
    env_State.waterHeight = -0x1000000;
    gunship_LoadCtrl();
    std::remove(path.c_str());
    dcb_ClearAll();
    DCB* g = gsfuzz_Spawn(0, true);
    for (int32_t frame = 0; frame < 256; ++frame) {
        const uint8_t* b = size ? data + (static_cast<size_t>(frame) * 7) % size : nullptr;
        auto at = [&](int32_t k) -> uint8_t { return size ? data[(b - data + k) % size] : 0; };
        PilotControls& pc = gunship_State.pilot;
        pc.controlBits = at(0) | (static_cast<uint32_t>(at(1) & 3) << 8);
        pc.toggleBits = at(2) & 0xF0;
        pc.pitchInput = static_cast<int16_t>(static_cast<int8_t>(at(3)) * 64);
        pc.rollInput = static_cast<int16_t>(static_cast<int8_t>(at(4)) * 64);
        pc.pedalInput = static_cast<int16_t>(static_cast<int8_t>(at(5)) * 64);
        pc.analogCollective = static_cast<int16_t>(static_cast<int8_t>(at(6)) * 8);
        gsfuzz_Steps(4);
        gunship_State.pilot = PilotControls{};
    }
    (void)g;
    return 0;
}
