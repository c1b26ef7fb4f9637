// Online-service start-up: the gateway override file, and the network calls start-up and
// shutdown make until the network front is in the program.
#pragma once

#include <cstdint>

// Reads the optional gateway override file "gt.ssc".
void netsvc_ReadGatewayOverride();

// Stand-ins, replaced by the network front.
void net_SetPumpCallback(int (*pump)());
void net_SetApplicationGuid(const uint8_t* guid);
void net_Shutdown();
void msg_DrawNetCounters();
// 1 after "/BADPACKETS": msg_DrawNetCounters shows the packet counters.
extern int32_t msg_ShowCounters;
