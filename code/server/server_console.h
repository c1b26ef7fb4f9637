// The server's text commands (WHOIS, the unit commands, BAN, UNBAN, PUNT): server_ConsoleCommand
// (server/server_controls.h) runs a line of the host's console, server_PlayerCommand a client's.
#pragma once

#include <cstdint>

struct ServerPlayer;

// Runs one command line from the sender (null: the host's console). 1 when it was a command this
// server handled or refused (a BAN or UNBAN from a client other than the host), 0 when it was none
// (no words, no known word, a PUNT from a client).
int32_t server_PlayerCommand(ServerPlayer* sender, const char* line);
