// The client's 16 command-word records (message 0x26), which the client and server starts reset.
#pragma once

#include <cstdint>

// Clears the records; on a host the server's own records (the operator words of
// multiplayer/operator_words.h) are stored again at once. The number of records cleared.
int32_t client_ResetCommandWords();
// The 10-byte record of an operator word as the server hands it out in message 0x26.
void client_OperatorWordRecord(int32_t index, uint8_t out[10]);
