// Fuzzes the readers of the two gateway files from memory: the override file "gt.ssc" (letters
// unscrambled with the override key and checked by their CRC) and the developer gateway file
// "_devlark.txt" (a host, a port and a game identifier). Whatever the bytes, what they set stays
// within its field: terminated texts, a port of 1 to 65535 or none.
//
// Input: one byte choosing the reader (even: "gt.ssc", odd: "_devlark.txt"), then the file.
#include "net/netsvc.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

namespace {
int quiet(const char*) { return 0; }

bool terminated(const char* text, size_t size) { return strnlen(text, size) < size; }
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1 || size > 16384) return 0;
    netsvc_State.log = quiet;
    const GatewaySettings saved = netsvc_State.gateway;
    const std::vector<char> file(data + 1, data + size);  // exact bounds for the sanitizer
    const int32_t n = static_cast<int32_t>(file.size());
    const GatewaySettings& g = netsvc_State.gateway;
    if (data[0] % 2 == 0) {
        const int32_t rc = netsvc_ApplyOverrideFile(file.data(), n);
        if ((rc != 0 && rc != -1) || !terminated(g.gameId, sizeof g.gameId) || (rc == 0) != (g.idOverridden == 1))
            __builtin_trap();
    } else {
        const int32_t rc = netsvc_ParseDeveloperGateway(file.data(), n);
        if ((rc != 0 && rc != -1) || !terminated(g.hostOverride, sizeof g.hostOverride) ||
            !terminated(g.gameIdOverride, sizeof g.gameIdOverride))
            __builtin_trap();
        if (rc == -1 && std::memcmp(&saved, &g, sizeof saved) != 0) __builtin_trap();  // nothing stored
    }
    netsvc_State.gateway = saved;
    return 0;
}
