// The shots and reloads the weapons hand to the client. A pure client fires a shot through its round
// table at once and sends it to the server (message 0x03, client_send.cpp); a host hands it to its
// server (server/host_fire.h, which also holds the fire flags and the hit and medic notices).
#pragma once

#include <cstdint>

#include "engine/math.h"
#include "server/host_fire.h"

struct DCB;

void client_FireRound(const PosRecord* muzzle, DCB* shooter, DCB* target, int32_t fireFlags, int32_t index,
                      int32_t speedScale, DCB* associated);
// Asks for a reload of the slot (category x 25 + rank); on a host the clip is reloaded at once.
void client_SendReload(DCB* person, int32_t slotIndex);
