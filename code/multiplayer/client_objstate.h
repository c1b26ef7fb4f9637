// A client sends the host a state of its own object (a class codec's payload of one kind).
// (Stand-in until the client's send side exists: client_objstate_standin.cpp.)
#pragma once

#include <cstdint>

struct DCB;

// 1 when the payload was queued for the host, 0 when it was not sent.
int32_t client_SendObjectState(DCB* object, int32_t kind, const uint8_t* payload, int32_t length);
