// Until the player table records each player's object, the host knows none.
#include "multiplayer/peer_object.h"

DCB* net_PeerObject(const ServerPlayer*) { return nullptr; }
