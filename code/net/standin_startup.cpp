// Stand-ins for the network calls of start-up and shutdown; each goes when its real one lands.
#include "net/netsvc.h"

int32_t msg_ShowCounters = 0;

void netsvc_ReadGatewayOverride() {}
void net_SetPumpCallback(int (*)()) {}
void net_SetApplicationGuid(const uint8_t*) {}
void net_Shutdown() {}
void msg_DrawNetCounters() {}
