// The server calls the scenery classes make: the kill box, the sound event, the flag's return
// notice and the effect message.
#pragma once

#include <cstdint>

struct DCB;

// The kill box: server/server_kill.h; the sound event: server/outgoing.h; the flag's
// return notice: server_SendFlagReturned (server/objstate.h).
#include "server/objstate.h"
#include "server/outgoing.h"
#include "server/server_kill.h"

struct SndTrigSet;
// On a networked host tells the in-game players other than the host of the effect (its index) and
// its sound at the position (message 0x23, sent once). The world starts and plays them here
// (events_Effect).
void server_SendEffectMessage(const int32_t position[3], int32_t effectId, const SndTrigSet* sound);
