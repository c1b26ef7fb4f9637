#include "multiplayer/playernet.h"

#include <cstring>

#include "multiplayer/outgoing.h"

int32_t client_slot = -1;
int32_t client_gamestate = 0;
int32_t client_ServerTime = 0;
int32_t client_PoofMode = 0;

namespace {
ServerPlayerAir g_air[kServerAirPlayers];
}

int32_t client_PackJump(uint8_t* buffer, int32_t capacity) {
    if (!buffer || capacity < 4) return 0;
    const uint32_t t = static_cast<uint32_t>(client_ServerTime);
    for (int i = 0; i < 4; ++i) buffer[i] = static_cast<uint8_t>(t >> (8 * i));
    return 4;
}

int32_t client_PackObjectEvent(uint8_t* buffer, int32_t capacity, DCB* object, int32_t kind) {
    return server_PackObjectEvent(buffer, capacity, object, kind);
}

ServerPlayerAir* server_PlayerByIndex(int32_t index) {
    return index >= 0 && index < kServerAirPlayers ? &g_air[index] : nullptr;
}

void server_CountAirStep(ServerPlayerAir* p) {
    if (p && p->airSteps < INT16_MAX) ++p->airSteps;
}

void server_ClearAirSteps(ServerPlayerAir* p) {
    if (p) p->airSteps = 0;
}

void server_ResetAirRecords() { std::memset(g_air, 0, sizeof g_air); }
