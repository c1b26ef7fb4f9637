// A recording from memory: its header read and checked, then its commands fed to the dispatcher
// frame by frame until the file ends.
#include <cstdint>
#include <cstdio>

#include "character/cmd.h"
#include "command_player.h"
#include "character/cmdact.h"
#include "character/player.h"
#include "character/rec.h"
#include "mission/mission.h"
#include "multiplayer/cmdlink.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (!size) return 0;
    std::FILE* f = fmemopen(const_cast<uint8_t*>(data), size, "rb");
    if (!f) return 0;
    player_Object = fuzz_CommandPlayer();
    cmdact_Reset();
    client_ClearOutgoing();
    cmd_Reset();
    if (rec_PlayStream(f, "fuzz.rcf")) {
        // Ticks past 64 frames wait: the frames stay few.
        for (mission_tick = 0; mission_tick < 64 && rec_Playing; ++mission_tick) cmd_ProcessFrame(mission_tick);
    }
    rec_StopPlayback();
    mission_State = 0;
    player_Object = nullptr;
    return 0;
}
