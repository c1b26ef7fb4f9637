// Online-service start-up and the gateway query whose answers the server's listing and status
// reports use.
#pragma once

#include "engine/util.h"
#include "net/gate.h"

#include <cstdint>

// Where the gateway is and what the game calls itself. The gateway host is a setting with no
// built-in address: with none set, queries fail.
struct GatewaySettings {
    char host[64];
    uint16_t port;  // 7597
    char gameId[32];
    int32_t idOverridden;  // 1 after "gt.ssc" supplied the game identifier
    int32_t resendMs;      // 2000
    int32_t timeoutMs;     // 20000
    // Stored by the command-line stage; empty / 0 when not given.
    char hostOverride[64];
    uint16_t portOverride;
    char gameIdOverride[32];
};

// What the gateway answered, kept for the server.
struct GatewayResults {
    uint32_t postAddress;  // network order
    uint16_t postPort;
    char cus[32];
    char pvt[32];
    char label[32];  // cus without a game password, else pvt
    char monitorHost[32];
    uint16_t monitorPort;
    char monitorLabel[32];
    uint32_t monitorAddress;  // resolved; 0 until all three monitor values are present
};

struct NetSvcState {
    GatewaySettings gateway = {"", kGatePort, "QRVX-MP", 0, kGateResendMs, kGateTimeoutMs, "", 0, ""};
    GatewayResults results = {};
    // Where the "lkgate: " lines go (the error log unless replaced).
    int (*log)(const char* line) = util_ErrLog;
};
extern NetSvcState netsvc_State;
// Back to the start state: the built-in gateway settings, no results, lines to the error log.
void netsvc_Reset();

// Runs one gateway query and fills the results; 0, or -1 after one "lkgate: " error-log line.
int32_t netsvc_QueryGateway(int32_t hasPassword);
// Reads the optional gateway override file "gt.ssc" and applies the command-line overrides.
void netsvc_ReadGatewayOverride();
// The command-line stage's developer gateway: when the working folder holds "_devlark.txt", its
// first line "<host> [<port> [<game id>]]" is stored as the gateway overrides. 0 when stored, 1
// when there is no file, -1 (after one "lkgate: " line, nothing stored) when a word is too long
// or the port is not 1 to 65535.
int32_t netsvc_ReadDeveloperGateway();
// The same from the file's bytes (its first 511 are read; a zero byte ends the text).
int32_t netsvc_ParseDeveloperGateway(const char* bytes, int32_t length);
// Applies the bytes of an override file: the game identifier it holds replaces the built-in one.
// 0 when applied; -1 (nothing changed) when it is empty, over 8191 bytes or does not check out.
int32_t netsvc_ApplyOverrideFile(const char* file, int32_t size);
// Restores the text of an override file; its length, or -1 when the file does not check out.
int32_t netsvc_UnscrambleOverride(const char* file, int32_t fileLength, const char* key, char* output,
                                  int32_t capacity);
// The service's side of the above (for the tools that write "gt.ssc"); letters, or -1 when they
// do not fit.
int32_t netsvc_ScrambleOverride(const char* text, const char* key, char* output, int32_t capacity);
