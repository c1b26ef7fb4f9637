// "banned.txt" read into the banned lists: never more than 512 entries, every name terminated and
// shorter than 16, and the lookups afterwards answer without reading past the lists.
#include "server/server.h"
#include "server/server_checks.h"
#include "server/server_player.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const auto length = static_cast<int32_t>(size > (1u << 20) ? (1u << 20) : size);
    const int32_t n = server_ReadBannedText(reinterpret_cast<const char*>(data), length);
    if (n < 0 || n > kServerBanEntries || n != server_State.bannedAddressCount || n != server_State.bannedNameCount)
        std::abort();
    for (int32_t i = 0; i < n; ++i)
        if (std::memchr(server_State.bannedNames[i], 0, 16) == nullptr) std::abort();
    server_IsBanned(n > 0 ? server_State.bannedAddresses[0] : 1, n > 0 ? server_State.bannedNames[n - 1] : "x");
    return 0;
}
