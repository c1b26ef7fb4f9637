// The network messages of destruction and debris that the object world sends on the host.
#pragma once

#include <cstdint>

#include "engine/math.h"

struct DCB;

// On a networked host tells the in-game players other than the host that debris broke off the
// source at the point (message 0x1d, kind 2 debris, reliable). The world sprays it here
// (events_PartBroken).
void server_SendPartBroken(DCB* source, const PosRecord* at, int32_t count);
// Host: 0x22 {u16 object index, u16 cause} to the in-game players other than the host, reliably.
void server_SendObjectDestroyed(DCB* object, int32_t cause);
// Networked host: 0x22 {index, 0}; an objective object (item flag 0x8000) scores for the attacker.
void server_ObjectDestroyedBy(DCB* attacker, DCB* object);
