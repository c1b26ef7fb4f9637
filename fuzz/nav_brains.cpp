// Arbitrary bytes as the team records (the largest whole number of them), the brain records and the
// room flag block of a save game, loaded over a
// world of three people on the sample graph; then every brain runs a step. No brain outlives its
// person, no task holds more points than it has room for, and nothing is read past the block.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "engine/math.h"
#include "nav_world.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool ready = [] {
        math_InitSinTable();
        return true;
    }();
    if (!ready || size > 0x7FFFFFFF || !fixtures::navFuzzWorld()) return 0;
    std::vector<uint8_t> bytes(data, data + size);
    const int32_t n = static_cast<int32_t>(bytes.size());
    ai_LoadTeams(bytes.empty() ? nullptr : bytes.data(), n - n % kAiTeamRecord);
    ai_LoadBrains(bytes.empty() ? nullptr : bytes.data(), n);
    ainav_LoadFlags(bytes.empty() ? nullptr : bytes.data(), n);
    for (int32_t i = 0; i < dcb_Arrays.peopleCount; ++i) {
        DCB* p = &dcb_Arrays.people[i];
        if (!p->person_ext || !p->person_ext->brain) continue;
        int32_t move = 36;
        p->person_ext->brain->Update(&move);
    }
    ai_SaveBrains(nullptr);
    std::vector<uint8_t> teams(static_cast<size_t>(ai_SaveTeams(nullptr)));
    if (!teams.empty()) ai_SaveTeams(teams.data());
    return 0;
}
