// Arbitrary AI vehicle network states (codes 1, 11 and 12) applied on a client to a helicopter and a
// jeep, then 64 steps. Input: records of {selector, length, payload}: selector bits 0-1 pick the code
// (1, 11, 12, 11), bit 2 the vehicle; the payload is what follows, cut to the length.
#include <cstdint>
#include <cstring>

#include "ai/ai.h"
#include "aiveh_fixture.h"
#include "net/netmode.h"
#include "server/objnet.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static bool written = false;
    static const char heli[] = "type HELO\ndefault_state HELO_FOLLOWWP\nprimary_ammo 5\nCOMBAT_FLAGS FOLLOW_WP\n";
    static const char jeep[] = "type GROUND\ndefault_state GROUND_FOLLOWWP\nprimary_ammo -1\n";
    if (!written) {
        written =
            file_SetMemoryFile("nh.aip", heli, sizeof heli - 1) && file_SetMemoryFile("ng.aip", jeep, sizeof jeep - 1);
    }
    netmode_Reset();
    if (!fuzz_AivehWorld("nh.aip", "ng.aip")) return 0;
    server_SetNetworked(1);
    server_SetHost(0);
    static const int32_t codes[4] = {1, 11, 12, 11};
    size_t at = 0;
    while (at + 2 <= size) {
        const uint8_t selector = data[at];
        size_t length = data[at + 1];
        at += 2;
        if (length > size - at) length = size - at;
        uint8_t payload[256];
        std::memcpy(payload, data + at, length);
        at += length;
        ObjNetContext c = objnet_Context(&dcb_Arrays.items[(selector >> 2) & 1], OBJNET_APPLY_CLIENT,
                                         codes[selector & 3], payload, static_cast<int32_t>(length));
        aiveh_PackState(&c);
    }
    for (int32_t tick = 0; tick < 64; ++tick) fuzz_AivehTick(tick);
    netmode_Reset();
    return 0;
}
