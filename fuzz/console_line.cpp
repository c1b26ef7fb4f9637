// A typed console line, then the queue it filled runs through the dispatcher and the soldier's
// and system commands, as a frame would.
#include <cstdint>
#include <string>

#include "character/cmd.h"
#include "character/cmdact.h"
#include "character/console.h"
#include "character/player.h"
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
    player_Object = &me;
    cmdact_Reset();
    client_ClearOutgoing();
    mission_tick = 1;
    cmd_Reset();
    const std::string line(reinterpret_cast<const char*>(data), size);
    console_ExecuteLine(line.c_str());
    cmd_ProcessFrame(0);
    cmd_ProcessFrame(2);
    console_InputKey(27, 27);
    player_Object = nullptr;
    return 0;
}
