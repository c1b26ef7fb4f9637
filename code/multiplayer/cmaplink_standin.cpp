// Stand-in until the client's session records exist: the settings read zero, and the messages go
// to the outgoing list through client_Send.
#include <cstring>

#include "multiplayer/cmaplink.h"
#include "multiplayer/cmdlink.h"

namespace {

void cmapLinkPut32(uint8_t* p, int32_t v) {
    for (int i = 0; i < 4; ++i) p[i] = uint8_t(uint32_t(v) >> (8 * i));
}

}  // namespace

int32_t client_PackNamedPosition(uint8_t* out, int32_t capacity, uint16_t recipient, const char* name,
                                 const int32_t position[3]) {
    const size_t n = name ? strnlen(name, 1024) : 0;
    const int64_t need = 2 + int64_t(n) + 1 + 12;
    if (!out || !position || need > capacity) return 0;
    out[0] = uint8_t(recipient & 0xFF);
    out[1] = uint8_t(recipient >> 8);
    if (n) std::memcpy(out + 2, name, n);
    out[2 + n] = 0;
    for (int i = 0; i < 3; ++i) cmapLinkPut32(out + 3 + n + 4 * size_t(i), position[i]);
    return int32_t(need);
}

void client_SendWeaponRequest() {
    const uint8_t zero[4] = {};
    client_Send(0x16, zero, 4, 1, 0);
}

const ClientHostSettings& client_HostSettings() {
    static const ClientHostSettings kCmapLinkSettings{};
    return kCmapLinkSettings;
}
