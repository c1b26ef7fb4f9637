// The session layer's option files of any content, as files of the current folder (the layer reads
// them from the disk itself): "_nstmout.txt" (the link time-out) when the layer starts and
// "LOSEPCKT.NFO" (the datagram loss rule) when a session's queues start. The time-out must stay
// within what the layer allows: none (0) or 0 to half the 32-bit range.
//
// Input: two parts (fuzz/input_parts.h): "_nstmout.txt", "LOSEPCKT.NFO".
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "input_parts.h"
#include "net/netsock.h"
#include "net/netsock_local.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 4096) return 0;
    const std::vector<std::string> parts = fuzz_SplitParts(data, size, 2);
    if (!fuzz_WriteFile("_nstmout.txt", parts[0]) || !fuzz_WriteFile("LOSEPCKT.NFO", parts[1])) return 0;
    if (netsock_Init() != NETSOCK_OK) return 0;
    const int timeout = netsock_Timeout();
    if (timeout < 0 || timeout > 0x7FFFFFFF / 2) std::abort();
    if (netsock_StartSessionQueues()) netsock_StopSessionQueues();
    netsock_Shutdown();
    return 0;
}
