// The network messages of destruction and debris that the object world sends on the host.
#pragma once

#include <cstdint>

#include "engine/math.h"

struct DCB;

// Broadcasts a debris event and sprays debris locally.
void server_SendDebris(DCB* source, const int32_t pos[3]);
// On a networked host tells the in-game players other than the host (message 0x1d, kind 2 debris,
// reliable); then sprays the debris here.
void server_BreakObjectPart(DCB* source, const PosRecord* at, int32_t count);
// Broadcasts that the object was destroyed (cause: the hit kind).
void server_SendObjectDestroyed(DCB* object, int32_t cause);
// Broadcasts the destruction and scores it for the attacker.
void server_ObjectDestroyedBy(DCB* attacker, DCB* object);
