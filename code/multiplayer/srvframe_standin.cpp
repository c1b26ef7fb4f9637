#include "multiplayer/srvframe_standin.h"

int32_t server_SendRecentRounds(ServerPlayer*) { return 0; }
void server_ProcessCaptures() {}
void server_RefreshFlagState() {}
