#include "multiplayer/server_relay.h"

// (Stand-in until the per-player update exists: nothing is relayed, and the count says so.)
int32_t server_SendPlayerStates(ServerPlayer*) { return 0; }
