// The socket driver: the network front's driver table over the session protocol (netsock) and
// its enumeration and join threads. It knows only the TCP/IP connection kind.
#pragma once

#include "net/net.h"
#include "net/netsock.h"

// The driver table; start-up registers it with net_RegisterDriver(NET_DRIVER_SOCKETS, ...).
const NetApiDriver* inet_Driver();

int inet_Init();
void inet_Shutdown();
// Polled join: 0 joined, 1 pending (call again), -2 wrong password, -3 refused, -1 otherwise.
int inet_JoinSession(NetAPISession* session, const char* password);
// 0, or -1 when the session could not be opened.
int inet_HostSession(const char* name, int unused, int maxPlayers, const char* password, const uint32_t userWords[4]);
// Adds a session found by enumeration to the front's list unless it is listed already.
void inet_EnumCallback(const NetSockSessionDesc* desc, void* context);
const uint8_t* inet_Receive(int* length, uint32_t* sender);
int inet_SendToHost(const void* data, int length);
int inet_SendToPlayer(uint32_t player, const void* data, int length);
// A host's wait for the rest of a frame: sends what the frame queued (one batch), sleeps up to
// timeoutMs once, then drains the game socket into the session's receive queue in batches. One
// wake-up a frame however many datagrams arrive; the socket's buffer holds them meanwhile. 1 when
// it waited; 0 when no hosted session has a socket (the caller sleeps instead).
int inet_HostWait(int timeoutMs);
// Sends what a hosted session queued, in one batch (the end of a frame's sends).
void inet_HostFlush();
