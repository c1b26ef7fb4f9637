// Until the client's send side exists nothing is sent, and the call says so.
#include "multiplayer/client_objstate.h"

int32_t client_SendObjectState(DCB*, int32_t, const uint8_t*, int32_t) { return 0; }
