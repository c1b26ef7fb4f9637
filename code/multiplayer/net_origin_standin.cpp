// Until the session set-up hands over the map's origin, every position travels relative to 0.
#include "multiplayer/net_origin.h"

void net_MapOrigin(int32_t out[3]) { out[0] = out[1] = out[2] = 0; }
