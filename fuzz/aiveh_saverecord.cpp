// Arbitrary 1460-byte object save records read into a helicopter's and a jeep's blocks, then 64
// steps. The input fills the helicopter's record first, then the jeep's (missing bytes are 0).
#include <cstdint>
#include <cstring>

#include "aiveh_fixture.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static bool written = false;
    static const char heli[] = "type HELO\ndefault_state HELO_COMBAT\nprimary_ammo 5\n";
    static const char jeep[] = "type GROUND\ndefault_state GROUND_COMBAT\nprimary_ammo -1\n";
    if (!written) {
        written =
            file_SetMemoryFile("sh.aip", heli, sizeof heli - 1) && file_SetMemoryFile("sg.aip", jeep, sizeof jeep - 1);
    }
    if (!fuzz_AivehWorld("sh.aip", "sg.aip")) return 0;
    for (int32_t v = 0; v < 2; ++v) {
        static uint8_t record[kAivehSaveRecord];
        std::memset(record, 0, sizeof record);
        const size_t from = static_cast<size_t>(v) * kAivehSaveRecord;
        if (size > from) std::memcpy(record, data + from, std::min<size_t>(size - from, kAivehSaveRecord));
        aiveh_LoadBlocks(record, &dcb_Arrays.items[v]);
    }
    for (int32_t tick = 0; tick < 64; ++tick) fuzz_AivehTick(tick);
    return 0;
}
