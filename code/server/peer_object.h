// What the host trusts a sender about: the object the sender plays, as the host's player table
// knows it, and the live object a received index names. Every index a peer sends about objects
// goes through net_PeerObject before it is used.
#pragma once

#include <cstdint>

struct DCB;
struct ServerPlayer;

// The object the sender plays: its person when the player is in use and the person's slot is
// live; null otherwise (then nothing it sends about an object is trusted).
DCB* net_PeerObject(const ServerPlayer* sender);
// The live object of a received object index (a position in the whole object block), or null.
// With `mustOwn` the object must also be the sender's own (net_PeerObject(sender)).
DCB* net_PeerObject(int32_t index, const ServerPlayer* sender, int32_t mustOwn);
