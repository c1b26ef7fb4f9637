// The client's 16 command-word records (message 0x26), which the client and server starts reset.
#pragma once

#include <cstdint>

#include "wire/operator_words.h"

// Clears the records; on a host the server's own records (the operator words of
// wire/operator_words.h) are stored again at once. The number of records cleared.
int32_t client_ResetCommandWords();
