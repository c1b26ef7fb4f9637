// A ".ldo" loadout through the spawn's loadout sequence (file, rules, rules again), then every
// station and pseudo-station fired until empty: whatever the file holds, station bytes stay whole
// and no count goes below zero.
#include <unistd.h>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "ai/gunship_weapons.h"
#include "gunship_flight.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const std::string path = "/tmp/gunship_ldo_fuzz_" + std::to_string(getpid()) + ".ldo";
    if (!gsfuzz_Ready()) return 0;
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return 0;
    std::fwrite(data, 1, size, f);
    std::fclose(f);
    gunship_Reset();
    gunshipwpn_Reset();
    gunship_State.log = [](const char*) { return 0; };
    server_SetHost(1);
    dcb_ClearAll();
    DCB* g = gsfuzz_Spawn(0, true);
    GunshipState* s = gunship_StateOf(g);
    gunship_ClearStations(g);
    gunship_ReadLoadoutFile(g, path.c_str());
    std::remove(path.c_str());
    if (size) gunshipwpn_State.rules[GSW_P_STORES] = data[0] & 1;
    gunship_ClearHardpoints(g);
    gunship_ClearHardpoints(g);
    gunshipwpn_State.fireMissions = 3;
    static constexpr int32_t kTypes[] = {GSW_STINGER,  2,          GSW_HYDRA,     4,
                                         GSW_HELLFIRE, GSW_CANNON, GSW_ARTILLERY, GSW_FLARES};
    for (int32_t type : kTypes) {
        s->weaponType = static_cast<int16_t>(type);
        for (int32_t shot = 0; shot < 80; ++shot) {
            const int32_t station = gunship_ChooseStation(g, type);
            if (station < 0) break;
            gunship_FireFromStation(g, station, nullptr);
        }
    }
    for (uint8_t b : s->stations)
        if (gunship_StationCount(b) != 0) std::abort();
    return 0;
}
