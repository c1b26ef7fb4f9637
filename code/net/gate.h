// Online-service gateway queries: before hosting on the online service the process asks the
// gateway where to post its listing and where to send its status reports. One scrambled UDP
// datagram carries the game identifier; the answer is scrambled text of "VAR" lines. Each query
// runs on a thread of its own with its own socket; the main thread starts it and polls it.
#pragma once

#include <cstdint>

struct UdpBackend;
struct GateQuery;

constexpr uint16_t kGatePort = 7597;
constexpr int32_t kGateResendMs = 2000;
constexpr int32_t kGateTimeoutMs = 20000;
constexpr uint16_t kGateFirstLocalPort = 4096;
constexpr int32_t kGateRequestMax = 511;
constexpr int32_t kGateReplyCapacity = 65536;
// The query module's own key word.
constexpr const char* kGateKeyDefault = "QRVGATE";

enum { GATE_TEXT = 0, GATE_NUMBER = 1, GATE_ADDRESS = 2 };

// Null for a bad argument, no memory or no socket. The local port is the first free one of
// p, p + 4096, ... (p the larger of firstLocalPort and 4096), never past 65535.
GateQuery* gate_CreateQuery(const char* host, uint16_t port, const char* request, int32_t resendMs, int32_t timeoutMs,
                            uint16_t firstLocalPort);
// Starts the query's thread and waits until it runs; 0 or -1.
int32_t gate_StartQuery(GateQuery* query);
// 1 while running, 0 when answered, -1 on time-out or without a query. Read under the mutex.
int32_t gate_GetStatus(GateQuery* query);
// A copy of the reply text (terminated; free with mem_Free) and its length + 1; null when there
// is no reply or no memory.
char* gate_CopyReply(GateQuery* query, int32_t* length);
// Requests the stop and waits until the thread has ended.
void gate_StopQuery(GateQuery* query);
// Stops the query, closes its socket and frees it.
void gate_DestroyQuery(GateQuery* query);
// A dotted address, else a host-name lookup; 0 when neither works.
uint32_t gate_Resolve(const char* host);
// The local port the query's socket is bound to.
uint16_t gate_LocalPort(const GateQuery* query);

// Looks up "VAR <name> <value>" (first definition wins; names and VAR in any case). Kind 0 copies
// the text (cut to capacity), 1 reads a number into *(uint32_t*)output, 2 a dotted IPv4 address
// into *(uint32_t*)output (network order, 0 when malformed). 0 when found, else -1.
int32_t gate_ParseReply(const char* reply, const char* name, int32_t kind, void* output, int32_t capacity);
// 'x', hexadecimal ($1F, 0x1F, 1Fh), octal (017, 17o), binary (%101, 101b) or decimal (31, 31d).
// 1 when one matched (value and characters used set), else 0.
int32_t gate_ParseNumber(const char* text, uint32_t* value, int32_t* used);

void gate_Scramble(uint8_t* bytes, int32_t length, const char* key);
void gate_Unscramble(uint8_t* bytes, int32_t length, const char* key);
