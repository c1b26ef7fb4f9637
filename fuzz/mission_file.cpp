// Mission files from memory through the readers a mission start runs: the check (header, counts and
// checksum) and the loader, which lays out the objects, marker paths, groups, areas, events and
// location boxes or refuses the file, then the group counts and the marker path lookups; then the
// mission events: the start events and 256 evaluations (every condition and action kind the file
// names, on the host). The digests of the world and the events are left out: they read nothing from
// the file, only fold whole state blocks, and cost more than the readers. No world ticks:
// fuzz/mission_world.cpp runs the loaded world, at a small fraction of this target's speed.
//
// Each run ends by freeing the people's brains the load made (the next load would free them
// first): the fuzzer runs an input a second time, to look for a leak, whenever its run leaves more
// allocations than it frees, and those second runs took about 7% of the time.
#include <cstddef>
#include <cstdint>

#include "ai/ai.h"
#include "mission/event.h"
#include "mission_defs.h"
#include "net/netmode.h"
#include "world/tick.h"
#include "world/world_state.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool ready = fuzz_MissionDefinitions();
    if (!ready) return 0;
    world_CheckMissionImage(data, size);
    if (!world_LoadMissionImage(data, size)) return 0;
    world_InitGroupCounts();
    world_CountGroupMembers();
    for (int32_t p = 0; p < kMarkerPaths; ++p) world_MarkerPathEntry(p, p & 31);
    server_SetHost(1);
    event_RunStartEvents();
    for (int32_t i = 0; i < 256; ++i) event_Evaluate();
    event_RunEndEvents();
    // The next load clears the tables with the world; what a clear keeps (the load parity, the
    // variables, the call record) goes back to its start here, so no run depends on the last.
    event_ResetCarried();
    ai_FreeTeams();
    return 0;
}
