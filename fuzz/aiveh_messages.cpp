// Arbitrary message records (20 bytes each: kind, code, block index, delay incl. NaN, argument,
// the last word) through aiveh_PostMessage and the pump over a helicopter and a jeep, with stale
// object handles among the arguments; ticks run between the posts.
#include <cstdint>
#include <cstring>

#include "aiveh_fixture.h"
#include "world/dcb_handle.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static bool written = false;
    static const char heli[] =
        "type HELO\ndefault_state HELO_FOLLOWWP\nprimary_weap X\nprimary_ammo 5\n"
        "EVADE_FLAGS COUNTER\nalert RED\n";
    static const char jeep[] = "type GROUND\ndefault_state GROUND_FOLLOWWP\nprimary_ammo -1\n";
    if (!written) {
        written =
            file_SetMemoryFile("h.aip", heli, sizeof heli - 1) && file_SetMemoryFile("g.aip", jeep, sizeof jeep - 1);
    }
    if (!fuzz_AivehWorld("h.aip", "g.aip")) return 0;
    // A handle of a person that is deleted: the messages may name it afterwards.
    DCB* gone = &dcb_Arrays.people[0];
    const int32_t stale = dcb_Handle(gone);
    int32_t tick = 0;
    for (size_t at = 0; at + 20 <= size; at += 20) {
        AIVehMessage m{};
        std::memcpy(&m.kind, data + at, 4);
        std::memcpy(&m.code, data + at + 4, 2);
        std::memcpy(&m.block, data + at + 6, 2);
        std::memcpy(&m.delay, data + at + 8, 4);
        std::memcpy(&m.argument, data + at + 12, 4);
        std::memcpy(&m.reserved, data + at + 16, 4);
        if ((m.code & 3) == 3) m.argument = stale;
        aiveh_PostMessage(&m);
        if (m.code & 4) fuzz_AivehTick(tick++);
        if (at == 40 && gone->def_index) dcb_Delete(gone);
    }
    for (int32_t i = 0; i < 8; ++i) fuzz_AivehTick(tick++);
    return 0;
}
