// The punt history the operator's "punt.log" is written from, and the reason names.
#pragma once

#include "server/server_controls.h"

#include <cstdint>
#include <string>

struct PuntRecord {
    int8_t reason;  // 0 marks an empty record
    uint32_t time;  // calendar seconds
    char name[16];
    uint32_t address;  // its four bytes lowest first
    uint32_t playerValue;
    uint32_t serverValue;
    char fileName[16];  // "Elev" for code 9, "Detail" for code 10
    char mission[40];
};

constexpr int32_t kPuntHistory = 256;

struct SrvpuntState {
    PuntRecord history[kPuntHistory] = {};
};
extern SrvpuntState srvpunt_State;
// Empties the history (server start).
void srvpunt_Reset();

// The name of a punt reason code ("NULL" for a code without one).
const char* server_PuntReasonName(int32_t code);
// The text of "punt.log" (two lines and a blank per punt, in history order); the punts written.
int32_t server_FormatPuntLog(std::string* out);
// server_ShowPuntCounts and server_WritePuntLog, the operator's commands, are in server_controls.h.
