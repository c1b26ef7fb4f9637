// The take-over progress and side flags the server reports: none yet, so the take-over bar and
// the side text stay hidden.
#include "multiplayer/hud_takeover.h"

int32_t client_GetTakeover(ClientTakeover* out) {
    *out = ClientTakeover{};
    return 0;
}

uint32_t client_GetSideFlags() { return 0; }
