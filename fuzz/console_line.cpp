// A typed console line, then the queue it filled runs through the dispatcher and the soldier's
// and system commands, as a frame would.
#include <cstdint>
#include <string>

#include "character/cmd.h"
#include "character/cmdact.h"
#include "character/console.h"
#include "character/player.h"
#include "client/mp_controls.h"
#include "command_player.h"
#include "mission/mission.h"
#include "world/local_person.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    localperson_State.object = fuzz_CommandPlayer();
    cmdact_Reset();
    client_ClearOutgoing();
    missionclock_State.tick = 1;
    cmd_FlushInput();
    const std::string line(reinterpret_cast<const char*>(data), size);
    console_ExecuteLine(line.c_str());
    cmd_ProcessFrame(0);
    cmd_ProcessFrame(2);
    console_InputKey(27, 27);
    localperson_State.object = nullptr;
    return 0;
}
