#include "multiplayer/srvframe_standin.h"

void server_CheckPositions() {}
void server_CheckMovementSpeed(ServerPlayer*) {}
int32_t server_SendRecentRounds(ServerPlayer*) { return 0; }
int32_t server_PostListing(int32_t) { return 0; }
void server_NetLoadStats() {}
void server_ProcessCaptures() {}
void server_RefreshFlagState() {}
