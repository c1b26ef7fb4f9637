// The object a joined player controls, as the host's player table knows it. (Stand-in until the
// teams and seats keep it: peer_object_standin.cpp.)
#pragma once

struct DCB;
struct ServerPlayer;

// The object the sender plays; null when the host knows none (then nothing it sends about an
// object is trusted).
DCB* net_PeerObject(const ServerPlayer* sender);
