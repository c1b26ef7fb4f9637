// A recording from memory: its header read and checked, then its commands fed to the dispatcher
// frame by frame until the file ends.
#include <cstdint>
#include <cstdio>

#include "character/cmd.h"
#include "character/cmdact.h"
#include "character/player.h"
#include "character/rec.h"
#include "mission/mission.h"
#include "multiplayer/cmdlink.h"
#include "world/dcb.h"
#include "world/itemdef.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static ItemDef def{};
    static DCB me{};
    static const bool ready = [] {
        cmd_ArrangeTable();
        def.inputCommand = player_TroopCommand;
        def.inputFrame = player_TroopFrame;
        me.def = &def;
        me.def_index = 1;
        return true;
    }();
    (void)ready;
    if (!size) return 0;
    std::FILE* f = fmemopen(const_cast<uint8_t*>(data), size, "rb");
    if (!f) return 0;
    player_Object = &me;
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
