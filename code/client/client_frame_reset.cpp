// The client's frame counters start over with each mission: the position stamps, the clock
// reports and the once-a-second steps count from the mission's first frame.
#include "client/client.h"

void client_ResetFrameCounters() {
    ClientState& s = client_State;
    s.frameCount = 0;
}
