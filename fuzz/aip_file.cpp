// Arbitrary ".aip" text through aiveh_LoadParams (as a memory file), then a helicopter and a jeep
// using the record step 64 ticks: decisions, routes, target choice, aiming and firing.
#include <cstdint>
#include <vector>

#include "aiveh_fixture.h"
#include "engine/file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > (1u << 20)) return 0;
    static std::vector<uint8_t> bytes;
    bytes.assign(data, data + size);
    file_SetMemoryFile("fuzz.aip", bytes.data(), static_cast<int32_t>(bytes.size()));
    if (!fuzz_AivehWorld("fuzz.aip", "FUZZ.AIP")) return 0;
    for (int32_t t = 0; t < 64; ++t) fuzz_AivehTick(t);
    file_SetMemoryFile("fuzz.aip", nullptr, 0);
    return 0;
}
