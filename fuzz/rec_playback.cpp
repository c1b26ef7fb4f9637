// A recording from memory: its header read and checked, then its commands fed to the dispatcher
// frame by frame for 256 ticks, the player-driven update of the local player run after each.
#include <cstdint>
#include <cstdio>

#include "character/cmd.h"
#include "character/cmdact.h"
#include "character/organic.h"
#include "character/player.h"
#include "character/rec.h"
#include "client/mp_controls.h"
#include "command_player.h"
#include "mission/mission.h"
#include "world/local_person.h"
#include "world/tick.h"
#include "world/world_state.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (!size) return 0;
    std::FILE* f = fmemopen(const_cast<uint8_t*>(data), size, "rb");
    if (!f) return 0;
    DCB* me = fuzz_CommandPlayer();
    fuzz_ResetPerson(me);
    localperson_State.object = me;
    cmdact_Reset();
    client_ClearOutgoing();
    cmd_FlushInput();
    if (rec_PlayStream(f, "fuzz.rcf")) {
        for (missionclock_State.tick = 0; missionclock_State.tick < 256; ++missionclock_State.tick) {
            if (rec_State.playing) cmd_ProcessFrame(mission_tick);
            world_State.stepCount = mission_tick;
            organic_PlayerThink(me);
        }
    }
    rec_StopPlayback();
    missionclock_State.exitCode = 0;
    localperson_State.object = nullptr;
    return 0;
}
