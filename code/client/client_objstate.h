// A client sends the host a state of its own object (a class codec's payload of one kind) as
// message 0x0a, one object event record (server/objnet_event.h).
#pragma once

#include <cstdint>

struct DCB;

// 1 when the record was queued for the host, 0 when it was not sent (not a client, an object
// outside the object block or without a definition, a payload past the record's capacity). Kind
// 10, the object's running state, goes unreliably and is replaced by the next; every other kind
// goes reliably.
int32_t client_SendObjectState(DCB* object, int32_t kind, const uint8_t* payload, int32_t length);
// Reports the state of the object's door to the server; door 0 and numbers above the
// object's door count are ignored.
void client_ReportAnimState(DCB* object, int32_t door);
