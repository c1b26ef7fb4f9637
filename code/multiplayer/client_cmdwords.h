// The client's six command-word records, which the server start resets.
#pragma once

#include <cstdint>

// Clears the six records; the number of records cleared.
int32_t client_ResetCommandWords();
